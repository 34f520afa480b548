/*
 * Runs the Extensions, Groups and Address Book tabs of the options window through controls looked
 * up by name in that window. Each button handler first checks the session's rights with granted
 * and returns silently if any is missing. Extension changes touch only the list in the window and
 * set the window's SettingsChanged flag, so they are written later. Group and address-book changes
 * go to the shared database at once, and the lists change only after a successful write. The
 * extension scan and the CSV import run as Jobs on their own connection, and their finished
 * handlers refill the lists.
 */
#include "reports/options/DirectoryAdministration.h"

#include "platform/MessageBox.h"
#include "platform/gui/TypingLimit.h"
#include "reports/common/Job.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/options/AddressBook.h"
#include "reports/options/ExtensionDirectory.h"
#include "reports/options/ExtensionGroups.h"
#include "reports/options/Form2.h"
#include "reports/common/FrameSupport.h"
#include "shared/Database.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The rights of the three tabs.
constexpr int ExtensionsRight = 21;
constexpr int GetFromDataRight = 22;
constexpr int AddExtensionRight = 23;
constexpr int EditExtensionRight = 24;
constexpr int DeleteExtensionRight = 25;
constexpr int GroupsRight = 32;
constexpr int AddressBookRight = 33;

// Column 0 of each group row and each member row holds its group id under this role, so a member
// row knows which group to delete it from.
constexpr int GroupIdRole = Qt::UserRole;

// Shown while the scan runs and used as the prefix of each progress text.
const QString BuildingText = QStringLiteral("Building Extension List");

// Gives the first selected row, or nullptr when nothing is selected; every handler that needs a
// row returns early on nullptr.
QTreeWidgetItem* selectedItem(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

// Each control is looked up by name once, here, so the window's form must contain all of these
// names. The window is the QObject parent, so this object is deleted with the window.
DirectoryAdministration::DirectoryAdministration(Form2* window, const Session& session)
    : QObject(window)
    , m_window(window)
    , m_session(session)
    , m_listView1(namedControl<QTreeWidget>(window, "ListView1"))
    , m_frame3(namedControl<QFrame>(window, "Frame3"))
    , m_label7(namedControl<QLabel>(window, "Label7"))
    , m_frame4(namedControl<QFrame>(window, "Frame4"))
    , m_label5(namedControl<QLabel>(window, "Label5"))
    , m_text8(namedControl<QLineEdit>(window, "Text8"))
    , m_text9(namedControl<QLineEdit>(window, "Text9"))
    , m_listView3(namedControl<QTreeWidget>(window, "ListView3"))
    , m_listView4(namedControl<QTreeWidget>(window, "ListView4"))
    , m_frame9(namedControl<QFrame>(window, "Frame9"))
    , m_label19(namedControl<QLabel>(window, "Label19"))
    , m_label20(namedControl<QLabel>(window, "Label20"))
    , m_text15(namedControl<QLineEdit>(window, "Text15"))
    , m_listView5(namedControl<QTreeWidget>(window, "ListView5"))
    , m_frame14(namedControl<QFrame>(window, "Frame14"))
    , m_label22(namedControl<QLabel>(window, "Label22"))
    , m_text17(namedControl<QLineEdit>(window, "Text17"))
    , m_text18(namedControl<QLineEdit>(window, "Text18"))
    , m_command27(namedControl<QPushButton>(window, "Command27"))
    , m_command28(namedControl<QPushButton>(window, "Command28"))
{
    setObjectName(QStringLiteral("DirectoryAdministration"));
    // The default chooser opens the file dialog over the window; setFileChooser replaces it.
    m_chooseFile = [window] {
        return QFileDialog::getOpenFileName(window, AddressBook::ImportTitle, {}, AddressBook::ImportFilter);
    };
    // Connects the clicked signal of a named button to a member handler. Buttons used only for
    // this connection are not kept as fields.
    auto clicked = [this, window](const char* name, void (DirectoryAdministration::*handler)()) {
        connect(namedControl<QPushButton>(window, name), &QPushButton::clicked, this, handler);
    };
    clicked("Command2", &DirectoryAdministration::getFromData);
    clicked("Command3", &DirectoryAdministration::addExtension);
    clicked("Command5", &DirectoryAdministration::editExtension);
    clicked("Command6", &DirectoryAdministration::deleteExtension);
    clicked("Command8", &DirectoryAdministration::saveExtension);
    clicked("Command7", &DirectoryAdministration::cancelExtension);
    connect(m_listView1, &QTreeWidget::itemDoubleClicked, this, &DirectoryAdministration::doubleClickExtension);

    clicked("Command19", &DirectoryAdministration::addGroup);
    clicked("Command20", &DirectoryAdministration::addMember);
    clicked("Command21", &DirectoryAdministration::deleteGroup);
    clicked("Command22", &DirectoryAdministration::deleteMember);
    clicked("Command23", &DirectoryAdministration::saveGroupEditor);
    clicked("Command24", &DirectoryAdministration::cancelGroupEditor);
    // Clicking a group loads its members from the shared database, and only for a user with the
    // Groups right.
    connect(m_listView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (granted({GroupsRight}))
            showMembers(item->data(0, GroupIdRole).toInt());
    });

    clicked("Command26", &DirectoryAdministration::addNumber);
    clicked("Command27", &DirectoryAdministration::editNumber);
    clicked("Command28", &DirectoryAdministration::deleteNumber);
    clicked("Command29", &DirectoryAdministration::importNumbers);
    clicked("Command30", &DirectoryAdministration::saveNumber);
    clicked("Command31", &DirectoryAdministration::cancelNumberEditor);
    connect(m_listView5, &QTreeWidget::itemSelectionChanged, this, &DirectoryAdministration::numberSelectionChanged);
}

// The groups are read before the list is cleared, so a failed read leaves the list as it was. Each
// row keeps its group id under GroupIdRole for the member and delete handlers.
bool DirectoryAdministration::fill(QString* error)
{
    QList<ExtensionGroups::Group> groups;
    if (!ExtensionGroups::readGroups(&groups, error))
        return false;
    m_listView3->clear();
    for (const ExtensionGroups::Group& group : groups) {
        auto* item = new QTreeWidgetItem(QStringList{group.name});
        item->setData(0, GroupIdRole, group.id);
        m_listView3->addTopLevelItem(item);
    }
    return true;
}

// Every listed right is required; one missing right refuses the whole action.
bool DirectoryAdministration::granted(std::initializer_list<int> positions) const
{
    for (int position : positions) {
        if (!m_session.AccessRights.HasRight(position))
            return false;
    }
    return true;
}

void DirectoryAdministration::showFailure(const QString& title, const QString& error) const
{
    MessageBox::show(error, title, MessageBox::Icon::Exclamation);
}

// ---- Extensions ----

void DirectoryAdministration::getFromData()
{
    if (!granted({ExtensionsRight, GetFromDataRight}))
        return;
    // The progress frame is shown and the controls are locked before the question, so a No must
    // undo both, as the branch below does.
    m_label7->setText(BuildingText);
    m_frame3->show();
    m_frame3->raise();
    m_window->LockOptionsControls();
    if (MessageBox::show(ExtensionDirectory::GetExtensionsQuestion, ExtensionDirectory::GetExtensionsTitle,
                         MessageBox::Icon::Information, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        m_frame3->hide();
        m_window->UnlockOptionsControls();
        return;
    }
    // The scan runs on the job's own connection. Each progress report carries the number of
    // records read so far, and the result value carries the number list.
    Job* job = Job::start(m_window, programDatabaseSettings(), [](JobContext& context) {
        QStringList numbers;
        QString error;
        const bool read = ExtensionDirectory::scan(
            context.connectionName(), [&context](qint64 done) { context.progress(done, 0); }, &numbers, &error);
        return read ? JobResult::done(numbers) : JobResult::failed(error);
    }, {m_frame3});
    // Progress arrives once per 1000 records and once at the end, so 2500 records give "(1000 …)",
    // "(2000 …)" and then "(2500 …)".
    connect(job, &Job::progressed, m_label7, [this](qint64 done) {
        m_label7->setText(QStringLiteral("%1 (%2 call records read)").arg(BuildingText).arg(done));
    });
    connect(job, &Job::finished, this, [this](const JobResult& result) {
        m_frame3->hide();
        m_window->UnlockOptionsControls();
        if (!result.ok) {
            // The list is kept as it was.
            showFailure(ExtensionDirectory::GetExtensionsTitle, result.error);
            return;
        }
        // The scan replaces the whole list, and every description column is left empty.
        // SettingsChanged marks the list for writing at Save and Exit.
        m_listView1->clear();
        for (const QString& number : result.value.toStringList())
            m_listView1->addTopLevelItem(new QTreeWidgetItem(QStringList{number, QString()}));
        m_window->SettingsChanged = true;
    });
}

void DirectoryAdministration::addExtension()
{
    if (!granted({ExtensionsRight, AddExtensionRight}))
        return;
    // Add mode leaves the number field editable; saveExtension reads m_addingExtension to choose
    // between adding and editing.
    m_label5->setText(ExtensionDirectory::AddTitle);
    m_addingExtension = true;
    m_frame4->show();
    m_frame4->raise();
    m_window->LockOptionsControls();
    m_text8->setReadOnly(false);
}

void DirectoryAdministration::editExtension()
{
    if (!granted({ExtensionsRight, EditExtensionRight}))
        return;
    const QTreeWidgetItem* item = selectedItem(m_listView1);
    if (!item)
        return;
    // In edit mode the number is read-only, so only the description (column 1) can change.
    m_text8->setReadOnly(true);
    m_label5->setText(ExtensionDirectory::EditTitle);
    m_addingExtension = false;
    openExtensionEditor(item);
}

void DirectoryAdministration::openExtensionEditor(const QTreeWidgetItem* item)
{
    m_text8->setText(item->text(0));
    TypingLimit::show(m_text9, item->text(1));
    m_frame4->show();
    m_frame4->raise();
    m_window->LockOptionsControls();
}

// Double-clicking also sets the Edit and Delete buttons to match the selection before the editor
// opens.
void DirectoryAdministration::doubleClickExtension()
{
    if (!granted({ExtensionsRight, EditExtensionRight}))
        return;
    const QTreeWidgetItem* item = selectedItem(m_listView1);
    m_window->findChild<QPushButton*>(QStringLiteral("Command5"))->setEnabled(item);
    m_window->findChild<QPushButton*>(QStringLiteral("Command6"))->setEnabled(item);
    if (item)
        openExtensionEditor(item);
}

void DirectoryAdministration::deleteExtension()
{
    if (!granted({ExtensionsRight, DeleteExtensionRight}))
        return;
    // Deleting a QTreeWidgetItem removes it from its list; with nothing selected this deletes
    // nullptr, which does nothing.
    delete selectedItem(m_listView1);
}

void DirectoryAdministration::saveExtension()
{
    // The right checked depends on the mode the editor was opened in.
    if (!granted({ExtensionsRight, m_addingExtension ? AddExtensionRight : EditExtensionRight}))
        return;
    if (m_addingExtension) {
        // The current rows are collected so addRefusal can reject a number that is too long or
        // already listed. An empty number passes.
        QList<ListRow> rows;
        for (int i = 0; i < m_listView1->topLevelItemCount(); ++i)
            rows.append({m_listView1->topLevelItem(i)->text(0), m_listView1->topLevelItem(i)->text(1)});
        const QString refusal = ExtensionDirectory::addRefusal(m_text8->text(), rows);
        if (!refusal.isEmpty()) {
            MessageBox::show(refusal, m_label5->text(), MessageBox::Icon::Exclamation);
            return;
        }
        addListRow(m_listView1, {m_text8->text(), m_text9->text()});
    } else {
        // Edit mode writes to the row selected at save time, and only its description.
        QTreeWidgetItem* item = selectedItem(m_listView1);
        if (!item) {
            MessageBox::show(QStringLiteral("No extension is selected."), m_label5->text(),
                             MessageBox::Icon::Exclamation);
            return;
        }
        item->setText(1, m_text9->text());
    }
    // The editor closes and its fields are cleared only after a save that succeeds; a refusal
    // keeps it open with the text as typed.
    m_frame4->hide();
    m_text8->clear();
    m_text9->clear();
    m_window->UnlockOptionsControls();
    m_window->SettingsChanged = true;
}

void DirectoryAdministration::cancelExtension()
{
    // Cancel leaves the typed text in the fields; the next edit overwrites them, and a new add
    // starts from what is left.
    m_frame4->hide();
    m_window->UnlockOptionsControls();
}

// ---- Groups ----

int DirectoryAdministration::selectedGroup() const
{
    // 0 means no group is selected; addMember and saveGroupEditor treat 0 as "none".
    const QTreeWidgetItem* item = selectedItem(m_listView3);
    return item ? item->data(0, GroupIdRole).toInt() : 0;
}

void DirectoryAdministration::showMembers(int groupId)
{
    // The list is cleared before the read, so a failed read leaves it empty. Each member row keeps
    // the group id it was read for.
    m_listView4->clear();
    QStringList members;
    QString error;
    if (!onSharedDatabase([&](QString* why) { return ExtensionGroups::readMembers(groupId, &members, why); }, &error)) {
        showFailure(QStringLiteral("Group Members"), error);
        return;
    }
    for (const QString& member : members) {
        auto* item = new QTreeWidgetItem(QStringList{member});
        item->setData(0, GroupIdRole, groupId);
        m_listView4->addTopLevelItem(item);
    }
}

// Reloads the group list and selects the row whose id is selectId. An id that is not listed, such
// as 0, selects nothing.
void DirectoryAdministration::showGroups(int selectId)
{
    QString error;
    if (!onSharedDatabase([this](QString* why) { return fill(why); }, &error)) {
        showFailure(ExtensionGroups::AddGroupTitle, error);
        return;
    }
    for (int i = 0; i < m_listView3->topLevelItemCount(); ++i) {
        if (m_listView3->topLevelItem(i)->data(0, GroupIdRole).toInt() == selectId)
            m_listView3->topLevelItem(i)->setSelected(true);
    }
}

void DirectoryAdministration::addGroup()
{
    if (!granted({GroupsRight}))
        return;
    // Groups and members share one editor panel; the title set here is what saveGroupEditor
    // compares to choose what to add.
    m_label19->setText(ExtensionGroups::AddGroupTitle);
    m_label20->setText(ExtensionGroups::GroupNameLabel);
    m_text15->clear();
    m_frame9->show();
    m_frame9->raise();
}

void DirectoryAdministration::addMember()
{
    // A member can only be added while a group is selected.
    if (!granted({GroupsRight}) || !selectedGroup())
        return;
    m_label19->setText(ExtensionGroups::AddMemberTitle);
    m_label20->setText(ExtensionGroups::MemberLabel);
    m_text15->clear();
    m_frame9->show();
    m_frame9->raise();
}

void DirectoryAdministration::cancelGroupEditor()
{
    m_frame9->hide();
}

void DirectoryAdministration::saveGroupEditor()
{
    if (!granted({GroupsRight}))
        return;
    const QString title = m_label19->text();
    const QString text = m_text15->text();
    QString error;
    // A NameTaken or Failed outcome returns before the panel is hidden, so the user can change the
    // name and save again.
    if (title == ExtensionGroups::AddGroupTitle) {
        const auto outcome = onSharedDatabase<ExtensionGroups::Outcome>(
            ExtensionGroups::Outcome::Failed, [&](QString* why) { return ExtensionGroups::addGroup(text, why); },
            &error);
        if (outcome == ExtensionGroups::Outcome::NameTaken) {
            MessageBox::show(ExtensionGroups::NameTakenMessage, title, MessageBox::Icon::Exclamation);
            return;
        }
        if (outcome == ExtensionGroups::Outcome::Failed) {
            showFailure(title, error);
            return;
        }
        // selectedGroup() is evaluated before showGroups clears the list, so the group that was
        // selected before the reload is selected again.
        showGroups(selectedGroup());
    } else if (title == ExtensionGroups::AddMemberTitle) {
        const int groupId = selectedGroup();
        if (!groupId) {
            MessageBox::show(ExtensionGroups::NoGroupMessage, title, MessageBox::Icon::Exclamation);
            return;
        }
        // The member goes into the group selected now, not the one selected when the panel opened.
        if (!onSharedDatabase([&](QString* why) { return ExtensionGroups::addMember(groupId, text, why); }, &error)) {
            showFailure(title, error);
            return;
        }
        showMembers(groupId);
    }
    // Only the success branches get here. A title that matches neither branch just closes the
    // panel.
    m_frame9->hide();
}

void DirectoryAdministration::deleteGroup()
{
    if (!granted({GroupsRight}))
        return;
    QTreeWidgetItem* item = selectedItem(m_listView3);
    if (!item)
        return;
    if (MessageBox::show(ExtensionGroups::DeleteGroupQuestion, ExtensionGroups::DeleteGroupTitle,
                         MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    // The id is read before the item is deleted below.
    const int groupId = item->data(0, GroupIdRole).toInt();
    QString error;
    if (!onSharedDatabase([&](QString* why) { return ExtensionGroups::deleteGroup(groupId, why); }, &error)) {
        showFailure(ExtensionGroups::DeleteGroupTitle, error);
        return;
    }
    delete item;
    // The member list is cleared because it may still show the deleted group's members.
    m_listView4->clear();
}

void DirectoryAdministration::deleteMember()
{
    if (!granted({GroupsRight}))
        return;
    const QTreeWidgetItem* item = selectedItem(m_listView4);
    if (!item)
        return;
    if (MessageBox::show(ExtensionGroups::DeleteMemberQuestion, ExtensionGroups::DeleteMemberTitle,
                         MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    // The group comes from the member row's own GroupIdRole, set in showMembers, and not from the
    // group list's selection.
    const int groupId = item->data(0, GroupIdRole).toInt();
    const QString extension = item->text(0);
    QString error;
    if (!onSharedDatabase([&](QString* why) { return ExtensionGroups::deleteMember(groupId, extension, why); },
                          &error)) {
        showFailure(ExtensionGroups::DeleteMemberTitle, error);
        return;
    }
    // Every row of that extension in the group went: the list shows the table again.
    showMembers(groupId);
}

// ---- Address book ----

void DirectoryAdministration::addNumber()
{
    if (!granted({AddressBookRight}))
        return;
    m_label22->setText(AddressBook::AddTitle);
    m_frame14->show();
    m_frame14->raise();
    m_text17->clear();
    m_text18->clear();
    // The number is the key: editable when adding, read-only when editing, where only the name
    // changes.
    m_text18->setReadOnly(false);
}

void DirectoryAdministration::editNumber()
{
    if (!granted({AddressBookRight}))
        return;
    const QTreeWidgetItem* item = selectedItem(m_listView5);
    if (!item)
        return;
    m_label22->setText(AddressBook::EditTitle);
    m_frame14->show();
    m_frame14->raise();
    m_text17->setText(item->text(0));
    m_text18->setText(item->text(1));
    m_text18->setReadOnly(true);
}

void DirectoryAdministration::cancelNumberEditor()
{
    m_frame14->hide();
}

void DirectoryAdministration::saveNumber()
{
    if (!granted({AddressBookRight}))
        return;
    // The panel's title decides whether this is a rename or an add; any other title just closes
    // the panel.
    const QString title = m_label22->text();
    const QString name = m_text17->text();
    const QString number = m_text18->text();
    QString error;
    if (title == AddressBook::EditTitle) {
        if (!onSharedDatabase([&](QString* why) { return AddressBook::rename(number, name, why); }, &error)) {
            showFailure(title, error);
            return;
        }
        // Every row with this number gets the new name, not just the selected row.
        for (int i = 0; i < m_listView5->topLevelItemCount(); ++i) {
            if (m_listView5->topLevelItem(i)->text(1) == number)
                m_listView5->topLevelItem(i)->setText(0, name);
        }
    } else if (title == AddressBook::AddTitle) {
        const auto outcome = onSharedDatabase<AddressBook::Outcome>(
            AddressBook::Outcome::Failed, [&](QString* why) { return AddressBook::add(name, number, why); }, &error);
        // A number already in use keeps the panel open with what was typed.
        if (outcome == AddressBook::Outcome::InUse) {
            MessageBox::show(AddressBook::InUseMessage, title, MessageBox::Icon::Critical);
            return;
        }
        if (outcome == AddressBook::Outcome::Failed) {
            showFailure(title, error);
            return;
        }
        addListRow(m_listView5, {name, number});
    }
    m_frame14->hide();
}

void DirectoryAdministration::deleteNumber()
{
    if (!granted({AddressBookRight}))
        return;
    QTreeWidgetItem* item = selectedItem(m_listView5);
    if (!item)
        return;
    // Name and number are read before the question, and the row is removed only after the database
    // delete succeeds.
    const QString name = item->text(0);
    const QString number = item->text(1);
    if (MessageBox::show(AddressBook::deleteQuestion(name), AddressBook::DeleteTitle, MessageBox::Icon::Information,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    QString error;
    if (!onSharedDatabase([&](QString* why) { return AddressBook::remove(name, number, why); }, &error)) {
        showFailure(AddressBook::DeleteTitle, error);
        return;
    }
    delete item;
}

void DirectoryAdministration::importNumbers()
{
    if (!granted({AddressBookRight}))
        return;
    // An empty path means the dialog was cancelled, and nothing is imported.
    const QString path = m_chooseFile();
    if (path.isEmpty())
        return;
    struct Imported {
        AddressBook::ImportPlan plan;
        QList<ListRow> book;
    };
    // The plan and the reread book are shared between the job's work and its finished handler, so
    // they outlive this method until both are done.
    auto imported = std::make_shared<Imported>();
    Job* job = Job::start(m_window, programDatabaseSettings(), [path, imported](JobContext& context) {
        QString error;
        if (!AddressBook::import(context.connectionName(), path, &imported->plan, &error))
            return JobResult::failed(error);
        // The import has already been written when this read fails, so the message says so instead
        // of calling the whole import a failure.
        if (!AddressBook::readAll(context.connectionName(), &imported->book, &error))
            return JobResult::failed(QStringLiteral("The numbers were imported, but ") + error);
        return JobResult::done();
    });
    connect(job, &Job::finished, this, [this, imported](const JobResult& result) {
        if (!result.ok) {
            showFailure(AddressBook::ImportTitle, result.error);
            return;
        }
        // On success the list is replaced with the book as read back from the server.
        m_listView5->clear();
        for (const ListRow& row : imported->book)
            m_listView5->addTopLevelItem(new QTreeWidgetItem(QStringList{row.text, row.sub}));
        // After the clear no row is selected, so this disables Edit and Delete.
        numberSelectionChanged();
        MessageBox::show(AddressBook::ImportCompleteMessage, ReportsTitle, MessageBox::Icon::Information);
        // The skipped-rows message comes only after the completion message, and only when the plan
        // skipped rows.
        if (imported->plan.skipped())
            MessageBox::show(imported->plan.skippedMessage(), ReportsTitle, MessageBox::Icon::Information);
    });
}

// Edit and Delete are enabled only while a row is selected.
void DirectoryAdministration::numberSelectionChanged()
{
    const bool selected = selectedItem(m_listView5);
    m_command27->setEnabled(selected);
    m_command28->setEnabled(selected);
}
