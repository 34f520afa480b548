/*
 * Reads the collector's settings from the product key and gathers a readable line for each problem
 * that leaves the collector without a link. isListenPeer then checks connecting addresses against
 * the parsed ListenPeers list.
 */
#include "collector/CollectorSettings.h"

#include "platform/Registry.h"
#include "shared/Settings.h"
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
        // A missing key is told apart from a missing hive file by checking whether the file
        // exists.
        return QFile::exists(file) ? QStringLiteral("the registry hive %1 has no key %2").arg(file, key)
                                   : QStringLiteral("the registry hive %1 does not exist").arg(file);
    default:
        // Any other open error uses the registry's own read problem when it has one, and a generic
        // text when it does not.
        return Registry::readProblem(Registry::Hive::LocalMachine)
            .value_or(QStringLiteral("the registry hive %1 cannot be read: it is no registry file").arg(file));
    }
}

} // namespace

CollectorSettings CollectorSettings::read(QStringList* problems)
{
    CollectorSettings s;
    s.database = DatabaseSettings::read();
    s.DebugLogOn = Settings::isOn(Setting::DebugLogging);
    s.ListenOn = Settings::isOn(Setting::ListenFeed);
    s.ListenPort = Settings::text(Setting::ListenPort);
    s.CollectToInbox = Settings::isNonZero(Setting::CollectDB);
    s.LocalIP = Settings::text(Setting::LocalIP);
    s.IPCommands = Settings::text(Setting::IPCommands);
    s.CmdCon = Settings::text(Setting::CmdCon);
    s.serial = SerialSettings::read(&s.serialError);
    // MITINT is read at each call rather than once, so a change made while the collector runs
    // takes effect.
    s.framedLink = [] { return Settings::isOn(Setting::MITINT); };

    QStringList found;
    const QString hive = hiveProblem();
    if (!hive.isEmpty())
        found << hive;
    // A blank DBType and an unrecognised DBType are reported with different texts.
    if (s.database.type().isEmpty())
        found << QStringLiteral("%1 is not set, so no database is opened and no site is read")
                     .arg(Settings::name(Setting::DBType));
    else if (!s.database.server())
        found << QStringLiteral("%1 \"%2\" is none of 1, 2 or 3, so no database is opened and no site is read")
                     .arg(Settings::name(Setting::DBType), s.database.type());
    s.ListenPeers = Settings::text(Setting::ListenPeers);
    for (const QString& entry : s.ListenPeers.split(QLatin1Char(','))) {
        if (entry.trimmed().isEmpty())
            continue;
        const QHostAddress address(entry.trimmed());
        if (address.isNull())
            found << QStringLiteral("%1 entry \"%2\" is no address; no peer is taken by it")
                         .arg(Settings::name(Setting::ListenPeers), entry.trimmed());
        else
            s.listenPeers << address;
    }
    // The problems are appended to the caller's list, never replacing what it holds.
    if (problems)
        *problems << found;
    return s;
}

bool CollectorSettings::isListenPeer(const QHostAddress& peer) const
{
    // Only a blank ListenPeers admits everyone; when every entry is invalid, the list is empty and
    // nobody is admitted.
    if (ListenPeers.trimmed().isEmpty())
        return true;
    for (const QHostAddress& allowed : listenPeers) {
        if (allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

} // namespace Collector
