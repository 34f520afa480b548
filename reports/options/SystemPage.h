#pragma once

#include "reports/common/OptionsControls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class SystemPage;
}

namespace Reports {

struct Session;

// The options window's "System" tab: the system settings, providers,
// language and currency, debug logging, the daily backup, the collector's
// reply tables and the buttons to the mapping, costing and access-log
// windows and the cost computation. Its controls are laid out in
// SystemPage.ui.
class SystemPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString LostCallsOnMessage = QStringLiteral(
        "IMPORTANT! - This will include call records that are missing most of their fields. This means that in "
        "some cases these records may appear on other reports that you generate. It will also increase your "
        "database size compared to current settings. Please ensure you understand this before saving this "
        "setting.");
    static inline const QString LostCallsOffMessage = QStringLiteral(
        "If you have already been running the system with this option enabled, current call data will still "
        "contain data missing fields. Once you have saved this option it will take effect when the Processor is "
        "run next.");
    static inline const QString DebugLoggingMessage = QStringLiteral(
        "Debug Logging allows Technical Support to gather information whilst Orvane is running. This may cause "
        "a drop in performance if your Orvane system has high usage.");
    static inline const QString BackupOnText = QStringLiteral("The daily backup at 00:04 is enabled.");
    static inline const QString BackupOffText = QStringLiteral("The daily backup is disabled.");

    explicit SystemPage(QWidget* parent = nullptr);
    ~SystemPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    // Enable and Disable only set the (hidden) box; Save acts on it.
    void setBackup(bool enabled);
    bool backup() const;

    // The collector's reply tables (COMM.DAT, IP.DAT) as their files hold
    // them, lines ending in CR LF.
    void showReplyTables(const QString& serial, const QString& network);
    QString serialReplies() const;
    QString networkReplies() const;

signals:
    // Compute Costs was pressed: the window runs the computation.
    void computeCostsRequested();

private:
    std::unique_ptr<Ui::SystemPage> m_ui;
    Session* m_session = nullptr;
};

} // namespace Reports
