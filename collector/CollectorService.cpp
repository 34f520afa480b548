#include "collector/CollectorService.h"

#include "collector/Listener.h"
#include "collector/SerialLink.h"
#include "collector/SiteLinks.h"
#include "shared/Database.h"
#include "shared/Settings.h"
#include "shared/SiteTable.h"

#include <QTimer>

namespace Collector {

namespace {

const QString SitesConnectionName = QStringLiteral("CollectorSites");

} // namespace

std::optional<QList<SiteLink>> readSites(const DatabaseSettings& database, QString* error)
{
    if (!database.server()) {
        if (error)
            *error = QStringLiteral("The database type is not recognised.");
        return std::nullopt;
    }
    std::optional<QList<SiteLink>> sites;
    if (Database::openConnection(database, SitesConnectionName, error)) {
        SiteTable table(SitesConnectionName);
        if (const std::optional<QList<SiteRow>> rows = table.readAll()) {
            sites.emplace();
            for (const SiteRow& row : *rows) {
                sites->append({SiteTable::siteNumber(row.ID), row.SwitchIP, row.SwitchPort, row.PTDatabase,
                               row.PTUser, row.PTPass, row.PTName});
            }
        } else if (error) {
            *error = Database::silenceText(SitesConnectionName, QStringLiteral("the read of the sites"))
                         .value_or(table.lastError());
        }
    }
    Database::closeConnection(SitesConnectionName);
    return sites;
}

CollectorService::CollectorService(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder), m_store(folder), m_readSites(readSites)
{
    m_sitesRetry.setSingleShot(true);
    connect(&m_sitesRetry, &QTimer::timeout, this, &CollectorService::retrySites);
}

CollectorService::~CollectorService()
{
    stop();
}

void CollectorService::log(const QString& line)
{
    m_log.write(line);
}

void CollectorService::warn(const QString& line)
{
    m_log.write(line);
    qWarning("orvane_collector: %s", qPrintable(line));
}

void CollectorService::Main()
{
    if (Settings::write(Setting::CollectorVersion, Version) != 0)
        warn(Settings::notWritten(Setting::CollectorVersion));
    QStringList problems;
    m_settings = CollectorSettings::read(&problems);
    m_store.setDatabase(m_settings.database);
    m_store.setCollectToInbox(m_settings.CollectToInbox);
    if (m_settings.DebugLogOn) {
        QString error;
        if (m_log.open(m_folder, ComponentName, Version, &error))
            m_store.setDebugLog(&m_log);
        else
            qWarning("orvane_collector: the debug log is not written: %s", qPrintable(error));
    }
    // Form1 is loaded (its reply tables read) with the settings its links run on.
    m_form = std::make_unique<CollectorForm>(m_folder, m_settings, m_store, m_log);
    if (Settings::write(Setting::FeedOn, true) != 0)
        warn(Settings::notWritten(Setting::FeedOn));
    emit settingsRead();
    // Told once a stop ends the collector in order, so whoever reads them
    // and stops it sees it end as every stop of a running collector does.
    for (const QString& problem : problems)
        warn(problem);

    QString error;
    if (!readAndSetUpSites(&error)) {
        if (m_settings.database.server()) {
            // The database may start after the collector (at boot): the sites
            // are read as soon as it answers, while the other links run.
            warn(QStringLiteral("The sites cannot be read, so none is connected yet; the collector tries again "
                                "until the database answers: %1")
                     .arg(error));
            m_sitesRetry.start(RawStore::kFirstRetryMs);
        } else {
            // A DBType that gives no database is reported above already.
            log(QStringLiteral("Sites not read: %1").arg(error));
        }
        // The serial link needs no site row.
        if (Settings::text(Setting::CommMethod) == QLatin1String("2"))
            setUpSerial();
    }

    startListener();
    // Rows spooled before a restart are stored as soon as the database answers.
    m_store.drain();
}

bool CollectorService::readAndSetUpSites(QString* error)
{
    // The site read has the limits of the store's connection, so a server
    // that does not answer holds the collector no longer than a store.
    DatabaseSettings database = m_settings.database;
    database.timeouts = m_store.timeouts();
    const std::optional<QList<SiteLink>> sites = m_readSites(database, error);
    if (!sites)
        return false;
    setUpSites(*sites);
    return true;
}

void CollectorService::retrySites()
{
    QString error;
    if (readAndSetUpSites(&error)) {
        warn(QStringLiteral("The database answers: the sites are read (%1) and set up.")
                 .arg(m_form->siteLinks().siteCount()));
        return;
    }
    // Each failed try waits twice as long for the next one, as the spool's retries do.
    const int next = qMin(m_sitesRetry.interval() * 2, RawStore::kRetryIntervalMs);
    log(QStringLiteral("Sites not read, tried again in %1 s: %2").arg(next / 1000).arg(error));
    m_sitesRetry.start(next);
}

void CollectorService::setUpSites(const QList<SiteLink>& sites)
{
    SiteLinks& links = m_form->siteLinks();
    links.setSiteCount(int(qMin<qsizetype>(sites.size(), 999)));
    QString commMethod;
    for (int p = 0; p < links.siteCount(); ++p) {
        commMethod = Settings::text(Setting::CommMethod);
        if (commMethod == QLatin1String("1")) {
            if (p >= SiteLinks::kSiteLinks)
                continue;
            links.setSite(p, sites.at(p));
            links.Timer2->start();
        } else if (commMethod == QLatin1String("2")) {
            setUpSerial();
        }
    }
    if (!sites.isEmpty() && commMethod != QLatin1String("1") && commMethod != QLatin1String("2"))
        warn(QStringLiteral("%1 \"%2\" is neither 1 (a connection per site) nor 2 (the serial port), "
                            "so no site is connected")
                 .arg(Settings::name(Setting::CommMethod), commMethod));
}

void CollectorService::setUpSerial()
{
    m_form->serialLink().open();
    m_form->siteLinks().Timer2->stop();
}

void CollectorService::startListener()
{
    Listener& listener = m_form->listener();
    if (!m_settings.ListenOn) {
        listener.close();
        return;
    }
    bool ok = false;
    const uint port = m_settings.ListenPort.trimmed().toUInt(&ok);
    QString error;
    if (!ok || port == 0 || port > 65535)
        error = QStringLiteral("%1 \"%2\" is not a port number").arg(Settings::name(Setting::ListenPort), m_settings.ListenPort);
    else if (listener.listen(quint16(port), &error))
        return;
    warn(QStringLiteral("Listener not started: %1").arg(error));
}

void CollectorService::stop()
{
    m_sitesRetry.stop();
    if (m_form)
        m_form->close();
    m_store.drain();
    m_store.forgetDoneTokens();
    m_store.close();
    m_log.close();
}

} // namespace Collector
