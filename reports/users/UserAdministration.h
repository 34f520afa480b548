#pragma once

#include <QObject>
#include <QString>

class PermissionEditorFrame;
class QWidget;
class UserAccountsFrame;
class UserGroupsFrame;
struct Session;

// The "User Accounts" tab of the options window and its permission editor,
// wired to the window's controls (found by their names among the window's
// children) for the logged-in user of session. Made once by the window,
// which owns it.
//
//   auto* users = new UserAdministration(this, session);   // in the constructor
//   users->fill(&error);                                    // in the load, connection open
class UserAdministration : public QObject {
    Q_OBJECT
public:
    UserAdministration(QWidget* window, const Session& session);

    // Fills the group list, the group chooser and the account list from the
    // open shared connection; false with the reasons when a list could not be read.
    bool fill(QString* error);

    UserAccountsFrame* accounts() const { return m_accounts; }
    UserGroupsFrame* groups() const { return m_groups; }
    PermissionEditorFrame* permissionEditor() const { return m_permissionEditor; }

private:
    UserGroupsFrame* m_groups;
    UserAccountsFrame* m_accounts;
    PermissionEditorFrame* m_permissionEditor;
};
