/*
 * Runs the options window's User Accounts tab: an account list with its user frame, and a group
 * list with its group frame. The constructor wires the buttons, setSession stores the session that
 * the handlers read (it must come first, as they dereference it), and load clears both lists and
 * refills groups, then accounts, on the shared connection. Handlers that touch the server run a
 * UserAccounts or UserGroups call through onSharedDatabase, then either update the lists or show a
 * message. Each frame's title records whether it is adding or editing, and the save handlers read
 * that title. m_groupRightsRead carries state from editGroup to saveGroup.
 */
#include "reports/users/UserAccountsPage.h"

#include "ui_UserAccountsPage.h"

#include "platform/MessageBox.h"
#include "platform/gui/PasswordBox.h"
#include "reports/common/ListRows.h"
#include "reports/common/ListSorting.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/users/RightsList.h"
#include "shared/Rights.h"

namespace Reports {

namespace {

// A validation message's title and text; both are null for outcomes that have no such message.
struct Notice {
    const char* title;
    const char* text;
};

// The input checks' messages, by outcome.
Notice validationNotice(UserAccounts::Outcome outcome)
{
    switch (outcome) {
    case UserAccounts::Outcome::UsernameIncorrect:
        return {"Username Incorrect", "The username you have selected is not correct. Please choose a different one."};
    case UserAccounts::Outcome::PasswordIncorrect:
        return {"Password Incorrect", "The password you have selected is not correct. Please choose a different one."};
    case UserAccounts::Outcome::EmailIncorrect:
        return {"Email Address Incorrect",
                "The email address you have selected is not correct. Please choose a different one."};
    case UserAccounts::Outcome::BadEmail:
        return {"Bad Email Address",
                "The email address you have entered is incorrectly formatted. Please check it and try again."};
    case UserAccounts::Outcome::Done:
    case UserAccounts::Outcome::NotPermitted:
    case UserAccounts::Outcome::UsernameRefused:
    case UserAccounts::Outcome::PasswordRefused:
    case UserAccounts::Outcome::UsernameTaken:
    case UserAccounts::Outcome::NotFound:
    case UserAccounts::Outcome::AdministratorKept:
    case UserAccounts::Outcome::Failed:
    case UserAccounts::Outcome::Unknown:
        // report asks only for the four validation outcomes, so these nulls never reach
        // QString::fromLatin1.
        return {nullptr, nullptr};
    }
    Q_UNREACHABLE(); // every outcome returns above
}

// Why a name or password holding a word the login refuses is not taken.
QString refusedWordText(const char* what, const QString& text)
{
    // %1 is the field, %2 the refused word that sqlWordIn finds in the text, and %3 lists SqlWords
    // joined as, for words A, B and C, "A, B or C": the first two joined by commas, then " or "
    // and the last.
    return QStringLiteral("The %1 contains \"%2\". The login refuses any username or password that holds %3, "
                          "so this account could never log in. Please choose a different one.")
        .arg(QLatin1String(what), sqlWordIn(text),
             SqlWords.mid(0, SqlWords.size() - 1).join(QStringLiteral(", "))
                 + QStringLiteral(" or ") + SqlWords.last());
}

} // namespace

// Both rights lists are filled here, so they show every right before any session is set.
UserAccountsPage::UserAccountsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::UserAccountsPage>())
{
    m_ui->setupUi(this);
    // The password box masks its characters.
    showStarsForCharacters(m_ui->Text11);
    FillRightsList(m_ui->List3);
    FillRightsList(m_ui->List2);
    m_ui->ListView2->setColumnWidth(0, 160);
    sortOnHeaderClick(m_ui->ListView2);
    sortOnHeaderClick(m_ui->ListView6);

    connect(m_ui->Command9, &QPushButton::clicked, this, &UserAccountsPage::addAccount);
    connect(m_ui->Command10, &QPushButton::clicked, this, &UserAccountsPage::editAccount);
    connect(m_ui->Command11, &QPushButton::clicked, this, &UserAccountsPage::deleteAccount);
    connect(m_ui->Command12, &QPushButton::clicked, this, &UserAccountsPage::saveAccount);
    // Cancel only hides the frame; nothing is written and the boxes keep their text.
    connect(m_ui->Command13, &QPushButton::clicked, m_ui->Frame6, &QWidget::hide);
    // Sends the first column, the account name, of the selected row, or an empty string when no
    // row is selected.
    connect(m_ui->Command14, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem* item = selectedRow(m_ui->ListView2);
        emit accessRequested(item ? item->text(0) : QString());
    });
    connect(m_ui->ListView2, &QTreeWidget::itemSelectionChanged, this, &UserAccountsPage::accountSelectionChanged);
    // Picking a group or the empty entry decides again whether the account's own rights list can
    // be changed.
    connect(m_ui->Combo1, &QComboBox::currentIndexChanged, this, &UserAccountsPage::applyGroupChoice);

    connect(m_ui->Command32, &QPushButton::clicked, this, &UserAccountsPage::addGroup);
    connect(m_ui->Command33, &QPushButton::clicked, this, &UserAccountsPage::editGroup);
    connect(m_ui->Command34, &QPushButton::clicked, this, &UserAccountsPage::deleteGroup);
    connect(m_ui->Command35, &QPushButton::clicked, this, &UserAccountsPage::saveGroup);
    connect(m_ui->Command36, &QPushButton::clicked, m_ui->Frame17, &QWidget::hide);
    connect(m_ui->ListView6, &QTreeWidget::itemSelectionChanged, this, &UserAccountsPage::groupSelectionChanged);
}

UserAccountsPage::~UserAccountsPage() = default;

void UserAccountsPage::setSession(const Session& session)
{
    // Only the pointer is kept, so the session must outlive this page.
    m_session = &session;
    // Only a user holding "Options > Groups" changes rights or groups.
    const bool groups = session.AccessRights.HasRight(Right::Groups);
    m_ui->Combo1->setEnabled(groups);
    m_ui->List3->setEnabled(groups);
    m_ui->List2->setEnabled(groups);
}

OptionsControls UserAccountsPage::controls() const
{
    using Effect = RightControl::Effect;
    // Built once and shared by every call. Each row ties a control to a right. Rows without an
    // effect use RightRow's default effect.
    static const QList<RightRow<Ui::UserAccountsPage>> rights = {
        {&Ui::UserAccountsPage::Frame5, Right::Users},
        {&Ui::UserAccountsPage::Frame16, Right::Users},
        {&Ui::UserAccountsPage::Command9, Right::AddUser},
        {&Ui::UserAccountsPage::Command10, Right::EditUser},
        {&Ui::UserAccountsPage::Command11, Right::DeleteUser},
        {&Ui::UserAccountsPage::List3, Right::Groups, Effect::Enables},
        {&Ui::UserAccountsPage::List2, Right::Groups, Effect::Enables},
        {&Ui::UserAccountsPage::Combo1, Right::Groups, Effect::Enables},
    };
    return bindControls(*m_ui, {}, rights, {});
}

void UserAccountsPage::load(UnreadLists* unread)
{
    // Both views are cleared first, so a reload does not duplicate rows. Combo1 is cleared inside
    // fillGroups.
    m_ui->ListView2->clear();
    m_ui->ListView6->clear();
    QString error;
    // The callback returns true whatever happens, so a failed list is reported on its own through
    // unread. A false result here means the connection itself failed, and then both lists are
    // reported with that one error.
    const bool opened = onSharedDatabase(
        [this, unread](QString*) {
            QString why;
            // Groups are read before accounts.
            if (!fillGroups(&why))
                unread->add(GroupsListed, why);
            if (!fillAccounts(&why))
                unread->add(AccountsListed, why);
            return true;
        },
        &error);
    // When the connection cannot open, neither list is read, so both are named with the same
    // error.
    if (!opened) {
        unread->add(AccountsListed, error);
        unread->add(GroupsListed, error);
    }
}

// ---- Accounts ----

bool UserAccountsPage::fillAccounts(QString* error)
{
    QList<AccountEntry> rows;
    // All rows are read before any is added, so a failed read leaves the list empty after load's
    // clear.
    if (!UserAccounts::readAll(&rows, error))
        return false;
    for (const AccountEntry& row : rows)
        m_ui->ListView2->addTopLevelItem(new QTreeWidgetItem(QStringList{row.name, row.email}));
    return true;
}

void UserAccountsPage::addAccount()
{
    // The right is checked here as well as by the bound controls, in case the button is reached
    // while the right is missing.
    if (!m_session->AccessRights.HasRight(Right::AddUser)) {
        report(UserAccounts::Outcome::NotPermitted, AddUserCaption, {});
        return;
    }
    // saveAccount reads this title to choose between add and save.
    m_ui->Frame6->setTitle(AddUserCaption);
    // Edit disables the name box, so Add must enable it again.
    m_ui->Text10->setEnabled(true);
    // Refilling clears any marks left from an earlier edit.
    FillRightsList(m_ui->List3);
    m_ui->Frame6->show();
}

void UserAccountsPage::editAccount()
{
    if (!m_session->AccessRights.HasRight(Right::EditUser)) {
        report(UserAccounts::Outcome::NotPermitted, EditUserCaption, {});
        return;
    }
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView2);
    if (!item)
        return;
    const QString name = item->text(0);
    AccountDetails account;
    QString error;
    // onSharedDatabase returns Failed, with the reason in error, when the connection cannot be
    // used.
    const UserAccounts accounts(*m_session);
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return accounts.find(name, &account, why); }, &error);
    // Any outcome other than Done goes to report, which shows nothing for NotFound.
    if (outcome != UserAccounts::Outcome::Done) {
        report(outcome, EditUserCaption, error);
        return;
    }
    m_ui->Frame6->setTitle(EditUserCaption);
    // The name identifies the account being saved, so it cannot be changed while editing.
    m_ui->Text10->setEnabled(false);
    m_ui->Text10->setText(name);
    m_ui->Text11->clear(); // passwords are never shown; an empty box keeps the stored one
    m_ui->Text12->setText(account.email);
    // The list is reset before the stored rights string is applied, so only that account's marks
    // show.
    FillRightsList(m_ui->List3);
    ApplyRightsString(m_ui->List3, account.rights);
    // This also locks or unlocks List3 to match the account's group.
    showGroup(account.groupName);
    m_ui->Frame6->show();
}

void UserAccountsPage::showGroup(const QString& name)
{
    // The match is exact and case-sensitive, so "sales" does not select "Sales".
    int index = m_ui->Combo1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A group made elsewhere since the window was loaded, or no empty entry yet.
        if (name.isEmpty()) {
            // The empty "no group" entry always goes at the top; any other missing name is
            // appended, for example at index 3 when the chooser holds three items.
            m_ui->Combo1->insertItem(0, QString());
            index = 0;
        } else {
            m_ui->Combo1->addItem(name);
            index = m_ui->Combo1->count() - 1;
        }
    }
    m_ui->Combo1->setCurrentIndex(index);
    // setCurrentIndex signals only when the index changes, so the call is made directly for the
    // case where the index stays the same.
    applyGroupChoice();
}

// For example, with no group chosen and the Groups right, List3 is enabled; with "Sales" chosen it
// is disabled, whatever the rights.
void UserAccountsPage::applyGroupChoice()
{
    // A chosen group's rights apply, so the account's own list is locked.
    m_ui->List3->setEnabled(m_ui->Combo1->currentText().isEmpty()
                            && m_session->AccessRights.HasRight(Right::Groups));
}

void UserAccountsPage::saveAccount()
{
    // Any other title means the frame was never opened for an account, so nothing is saved.
    const QString caption = m_ui->Frame6->title();
    const bool adding = caption == AddUserCaption;
    if (!adding && caption != EditUserCaption)
        return;
    // The rights are read from List3 even when it is disabled because a group is chosen.
    const AccountInput input{m_ui->Text10->text(), m_ui->Text11->text(), m_ui->Text12->text(),
                             m_ui->Combo1->currentText(), ReadRightsString(m_ui->List3)};
    QString error;
    UserAccounts accounts(*m_session);
    // Failed is the result when the shared connection cannot be used.
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed,
        [&](QString* why) { return adding ? accounts.add(input, why) : accounts.save(input, why); }, &error);
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        // Only an add gets a new row; an edit leaves the listed row as it is.
        if (adding)
            addListRow(m_ui->ListView2, {accountName(input.name), input.email});
        // The typed password is cleared, so it does not appear again when the frame next opens.
        m_ui->Text11->clear();
        m_ui->Frame6->hide();
        break;
    case UserAccounts::Outcome::NotFound:
        // Deleted elsewhere meanwhile: nothing to change.
        m_ui->Frame6->hide();
        break;
    case UserAccounts::Outcome::UsernameRefused:
        // The refusal text is passed as the error, because report shows the error as the message
        // for these outcomes.
        report(outcome, QStringLiteral("Username Refused"), refusedWordText("username", input.name));
        break;
    case UserAccounts::Outcome::PasswordRefused:
        report(outcome, QStringLiteral("Password Refused"), refusedWordText("password", input.password));
        break;
    case UserAccounts::Outcome::NotPermitted:
    case UserAccounts::Outcome::UsernameIncorrect:
    case UserAccounts::Outcome::PasswordIncorrect:
    case UserAccounts::Outcome::EmailIncorrect:
    case UserAccounts::Outcome::BadEmail:
    case UserAccounts::Outcome::UsernameTaken:
    case UserAccounts::Outcome::AdministratorKept:
    case UserAccounts::Outcome::Failed:
    case UserAccounts::Outcome::Unknown:
        // The frame stays open with what was typed, so the user can correct it and save again.
        report(outcome, caption, error);
        break;
    }
}

void UserAccountsPage::deleteAccount()
{
    // Unlike deleteGroup, the account is deleted without a confirmation question.
    if (!m_session->AccessRights.HasRight(Right::DeleteUser)) {
        report(UserAccounts::Outcome::NotPermitted, DeleteAccountTitle, {});
        return;
    }
    QTreeWidgetItem* item = selectedRow(m_ui->ListView2);
    if (!item)
        return;
    const QString name = item->text(0);
    QString error;
    UserAccounts accounts(*m_session);
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return accounts.remove(name, why); }, &error);
    // Deleting the item also removes it from ListView2. The row stays when the delete did not
    // happen.
    if (outcome == UserAccounts::Outcome::Done)
        delete item;
    else
        report(outcome, DeleteAccountTitle, error);
    // Whatever the outcome, Edit and Delete stay disabled until a row is selected again.
    m_ui->Command10->setEnabled(false);
    m_ui->Command11->setEnabled(false);
}

void UserAccountsPage::accountSelectionChanged()
{
    // Access is enabled and disabled together with Edit and Delete.
    const bool selected = !m_ui->ListView2->selectedItems().isEmpty();
    m_ui->Command10->setEnabled(selected);
    m_ui->Command11->setEnabled(selected);
    m_ui->Command14->setEnabled(selected);
}

void UserAccountsPage::report(UserAccounts::Outcome outcome, const QString& action, const QString& error)
{
    using Outcome = UserAccounts::Outcome;
    switch (outcome) {
    // NotFound is silent; saveAccount just closes the frame, and editAccount opens nothing.
    case Outcome::Done:
    case Outcome::NotFound:
        return;
    case Outcome::UsernameIncorrect:
    case Outcome::PasswordIncorrect:
    case Outcome::EmailIncorrect:
    case Outcome::BadEmail: {
        const Notice notice = validationNotice(outcome);
        MessageBox::show(QString::fromLatin1(notice.text), QString::fromLatin1(notice.title),
                         MessageBox::Icon::Exclamation);
        return;
    }
    case Outcome::UsernameTaken:
        MessageBox::show(UsernameTaken, UsernameTakenTitle, MessageBox::Icon::Exclamation);
        return;
    case Outcome::AdministratorKept:
        // This is always titled Delete Account, whatever action is passed.
        MessageBox::show(AdministratorNotDeleted, DeleteAccountTitle, MessageBox::Icon::Critical);
        return;
    case Outcome::NotPermitted:
        MessageBox::show(NotPermitted, action, MessageBox::Icon::Exclamation);
        return;
    case Outcome::UsernameRefused:
    case Outcome::PasswordRefused:
    case Outcome::Failed:
        // For these outcomes the caller's error text is the message itself.
        MessageBox::show(error, action, MessageBox::Icon::Exclamation);
        return;
    case Outcome::Unknown:
        MessageBox::show(error, action, MessageBox::Icon::Exclamation);
        // The lists are read again because whether the change was stored is not known, so they may
        // not match the server.
        reload();
        return;
    }
}

void UserAccountsPage::reload()
{
    // A fresh UnreadLists collects only this reload's failures, and say() reports them.
    UnreadLists unread;
    load(&unread);
    unread.say();
}

// ---- Groups ----

bool UserAccountsPage::fillGroups(QString* error)
{
    m_ui->Combo1->clear();
    // The empty "no group" entry is added before the read, so the chooser keeps it even when the
    // read fails.
    m_ui->Combo1->addItem(QString());
    QStringList names;
    if (!UserGroups::readNames(&names, error))
        return false;
    for (const QString& name : names) {
        m_ui->ListView6->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
        m_ui->Combo1->addItem(name);
    }
    return true;
}

bool UserAccountsPage::mayChangeGroups(const QString& action)
{
    // Adding, editing and deleting groups is gated on the Users right. The message is titled with
    // the action that was refused.
    if (m_session->AccessRights.HasRight(Right::Users))
        return true;
    MessageBox::show(NotPermitted, action, MessageBox::Icon::Exclamation);
    return false;
}

void UserAccountsPage::addGroup()
{
    if (!mayChangeGroups(AddGroupCaption))
        return;
    m_ui->Frame17->setTitle(AddGroupCaption);
    m_groupRightsRead = true; // a new group has none stored
    FillRightsList(m_ui->List2);
    m_ui->Text19->setEnabled(true);
    // A new group starts with an empty, editable name.
    m_ui->Text19->clear();
    m_ui->Frame17->show();
}

void UserAccountsPage::editGroup()
{
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView6);
    // The right is checked first, so the refusal message shows even with no row selected. With the
    // right and no selection, nothing happens.
    if (!mayChangeGroups(EditGroupCaption) || !item)
        return;
    m_ui->Frame17->setTitle(EditGroupCaption);
    FillRightsList(m_ui->List2);
    m_ui->Text19->setText(item->text(0));
    m_ui->Text19->setEnabled(false);
    // The frame is shown before the read, so if the read fails it stays open with no marks.
    m_ui->Frame17->show();

    std::optional<UserGroup> group;
    QString error;
    const QString name = m_ui->Text19->text();
    // True whenever the lookup ran. If the lookup found no group, no marks are applied, yet Save
    // may still store the empty list.
    m_groupRightsRead = onSharedDatabase([&](QString* why) { return UserGroups::find(name, &group, why); }, &error);
    if (!m_groupRightsRead)
        MessageBox::show(GroupRightsNotRead + QStringLiteral("\n\n") + error, EditGroupCaption,
                         MessageBox::Icon::Exclamation);
    else if (group)
        ApplyRightsString(m_ui->List2, group->rights);
}

void UserAccountsPage::saveGroup()
{
    const QString caption = m_ui->Frame17->title();
    const bool adding = caption == AddGroupCaption;
    if (!adding && caption != EditGroupCaption)
        return;
    if (!m_groupRightsRead) {
        // The frame stays open: Edit reads the rights again.
        MessageBox::show(GroupRightsNotSaved, caption, MessageBox::Icon::Exclamation);
        return;
    }
    const QString name = m_ui->Text19->text();
    const QString rights = ReadRightsString(m_ui->List2);
    QString error;
    UserGroups groups(*m_session);
    const UserGroups::Outcome outcome = onSharedDatabase<UserGroups::Outcome>(
        UserGroups::Outcome::Failed,
        [&](QString* why) { return adding ? groups.add(name, rights, why) : groups.save(name, rights, why); },
        &error);
    // Done, AlreadyExists and NotFound fall through to close the frame. NotPermitted, Failed and
    // Unknown return and leave it open.
    switch (outcome) {
    case UserGroups::Outcome::Done:
        if (adding) {
            addListRow(m_ui->ListView6, {name});
            // A new group is offered in the user frame's chooser at once, without a reload.
            m_ui->Combo1->addItem(name);
        }
        break;
    case UserGroups::Outcome::AlreadyExists:
        // This title is fixed, since only an add can find the name already taken.
        MessageBox::show(GroupExists, AddGroupCaption, MessageBox::Icon::Critical);
        break;
    case UserGroups::Outcome::NotFound:
        MessageBox::show(GroupGone, EditGroupCaption, MessageBox::Icon::Critical);
        break;
    case UserGroups::Outcome::NotPermitted:
        MessageBox::show(NotPermitted, caption, MessageBox::Icon::Exclamation);
        return;
    case UserGroups::Outcome::Failed:
        // Nothing was written: the frame stays open with what was typed.
        MessageBox::show(error, caption, MessageBox::Icon::Exclamation);
        return;
    case UserGroups::Outcome::Unknown:
        MessageBox::show(error, caption, MessageBox::Icon::Exclamation);
        reload();
        return;
    }
    m_ui->Frame17->hide();
}

void UserAccountsPage::deleteGroup()
{
    QTreeWidgetItem* item = selectedRow(m_ui->ListView6);
    if (!mayChangeGroups(DeleteGroupTitle) || !item)
        return;
    // Any answer other than Yes cancels the delete.
    if (MessageBox::show(DeleteGroupQuestion, DeleteGroupTitle, MessageBox::Icon::Exclamation,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    const QString name = item->text(0);
    QString error;
    UserGroups groups(*m_session);
    const UserGroups::Outcome outcome = onSharedDatabase<UserGroups::Outcome>(
        UserGroups::Outcome::Failed, [&](QString* why) { return groups.remove(name, why); }, &error);
    if (outcome != UserGroups::Outcome::Done) {
        // NotPermitted shows the fixed text. Every other failure, NotFound included, shows the
        // error from the call.
        MessageBox::show(outcome == UserGroups::Outcome::NotPermitted ? NotPermitted : error, DeleteGroupTitle,
                         MessageBox::Icon::Exclamation);
        if (outcome == UserGroups::Outcome::Unknown)
            reload();
        return;
    }
    // Deleting the item also removes the row from ListView6. The chooser in the user frame keeps
    // the name until the next load.
    delete item;
    m_ui->Command33->setEnabled(false);
    m_ui->Command34->setEnabled(false);
}

void UserAccountsPage::groupSelectionChanged()
{
    // Edit and Delete of groups follow the selection, and after a delete they stay off until a row
    // is selected again.
    const bool selected = !m_ui->ListView6->selectedItems().isEmpty();
    m_ui->Command33->setEnabled(selected);
    m_ui->Command34->setEnabled(selected);
}

} // namespace Reports
