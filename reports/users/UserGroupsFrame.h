#pragma once

#include "reports/users/UserGroups.h"

#include <QObject>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QWidget;
struct Session;

// The options window's group list (ListView6 with Command32 Add, Command33
// Edit, Command34 Delete) and its group frame (Frame17: Text19 name, List2
// rights, Command35 Save, Command36 Cancel), wired to UserGroups; new groups
// are offered at once in the user frame's chooser Combo1.
class UserGroupsFrame : public QObject {
    Q_OBJECT
public:
    static inline const QString AddCaption = QStringLiteral("Add Group");
    static inline const QString EditCaption = QStringLiteral("Edit Group");

    static inline const QString GroupExists = QStringLiteral("Group already exists! Please check the group name.");
    static inline const QString GroupGone = QStringLiteral("An error has occured whilst editing group!");
    static inline const QString DeleteGroupTitle = QStringLiteral("Delete Group?");
    static inline const QString DeleteGroupQuestion = QStringLiteral(
        "This will delete the selected group from the system. Doing so will revert all group members to their "
        "original access permissions. Are you sure you wish to do this?");
    static inline const QString NotPermitted = QStringLiteral("Your access rights do not allow this.");

    UserGroupsFrame(QWidget* window, const Session& session);

    // Lists every group in ListView6 and offers it in Combo1 after the empty
    // entry (on the open shared connection, as the options window's load
    // does); false with the reason when it cannot.
    bool fill(QString* error);

private:
    void add();
    void edit();
    void save();
    void remove();
    void selectionChanged();
    bool permitted(const QString& action);
    void showFailure(const QString& action, const QString& error);

    const Session& m_session;
    UserGroups m_groups;
    QTreeWidget* m_listView6;
    QPushButton* m_command33;
    QPushButton* m_command34;
    QGroupBox* m_frame17;
    QLineEdit* m_text19;
    QListWidget* m_list2;
    QComboBox* m_combo1;
};
