#pragma once

#include "collector/CollectorForm.h"
#include "collector/CollectorSettings.h"
#include "collector/SiteLink.h"
#include "collector/RawStore.h"
#include "shared/DebugLog.h"
#include "shared/Version.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace Collector {

// The sites of tblsite in ID order, numbered by ID, read on a connection
// of their own, with the time-outs of database, and closed again; nothing on
// failure (*error says why).
std::optional<QList<SiteLink>> readSites(const DatabaseSettings& database, QString* error = nullptr);

// The collector program: Main starts it, stop() ends it without losing a
// record. Its folder (the executable's folder in the program) holds
// IP.DAT, COMM.DAT, DebugLogging.log and the spool; the inbox lies beside it.
class CollectorService : public QObject {
    Q_OBJECT
public:
    static inline const QString Version = QString::fromLatin1(OrvaneVersion);
    static inline const QString ComponentName = QStringLiteral("Orvane Collector Service");

    // Where Main takes the sites from; readSites() by default.
    using SiteReader = std::function<std::optional<QList<SiteLink>>(const DatabaseSettings& database, QString* error)>;

    explicit CollectorService(const QString& folder, QObject* parent = nullptr);
    ~CollectorService() override;

    void setSiteReader(SiteReader reader) { m_readSites = std::move(reader); }

    // The start-up: version, settings, debug log, FeedOn, sites, listener.
    // settingsRead() is emitted once the settings are read and written,
    // before their problems are told and before any link is set up. Sites
    // that cannot be read are read again from the event loop, after a
    // back-off, until the database answers; the other links run meanwhile.
    void Main();

    // Stores what every link holds, partial records as they stand, stores
    // what the spool holds if the database answers, and closes the links,
    // the database and the log.
    void stop();

    QString folder() const { return m_folder; }
    const CollectorSettings& settings() const { return m_settings; }
    // Form1, loaded by Main.
    CollectorForm& form() { return *m_form; }
    RawStore& store() { return m_store; }
    DebugLog& debugLog() { return m_log; }

signals:
    void settingsRead();

private:
    // Reads the sites and sets them up; false (*error says why) when they
    // cannot be read.
    bool readAndSetUpSites(QString* error);
    // A try from the event loop while the sites cannot be read, each one
    // after a back-off, until a read succeeds.
    void retrySites();
    void setUpSites(const QList<SiteLink>& sites);
    void setUpSerial();
    void startListener();
    void log(const QString& line);
    // A line for the operator: on standard error and in the debug log.
    void warn(const QString& line);

    QString m_folder;
    CollectorSettings m_settings;
    DebugLog m_log;
    RawStore m_store;
    std::unique_ptr<CollectorForm> m_form;
    SiteReader m_readSites;
    QTimer m_sitesRetry;
};

} // namespace Collector
