#pragma once

#include "collector/CollectorForm.h"
#include "collector/RawStore.h"
#include "shared/DebugLog.h"
#include "shared/Version.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The collector's settings, read once at start from the product key.
struct CollectorSettings {
    QString DBType;
    QString DBIP;
    QString SQLUser;          // empty -> "ORVUSER"
    QString SQLPass;          // empty -> the installed default password
    bool DebugLogOn = false;  // DebugLogging "1"
    bool ListenOn = false;    // ListenFeed "1"
    QString ListenPort;
    bool CollectToInbox = false;  // CollectDB neither "0" nor empty
    QString LocalIP;
    QString IPCommands;
    QString CmdCon;

    static CollectorSettings read();
    QString connectionString() const;
};

// The sites of tblsite in ID order, numbered by ID, read on a connection
// of their own that is closed again; nothing on failure (*error says why).
std::optional<QList<SiteLink>> readSites(const QString& connectionString, QString* error = nullptr);

// The collector program: Main starts it, stop() ends it without losing a
// record. Its folder (the executable's folder in the program) holds
// IP.DAT, COMM.DAT, DebugLogging.log and the spool; the inbox lies beside it.
class Collector : public QObject {
    Q_OBJECT
public:
    static inline const QString Version = QString::fromLatin1(OrvaneVersion);
    static inline const QString ComponentName = QStringLiteral("Orvane Collector Service");

    // Where Main takes the sites from; readSites() by default.
    using SiteReader = std::function<std::optional<QList<SiteLink>>(const QString& connectionString, QString* error)>;

    explicit Collector(const QString& folder, QObject* parent = nullptr);
    ~Collector() override;

    void setSiteReader(SiteReader reader) { m_readSites = std::move(reader); }

    // The start-up: version, settings, debug log, FeedOn, sites, listener.
    void Main();

    // Stores every partial record as it stands, stores what the spool holds
    // if the database answers, and closes the links, the database and the log.
    void stop();

    QString folder() const { return m_folder; }
    const CollectorSettings& settings() const { return m_settings; }
    CollectorForm& form() { return m_form; }
    RawStore& store() { return m_store; }
    DebugLog& debugLog() { return m_log; }

private:
    void setUpSites(const QList<SiteLink>& sites);
    void setUpSerial();
    void startListener();
    void log(const QString& line);

    QString m_folder;
    CollectorSettings m_settings;
    DebugLog m_log;
    RawStore m_store;
    CollectorForm m_form;
    SiteReader m_readSites;
};
