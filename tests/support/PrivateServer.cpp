/*
 * Starts a throwaway MariaDB or PostgreSQL server for tests. It runs on a free loopback port, with
 * its data, socket and temporary files in its own temporary folder, and the data is initialised by
 * the server's own setup tool first. PrivateServer::start picks the subclass; that subclass's
 * start finds the programs, prepares the folder and launches the process; the shared waitUntilUp
 * then decides when it takes connections. pause freezes the server with SIGSTOP and polls /proc
 * until every thread has really stopped; resume sends SIGCONT. stopProcess resumes the server
 * before terminating it. The connection-string builders read the type, folder and port that start
 * leaves behind.
 */
#include "support/PrivateServer.h"

#include "shared/ConnectionString.h"
#include "support/FakePbx.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Stops a process and waits until every thread of it is stopped: a thread
// on another processor runs on for a moment after the signal is sent. A
// thread that has ended (a zombie, a child the stopped server cannot reap
// any more) runs no more either.
void stopAndWait(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    // Each entry in this folder is one thread of the process.
    const QString tasks = QString("/proc/%1/task").arg(pid);
    // After 10 s the function returns without saying whether every thread stopped.
    QDeadlineTimer cap(10000);
    while (!cap.hasExpired()) {
        bool allStopped = true;
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + "/" + task + "/stat");
            // A thread that ended between the listing and the open is skipped.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ...
            const QByteArray text = stat.readAll();
            // The name may itself contain ')' or spaces, so the state is the character two places
            // after the last ')'. T and t mean stopped or traced, Z a zombie, X and x dead.
            const qsizetype close = text.lastIndexOf(')');
            if (close >= 0 && close + 2 < text.size() && !QByteArray("TtZXx").contains(text.at(close + 2)))
                allStopped = false;
        }
        if (allStopped)
            return;
        QThread::msleep(5);
    }
}

bool asRoot()
{
    return ::geteuid() == 0;
}

// Lets the owner's group and others into the folder (a server that runs as
// its own user reaches its files through it).
void openFolder(const QString& path)
{
    // Gives owner rwx, group r-x, others r-x.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther);
}

class PrivateMariaDb : public PrivateServer {
public:
    PrivateMariaDb()
        : PrivateServer(SqlDialect::Server::MySql) { }
    ~PrivateMariaDb() override { stopProcess(); }

    bool start(QString* why)
    {
        // mariadbd on PATH is preferred. Otherwise mysqld is looked up on PATH and in /usr/sbin.
        const QString server = QStandardPaths::findExecutable("mariadbd").isEmpty()
            ? QStandardPaths::findExecutable("mysqld", {"/usr/sbin"})
            : QStandardPaths::findExecutable("mariadbd");
        const QString install = QStandardPaths::findExecutable("mariadb-install-db");
        if (server.isEmpty() || install.isEmpty() || !m_dir.isValid()) {
            *why = "no MariaDB server programs";
            return false;
        }
        // As root the server runs as mysql; otherwise as the current USER, or "nobody" when USER
        // is unset.
        const QString user = asRoot() ? "mysql" : qEnvironmentVariable("USER", "nobody");
        const QString data = m_dir.filePath("data");
        openFolder(m_dir.path());
        // A temporary folder of its own: a MariaDB server that starts removes
        // the temporary tables it finds in its folder, another server's too.
        const QString tmp = m_dir.filePath("tmp");
        QDir().mkpath(data);
        QDir().mkpath(tmp);
        // The whole tree goes to mysql so the server, running as that user, can write its data and
        // temporary files.
        if (asRoot())
            QProcess::execute("chown", {"-R", "mysql:mysql", m_dir.path()});
        QProcess installDb;
        // --no-defaults keeps the machine's option files out of both setup and server.
        installDb.start(install, {"--no-defaults", "--datadir=" + data, "--user=" + user, "--skip-test-db", "--auth-root-authentication-method=normal", "--tmpdir=" + tmp});
        if (!installDb.waitForFinished(120000) || installDb.exitCode() != 0) {
            *why = "mariadb-install-db failed: " + QString::fromLocal8Bit(installDb.readAllStandardError());
            return false;
        }
        m_port = FakePbx::freePort();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // --skip-grant-tables lets any user connect without a password, and the server listens on
        // loopback only.
        m_process.start(server, {"--no-defaults", "--datadir=" + data, "--socket=" + m_dir.filePath("s.sock"), "--pid-file=" + m_dir.filePath("s.pid"), "--port=" + QString::number(m_port), "--bind-address=127.0.0.1", "--user=" + user, "--skip-grant-tables", "--skip-log-bin", "--innodb-buffer-pool-size=16M", "--tmpdir=" + tmp});
        return waitUntilUp(why);
    }

    // One process: its threads stop with it.
    void pause() override { stopAndWait(pid_t(m_process.processId())); }
    // A single SIGCONT resumes every thread of the one process.
    void resume() override { ::kill(pid_t(m_process.processId()), SIGCONT); }
};

class PrivatePostgreSql : public PrivateServer {
public:
    PrivatePostgreSql()
        : PrivateServer(SqlDialect::Server::PostgreSql) { }
    ~PrivatePostgreSql() override { stopProcess(); }

    bool start(QString* why)
    {
        const QString bin = binFolder();
        if (bin.isEmpty() || !m_dir.isValid()) {
            *why = "no PostgreSQL server programs";
            return false;
        }
        openFolder(m_dir.path());
        const QString data = m_dir.filePath("data");
        // Only the folder itself changes owner; initdb, run as postgres, creates the data folder
        // inside it.
        if (asRoot())
            QProcess::execute("chown", {"postgres:postgres", m_dir.path()});
        QProcess initDb;
        runAsOwner(initDb);
        // Trust authentication and the postgres superuser let connectionString use that user with
        // an empty password.
        initDb.start(bin + "/initdb", {"-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8", "--locale=C"});
        if (!initDb.waitForFinished(120000) || initDb.exitCode() != 0) {
            *why = "initdb failed: " + QString::fromLocal8Bit(initDb.readAllStandardError());
            return false;
        }
        m_port = FakePbx::freePort();
        runAsOwner(m_process);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -k puts the server's Unix socket in the temporary folder, which socketConnectionString
        // relies on.
        m_process.start(bin + "/postgres", {"-D", data, "-p", QString::number(m_port), "-k", m_dir.path(), "-c", "listen_addresses=127.0.0.1", "-c", "shared_buffers=16MB", "-c", "fsync=off"});
        return waitUntilUp(why);
    }

    // The postmaster first, so that it starts no new process, then every
    // process it started (each connection's backend among them).
    void pause() override
    {
        // A postmaster that kept running could start new backends after the children were listed.
        stopAndWait(pid_t(m_process.processId()));
        for (const pid_t child : children())
            stopAndWait(child);
    }
    void resume() override
    {
        // Children are resumed before the postmaster, the reverse of pause.
        for (const pid_t child : children())
            ::kill(child, SIGCONT);
        ::kill(pid_t(m_process.processId()), SIGCONT);
    }

private:
    static QString binFolder()
    {
        QStringList folders = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Version folders are sorted by number and tried from the highest. With 13 and 15, 15 is
        // tried first. A folder without both postgres and initdb is skipped.
        std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
            return a.toInt() < b.toInt();
        });
        for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
            const QString bin = "/usr/lib/postgresql/" + *it + "/bin";
            if (QFile::exists(bin + "/postgres") && QFile::exists(bin + "/initdb"))
                return bin;
        }
        return {};
    }

    // Under root the server runs as postgres: it refuses to run as root.
    static void runAsOwner(QProcess& process)
    {
        if (!asRoot())
            return;
        const passwd* owner = ::getpwnam("postgres");
        // Without a postgres account no switch is made, and the process keeps the parent's user.
        if (!owner)
            return;
        const uid_t uid = owner->pw_uid;
        const gid_t gid = owner->pw_gid;
        process.setChildProcessModifier([uid, gid] {
            // Supplementary groups and the group must be dropped before setuid, which takes away
            // the right to change them. Any failure ends the child with exit code 126.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    }

    QList<pid_t> children() const
    {
        QList<pid_t> found;
        // Every process in /proc is checked, but only direct children of the postmaster match.
        const QString parent = QString::number(m_process.processId());
        for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + name + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid ...: the fields after the name's closing parenthesis.
            const QString text = QString::fromLatin1(stat.readAll());
            // After the closing parenthesis, field 0 is the state and field 1 the parent's pid.
            const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == parent)
                found << pid_t(name.toInt());
        }
        return found;
    }
};

} // namespace

std::unique_ptr<PrivateServer> PrivateServer::start(SqlDialect::Server server, QString* why)
{
    if (server == SqlDialect::Server::MySql) {
        auto started = std::make_unique<PrivateMariaDb>();
        // When start fails, the object is destroyed here, and its destructor stops any process it
        // began.
        return started->start(why) ? std::move(started) : nullptr;
    }
    if (server == SqlDialect::Server::PostgreSql) {
        auto started = std::make_unique<PrivatePostgreSql>();
        return started->start(why) ? std::move(started) : nullptr;
    }
    *why = "no private server of this type";
    return nullptr;
}

QString PrivateServer::connectionString(const QString& database, quint16 port) const
{
    // The user matches the one each server was set up with: postgres from initdb, root from
    // mariadb-install-db.
    const QString user = m_type == SqlDialect::Server::PostgreSql ? "postgres" : "root";
    return ConnectionString::build(m_type, "127.0.0.1", database, user, "", ConnectionString::StandardOption)
        + ";PORT=" + QString::number(port ? port : m_port);
}

QString PrivateServer::socketConnectionString(const QString& database) const
{
    // The host is the folder given to the server with -k; the port is still needed because
    // PostgreSQL names its socket file after the port.
    return ConnectionString::build(m_type, m_dir.path(), database, "postgres", "", ConnectionString::StandardOption)
        + ";PORT=" + QString::number(m_port);
}

bool PrivateServer::waitUntilUp(QString* why)
{
    // The result is not checked here; the loop below runs only while the process is Running.
    m_process.waitForStarted(10000);
    QDeadlineTimer up(60000);
    QByteArray output;
    while (!up.hasExpired() && m_process.state() == QProcess::Running) {
        if (m_type == SqlDialect::Server::PostgreSql) {
            // PostgreSQL says when it takes connections.
            m_process.waitForReadyRead(200);
            // Output is collected across reads, so a message split between two reads is still
            // found, and it all goes into the failure text.
            output += m_process.readAll();
            if (output.contains("ready to accept connections"))
                return true;
            continue;
        }
        // MariaDB greets a client at once.
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", m_port);
        // MariaDB sends its greeting as soon as a client connects, so readable data means it is
        // serving.
        if (probe.waitForConnected(500) && probe.waitForReadyRead(2000))
            return true;
        QThread::msleep(200);
    }
    *why = "the private server did not start: " + QString::fromLocal8Bit(output + m_process.readAll());
    return false;
}

void PrivateServer::stopProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A stopped process would leave SIGTERM pending until continued, so it is resumed first.
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
    // A last wait after the kill reaps the process.
    m_process.waitForFinished(5000);
}
