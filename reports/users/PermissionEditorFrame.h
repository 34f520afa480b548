#pragma once

#include "reports/users/UserAccounts.h"

#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QWidget;
struct Session;

// The permission editor: the frame Frame7 "Set Access Details" of the
// options window, opened by the account list's hidden Command14 for the
// selected account, sets that account's own rights item by item (List1,
// Command17 Select All, Command18 Unselect All, Command15 Save after a
// warning, Command16 Cancel). When the window's Frame7 is empty the editor
// puts its controls into it.
class PermissionEditorFrame : public QObject {
    Q_OBJECT
public:
    static inline const QString AccessRightsTitle = QStringLiteral("Access Rights");
    static inline const QString AdministratorNotEdited =
        QStringLiteral("You cannot edit the Access rights of the Administrator account. Operation cancelled!");
    static inline const QString AccessChangesTitle = QStringLiteral("Access Changes");
    static inline const QString NotPermitted = QStringLiteral("Your access rights do not allow this.");

    PermissionEditorFrame(QWidget* window, const Session& session);

    // The warning Save asks before writing the rights of that account.
    static QString warning(const QString& name);
    // The account the editor was last opened for, as listed.
    QString editedName() const { return m_editedName; }

private:
    void open();
    void save();
    void markAll(bool marked);
    bool permitted();

    const Session& m_session;
    UserAccounts m_accounts;
    QTreeWidget* m_listView2;
    QGroupBox* m_frame7;
    QLabel* m_label14 = nullptr;
    QListWidget* m_list1 = nullptr;
    QString m_editedName;
};
