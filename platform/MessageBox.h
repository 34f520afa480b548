#pragma once

#include <QList>
#include <QString>

#include <functional>

// The one message-box and input-box service of every program.
//  - Dialog: a modal QMessageBox / QInputDialog (windowed programs, which
//    install the dialogs at start-up: platform/gui/WindowedServices.h).
//  - StandardError: a line "title: text" on standard error and the default
//    answer (collector, loaders, the reports tool's command-line modes).
//  - Scripted: answers come from a queue that tests fill; every box shown is
//    recorded so tests can check its text, title, icon and buttons.
namespace MessageBox {

enum class Mode {
    Dialog,
    StandardError,
    Scripted
};
enum class Icon {
    None,
    Information,
    Exclamation,
    Critical,
    Question
};
enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore
};
// Values are those of the Windows message-box results.
enum class Result {
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7
};

struct Shown {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool isInput = false; // an input box rather than a message box
};

// What shows the boxes in Dialog mode. buttons are the box's buttons in
// order; title is the one to show (never empty when the program has a name).
struct Presenter {
    std::function<Result(const QString& text, const QString& title, Icon icon,
                         const QList<Result>& buttons, Result defaultAnswer)>
        show;
    std::function<QString(const QString& prompt, const QString& title, const QString& defaultText)> input;
};

// Without a presenter, or outside a windowed program, Dialog mode writes to
// standard error as StandardError mode does.
void setPresenter(Presenter presenter);

void setMode(Mode mode);
// The chosen mode; unchosen: Dialog in a windowed program with a presenter,
// StandardError otherwise.
Mode mode();

// What a box given an empty text shows instead: no box is ever empty.
inline const QString NoTextNotice = QStringLiteral("No details were given for this message.");

// Shows a message box. defaultAnswer is what StandardError mode returns and
// what Scripted mode returns when its queue is empty; when not given, it is
// the first button (Ok, Yes, Retry or Abort). An empty text shows
// NoTextNotice (and is logged as a fault).
Result show(const QString& text, const QString& title, Icon icon = Icon::None,
            Buttons buttons = Buttons::Ok);
Result show(const QString& text, const QString& title, Icon icon, Buttons buttons,
            Result defaultAnswer);

// Shows an input box; returns the text typed, or "" when cancelled.
QString input(const QString& prompt, const QString& title, const QString& defaultText = {});

// Scripted mode.
void scriptAnswer(Result answer);
void scriptInput(const QString& text);
QList<Shown> shown();
void clearScript(); // empties both the answer queues and the record

} // namespace MessageBox
