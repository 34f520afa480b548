#pragma once

#include "reports/users/UserAccounts.h"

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

// The options window's account list (ListView2 with Command9 Add, Command10
// Edit, Command11 Delete) and its user frame (Frame6: Text10 name, Text11
// password, Text12 e-mail address, Combo1 group chooser, List3 rights,
// Command12 Save, Command13 Cancel), wired to UserAccounts. Each handler
// checks the logged-in user's right again.
class UserAccountsFrame : public QObject {
    Q_OBJECT
public:
    static inline const QString AddCaption = QStringLiteral("Add User");
    static inline const QString EditCaption = QStringLiteral("Edit User");

    static inline const QString UsernameTakenTitle = QStringLiteral("Username Taken");
    static inline const QString UsernameTaken =
        QStringLiteral("This username has already been taken, please choose another one");
    static inline const QString DeleteAccountTitle = QStringLiteral("Delete Account");
    static inline const QString AdministratorNotDeleted =
        QStringLiteral("You cannot delete the Administrator user account. Delete cancelled!");
    static inline const QString NotPermitted =
        QStringLiteral("Your access rights do not allow this.");

    // window carries the controls as its children, under their names.
    UserAccountsFrame(QWidget* window, const Session& session);

    // Lists every account in ListView2 (on the open shared connection, as
    // the options window's load does); false with the reason when it cannot.
    bool fill(QString* error);

private:
    void add();
    void edit();
    void save();
    void remove();
    void selectionChanged();
    void applyGroupChoice();
    void showGroup(const QString& name);
    // The message of an outcome that is not a success, titled for the action.
    void report(UserAccounts::Outcome outcome, const QString& action, const QString& error);

    const Session& m_session;
    UserAccounts m_accounts;
    QTreeWidget* m_listView2;
    QPushButton* m_command9;
    QPushButton* m_command10;
    QPushButton* m_command11;
    QPushButton* m_command14;
    QGroupBox* m_frame6;
    QLineEdit* m_text10;
    QLineEdit* m_text11;
    QLineEdit* m_text12;
    QComboBox* m_combo1;
    QListWidget* m_list3;
};
