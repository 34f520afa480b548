#pragma once

#include "shared/SqlDialect.h"

#include <QString>

namespace DbSetup {

// The setup wizard's record of the user's answers. Every text starts empty,
// every number 0 and the server PostgreSQL; a page sets only the fields of
// the branch the user chose.
struct SetupChoices {
    SqlDialect::Server DBType = SqlDialect::Server::PostgreSql;
    QString DBIP;       // "127.0.0.1" for a local server, else the typed address
    QString AdminUser;  // administrator login for the installation's connections
    QString AdminPass;  // its password (never logged or shown)
    int CommMethod = 0; // 1 IP network, 2 serial port
    QString SwitchIP;
    QString SwitchPort;
    QString SwitchComm;
    QString SwitchBaud;
    QString SwitchParity;
    QString SwitchBits;
    QString SwitchStop;
    QString SystemCode;    // "1", "2", "3", "4" or "C"
    QString SwitchMapping; // model name or "Custom"
    QString SQLUser;       // daily login name
    QString SQLPass;       // daily password
};

} // namespace DbSetup
