/*
 * Works out the update status line. start reads the settings and either reports at once (switched
 * off, bad address, unusable proxy) or issues one GET, and fetched parses the reply's first line
 * and compares it with the program's own version. The reply is held in a QPointer, so isRunning
 * and the destructor can tell whether a fetch is open. A newer version sets the program-wide
 * UpdateAvailable, which openWebsite requires.
 */
#include "reports/shell/UpdateCheck.h"

#include "shared/Settings.h"
#include "shared/WindowHelpers.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace Reports {

bool UpdateAvailable = false;

namespace {

// The show command passed to ShellOpen.
constexpr qint32 NormalWindow = 1;

// Only whole decimal numbers count: no sign, no letters.
std::optional<int> wholeNumber(const QByteArray& field)
{
    const QByteArray digits = field.trimmed();
    // The digit test rejects "+1" and "-1"; the ok flag of toInt then catches values too large for
    // an int.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The proxy to fetch through (none: the system's default access); not usable
// when the proxy is wanted but its port is no port.
struct ProxyChoice {
    std::optional<QNetworkProxy> proxy;
    bool usable = true;
};

ProxyChoice proxyFromSettings()
{
    const QString host = Settings::text(Setting::ProxyIP).trimmed();
    const QString portText = Settings::text(Setting::ProxyPort).trimmed();
    // If any of these is missing, no proxy is used and the check uses default access.
    if (!Settings::isOn(Setting::UseProxy) || host.isEmpty() || portText.isEmpty())
        return {};
    bool ok = false;
    const quint16 port = portText.toUShort(&ok);
    // A port that is not a number, is 0 or is above 65535 makes the check fail rather than go
    // direct.
    if (!ok || port == 0)
        return {std::nullopt, false};
    return {QNetworkProxy(QNetworkProxy::HttpProxy, host, port), true};
}

} // namespace

std::optional<QVersionNumber> versionFromText(const QByteArray& text)
{
    qsizetype end = text.size();
    for (char lineBreak : {'\r', '\n'}) {
        const qsizetype at = text.indexOf(lineBreak);
        if (at >= 0 && at < end)
            end = at;
    }
    const QList<QByteArray> fields = text.left(end).split('.');
    // "2.5" has only two fields and fails.
    if (fields.size() < 3)
        return std::nullopt;
    QList<int> numbers;
    for (int i = 0; i < 3; ++i) {
        const auto number = wholeNumber(fields[i]);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return QVersionNumber(numbers);
}

bool isNewerVersion(const QVersionNumber& remote, const QVersionNumber& own)
{
    // For example, a remote 0.9.9 is never newer, whatever own is.
    return remote.majorVersion() != 0 && QVersionNumber::compare(remote, own) > 0;
}

UpdateCheck::UpdateCheck(QObject* parent, const QString& ownVersion)
    : QObject(parent), m_ownVersion(QVersionNumber::fromString(ownVersion))
{
}

// A fetch still running when the window goes reports to no one.
UpdateCheck::~UpdateCheck()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal that abort emits from reaching fetched on
        // an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateCheck::start()
{
    if (isRunning())
        return;
    if (const auto outcome = startFetch())
        emit finished(*outcome);
}

std::optional<UpdateOutcome> UpdateCheck::startFetch()
{
    const QString address = Settings::text(Setting::UpdateURL).trimmed();
    if (Settings::isOn(Setting::NoUpdates) || address.isEmpty())
        return UpdateOutcomes::SwitchedOff;

    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return UpdateOutcomes::CheckFailed;

    const ProxyChoice choice = proxyFromSettings();
    if (!choice.usable)
        return UpdateOutcomes::CheckFailed;
    // DefaultProxy is set again when no proxy is chosen, so a proxy from an earlier start is not
    // reused.
    m_network.setProxy(choice.proxy.value_or(QNetworkProxy(QNetworkProxy::DefaultProxy)));

    QNetworkRequest request(url);
    // A transfer that stalls longer than this ends with an error, which fetched turns into
    // CheckFailed.
    request.setTransferTimeout(m_timeoutMs);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::fetched);
    return std::nullopt;
}

void UpdateCheck::fetched()
{
    QNetworkReply* reply = m_reply;
    // m_reply is cleared before the signal, so isRunning is already false in its handlers.
    // deleteLater keeps the reply readable for readAll below.
    m_reply.clear();
    reply->deleteLater();
    const auto remote = reply->error() == QNetworkReply::NoError ? versionFromText(reply->readAll()) : std::nullopt;
    if (!remote) {
        emit finished(UpdateOutcomes::CheckFailed);
        return;
    }
    // Once UpdateAvailable is set it stays set, so a later check that finds nothing newer still
    // reports NewerVersion.
    if (isNewerVersion(*remote, m_ownVersion))
        UpdateAvailable = true;
    emit finished(UpdateAvailable ? UpdateOutcomes::NewerVersion : UpdateOutcomes::UpToDate);
}

bool UpdateCheck::openWebsite() const
{
    if (!UpdateAvailable)
        return false;
    const QString website = Settings::text(Setting::WebsiteURL).trimmed();
    // An empty WebsiteURL returns false without calling ShellOpen.
    return !website.isEmpty() && ShellOpen(website, NormalWindow) > 32;
}

} // namespace Reports
