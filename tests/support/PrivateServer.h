#pragma once

#include "shared/SqlDialect.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A database server of a test's own, in a temporary folder on a free port
// of 127.0.0.1, so that it can be stopped (SIGSTOP) without touching the
// shared test servers. Its administrator logs in without a password.
//
//   std::unique_ptr<PrivateServer> server = PrivateServer::start(SqlDialect::Server::PostgreSql, &why);
//   server->pause();   // every process of the server stops
class PrivateServer {
public:
    // A started server; nothing (why set) where the server's programs are missing or it does not start.
    static std::unique_ptr<PrivateServer> start(SqlDialect::Server server, QString* why);
    virtual ~PrivateServer() = default;

    SqlDialect::Server server() const { return m_type; }
    quint16 port() const { return m_port; }
    // The folder of the server's Unix socket (PostgreSQL's names the port).
    QString socketFolder() const { return m_dir.path(); }

    // Stops (SIGSTOP) and continues every process of the server.
    virtual void pause() = 0;
    virtual void resume() = 0;

    // A connection string to a database of the server, as its administrator;
    // port 0 is the server's own (another reaches it through a relay).
    QString connectionString(const QString& database, quint16 port = 0) const;
    // The same over the server's Unix socket (PostgreSQL).
    QString socketConnectionString(const QString& database) const;

protected:
    explicit PrivateServer(SqlDialect::Server type)
        : m_type(type) { }
    bool waitUntilUp(QString* why);
    void stopProcess();

    SqlDialect::Server m_type;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
