#include "platform/MessageBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

#include <cstdio>
#include <optional>

namespace MessageBox {

namespace {

struct State {
    std::optional<Mode> chosen;   // none: decided by the program at each box
    QQueue<Result> answers;
    QQueue<QString> inputs;
    QList<Shown> record;
};

State& state()
{
    static State s;
    return s;
}

bool hasWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The mode a box is actually shown in: dialogs need a windowed program.
Mode effectiveMode()
{
    const Mode m = mode();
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
    return {Result::Ok};
}

struct ButtonPair {
    Result result;
    QMessageBox::StandardButton button;
};

constexpr ButtonPair buttonPairs[] = {
    {Result::Ok, QMessageBox::Ok},       {Result::Cancel, QMessageBox::Cancel},
    {Result::Abort, QMessageBox::Abort}, {Result::Retry, QMessageBox::Retry},
    {Result::Ignore, QMessageBox::Ignore}, {Result::Yes, QMessageBox::Yes},
    {Result::No, QMessageBox::No},
};

QMessageBox::StandardButton toButton(Result result)
{
    for (const ButtonPair& pair : buttonPairs) {
        if (pair.result == result)
            return pair.button;
    }
    return QMessageBox::NoButton;
}

std::optional<Result> toResult(QMessageBox::StandardButton button)
{
    for (const ButtonPair& pair : buttonPairs) {
        if (pair.button == button)
            return pair.result;
    }
    return std::nullopt;
}

QMessageBox::Icon toIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// An empty title shows the program's name, as the desktop's own boxes do.
QString titleOrProgram(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void writeLine(const QString& title, const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    const QString shownTitle = titleOrProgram(title);
    if (!shownTitle.isEmpty())
        line = shownTitle + QLatin1String(": ") + line;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

Result dialog(const QString& text, const QString& title, Icon icon, Buttons buttons,
              Result defaultAnswer)
{
    QMessageBox box(toIcon(icon), titleOrProgram(title), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (Result r : buttonList(buttons))
        box.addButton(toButton(r));
    box.setDefaultButton(toButton(defaultAnswer));
    box.exec();
    const auto clicked = toResult(box.standardButton(box.clickedButton()));
    if (clicked)
        return *clicked;
    // Closed without a button: the answer of its cancel button, if any.
    return buttonList(buttons).contains(Result::Cancel) ? Result::Cancel : defaultAnswer;
}

} // namespace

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
    return show(text, title, icon, buttons, buttonList(buttons).first());
}

Result show(const QString& text, const QString& title, Icon icon, Buttons buttons,
            Result defaultAnswer)
{
    switch (effectiveMode()) {
    case Mode::Dialog:
        return dialog(text, title, icon, buttons, defaultAnswer);
    case Mode::StandardError:
        writeLine(title, text);
        return defaultAnswer;
    case Mode::Scripted:
        state().record << Shown{text, title, icon, buttons, false};
        return state().answers.isEmpty() ? defaultAnswer : state().answers.dequeue();
    }
    return defaultAnswer;
}

QString input(const QString& prompt, const QString& title, const QString& defaultText)
{
    switch (effectiveMode()) {
    case Mode::Dialog: {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), titleOrProgram(title),
                                                   prompt, QLineEdit::Normal, defaultText, &ok);
        return ok ? text : QString();
    }
    case Mode::StandardError:
        writeLine(title, prompt);
        return defaultText;
    case Mode::Scripted:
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
    state().record.clear();
}

} // namespace MessageBox
