#include "collector/CollectorSettings.h"

#include "platform/Registry.h"
#include "shared/modReg.h"

#include <QFile>

namespace Collector {

namespace {

// Why the product key gives no settings: an unreadable hive, or one without the key.
QString hiveProblem()
{
    const QString file = Registry::hiveFile(Registry::Hive::LocalMachine);
    const QString key = Registry::rootName(Registry::Hive::LocalMachine) + QLatin1Char('\\') + ProductKey;
    switch (Registry::openKey(Registry::Hive::LocalMachine, ProductKey)) {
    case Registry::Error::Success:
        return {};
    case Registry::Error::FileNotFound:
        return QFile::exists(file) ? QStringLiteral("the registry hive %1 has no key %2").arg(file, key)
                                   : QStringLiteral("the registry hive %1 does not exist").arg(file);
    default: {
        QFile hive(file);
        const QString reason = hive.open(QIODevice::ReadOnly) ? QStringLiteral("it is no registry file")
                                                              : hive.errorString();
        return QStringLiteral("the registry hive %1 cannot be read: %2").arg(file, reason);
    }
    }
}

} // namespace

CollectorSettings CollectorSettings::read(QStringList* problems)
{
    CollectorSettings s;
    s.database = DatabaseSettings::read();
    s.DebugLogOn = readProductValue(QStringLiteral("DebugLogging")) == QLatin1String("1");
    s.ListenOn = readProductValue(QStringLiteral("ListenFeed")) == QLatin1String("1");
    s.ListenPort = readProductValue(QStringLiteral("ListenPort"));
    const QString collectDb = readProductValue(QStringLiteral("CollectDB"));
    s.CollectToInbox = !collectDb.isEmpty() && collectDb != QLatin1String("0");
    s.LocalIP = readProductValue(QStringLiteral("LocalIP"));
    s.IPCommands = readProductValue(QStringLiteral("IPCommands"));
    s.CmdCon = readProductValue(QStringLiteral("CmdCon"));
    s.serial = SerialSettings::read(&s.serialError);
    s.framedLink = [] { return readProductValue(QStringLiteral("MITINT")) == QLatin1String("1"); };

    QStringList found;
    const QString hive = hiveProblem();
    if (!hive.isEmpty())
        found << hive;
    if (s.database.type().isEmpty())
        found << QStringLiteral("DBType is not set, so no database is opened and no site is read");
    else if (!s.database.server())
        found << QStringLiteral("DBType \"%1\" is none of 1, 2 or 3, so no database is opened and no site is read")
                     .arg(s.database.type());
    s.ListenPeers = readProductValue(QStringLiteral("ListenPeers"));
    for (const QString& entry : s.ListenPeers.split(QLatin1Char(','))) {
        if (entry.trimmed().isEmpty())
            continue;
        const QHostAddress address(entry.trimmed());
        if (address.isNull())
            found << QStringLiteral("ListenPeers entry \"%1\" is no address; no peer is taken by it").arg(entry.trimmed());
        else
            s.listenPeers << address;
    }
    if (problems)
        *problems << found;
    return s;
}

bool CollectorSettings::isListenPeer(const QHostAddress& peer) const
{
    if (ListenPeers.trimmed().isEmpty())
        return true;
    for (const QHostAddress& allowed : listenPeers) {
        if (allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

} // namespace Collector
