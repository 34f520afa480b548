/*
 * Tests the three modes of MessageBox. Scripted takes queued answers and inputs in order, then
 * each box's default, and records every box and input. StandardError writes one "title: text" line
 * per box with line breaks turned into a space, and answers the default. Dialog shows a real
 * QMessageBox or QInputDialog and returns what was pressed. Teardown clears the script and puts
 * the mode back to Scripted, so no later test opens a real box.
 */
#include "platform/MessageBox.h"
#include "support/StderrCapture.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace MessageBox;

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { clearScript(); }
    void TearDown() override
    {
        clearScript();
        setMode(Mode::Scripted);
    }
};

TEST_F(MessageBoxTest, ScriptedAnswersInOrderThenTheDefault)
{
    setMode(Mode::Scripted);
    // Each show call takes the next queued answer and input takes the queued text. Once they are
    // used up, show gives the default (the first button unless one is passed) and input gives its
    // own default text.
    scriptAnswer(Result::No);
    scriptAnswer(Result::Cancel);
    scriptInput("typed");

    EXPECT_EQ(show("Delete?", "Sites", Icon::Question, Buttons::YesNo), Result::No);
    EXPECT_EQ(show("Save?", "Sites", Icon::Question, Buttons::YesNoCancel), Result::Cancel);
    // The queue is empty here, so Retry, the first button of RetryCancel, is answered.
    EXPECT_EQ(show("Again?", "Sites", Icon::Exclamation, Buttons::RetryCancel), Result::Retry);
    EXPECT_EQ(show("Sure?", "Sites", Icon::Question, Buttons::YesNo, Result::No), Result::No);
    EXPECT_EQ(input("Name?", "Sites", "x"), "typed");
    EXPECT_EQ(input("Name?", "Sites", "x"), "x");

    const QList<Shown> record = shown();
    // Every call is recorded, inputs too: six in all, with inputs marked isInput.
    ASSERT_EQ(record.size(), 6);
    EXPECT_EQ(record[0].text, "Delete?");
    EXPECT_EQ(record[0].title, "Sites");
    EXPECT_EQ(record[0].icon, Icon::Question);
    EXPECT_EQ(record[0].buttons, Buttons::YesNo);
    EXPECT_FALSE(record[0].isInput);
    EXPECT_EQ(record[2].icon, Icon::Exclamation);
    EXPECT_EQ(record[4].text, "Name?");
    EXPECT_TRUE(record[4].isInput);

    clearScript();
    EXPECT_TRUE(shown().isEmpty());
    // clearScript empties the record, and later boxes still get their default answer.
    EXPECT_EQ(show("Ok?", "", Icon::None, Buttons::OkCancel), Result::Ok);
}

TEST_F(MessageBoxTest, TheFirstButtonIsTheDefaultAnswer)
{
    setMode(Mode::Scripted);
    // With no queued answer and no default passed, each button set answers with its first button.
    const std::pair<Buttons, Result> rows[] = {
        {Buttons::Ok, Result::Ok},
        {Buttons::OkCancel, Result::Ok},
        {Buttons::YesNo, Result::Yes},
        {Buttons::YesNoCancel, Result::Yes},
        {Buttons::RetryCancel, Result::Retry},
        {Buttons::AbortRetryIgnore, Result::Abort},
    };
    for (const auto& [buttons, expected] : rows)
        EXPECT_EQ(show("t", "c", Icon::None, buttons), expected) << int(buttons);
}

// A box given no text (a reason lost on its way) still says something.
TEST_F(MessageBoxTest, ABoxIsNeverEmpty)
{
    setMode(Mode::Scripted);
    // Null, empty and whitespace-only text each become NoTextNotice in the record.
    for (const QString& text : {QString(), QStringLiteral(""), QStringLiteral(" \n")})
        show(text, "Add Number", Icon::Exclamation);
    show("Saved.", "Add Number");
    const QList<Shown> record = shown();
    ASSERT_EQ(record.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record[i].text, NoTextNotice);
    EXPECT_EQ(record[3].text, "Saved.");
}

TEST_F(MessageBoxTest, StandardErrorWritesOneLineAndAnswersTheDefault)
{
    setMode(Mode::StandardError);
    StderrCapture capture;
    EXPECT_EQ(show("Unable to connect.\r\nCheck the server.", "Orvane", Icon::Critical,
                   Buttons::YesNo, Result::No),
              Result::No);
    EXPECT_EQ(show("Done", "Backup", Icon::Information, Buttons::Ok), Result::Ok);
    EXPECT_EQ(input("Site name?", "Sites", "Head Office"), "Head Office");
    // Each line is the title, a colon and the text. The CR LF becomes one space, and input prints
    // its question and returns its default.
    EXPECT_EQ(capture.text(), "Orvane: Unable to connect. Check the server.\n"
                              "Backup: Done\n"
                              "Sites: Site name?\n");
    // StandardError mode keeps no record.
    EXPECT_TRUE(shown().isEmpty());
}

// Presses a button of the next modal box once it is up.
void answerNextBox(std::function<void(QWidget*)> press)
{
    // Posted with a zero timer, so it runs inside the modal box's own event loop once show or
    // input has opened it. Until a modal widget is up, it posts itself again.
    QTimer::singleShot(0, [press] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            answerNextBox(press);
            return;
        }
        press(box);
    });
}

TEST_F(MessageBoxTest, DialogShowsTheBoxAndReturnsTheButtonPressed)
{
    setMode(Mode::Dialog);
    QString title, text;
    answerNextBox([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // Passing Result::Cancel makes Cancel the default button, yet the click on No decides the
        // result.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(show("Save changes?", "Sites", Icon::Question, Buttons::YesNoCancel, Result::Cancel),
              Result::No);
    EXPECT_EQ(title, "Sites");
    EXPECT_EQ(text, "Save changes?");
}

TEST_F(MessageBoxTest, DialogInputReturnsTheTextOrEmptyWhenCancelled)
{
    setMode(Mode::Dialog);
    for (const bool accept : {true, false}) {
        answerNextBox([accept](QWidget* widget) {
            auto* dialog = qobject_cast<QInputDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->textValue(), "Head Office");
            dialog->setTextValue("Branch");
            accept ? dialog->accept() : dialog->reject();
        });
        // A rejected dialog gives an empty string, not the default text.
        EXPECT_EQ(input("Site name?", "Sites", "Head Office"), accept ? "Branch" : "");
    }
}

} // namespace
