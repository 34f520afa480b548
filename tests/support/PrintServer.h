#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A print server of the tests' own: the print server daemon (cupsd, Debian's
// cups-daemon) run in the foreground with a configuration in a temporary
// folder, listening on a Unix socket there only (no TCP port), its spool,
// logs, cache and state there too, and CUPS_SERVER pointing at it for the
// code under test. The machine's own print configuration is not read or
// written. One raw queue keeps each job as a file (a backend script in the
// folder); a second refuses every job.
//
//   PrintServer& server = PrintServer::shared();
//   ASSERT_TRUE(server.started()) << server.log().toStdString();
//   const int before = server.jobCount();
//   ... print to PrintServer::Queue ...
//   const QStringList files = server.keptFiles(); // once every job is done
class PrintServer {
public:
    static constexpr const char* Queue = "Orvane-Test";
    static constexpr const char* RefusingQueue = "Orvane-Refusing";

    // The test program's server, started at first use and stopped when the
    // program ends (or dies: it gets SIGTERM then).
    static PrintServer& shared();

    bool started() const { return m_started; }
    // The daemon's output and error log, to say why it did not start.
    QString log() const;

    // The jobs the server was handed for queue, whatever their state.
    int jobCount(const char* queue = Queue) const;
    // The files kept for the jobs of Queue, in job order, once no job of it
    // is pending or printing (waited for with a generous limit).
    QStringList keptFiles() const;
    // The copies and the options line the queue's backend got for a kept file.
    QString jobArguments(const QString& keptFile) const;

    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

private:
    PrintServer();
    bool start();
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_daemon;
    bool m_started = false;
};
