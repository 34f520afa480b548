/*
 * Tests the backup and restore window with no database server. It covers which frames and boxes
 * the rights string shows, the messages given before any work starts, the two Browse dialogs, and
 * jobs that fail and leave the window usable. Each test opens Form4 through open() with a rights
 * string and drives it by clicks. answerFileDialog is armed before a Browse click so that it can
 * find and answer the modal dialog the click opens. Message boxes are recorded rather than shown,
 * and scripted answers reply to the questions.
 */
#include "reports/backup/Form4.h"

#include "platform/gui/Job.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

using namespace Reports;

// The backup and restore window without a database server: rights, the
// messages before any work, the file dialogs, and failures that leave the
// window usable.
namespace {

// Answers the next file dialog once it is up: checks it, then picks path or
// cancels when path is empty. Gives up after a few seconds.
void answerFileDialog(const QString& title, QFileDialog::AcceptMode mode, const QString& path, int tries = 200)
{
    // Queued on a timer so that it runs from the event loop after the caller has gone on to click
    // Browse and the dialog is up.
    QTimer::singleShot(25, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Each retry waits another 25 ms with one try fewer, so 200 tries give up after about 5
        // seconds.
        const auto retry = [&] {
            if (tries > 0)
                answerFileDialog(title, mode, path, tries - 1);
            else
                ADD_FAILURE() << "the file dialog was not answered";
        };
        if (!dialog)
            return retry();
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Orvane Backup File (*.ovb)"});
        EXPECT_EQ(dialog->acceptMode(), mode);
        // With no default suffix a typed name stays as typed: "Monday" is not turned into
        // "Monday.ovb".
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        if (mode == QFileDialog::AcceptSave) {
            // No overwrite question is asked for an existing file, and this helper would not
            // answer one.
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as a person would; the dialog's folder list loads meanwhile
        // and may take the typed name back, so it is typed again until taken.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
        // Still visible means the typed name was not taken, so it is typed again.
        if (dialog->isVisible())
            retry();
    });
}

class Form4Test : public NoServerWindowTest {
protected:
    Form4* open(const QString& rights)
    {
        m_session.AccessRights = Rights(rights);
        m_session.LoggedInUser = "Administrator";
        return show<Form4>();
    }
    static QLineEdit* box(QWidget* w, const char* name) { return child<QLineEdit>(w, name); }
    static void tick(QWidget* w, const char* name) { child<QCheckBox>(w, name)->setChecked(true); }
    static void click(QWidget* w, const char* name) { QTest::mouseClick(child(w, name), Qt::LeftButton); }
    static bool waitForJob(QWidget* w)
    {
        return QTest::qWaitFor([w] { return !Job::isRunning(w); }, 30000);
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const MessageBox::Shown& s : MessageBox::shown())
            texts.append(s.title + ": " + s.text);
        return texts;
    }
};

// Fifteen characters, all 1.
const QString All = QString("1111111") + "11111111";

TEST_F(Form4Test, RightsShowFramesAndBoxes)
{
    const struct {
        QString rights;
        const char* shown; // Frame1 Frame2 Check1 Check2 Check3 Check6 Check5 Check4
    } cases[] = {
        {All, "11111111"},
        {QString("0000000") + "1000" + "1111", "11000111"}, // backup without its groups
        {QString("0000000") + "1111" + "0111", "10111111"}, // no restore frame
        {"1111111", "00000000"},                            // seven characters: nothing
        {QString("0000000") + "1111" + "111", "11111110"},  // position 15 past the end
        {QString("0000000") + "1x11" + "1111", "11011111"},
    };
    // Each character of shown matches one name below in order, e.g. "11000111" has Frame1 and
    // Frame2 shown, Check1 to Check3 hidden, and Check6, Check5 and Check4 shown.
    for (const auto& c : cases) {
        Form4* w = open(c.rights);
        QString shown;
        for (const char* name : {"Frame1", "Frame2", "Check1", "Check2", "Check3", "Check6", "Check5", "Check4"})
            shown += child(w, name)->isHidden() ? '0' : '1';
        EXPECT_EQ(shown, c.shown) << c.rights.toStdString();
        // The labels behind the frames are always in place: a hidden frame uncovers its own.
        EXPECT_FALSE(child(w, "Label11")->isHidden());
        EXPECT_FALSE(child(w, "Label12")->isHidden());
        for (const char* name : {"Text1", "Text2", "Text3"})
            EXPECT_TRUE(box(w, name)->isReadOnly() && box(w, name)->text().isEmpty());
        EXPECT_FALSE(child(w, "Frame3")->isVisible());
        saveScreenshot(w, "Form4-" + QString(c.shown));
        if (c.rights == All) {
            // Frame3 is shown here only to take the progress screenshot.
            child(w, "Frame3")->show();
            saveScreenshot(w, "Form4-progress");
        }
        // Unloaded so that the next case opens a new window with its boxes unticked.
        unloadAll();
    }
}

TEST_F(Form4Test, MessagesBeforeAnyWork)
{
    Form4* w = open(QString("0000000") + "1000" + "1111");
    tick(w, "Check1"); // ticked, but right 9 is not granted
    // Text2 is still empty, so this gives NoLocationMessage; the click after the path is set gives
    // NothingChosenMessage.
    click(w, "Command3");
    box(w, "Text2")->setText(folder() + "/b.ovb");
    click(w, "Command3");
    EXPECT_EQ(shownTexts(), QStringList({"Backup: " + Form4::NoLocationMessage, "Backup: " + Form4::NothingChosenMessage}));
    EXPECT_FALSE(QFile::exists(folder() + "/b.ovb"));

    MessageBox::clearScript();
    // No ends the first restore at its question; Yes lets the second go on to NoLocationMessage,
    // since Text3 is empty, for three boxes in all.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    click(w, "Command5");
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(w, "Command5");
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0).text, Form4::RestorePrompt);
    EXPECT_EQ(shown.at(0).title, "Restore");
    EXPECT_EQ(shown.at(0).buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(shown.at(0).icon, MessageBox::Icon::Exclamation);
    EXPECT_EQ(shown.at(2).text, Form4::NoLocationMessage);
    EXPECT_EQ(shown.at(2).title, "Backup");
    EXPECT_TRUE(isShown("Form4"));
}

TEST_F(Form4Test, BrowseFillsTheBoxesAndCancelLeavesThem)
{
    Form4* w = open(All);
    answerFileDialog("Select A Backup Location", QFileDialog::AcceptSave, {});
    click(w, "Command2");
    EXPECT_TRUE(box(w, "Text2")->text().isEmpty());

    const QString path = folder() + "/Monday"; // no suffix is added
    answerFileDialog("Select A Backup Location", QFileDialog::AcceptSave, path);
    click(w, "Command2");
    EXPECT_EQ(box(w, "Text2")->text(), path);
    // Text1 gets the chosen name without its folder.
    EXPECT_EQ(box(w, "Text1")->text(), "Monday");

    // Cancelling the restore's Browse arms nothing.
    answerFileDialog("Select A Backup", QFileDialog::AcceptOpen, {});
    click(w, "Command4");
    EXPECT_TRUE(box(w, "Text3")->text().isEmpty());
    EXPECT_EQ(box(w, "Text2")->text(), path);

    QFile file(folder() + "/old.ovb");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    answerFileDialog("Select A Backup", QFileDialog::AcceptOpen, file.fileName());
    click(w, "Command4");
    EXPECT_EQ(box(w, "Text3")->text(), file.fileName());
    answerFileDialog("Select A Backup Location", QFileDialog::AcceptSave, {});
    click(w, "Command2");
    EXPECT_EQ(box(w, "Text2")->text(), path);
}

TEST_F(Form4Test, AFailedJobLeavesTheWindowUsable)
{
    Form4* w = open(All);
    const QString path = folder() + "/kept.ovb";
    // An existing file with known content; the check below shows that a failed backup leaves it
    // unchanged.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous\r\n");
    old.close();
    box(w, "Text2")->setText(path);
    tick(w, "Check3");
    click(w, "Command3");
    ASSERT_TRUE(waitForJob(w));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // startsWith, because the reason follows the message.
    EXPECT_TRUE(MessageBox::shown().first().text.startsWith(Form4::BackupFailedMessage));
    EXPECT_EQ(MessageBox::shown().first().title, "Backup");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "previous\r\n");
    EXPECT_TRUE(isShown("Form4"));
    EXPECT_FALSE(child(w, "Frame3")->isVisible());
    EXPECT_TRUE(child(w, "Command3")->isEnabled());
    EXPECT_TRUE(child(w, "Command1")->isEnabled());

    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    // The same file, which is not a backup, so the restore fails.
    box(w, "Text3")->setText(path);
    tick(w, "Check4");
    click(w, "Command5");
    ASSERT_TRUE(waitForJob(w));
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_TRUE(MessageBox::shown().at(1).text.startsWith(Form4::RestoreFailedMessage));
    EXPECT_TRUE(isShown("Form4"));
    EXPECT_TRUE(child(w, "Command5")->isEnabled());

    // The close button still unloads it and brings the main menu back.
    click(w, "Command1");
    // Lets the unload take effect before it is checked.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form4"));
    EXPECT_TRUE(isShown("Form1"));
}

} // namespace
