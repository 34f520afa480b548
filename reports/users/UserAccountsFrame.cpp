/*
 * Runs the account part of the options window. ListView2 lists the accounts, Command9, Command10
 * and Command11 start Add, Edit and Delete, and Frame6 holds the form whose Save calls
 * UserAccounts::add or save. The form's title records whether it was opened for adding or editing,
 * and save reads that title back to choose. Every database call goes through onSharedDatabase, and
 * most outcomes reach the user through report, which maps them to message boxes. The list's
 * selection enables Edit, Delete and the permission editor's Command14.
 */
#include "reports/users/UserAccountsFrame.h"

#include "platform/MessageBox.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Session.h"
#include "reports/options/FrameSupport.h"
#include "reports/users/RightsList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Latin-1 C strings, turned into QStrings by report; both are null for outcomes without a fixed
// notice.
struct Notice {
    const char* title;
    const char* text;
};

// The input checks' messages, by outcome.
Notice validationNotice(UserAccounts::Outcome outcome)
{
    // Only the four input-check outcomes have fixed texts, and report calls this only for those,
    // so the null pair is never shown.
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
    default:
        return {nullptr, nullptr};
    }
}

// Why a name or password holding a word the login refuses is not taken.
QString refusedWordText(const char* what, const QString& text)
{
    // Lists the refused words as all but the last joined by commas, then " or " and the last: for
    // three words A, B and C it reads "A, B or C". sqlWordIn names the word found in the text.
    return QStringLiteral("The %1 contains \"%2\". The login refuses any username or password that holds %3, "
                          "so this account could never log in. Please choose a different one.")
        .arg(QLatin1String(what), sqlWordIn(text),
             SqlWords.mid(0, SqlWords.size() - 1).join(QStringLiteral(", "))
                 + QStringLiteral(" or ") + SqlWords.last());
}

} // namespace

UserAccountsFrame::UserAccountsFrame(QWidget* window, const Session& session)
    : QObject(window)
    , m_session(session)
    , m_accounts(session)
    , m_listView2(namedControl<QTreeWidget>(window, "ListView2"))
    , m_command9(namedControl<QPushButton>(window, "Command9"))
    , m_command10(namedControl<QPushButton>(window, "Command10"))
    , m_command11(namedControl<QPushButton>(window, "Command11"))
    , m_command14(namedControl<QPushButton>(window, "Command14"))
    , m_frame6(namedControl<QGroupBox>(window, "Frame6"))
    , m_text10(namedControl<QLineEdit>(window, "Text10"))
    , m_text11(namedControl<QLineEdit>(window, "Text11"))
    , m_text12(namedControl<QLineEdit>(window, "Text12"))
    , m_combo1(namedControl<QComboBox>(window, "Combo1"))
    , m_list3(namedControl<QListWidget>(window, "List3"))
{
    // Combo1 and List3 start enabled only for a Groups holder; applyGroupChoice later locks List3
    // as well whenever a group is chosen.
    m_text11->setEchoMode(QLineEdit::Password);
    // Only a user holding "Options > Groups" changes rights or groups.
    m_combo1->setEnabled(m_session.AccessRights.HasRight(RightsList::Groups));
    m_list3->setEnabled(m_session.AccessRights.HasRight(RightsList::Groups));

    connect(m_command9, &QPushButton::clicked, this, &UserAccountsFrame::add);
    connect(m_command10, &QPushButton::clicked, this, &UserAccountsFrame::edit);
    connect(m_command11, &QPushButton::clicked, this, &UserAccountsFrame::remove);
    connect(namedControl<QPushButton>(window, "Command12"), &QPushButton::clicked, this, &UserAccountsFrame::save);
    connect(namedControl<QPushButton>(window, "Command13"), &QPushButton::clicked, m_frame6, &QWidget::hide);
    connect(m_listView2, &QTreeWidget::itemSelectionChanged, this, &UserAccountsFrame::selectionChanged);
    connect(m_combo1, &QComboBox::currentIndexChanged, this, &UserAccountsFrame::applyGroupChoice);
    sortOnHeaderClick(m_listView2);
}

bool UserAccountsFrame::fill(QString* error)
{
    QList<AccountEntry> rows;
    // Rows are appended to whatever ListView2 already holds without clearing it, so each call adds
    // the whole table again.
    if (!UserAccounts::readAll(&rows, error))
        return false;
    for (const AccountEntry& row : rows)
        m_listView2->addTopLevelItem(new QTreeWidgetItem(QStringList{row.name, row.email}));
    return true;
}

void UserAccountsFrame::add()
{
    if (!m_session.AccessRights.HasRight(RightsList::AddUser)) {
        report(UserAccounts::Outcome::NotPermitted, AddCaption, {});
        return;
    }
    // The title is what save reads to know it is adding, and Text10 is enabled so a new name can
    // be typed; the other boxes keep whatever they last held.
    m_frame6->setTitle(AddCaption);
    m_text10->setEnabled(true);
    FillRightsList(m_list3);
    m_frame6->show();
}

void UserAccountsFrame::edit()
{
    // The right is checked before the selection, so a refused user sees the message even with
    // nothing selected.
    if (!m_session.AccessRights.HasRight(RightsList::EditUser)) {
        report(UserAccounts::Outcome::NotPermitted, EditCaption, {});
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_listView2->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    AccountDetails account;
    QString error;
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return m_accounts.find(name, &account, why); }, &error);
    // Any outcome but Done, NotFound included, goes to report and the form stays closed; report
    // shows nothing for NotFound.
    if (outcome != UserAccounts::Outcome::Done) {
        report(outcome, EditCaption, error);
        return;
    }
    m_frame6->setTitle(EditCaption);
    // The name box is locked while editing because save passes its text as the listed name.
    m_text10->setEnabled(false);
    m_text10->setText(name);
    m_text11->clear();   // passwords are never shown; an empty box keeps the stored one
    m_text12->setText(account.email);
    FillRightsList(m_list3);
    ApplyRightsString(m_list3, account.rights);
    // Runs after the rights are ticked, and through applyGroupChoice it decides whether List3 can
    // be changed for this account.
    showGroup(account.groupName);
    m_frame6->show();
}

void UserAccountsFrame::showGroup(const QString& name)
{
    // An exact, case-sensitive match, so a name that differs only in case gets its own entry.
    int index = m_combo1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A group made elsewhere since the window was loaded, or no empty entry yet.
        if (name.isEmpty()) {
            // The empty entry goes first, at index 0; a group missing from the chooser is appended
            // at the end.
            m_combo1->insertItem(0, QString());
            index = 0;
        } else {
            m_combo1->addItem(name);
            index = m_combo1->count() - 1;
        }
    }
    m_combo1->setCurrentIndex(index);
    // Called directly because setCurrentIndex signals only when the index actually changes.
    applyGroupChoice();
}

// Runs on every index change of Combo1 and from showGroup; Groups is checked again so that
// clearing the chooser never enables the list for a user without that right.
void UserAccountsFrame::applyGroupChoice()
{
    // A chosen group's rights apply, so the account's own list is locked.
    m_list3->setEnabled(m_combo1->currentText().isEmpty()
                        && m_session.AccessRights.HasRight(RightsList::Groups));
}

void UserAccountsFrame::save()
{
    const QString caption = m_frame6->title();
    const bool adding = caption == AddCaption;
    // Any other title, such as one from a form never opened through add or edit, makes Save do
    // nothing.
    if (!adding && caption != EditCaption)
        return;
    // The list is read even when disabled, so the ticks shown are exactly what add or save
    // receive.
    const AccountInput input{m_text10->text(), m_text11->text(), m_text12->text(), m_combo1->currentText(),
                             ReadRightsString(m_list3)};
    QString error;
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed,
        [&](QString* why) { return adding ? m_accounts.add(input, why) : m_accounts.save(input, why); }, &error);
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        if (adding) {
            // Only an added account gets a new row, shown under accountName of the typed name; an
            // edit changes no row text here.
            addListRow(m_listView2, {accountName(input.name), input.email});
        }
        // The password box is cleared only on success, so a refused save keeps what was typed.
        m_text11->clear();
        m_frame6->hide();
        break;
    case UserAccounts::Outcome::NotFound:
        // Deleted elsewhere meanwhile: nothing to change.
        m_frame6->hide();
        break;
    case UserAccounts::Outcome::UsernameRefused:
        // The refused-word outcomes come from validate with no error text, so the message is built
        // here from the refused text itself.
        report(outcome, QStringLiteral("Username Refused"), refusedWordText("username", input.name));
        break;
    case UserAccounts::Outcome::PasswordRefused:
        report(outcome, QStringLiteral("Password Refused"), refusedWordText("password", input.password));
        break;
    default:
        // Every other outcome goes to report with the form's title as the action, and the form
        // stays open.
        report(outcome, caption, error);
        break;
    }
}

void UserAccountsFrame::remove()
{
    if (!m_session.AccessRights.HasRight(RightsList::DeleteUser)) {
        report(UserAccounts::Outcome::NotPermitted, DeleteAccountTitle, {});
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_listView2->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    const QString name = item->text(0);
    QString error;
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return m_accounts.remove(name, why); }, &error);
    // Only Done removes the row; deleting the item also takes it out of ListView2.
    if (outcome == UserAccounts::Outcome::Done)
        delete item;
    else
        report(outcome, DeleteAccountTitle, error);
    // Edit and Delete are disabled after every attempt, whatever the outcome, until the selection
    // changes again; Command14 is left as it was.
    m_command10->setEnabled(false);
    m_command11->setEnabled(false);
}

void UserAccountsFrame::selectionChanged()
{
    // All three buttons follow whether at least one row is selected.
    const bool selected = !m_listView2->selectedItems().isEmpty();
    m_command10->setEnabled(selected);
    m_command11->setEnabled(selected);
    m_command14->setEnabled(selected);
}

void UserAccountsFrame::report(UserAccounts::Outcome outcome, const QString& action, const QString& error)
{
    using Outcome = UserAccounts::Outcome;
    // Done and NotFound are silent. Refused words and failures show the text the caller passed,
    // input checks show their fixed notice, and AdministratorKept always uses the delete title.
    switch (outcome) {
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
        MessageBox::show(AdministratorNotDeleted, DeleteAccountTitle, MessageBox::Icon::Critical);
        return;
    case Outcome::NotPermitted:
        MessageBox::show(NotPermitted, action, MessageBox::Icon::Exclamation);
        return;
    case Outcome::UsernameRefused:
    case Outcome::PasswordRefused:
    case Outcome::Failed:
        MessageBox::show(error, action, MessageBox::Icon::Exclamation);
        return;
    }
}
