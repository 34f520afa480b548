/*
 * Tests the extension directory, the extension groups and the address book on each test server,
 * first through their static functions and then through the Form2 options window driven by button
 * clicks. The DirectoryDb fixture opens the shared database, sets a session user and rights, and
 * deletes its own H19 rows before and after each test, since most of these writes are not rolled
 * back. The window's handlers may close the shared connection, so every helper that reads the
 * database calls reopen first. Message boxes are scripted: tests set answers with scriptAnswer and
 * read what was shown from MessageBox::shown.
 */
#include "platform/gui/Job.h"
#include "reports/options/AddressBook.h"
#include "reports/options/AddressBookPage.h"
#include "reports/options/ExtensionDirectory.h"
#include "reports/options/ExtensionGroups.h"
#include "reports/options/Form2.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/PersonMadeFiles.h"
#include "support/RelayedWindows.h"
#include "support/ReportsWindows.h"
#include "support/RolledBackTransaction.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>

using namespace Reports;

// The extension directory, the extension groups and the address book on the
// real servers, without and with the options window. Groups and numbers the
// tests make are named "H19 ..." and removed before and after each test.
namespace {

using ExtensionGroups::Group;

class DirectoryDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        // The base window setup runs first and its teardown last, around the database steps.
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Clears rows that a failed earlier run may have left behind.
        removeOwnRows();
        m_session.LoggedInUser = QStringLiteral("H19 tester");
        m_session.AccessRights = Rights(QString(42, '1'));
        ASSERT_TRUE(m_files.isValid());
    }

    void TearDown() override
    {
        // Windows are unloaded first; the cleanup then runs only if the database can be opened.
        unloadAll();
        if (OpenDatabase()) {
            removeOwnRows();
            CloseDatabase();
        }
        ReportsWindowTest::TearDown();
    }

    static void removeOwnRows()
    {
        Recordset rs(DbConnection);
        // Members go before their groups because they are found through the groups' IDs; with the
        // groups gone first the subquery would find none and the members would stay.
        rs.execute("DELETE FROM tblgroupmap WHERE GroupID IN (SELECT ID FROM tblgroupnames WHERE Name LIKE 'H19%')");
        rs.execute("DELETE FROM tblgroupnames WHERE Name LIKE 'H19%'");
        // Numbers beginning with Number are removed too, because an import test stores its header
        // line as a row.
        rs.execute("DELETE FROM tbladdressbook WHERE Number LIKE 'H19%' OR Number LIKE 'Number%'");
    }

    // The window's handlers close the shared connection after their work.
    static void reopen()
    {
        // Opens the connection only when it is closed.
        if (!Database::connection(DbConnection).isOpen())
            OpenDatabase();
    }

    // Gets the new group's ID by reading all groups back and matching the name; 0 if no group has
    // it.
    static int addGroup(const QString& name)
    {
        reopen();
        QString error;
        EXPECT_EQ(ExtensionGroups::addGroup(name, &error), ExtensionGroups::Outcome::Done) << error.toStdString();
        QList<Group> groups;
        ExtensionGroups::readGroups(&groups, &error);
        for (const Group& group : groups) {
            if (group.name == name)
                return group.id;
        }
        return 0;
    }

    static QStringList members(int groupId)
    {
        reopen();
        QStringList list;
        QString error;
        EXPECT_TRUE(ExtensionGroups::readMembers(groupId, &list, &error)) << error.toStdString();
        return list;
    }

    // The test's own address book rows as Name then Number, in whatever order the server returns.
    static QList<ListRow> ownNumbers()
    {
        reopen();
        QList<ListRow> rows;
        Recordset rs(DbConnection);
        rs.open("SELECT Name, Number FROM tbladdressbook WHERE Number LIKE 'H19%' OR Number LIKE 'Number%'");
        for (; !rs.eof(); rs.moveNext())
            rows.append({rs.field("Name"), rs.field("Number")});
        return rows;
    }

    QString writeFile(const QByteArray& bytes)
    {
        // Each call writes a newly numbered file, so repeated imports in one test never share a
        // path.
        const QString path = m_files.filePath(QStringLiteral("book%1.csv").arg(++m_fileCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    Form2* openOptions(int tab)
    {
        // reopen follows because the window's handlers may have closed the shared connection.
        Form2* options = show<Form2>();
        child<QTabWidget>(options, "SSTab1")->setCurrentIndex(tab);
        settle();
        reopen();
        return options;
    }

    void clickButton(QWidget* window, const char* name)
    {
        auto* b = child<QPushButton>(window, name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        settle();
    }

    // First top-level row whose first column equals the text, or null.
    static QTreeWidgetItem* rowOf(QTreeWidget* list, const QString& text)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == text)
                return list->topLevelItem(i);
        }
        return nullptr;
    }

    TempRegistry m_registry;
    QTemporaryDir m_files;
    int m_fileCount = 0;
};

// ---- Extension directory ----

TEST_P(DirectoryDb, ScanKeepsTheFirstOfEachExtensionAndSkipsTrunksAndBlanks)
{
    // Only tblphonedata changes here, and the transaction rolls it back.
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.execute("DELETE FROM tblphonedata"));
    // Eight rows with duplicates, trunk-like T01 and t02, empty, blank and NULL values; the
    // expected 201, t02, 202 keeps first-seen order, drops uppercase T01 and keeps lowercase t02.
    const QVariantList values = {"201", "T01", "t02", "", "   ", QVariant(), "201", "202"};
    for (const QVariant& value : values)
        ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Extension) VALUES (?)", {value})) << rs.lastError().toStdString();
    QStringList numbers;
    QString error;
    qint64 lastRead = -1;
    ASSERT_TRUE(ExtensionDirectory::scan(
        DbConnection, [&](qint64 read) { lastRead = read; }, &numbers, &error))
        << error.toStdString();
    EXPECT_EQ(numbers, (QStringList{"201", "t02", "202"}));
    // The last progress value counts every row read, the skipped ones included.
    EXPECT_EQ(lastRead, values.size());

    ASSERT_TRUE(rs.execute("DELETE FROM tblphonedata"));
    // An empty table still succeeds and leaves numbers empty, replacing what it held before.
    ASSERT_TRUE(ExtensionDirectory::scan(
        DbConnection, [](qint64) {}, &numbers, &error));
    EXPECT_TRUE(numbers.isEmpty());
}

TEST_P(DirectoryDb, GetFromDataAnsweredNoChangesNothing)
{
    // Tab 2 holds the extension list.
    Form2* options = openOptions(2);
    auto* list = child<QTreeWidget>(options, "ListView1");
    list->clear();
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{"201", "Reception"}));
    // Answering No leaves the list, the changed flag and the buttons as they were.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    clickButton(options, "Command2");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().front().title, ExtensionDirectory::GetExtensionsTitle);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_FALSE(options->SettingsChanged);
    EXPECT_FALSE(child(options, "Frame3")->isVisible());
    EXPECT_TRUE(child(options, "Command2")->isEnabled());
}

TEST_P(DirectoryDb, GetFromDataRunsAsAJobAndReplacesTheList)
{
    Form2* options = openOptions(2);
    auto* list = child<QTreeWidget>(options, "ListView1");
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{"H19X", "Typed name"}));
    // Yes runs the scan as a background job; the test waits for the job to end before checking.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    clickButton(options, "Command2");
    ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(options); }));
    settle();
    EXPECT_TRUE(options->SettingsChanged);
    EXPECT_FALSE(child(options, "Frame3")->isVisible());
    // The typed row is gone and every name column is empty, so the list is replaced rather than
    // merged.
    EXPECT_EQ(rowOf(list, "H19X"), nullptr);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_TRUE(list->topLevelItem(i)->text(1).isEmpty());
    EXPECT_TRUE(child(options, "Command3")->isEnabled());
}

// Add, Cancel, Add shows what was typed; refusals; Edit after Add adds no
// row; a double-click after Add with the number unchanged is a duplicate.
TEST_P(DirectoryDb, ExtensionEditorAddsEditsAndRefuses)
{
    Form2* options = openOptions(2);
    auto* list = child<QTreeWidget>(options, "ListView1");
    list->clear();
    auto* text8 = child<QLineEdit>(options, "Text8");
    auto* text9 = child<QLineEdit>(options, "Text9");
    auto* frame4 = child(options, "Frame4");

    // Command3 opens Add and disables Command2 while editing; Command7 cancels and Command8 saves.
    clickButton(options, "Command3");
    EXPECT_TRUE(frame4->isVisible());
    EXPECT_EQ(child<QLabel>(options, "Label5")->text(), "Add Extension");
    EXPECT_FALSE(text8->isReadOnly());
    EXPECT_FALSE(child(options, "Command2")->isEnabled());
    text8->setText("301");
    text9->setText("Stores");
    clickButton(options, "Command7");
    EXPECT_FALSE(frame4->isVisible());
    // Reopening Add after Cancel shows the typed text again; a successful save clears it.
    clickButton(options, "Command3");
    EXPECT_EQ(text8->text(), "301");
    EXPECT_EQ(text9->text(), "Stores");
    saveScreenshot(options, "form2-extension-editor");
    clickButton(options, "Command8");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(options->SettingsChanged);
    EXPECT_TRUE(text8->text().isEmpty());

    // Seven digits are refused as too long and 301 as a duplicate, while an empty number and six
    // digits are both accepted.
    const struct {
        const char* number;
        const QString refusal;
    } cases[] = {{"1234567", ExtensionDirectory::TooLongMessage},
                 {"301", ExtensionDirectory::DuplicateMessage},
                 {"", QString()},
                 {"123456", QString()}};
    for (const auto& c : cases) {
        MessageBox::clearScript();
        const int before = list->topLevelItemCount();
        clickButton(options, "Command3");
        text8->setText(c.number);
        clickButton(options, "Command8");
        // A refusal shows one message, adds no row and keeps the editor open, so Command7 closes
        // it before the next case.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << c.number;
            EXPECT_EQ(list->topLevelItemCount(), before + 1) << c.number;
        } else {
            ASSERT_EQ(MessageBox::shown().size(), 1) << c.number;
            EXPECT_EQ(MessageBox::shown().front().text, c.refusal);
            EXPECT_EQ(list->topLevelItemCount(), before) << c.number;
            EXPECT_TRUE(frame4->isVisible());
            clickButton(options, "Command7");
        }
    }

    // Edit after Add changes the name only.
    MessageBox::clearScript();
    const int rows = list->topLevelItemCount();
    rowOf(list, "301")->setSelected(true);
    // Command5 is Edit: the number box turns read-only and the save changes only the name of the
    // selected row.
    clickButton(options, "Command5");
    EXPECT_TRUE(text8->isReadOnly());
    text9->setText("Goods In");
    clickButton(options, "Command8");
    EXPECT_EQ(list->topLevelItemCount(), rows);
    EXPECT_EQ(rowOf(list, "301")->text(1), "Goods In");

    // A double-click after Add keeps the adding mode: the same number is a duplicate.
    clickButton(options, "Command3");
    clickButton(options, "Command7");
    list->clearSelection();
    rowOf(list, "301")->setSelected(true);
    // After an Add that was cancelled, the double-click keeps the add mode, so saving the
    // unchanged 301 is refused as a duplicate.
    emit list->itemDoubleClicked(rowOf(list, "301"), 0);
    settle();
    EXPECT_EQ(text8->text(), "301");
    clickButton(options, "Command8");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().front().text, ExtensionDirectory::DuplicateMessage);
    EXPECT_EQ(list->topLevelItemCount(), rows);
}

TEST_P(DirectoryDb, SaveAndExitNamesNumbersTooLongForTheColumn)
{
    QString error;
    // The error must name the number too long for the column.
    EXPECT_FALSE(OptionsController::writeExtensions(DbConnection, {{"201", "A"}, {"1234567", "B"}}, &error));
    EXPECT_TRUE(error.contains("1234567")) << error.toStdString();
}

// ---- Extension groups ----

TEST_P(DirectoryDb, DeleteMemberLeavesItInOtherGroups)
{
    // addGroup reopens the connection and returns the new group's ID.
    const int first = addGroup("H19 first");
    const int second = addGroup("H19 second");
    QString error;
    // 201 joins both groups, so deleting it from one can be seen to leave the other.
    for (int group : {first, second})
        ASSERT_EQ(ExtensionGroups::addMember(group, "201", &error), ExtensionGroups::Outcome::Done)
            << error.toStdString();
    ASSERT_EQ(ExtensionGroups::addMember(first, "202", &error), ExtensionGroups::Outcome::Done);
    ASSERT_EQ(ExtensionGroups::deleteMember(first, "201", &error), ExtensionGroups::Outcome::Done)
        << error.toStdString();
    EXPECT_EQ(members(first), QStringList{"202"});
    EXPECT_EQ(members(second), QStringList{"201"});

    // Deleting a group empties its member list while the same extension stays in the other group.
    ASSERT_EQ(ExtensionGroups::deleteGroup(first, &error), ExtensionGroups::Outcome::Done) << error.toStdString();
    EXPECT_TRUE(members(first).isEmpty());
    EXPECT_EQ(members(second), QStringList{"201"});
    QList<Group> groups;
    ASSERT_TRUE(ExtensionGroups::readGroups(&groups, &error));
    EXPECT_FALSE(groups.contains(Group{first, "H19 first"}));
    EXPECT_TRUE(groups.contains(Group{second, "H19 second"}));

    // A name already used by another group is refused with NameTaken.
    EXPECT_EQ(ExtensionGroups::addGroup("H19 second", &error), ExtensionGroups::Outcome::NameTaken);
}

TEST_P(DirectoryDb, GroupEditorAddsToTheGroupClickedLast)
{
    const int first = addGroup("H19 first");
    const int second = addGroup("H19 second");
    Form2* options = openOptions(3);
    auto* groups = child<QTreeWidget>(options, "ListView3");
    auto* members = child<QTreeWidget>(options, "ListView4");
    QTreeWidgetItem* firstRow = rowOf(groups, "H19 first");
    QTreeWidgetItem* secondRow = rowOf(groups, "H19 second");
    ASSERT_TRUE(firstRow && secondRow);
    // Each group row keeps its database ID under Qt::UserRole.
    EXPECT_EQ(firstRow->data(0, Qt::UserRole).toInt(), first);

    // A click is imitated by making the row current and emitting itemClicked.
    groups->setCurrentItem(firstRow);
    emit groups->itemClicked(firstRow, 0);
    clickButton(options, "Command20");
    EXPECT_TRUE(child(options, "Frame9")->isVisible());
    EXPECT_EQ(child<QLabel>(options, "Label19")->text(), "Add Extension");
    child<QLineEdit>(options, "Text15")->setText("305");
    // Clicking the second group while the editor is open changes the target, so the save adds 305
    // to the group clicked last.
    groups->setCurrentItem(secondRow);
    emit groups->itemClicked(secondRow, 0);
    saveScreenshot(options, "form2-group-editor");
    clickButton(options, "Command23");
    EXPECT_FALSE(child(options, "Frame9")->isVisible());
    EXPECT_EQ(this->members(second), QStringList{"305"});
    EXPECT_TRUE(this->members(first).isEmpty());
    ASSERT_EQ(members->topLevelItemCount(), 1);
    EXPECT_EQ(members->topLevelItem(0)->text(0), "305");

    // A name another group has is refused.
    clickButton(options, "Command19");
    EXPECT_EQ(child<QLabel>(options, "Label20")->text(), "Group Name:");
    child<QLineEdit>(options, "Text15")->setText("H19 first");
    clickButton(options, "Command23");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().front().text, ExtensionGroups::NameTakenMessage);
    EXPECT_TRUE(child(options, "Frame9")->isVisible());

    // Delete Member and Delete Group ask first, then act by the group's ID.
    members->setCurrentItem(members->topLevelItem(0));
    // Each confirmation is answered Yes in advance; Command22 deletes the current member and
    // Command21 the current group.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    clickButton(options, "Command22");
    EXPECT_TRUE(this->members(second).isEmpty());
    EXPECT_EQ(members->topLevelItemCount(), 0);
    groups->setCurrentItem(rowOf(groups, "H19 first"));
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    clickButton(options, "Command21");
    EXPECT_EQ(rowOf(groups, "H19 first"), nullptr);
    EXPECT_NE(rowOf(groups, "H19 second"), nullptr);
}

// ---- Address book ----

TEST_P(DirectoryDb, ImportAddsNewNumbersAndCountsTheSkippedLines)
{
    // Only the first comma splits a line, so Smith, John stays whole, and the header line is
    // stored as an ordinary row named Name with number Number.
    const QByteArray file = "Number,Name\r\nH19 01234,Reception\r\nH19 05678,Smith, John\r\n";
    AddressBook::ImportPlan plan;
    QString error;
    ASSERT_TRUE(AddressBook::import(DbConnection, writeFile(file), &plan, &error)) << error.toStdString();
    EXPECT_EQ(plan.rows.size(), 3);
    EXPECT_EQ(plan.skipped(), 0);
    QList<ListRow> rows = ownNumbers();
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains(ListRow{"Name", "Number"}));
    EXPECT_TRUE(rows.contains(ListRow{"Smith, John", "H19 05678"}));

    // The same file again adds nothing and counts all three numbers as already known.
    ASSERT_TRUE(AddressBook::import(DbConnection, writeFile(file), &plan, &error));
    EXPECT_TRUE(plan.rows.isEmpty());
    EXPECT_EQ(plan.numbersKnown, 3);
    EXPECT_EQ(ownNumbers().size(), 3);

    // A line without a comma and an empty line are counted apart; the name's byte is not valid
    // UTF-8, so the file is read as Windows-1252.
    ASSERT_TRUE(AddressBook::import(DbConnection, writeFile("H19 9 no comma\n\nH19 9,Caf\xe9\n"), &plan, &error));
    EXPECT_EQ(plan.linesWithoutComma, 1);
    EXPECT_EQ(plan.emptyLines, 1);
    EXPECT_TRUE(ownNumbers().contains(ListRow{QString::fromUtf8("Caf\u00e9"), "H19 9"}));
}

// Each file is read in one encoding: UTF-8 with the byte-order mark, or
// without it when every byte is UTF-8; Windows-1252 otherwise. The names are
// stored as they read.
TEST_P(DirectoryDb, ImportReadsEachFileInOneEncoding)
{
    // Row i gets number H19 i; the stored rows are sorted by sub before comparing because the
    // query has no ORDER BY.
    const auto line = [](int i, const QByteArray& name) { return "H19 " + QByteArray::number(i) + "," + name; };
    for (const PersonMadeFile& file : PersonMadeFiles) {
        SCOPED_TRACE(file.why);
        removeOwnRows();
        AddressBook::ImportPlan plan;
        QString error;
        ASSERT_TRUE(AddressBook::import(DbConnection, writeFile(bytesOf(file, line)), &plan, &error))
            << error.toStdString();
        EXPECT_EQ(plan.skipped(), 0);
        QList<ListRow> expected;
        for (int i = 0; i < file.texts.size(); ++i)
            expected.append({file.texts.at(i), QStringLiteral("H19 %1").arg(i)});
        QList<ListRow> stored = ownNumbers();
        std::sort(stored.begin(), stored.end(), [](const ListRow& a, const ListRow& b) { return a.sub < b.sub; });
        EXPECT_EQ(stored, expected);
    }
    // The mark is in no number, with or without a last line end.
    const struct {
        const char* why;
        QByteArray file;
        QList<ListRow> stored;
    } cases[] = {
        {"marked, one line without an end", Utf8Mark + "H19 1,\xC3\x85se", {{QStringLiteral("\u00C5se"), "H19 1"}}},
        {"only the mark", Utf8Mark, {}},
    };
    // A byte-order mark must not end up in the first number, with or without a final line end, and
    // a file holding only the mark imports nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        removeOwnRows();
        AddressBook::ImportPlan plan;
        QString error;
        ASSERT_TRUE(AddressBook::import(DbConnection, writeFile(c.file), &plan, &error)) << error.toStdString();
        EXPECT_EQ(plan.skipped(), 0);
        EXPECT_EQ(ownNumbers(), c.stored);
    }
}

TEST_P(DirectoryDb, FailingImportLeavesTheBookAsItWas)
{
    QString error;
    ASSERT_EQ(AddressBook::add("Kept", "H19 1", &error), AddressBook::Outcome::Done) << error.toStdString();
    // The second number is 303 characters, longer than the column holds, so the whole import fails
    // and only the row added before remains; H19 2 is not kept.
    const QByteArray file = "H19 2,Fine\n" + QByteArray("H19") + QByteArray(300, '9') + ",Too long\n";
    AddressBook::ImportPlan plan;
    EXPECT_FALSE(AddressBook::import(DbConnection, writeFile(file), &plan, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ownNumbers(), (QList<ListRow>{{"Kept", "H19 1"}}));
}

TEST_P(DirectoryDb, AddressBookWindowAddsRefusesImportsAndDeletes)
{
    // Tab 5 is the address book; Command26 opens Add Number and Command30 saves.
    Form2* options = openOptions(5);
    auto* list = child<QTreeWidget>(options, "ListView5");
    clickButton(options, "Command26");
    EXPECT_EQ(child<QLabel>(options, "Label22")->text(), "Add Number");
    child<QLineEdit>(options, "Text17")->setText("Reception");
    child<QLineEdit>(options, "Text18")->setText("H19 100");
    saveScreenshot(options, "form2-address-book-editor");
    clickButton(options, "Command30");
    EXPECT_FALSE(child(options, "Frame14")->isVisible());
    ASSERT_NE(rowOf(list, "Reception"), nullptr);

    clickButton(options, "Command26");
    child<QLineEdit>(options, "Text17")->setText("Other");
    child<QLineEdit>(options, "Text18")->setText("H19 100");
    // The same number under another name is refused as in use, and the editor stays open with the
    // typed name until Command31 closes it.
    clickButton(options, "Command30");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().front().text, AddressBook::InUseMessage);
    EXPECT_TRUE(child(options, "Frame14")->isVisible());
    EXPECT_EQ(child<QLineEdit>(options, "Text17")->text(), "Other");
    clickButton(options, "Command31");

    MessageBox::clearScript();
    const QString path = writeFile("H19 100,Again\nno comma\nH19 200,Sales\n");
    // The chooser is replaced so the import reads this path without a dialog.
    options->findChild<AddressBookPage*>()->setFileChooser([path] { return path; });
    clickButton(options, "Command29");
    ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(options); }));
    settle();
    // Two messages: completion, then the count of skipped lines, here the known H19 100 and the
    // line without a comma.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown()[0].text, "Import complete!");
    EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
    EXPECT_TRUE(MessageBox::shown()[1].text.startsWith("2 line(s)"));
    EXPECT_NE(rowOf(list, "Sales"), nullptr);

    MessageBox::clearScript();
    list->setCurrentItem(rowOf(list, "Sales"));
    EXPECT_TRUE(child(options, "Command28")->isEnabled());
    // Command28 deletes the current row after a confirmation that names it.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    clickButton(options, "Command28");
    EXPECT_EQ(MessageBox::shown().front().text, "Are you sure you wish to delete Sales?");
    EXPECT_EQ(rowOf(list, "Sales"), nullptr);
    EXPECT_EQ(ownNumbers(), (QList<ListRow>{{"Reception", "H19 100"}}));
}

// An add whose COMMIT ran but whose answer was lost: the box holds the one
// message that it may have been saved (never an empty box), the editor closes
// as after an add, and the list read again shows it, stored once.
TEST_P(DirectoryDb, AnAddWhoseCommitAnswerIsLostSaysItMayBeSavedAndListsItOnce)
{
    // Each case gives the tab, the add and save buttons, the boxes to fill, the editor and list to
    // check, the list column holding the added text, and a count query.
    const struct {
        const char* what;
        int tab;
        const char* add;
        QList<QPair<const char*, QString>> typed;
        const char* save;
        const char* editor;
        const char* list;
        int column;
        QString added;
        const char* count;
    } cases[] = {
        {"a number", 5, "Command26", {{"Text17", "Reception"}, {"Text18", "H19 67"}}, "Command30", "Frame14", "ListView5", 1, "H19 67", "SELECT COUNT(*) FROM tbladdressbook WHERE Number = ?"},
        {"a group", 3, "Command19", {{"Text15", "H19 lost answer"}}, "Command23", "Frame9", "ListView3", 0, "H19 lost answer", "SELECT COUNT(*) FROM tblgroupnames WHERE Name = ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayedWindows relayed(GetParam());
        Form2* options = openOptions(c.tab);
        clickButton(options, c.add);
        for (const auto& [box, text] : c.typed)
            child<QLineEdit>(options, box)->setText(text);
        // Arms the relay to cut the answer of the first COMMIT; cuts then confirms it happened
        // once.
        relayed.relay().arm(CuttingRelay::Cut::AnswerLost, "COMMIT", 1);
        MessageBox::clearScript();
        clickButton(options, c.save);
        EXPECT_EQ(relayed.relay().cuts(), 1);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        // The one shown message must be the single may-have-been-saved text, never an empty box.
        EXPECT_TRUE(isOneUnknownMessage(MessageBox::shown()[0].text, "saved"));
        EXPECT_FALSE(child(options, c.editor)->isVisible());
        auto* list = child<QTreeWidget>(options, c.list);
        int listed = 0;
        // Counting matches in the reread list shows the row appears exactly once despite the lost
        // answer.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed += list->topLevelItem(i)->text(c.column) == c.added;
        EXPECT_EQ(listed, 1);
        reopen();
        Recordset rs(DbConnection);
        // The database count confirms one stored row, so the write was neither lost nor repeated.
        ASSERT_TRUE(rs.open(c.count, {c.added})) << rs.lastError().toStdString();
        EXPECT_EQ(rs.field(0).toInt(), 1);
        // Windows are unloaded before the next case opens Form2 again.
        unloadAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DirectoryDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
