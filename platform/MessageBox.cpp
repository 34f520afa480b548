/*
 * Routes every message box and input box through one shared State. The mode comes from setMode,
 * or, when none was chosen, is worked out again for each box from whether a windowed program
 * installed a presenter. Dialog boxes go to the presenter. StandardError boxes become one line on
 * standard error and return the default. Scripted boxes are recorded and answered from queues that
 * tests fill beforehand with scriptAnswer and scriptInput. A Dialog mode without a presenter or a
 * QApplication falls back to the standard-error line.
 */
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQueue>

#include <cstdio>
#include <optional>

namespace MessageBox {

namespace {

// Answers and inputs are used first in, first out. The record grows with each box until
// clearScript.
struct State {
    std::optional<Mode> chosen; // none: decided by the program at each box
    QQueue<Result> answers;
    QQueue<QString> inputs;
    QList<Shown> record;
    Presenter presenter;
};

State& state()
{
    static State s;
    return s;
}

// A windowed program (a QApplication) that installed its dialogs.
bool hasWindows()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return state().presenter.show && state().presenter.input && app && app->inherits("QApplication");
}

// The mode a box is actually shown in: dialogs need a windowed program.
Mode effectiveMode()
{
    const Mode m = mode();
    // Only Dialog falls back. A chosen Scripted mode stays Scripted even in a windowed program.
    return m == Mode::Dialog && !hasWindows() ? Mode::StandardError : m;
}

QList<Result> buttonList(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {Result::Ok};
    case Buttons::OkCancel: return {Result::Ok, Result::Cancel};
    case Buttons::YesNo: return {Result::Yes, Result::No};
    case Buttons::YesNoCancel: return {Result::Yes, Result::No, Result::Cancel};
    case Buttons::RetryCancel: return {Result::Retry, Result::Cancel};
    case Buttons::AbortRetryIgnore: return {Result::Abort, Result::Retry, Result::Ignore};
    }
    // Reached only for a value outside the enum, which gets a single Ok button.
    return {Result::Ok};
}

// An empty title shows the program's name, as the desktop's own boxes do.
QString titleOrProgram(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// An empty text is a caller's fault (a reason lost on its way): the box
// still says something, and the fault is logged.
QString textOrNotice(const QString& text, const QString& title)
{
    if (!text.trimmed().isEmpty())
        return text;
    qWarning().noquote() << "A message box was given no text:" << title;
    return NoTextNotice;
}

void writeLine(const QString& title, const QString& text)
{
    QString line = text;
    // The pair is replaced first, so a Windows line break becomes one space rather than two:
    // "a\r\nb" gives "a b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    const QString shownTitle = titleOrProgram(title);
    // With neither a title nor a program name, the line has no prefix.
    if (!shownTitle.isEmpty())
        line = shownTitle + QLatin1String(": ") + line;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void setPresenter(Presenter presenter)
{
    state().presenter = std::move(presenter);
}

void setMode(Mode m)
{
    state().chosen = m;
}

Mode mode()
{
    if (state().chosen)
        return *state().chosen;
    return hasWindows() ? Mode::Dialog : Mode::StandardError;
}

Result show(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    // The first button is the default: YesNoCancel gives Yes, and AbortRetryIgnore gives Abort.
    return show(text, title, icon, buttons, buttonList(buttons).first());
}

Result show(const QString& given, const QString& title, Icon icon, Buttons buttons,
            Result defaultAnswer)
{
    const QString text = textOrNotice(given, title);
    switch (effectiveMode()) {
    case Mode::Dialog:
        return state().presenter.show(text, titleOrProgram(title), icon, buttonList(buttons), defaultAnswer);
    case Mode::StandardError:
        writeLine(title, text);
        return defaultAnswer;
    case Mode::Scripted:
        // The record keeps the title as given, not the program name that an empty one shows, but
        // it keeps the text after NoTextNotice replaced an empty one.
        state().record << Shown{text, title, icon, buttons, false};
        // Each box uses up one scripted answer. Once the queue is empty, every later box gets
        // defaultAnswer.
        return state().answers.isEmpty() ? defaultAnswer : state().answers.dequeue();
    }
    return defaultAnswer;
}

QString input(const QString& prompt, const QString& title, const QString& defaultText)
{
    switch (effectiveMode()) {
    case Mode::Dialog:
        return state().presenter.input(prompt, titleOrProgram(title), defaultText);
    case Mode::StandardError:
        writeLine(title, prompt);
        return defaultText;
    case Mode::Scripted:
        // Input boxes are recorded as OkCancel with no icon; isInput tells them apart from message
        // boxes.
        state().record << Shown{prompt, title, Icon::None, Buttons::OkCancel, true};
        return state().inputs.isEmpty() ? defaultText : state().inputs.dequeue();
    }
    return defaultText;
}

void scriptAnswer(Result answer)
{
    state().answers.enqueue(answer);
}

void scriptInput(const QString& text)
{
    state().inputs.enqueue(text);
}

QList<Shown> shown()
{
    return state().record;
}

void clearScript()
{
    state().answers.clear();
    state().inputs.clear();
    // The chosen mode and the presenter are kept.
    state().record.clear();
}

} // namespace MessageBox
