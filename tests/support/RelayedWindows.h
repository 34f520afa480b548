#pragma once

#include "shared/Database.h"
#include "support/CuttingRelay.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

// The reports tool's windows talking to the test server through a relay on
// another loopback address: while the object lives, DBIP names the relay,
// so every connection a window opens (each handler opens its own) passes it
// and can be cut there.
class RelayedWindows {
public:
    explicit RelayedWindows(const QString& dbType)
        : m_relay(dbType, "127.0.0.2"), m_server(DBIP)
    {
        DBIP = QStringLiteral("127.0.0.2");
    }
    ~RelayedWindows() { DBIP = m_server; }
    RelayedWindows(const RelayedWindows&) = delete;
    RelayedWindows& operator=(const RelayedWindows&) = delete;

    CuttingRelay& relay() { return m_relay; }

private:
    CuttingRelay m_relay;
    QString m_server;
};

// While the object lives, every connection of the reports tool opens, and
// each call a window makes waits, within `seconds` (WindowTimeouts), so a
// held statement ends in seconds.
class ShortWindowLimits {
public:
    explicit ShortWindowLimits(int seconds)
        : m_saved(WindowTimeouts)
    {
        WindowTimeouts = {seconds, seconds};
    }
    ~ShortWindowLimits() { WindowTimeouts = m_saved; }
    ShortWindowLimits(const ShortWindowLimits&) = delete;
    ShortWindowLimits& operator=(const ShortWindowLimits&) = delete;

private:
    DatabaseSettings::Timeouts m_saved;
};

// Whether text is the one message of a change whose answer was lost: it says
// once that the change "may have been <done> or not", gives the driver's
// reason once, in brackets, and holds no sentence of ours inside another
// (no "may have been" nor a commit's own sentence within the reason).
inline ::testing::AssertionResult isOneUnknownMessage(const QString& text, const QString& done)
{
    const QString said = QStringLiteral("may have been %1 or not").arg(done);
    if (text.count(QStringLiteral("may have been")) != 1 || !text.contains(said))
        return ::testing::AssertionFailure() << "not once \"" << said.toStdString() << "\": " << text.toStdString();
    const QRegularExpressionMatch bracket =
        QRegularExpression(QStringLiteral("before the database answered \\((.+)\\)\\. ")).match(text);
    if (!bracket.hasMatch())
        return ::testing::AssertionFailure() << "no reason in brackets: " << text.toStdString();
    const QString reason = bracket.captured(1);
    if (text.count(reason) != 1)
        return ::testing::AssertionFailure() << "the reason twice: " << text.toStdString();
    for (const char* ours : {"after the commit was sent", "The changes", "did not confirm the commit", "cannot be",
                             "could not be"}) {
        if (reason.contains(QLatin1String(ours)))
            return ::testing::AssertionFailure() << "a sentence inside the reason: " << text.toStdString();
    }
    return ::testing::AssertionSuccess();
}
