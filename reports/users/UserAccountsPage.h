#pragma once

#include "reports/common/OptionsControls.h"
#include "reports/common/UnreadLists.h"
#include "reports/users/UserAccounts.h"
#include "reports/users/UserGroups.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class UserAccountsPage;
}

namespace Reports {

struct Session;

// The options window's "User Accounts" tab: the account list (ListView2
// with Add, Edit, Delete and the hidden Access) with its user frame (Frame6),
// and the user groups (ListView6 with Add, Edit, Delete) with their group
// frame (Frame17); new groups are offered at once in the user frame's group
// chooser. Each handler checks the logged-in user's right again. Its
// controls are laid out in UserAccountsPage.ui.
class UserAccountsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString AddUserCaption = QStringLiteral("Add User");
    static inline const QString EditUserCaption = QStringLiteral("Edit User");
    static inline const QString UsernameTakenTitle = QStringLiteral("Username Taken");
    static inline const QString UsernameTaken =
        QStringLiteral("This username has already been taken, please choose another one");
    static inline const QString DeleteAccountTitle = QStringLiteral("Delete Account");
    static inline const QString AdministratorNotDeleted =
        QStringLiteral("You cannot delete the Administrator user account. Delete cancelled!");

    static inline const QString AddGroupCaption = QStringLiteral("Add Group");
    static inline const QString EditGroupCaption = QStringLiteral("Edit Group");
    static inline const QString GroupExists = QStringLiteral("Group already exists! Please check the group name.");
    static inline const QString GroupGone = QStringLiteral("An error has occured whilst editing group!");
    static inline const QString DeleteGroupTitle = QStringLiteral("Delete Group?");
    static inline const QString DeleteGroupQuestion = QStringLiteral(
        "This will delete the selected group from the system. Doing so will revert all group members to their "
        "original access permissions. Are you sure you wish to do this?");

    static inline const QString NotPermitted = QStringLiteral("Your access rights do not allow this.");
    static inline const QString GroupRightsNotRead = QStringLiteral(
        "The rights of this group could not be read, so none is shown marked and Save will not store them. Press "
        "Edit again to read them.");
    static inline const QString GroupRightsNotSaved = QStringLiteral(
        "The group's rights were not saved: they could not be read when Edit was pressed, so the stored rights are "
        "left as they are. Press Edit again to read them.");

    // The lists as the options window's load names them.
    static inline const QString AccountsListed = QStringLiteral("the user accounts");
    static inline const QString GroupsListed = QStringLiteral("the user groups");

    explicit UserAccountsPage(QWidget* parent = nullptr);
    ~UserAccountsPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    // Lists the groups (in ListView6 and, after an empty entry, in the group
    // chooser) and the accounts, read afresh on the shared connection; what
    // could not be read is added to *unread.
    void load(UnreadLists* unread);

signals:
    // Access was pressed for the selected account (empty: none selected).
    void accessRequested(const QString& account);

private:
    bool fillGroups(QString* error);
    bool fillAccounts(QString* error);

    void addAccount();
    void editAccount();
    void saveAccount();
    void deleteAccount();
    void accountSelectionChanged();
    void applyGroupChoice();
    void showGroup(const QString& name);
    // The message of an outcome that is not a success, titled for the action.
    void report(UserAccounts::Outcome outcome, const QString& action, const QString& error);
    // Both lists read afresh from the server, after a save whose outcome is unknown.
    void reload();

    void addGroup();
    void editGroup();
    void saveGroup();
    void deleteGroup();
    void groupSelectionChanged();
    bool mayChangeGroups(const QString& action);

    std::unique_ptr<Ui::UserAccountsPage> m_ui;
    const Session* m_session = nullptr;
    // Whether the group frame shows the stored rights of the group it edits.
    bool m_groupRightsRead = false;
};

} // namespace Reports
