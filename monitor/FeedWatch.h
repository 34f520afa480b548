#pragma once

#include <QString>

#include <optional>

namespace Monitor {

// The feed watch's rule for one tick of its one-second timer, given the
// value of FeedOn read at that tick: which picture the icon shows and
// whether the feed-failed balloon comes. While FeedOn is "0" the balloon
// comes at every tenth tick; "1" shows the live picture, anything else the
// idle one.
class FeedWatch {
public:
    static inline const QString BalloonTitle = QStringLiteral("SMDR Feed Failed!");
    static inline const QString BalloonText = QStringLiteral(
        "Orvane cannot detect an SMDR data feed from your PBX.\n"
        "Please ensure that you have installed and configured Orvane correctly and that your PBX is "
        "outputting SMDR data.");
    static constexpr int BalloonMs = 3000;
    static constexpr qint16 BalloonTicks = 10;

    struct Step {
        std::optional<int> picture; // the icon's new picture, if it changes
        bool balloon = false;
    };

    Step tick(const QString& feedOn);
    qint16 CheckCount() const { return m_checkCount; }

private:
    qint16 m_checkCount = 0;
};

} // namespace Monitor
