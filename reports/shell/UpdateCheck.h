#pragma once

#include "reports/common/ProgramValues.h"

#include <QColor>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVersionNumber>

#include <optional>

class QNetworkReply;

namespace Reports {

// What the main menu's status line shows about updates: a caption in a colour.
struct UpdateOutcome {
    QString caption;
    QColor colour;
    bool operator==(const UpdateOutcome&) const = default;
};

namespace UpdateOutcomes {
inline const UpdateOutcome BeforeCheck{QStringLiteral("Your version of Orvane is up to date!"), QColor(0, 128, 0)};
inline const UpdateOutcome UpToDate{QStringLiteral("Your version of Orvane is up to date!"), QColor(0, 116, 5)};
inline const UpdateOutcome NewerVersion{
    QStringLiteral("A newer version of Orvane is available! Click here to get it."), QColor(229, 9, 9)};
inline const UpdateOutcome SwitchedOff{QStringLiteral("Updates have been disabled by your administrator"),
                                       QColor(0, 0, 230)};
inline const UpdateOutcome CheckFailed{QStringLiteral("Orvane could not check for updates"),
                                       QColor(128, 128, 128)};
} // namespace UpdateOutcomes

// Set when a check finds a newer version; never set back while the program
// runs, so it outlives a Logout and the next login's main window.
extern bool UpdateAvailable;

// The version in the first line of a version file: three whole numbers joined
// by "." (more fields are ignored, blanks around a number too).
std::optional<QVersionNumber> versionFromText(const QByteArray& text);

// True when remote is a release after own; a remote major of 0 never is.
bool isNewerVersion(const QVersionNumber& remote, const QVersionNumber& own);

// The update check of the main window, once per load of the window. It reads
// NoUpdates, UpdateURL, WebsiteURL and the proxy values (UseProxy, ProxyIP,
// ProxyPort) from the product key, fetches the version file over HTTP(S),
// through the proxy when UseProxy is "1" and both proxy values are set, and
// reports the outcome. No address or NoUpdates "1" is the switched-off
// outcome; a check that cannot complete says so.
//
//   auto* check = new UpdateCheck(this);
//   connect(check, &UpdateCheck::finished, this, [this](const UpdateOutcome& o) { showOutcome(o); });
//   check->start();
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QObject* parent = nullptr, const QString& ownVersion = ReportsVersion);
    ~UpdateCheck() override;

    // Starts a check; finished follows (at once when the check is switched
    // off or its settings are unusable). A check already running goes on.
    void start();
    bool isRunning() const { return !m_reply.isNull(); }

    // The click on the status line: opens WebsiteURL in the desktop's browser
    // when a check has found a newer version. Returns whether it opened.
    bool openWebsite() const;

    // How long a fetch may take before it counts as failed.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

signals:
    void finished(const UpdateOutcome& outcome);

private:
    // The outcome when there is nothing to fetch, std::nullopt once fetching.
    std::optional<UpdateOutcome> startFetch();
    void fetched();

    QVersionNumber m_ownVersion;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    int m_timeoutMs = 30000;
};

} // namespace Reports
