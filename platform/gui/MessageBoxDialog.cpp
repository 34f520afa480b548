/*
 * Builds the dialog presenter: dialogPresenter hands out showDialog and inputDialog, and each runs
 * its dialog through onWindowThread. The modal box is therefore shown on the application's thread,
 * while a caller on any other thread blocks until the box is answered. Results and buttons are
 * translated in both directions through the one buttonPairs table; a Result without an entry maps
 * to NoButton, and a button without an entry yields no result.
 */
#include "platform/gui/MessageBoxDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <functional>
#include <optional>

namespace MessageBox {

namespace {

struct ButtonPair {
    Result result;
    QMessageBox::StandardButton button;
};

// Each Result and each button appears once, so both lookups below are one-to-one.
constexpr ButtonPair buttonPairs[] = {
    {Result::Ok, QMessageBox::Ok},
    {Result::Cancel, QMessageBox::Cancel},
    {Result::Abort, QMessageBox::Abort},
    {Result::Retry, QMessageBox::Retry},
    {Result::Ignore, QMessageBox::Ignore},
    {Result::Yes, QMessageBox::Yes},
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
    // Reached only for an Icon value outside the listed enumerators.
    return QMessageBox::NoIcon;
}

// Dialogs live on the window thread: work on another thread asks there and
// waits for the answer.
template <class T>
T onWindowThread(const std::function<T()>& ask)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on its thread, the dialog runs directly; a
    // blocking queued call from the application's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    T answer{};
    // The lambda writes answer by reference, and the blocking connection makes the call return
    // only after it has run.
    QMetaObject::invokeMethod(
        app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

Result dialogOnThisThread(const QString& text, const QString& title, Icon icon, const QList<Result>& buttons,
                          Result defaultAnswer)
{
    QMessageBox box(toIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (Result r : buttons)
        box.addButton(toButton(r));
    box.setDefaultButton(toButton(defaultAnswer));
    box.exec();
    // A box closed without a standard button gives no result here.
    const auto clicked = toResult(box.standardButton(box.clickedButton()));
    if (clicked)
        return *clicked;
    // Closed without a button: the answer of its cancel button, if any.
    return buttons.contains(Result::Cancel) ? Result::Cancel : defaultAnswer;
}

Result showDialog(const QString& text, const QString& title, Icon icon, const QList<Result>& buttons,
                  Result defaultAnswer)
{
    return onWindowThread<Result>([&] { return dialogOnThisThread(text, title, icon, buttons, defaultAnswer); });
}

QString inputDialog(const QString& prompt, const QString& title, const QString& defaultText)
{
    return onWindowThread<QString>([&] {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                                   QLineEdit::Normal, defaultText, &ok);
        // A cancelled input gives a null QString rather than defaultText.
        return ok ? text : QString();
    });
}

} // namespace

Presenter dialogPresenter()
{
    return {showDialog, inputDialog};
}

} // namespace MessageBox
