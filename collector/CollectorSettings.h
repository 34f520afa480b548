#pragma once

#include "collector/SerialSettings.h"
#include "shared/DatabaseSettings.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Collector {

// The collector's settings, read once at start from the product key and
// handed to the links as a value. Only MITINT may change while the
// collector runs: framedLink() reads it at each use.
struct CollectorSettings {
    // DBType, DBIP, SQLUser (empty -> "ORVUSER"), SQLPass (empty -> the
    // installed default password).
    DatabaseSettings database;
    bool DebugLogOn = false; // DebugLogging "1"
    bool ListenOn = false;   // ListenFeed "1"
    QString ListenPort;
    // ListenPeers: the addresses the listener takes connections from, any
    // address when the value is empty (an entry that is no address admits nobody).
    QString ListenPeers;
    QList<QHostAddress> listenPeers;
    bool CollectToInbox = false; // CollectDB neither "0" nor empty
    QString LocalIP;
    QString IPCommands;
    QString CmdCon;
    // The serial link's settings, or why they cannot be used.
    std::optional<SerialSettings> serial;
    QString serialError;
    // Whether the site sockets are framed links (MITINT "1"). The registry
    // keeps its last parse of an unchanged hive, so this costs no parse per read.
    std::function<bool()> framedLink;

    // Reads the settings; *problems receives a line for each setting that
    // leaves the collector without a link (an unreadable hive, no DBType, a
    // ListenPeers entry that is no address).
    static CollectorSettings read(QStringList* problems = nullptr);

    bool isListenPeer(const QHostAddress& peer) const;
};

} // namespace Collector
