/*
 * Reads the collector's settings from the product key and the sites from tblsite, then starts and
 * stops the collector. Main applies the settings to the store and Form1, opens the debug log when
 * it is on, sets FeedOn, sets up the site sockets or the serial port, starts the listener and
 * drains the spool. stop ends in the reverse direction: it flushes the links into the store first
 * and closes the store and log last. The sites come through m_readSites, which is readSites unless
 * setSiteReader replaced it.
 */
#include "collector/Collector.h"

#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QTcpServer>
#include <QTimer>

namespace {

// The site read uses a connection of its own under this name, opened and closed within readSites.
const QString SitesConnectionName = QStringLiteral("CollectorSites");

} // namespace

CollectorSettings CollectorSettings::read()
{
    CollectorSettings s;
    loadDatabaseSettings();
    s.DBType = ::DBType;
    s.DBIP = ::DBIP;
    s.SQLUser = ::SQLUser;
    s.SQLPass = ::SQLPass;
    // Only the exact text "1" turns the debug log on; "yes" or "true" leave it off.
    s.DebugLogOn = readProductValue(QStringLiteral("DebugLogging")) == QLatin1String("1");
    s.ListenOn = readProductValue(QStringLiteral("ListenFeed")) == QLatin1String("1");
    s.ListenPort = readProductValue(QStringLiteral("ListenPort"));
    const QString collectDb = readProductValue(QStringLiteral("CollectDB"));
    // For example, "2" or "yes" collect to the inbox, while "" or "0" do not.
    s.CollectToInbox = !collectDb.isEmpty() && collectDb != QLatin1String("0");
    s.LocalIP = readProductValue(QStringLiteral("LocalIP"));
    s.IPCommands = readProductValue(QStringLiteral("IPCommands"));
    s.CmdCon = readProductValue(QStringLiteral("CmdCon"));
    return s;
}

QString CollectorSettings::connectionString() const
{
    return ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
}

std::optional<QList<SiteLink>> readSites(const QString& connectionString, QString* error)
{
    // An empty connection string is taken as an unrecognised DBType and fails without trying to
    // open anything.
    if (connectionString.isEmpty()) {
        if (error)
            *error = QStringLiteral("The database type is not recognised.");
        return std::nullopt;
    }
    // The named connection is closed on the failure path as well as after the read.
    if (!Database::openConnection(connectionString, SitesConnectionName, error)) {
        Database::closeConnection(SitesConnectionName);
        return std::nullopt;
    }
    std::optional<QList<SiteLink>> sites;
    {
        Recordset rs(SitesConnectionName);
        if (rs.open(QStringLiteral("SELECT * FROM tblsite ORDER BY ID"))) {
            // The list exists once the query opens, so an empty tblsite gives an empty list; only
            // a failed query gives nothing.
            sites.emplace();
            for (; !rs.eof(); rs.moveNext()) {
                // The ID becomes a site number of at least three digits padded with zeros: " 7"
                // gives "007" and 1234 stays "1234".
                sites->append({QStringLiteral("%1").arg(rs.field("ID").trimmed().toInt(), 3, 10, QLatin1Char('0')),
                               rs.field("SwitchIP"), rs.field("SwitchPort"), rs.field("3PTDatabase"),
                               rs.field("3PTUser"), rs.field("3PTPass"), rs.field("3PTName")});
            }
        } else if (error) {
            *error = rs.lastError();
        }
    }
    Database::closeConnection(SitesConnectionName);
    return sites;
}

// m_store is declared before m_form, so it is already built when the form receives a reference to
// it.
Collector::Collector(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_store(folder)
    , m_form(folder, m_store)
    , m_readSites(readSites)
{
}

Collector::~Collector()
{
    stop();
}

void Collector::log(const QString& line)
{
    m_log.write(line);
}

void Collector::Main()
{
    writeProductValue(QStringLiteral("Version"), Version, QStringLiteral("Collector"));
    // Form1 is loaded (its reply tables read) with the collector.
    m_settings = CollectorSettings::read();
    m_store.setConnectionString(m_settings.connectionString());
    m_store.setCollectToInbox(m_settings.CollectToInbox);
    m_form.IPCommands = m_settings.IPCommands;
    m_form.LocalIP = m_settings.LocalIP;
    m_form.CmdCon = m_settings.CmdCon;
    if (m_settings.DebugLogOn) {
        QString error;
        if (m_log.open(m_folder, ComponentName, Version, &error)) {
            m_store.setDebugLog(&m_log);
            m_form.setDebugLog(&m_log);
        }
        else
            qWarning("orvane_collector: the debug log is not written: %s", qPrintable(error));
    }
    writeProductValue(QStringLiteral("FeedOn"), QStringLiteral("1"));

    QString error;
    // The settings' connection string is used, so a DBType that gives none fails in readSites.
    const std::optional<QList<SiteLink>> sites = m_readSites(m_settings.connectionString(), &error);
    if (sites) {
        setUpSites(*sites);
    } else {
        log(QStringLiteral("Sites not read: %1").arg(error));
        // The serial link needs no site row.
        if (readProductValue(QStringLiteral("CommMethod")) == QLatin1String("2"))
            setUpSerial();
    }

    startListener();
    // Rows spooled before a restart are stored as soon as the database answers.
    m_store.drain();
}

void Collector::setUpSites(const QList<SiteLink>& sites)
{
    // At most 999 sites are taken: a table of 1200 rows gives a SiteCount of 999.
    m_form.SiteCount = qint16(qMin<qsizetype>(sites.size(), 999));
    for (int p = 0; p < m_form.SiteCount; ++p) {
        // CommMethod is read from the product key again on each pass of the loop.
        const QString commMethod = readProductValue(QStringLiteral("CommMethod"));
        if (commMethod == QLatin1String("1")) {
            // With a connection per site, only the first kSiteLinks sites get a slot; the sites
            // after them are skipped.
            if (p >= CollectorForm::kSiteLinks)
                continue;
            const SiteLink& site = sites.at(p);
            m_form.SiteLinkTable[p] = site;
            // Only a site whose 3PTDatabase is "0" gets a socket to its switch; the other sites
            // are stored in the table without one.
            if (site.PTDatabase == QLatin1String("0"))
                m_form.SetSock(p, site.SwitchIP, site.SwitchPort);
            m_form.Timer2->start();
        } else if (commMethod == QLatin1String("2")) {
            setUpSerial();
        }
    }
}

void Collector::setUpSerial()
{
    m_form.openSerialPort();
    // Once the serial port is in use, the site timer Timer2 is stopped.
    m_form.Timer2->stop();
}

void Collector::startListener()
{
    if (!m_settings.ListenOn) {
        m_form.closeListener();
        return;
    }
    bool ok = false;
    // The port text is trimmed first: " 8080" is accepted, while "abc", "0" and "70000" are
    // rejected with the message below.
    const uint port = m_settings.ListenPort.trimmed().toUInt(&ok);
    QString error;
    if (!ok || port == 0 || port > 65535)
        error = QStringLiteral("ListenPort \"%1\" is not a port number").arg(m_settings.ListenPort);
    else if (m_form.startListening(quint16(port), &error))
        return;
    log(QStringLiteral("Listener not started: %1").arg(error));
    qWarning("orvane_collector: the listener is not started: %s", qPrintable(error));
}

void Collector::stop()
{
    // Partial records are stored before the links close, and the spool is drained before the store
    // closes, so nothing held in memory is dropped.
    m_form.flushAll();
    m_form.closeLinks();
    m_store.drain();
    m_store.close();
    m_log.close();
}
