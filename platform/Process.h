#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Running other programs. A program is always started with an argument
// vector, never through a shell, so no text of a caller is read as shell
// syntax.
namespace Process {

enum class Window {
    // The program gets no input (null device); its ordinary output is dropped
    // and its error output reaches ours, so failures still show in our log.
    Hidden,
    // The program shares our terminal: input, output and error output.
    Shown,
};

struct Options {
    Window window = Window::Hidden;
    bool wait = true;
    // With wait: the longest wait in milliseconds on a monotonic clock. A
    // negative limit waits until the program ends; 0 looks once and returns.
    qint64 limitMs = -1;
    // A program still running when the limit passes is killed, or left to
    // run on (it is reaped when it ends while the application's event loop
    // runs).
    bool killAtLimit = false;
    QString workingDirectory; // empty: ours
    // Variables set for the program on top of our own environment.
    QList<QPair<QString, QString>> environment;
    // Without wait: the program runs in a session of its own, so it outlives
    // ours and never reads our terminal (a service started by hand). It
    // inherits no descriptor of ours beyond its standard streams (ours become
    // close-on-exec), so a caller that reads our output through a pipe sees
    // its end when we end.
    bool newSession = false;
    // With newSession, Hidden: the program's error output is appended to the
    // file open as this descriptor (still ours to close) instead of ours.
    int errorOutput = -1;
    // With wait, Hidden: the program's error output is kept in
    // Result::errorOutput instead of reaching ours.
    bool captureErrorOutput = false;
};

struct Result {
    bool started = false;
    bool finished = false; // it ended while we waited
    bool crashed = false;  // it ended by a signal
    int exitCode = -1;     // when it ended normally
    qint64 pid = 0;
    QString error;       // why it could not be started
    QString errorOutput; // with captureErrorOutput, what it wrote there
};

// Starts program with arguments and, when asked, waits for it. The wait
// blocks the calling thread and runs none of its events, so a window calls
// this only from a Job; the main thread of a program without windows may
// call it directly.
Result run(const QString& program, const QStringList& arguments, const Options& options = {});

// Splits a Windows command line into its arguments: white space separates;
// double quotes group; 2n backslashes before a quote give n backslashes and
// the quote groups, 2n+1 give n backslashes and a literal quote; other
// backslashes are literal; "" inside quotes is a literal quote.
QStringList splitCommandLine(const QString& commandLine);

// Shell-open result codes (those of the Windows shell).
inline constexpr qint32 OpenDone = 42; // anything above 32 means done
inline constexpr qint32 OpenFileNotFound = 2;
inline constexpr qint32 OpenNoAssociation = 31;

// Opens a file or a link with the desktop's associated program. A plain
// path (no scheme) is opened as a file.
qint32 openWithDesktop(const QString& target);

// How a windowed program opens a URL (its desktop services, installed with
// platform/gui/WindowedServices.h). Without one, or in a program without a
// GUI, the desktop's opener program (xdg-open) is started.
void setDesktopOpener(std::function<bool(const QUrl&)> opener);

} // namespace Process
