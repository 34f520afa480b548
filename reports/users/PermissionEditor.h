#pragma once

#include <QGroupBox>
#include <QString>

#include <memory>

namespace Ui {
class PermissionEditor;
}

namespace Reports {

struct Session;

// The permission editor "Set Access Details" (Frame7), over the options
// window's tabs: opened by the account list's hidden Access button for the
// selected account, it sets that account's own rights item by item (List1,
// Select All, Unselect All, Save after a warning, Cancel). Its controls are
// laid out in PermissionEditor.ui.
class PermissionEditor : public QGroupBox {
    Q_OBJECT
public:
    static inline const QString AccessRightsTitle = QStringLiteral("Access Rights");
    static inline const QString AdministratorNotEdited =
        QStringLiteral("You cannot edit the Access rights of the Administrator account. Operation cancelled!");
    static inline const QString AccessChangesTitle = QStringLiteral("Access Changes");
    static inline const QString NotPermitted = QStringLiteral("Your access rights do not allow this.");
    static inline const QString RightsNotRead = QStringLiteral(
        "The rights of this account could not be read, so none is shown marked and Save will not store them. "
        "Open the editor again to read them.");
    static inline const QString RightsNotSaved = QStringLiteral(
        "The rights were not saved: they could not be read when the editor opened, so the account's stored rights "
        "are left as they are. Open the editor again to read them.");

    explicit PermissionEditor(QWidget* parent = nullptr);
    ~PermissionEditor() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The warning Save asks before writing the rights of that account.
    static QString warning(const QString& name);

    // Opens the editor for the account as listed; an empty name opens nothing.
    void open(const QString& account);

private:
    void save();
    void markAll(bool marked);
    bool permitted();

    std::unique_ptr<Ui::PermissionEditor> m_ui;
    const Session* m_session = nullptr;
    QString m_editedName;
    // Whether the list shows the stored rights of the edited account.
    bool m_rightsRead = false;
};

} // namespace Reports
