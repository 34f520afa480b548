/*
 * Runs the group box that edits one user account's rights as a checked list. open checks the
 * session's rights, refuses the administrator account, reads the account's stored rights on the
 * shared database and marks them in List1. save asks for confirmation and writes the marked rights
 * back to the same account. m_rightsRead, set by open, blocks save when the stored rights were
 * never read. setSession must come before open or save, because both dereference m_session.
 */
#include "reports/users/PermissionEditor.h"

#include "ui_PermissionEditor.h"

#include "platform/MessageBox.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/users/RightsList.h"
#include "reports/users/UserAccounts.h"
#include "shared/Rights.h"

namespace Reports {

PermissionEditor::PermissionEditor(QWidget* parent)
    : QGroupBox(parent), m_ui(std::make_unique<Ui::PermissionEditor>())
{
    m_ui->setupUi(this);
    // The list is filled here so the box shows the rights before any account is opened; open fills
    // it again before marking an account's rights.
    FillRightsList(m_ui->List1);
    connect(m_ui->Command15, &QPushButton::clicked, this, &PermissionEditor::save);
    // Command16 only hides the box; the marks and m_editedName stay until the next open.
    connect(m_ui->Command16, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_ui->Command17, &QPushButton::clicked, this, [this] { markAll(true); });
    connect(m_ui->Command18, &QPushButton::clicked, this, [this] { markAll(false); });
}

PermissionEditor::~PermissionEditor() = default;

void PermissionEditor::setSession(const Session& session)
{
    m_session = &session;
}

QString PermissionEditor::warning(const QString& name)
{
    // The lines are joined with CRLF into the text of save's yes/no question, with a blank line
    // before the user's name.
    return QStringList{
        QStringLiteral("WARNING! - YOU ARE ABOUT TO MODIFY USER PERMISSIONS"),
        QStringLiteral("If you set these permissions incorrectly, you may lock yourself out of the Orvane system. "
                       "Please ensure you have an account capable of performing user access changes before "
                       "commiting these changes."),
        QString(),
        QStringLiteral("Are you sure you want to set these permissions for the user: ") + name,
    }
        .join(QStringLiteral("\r\n"));
}

bool PermissionEditor::permitted()
{
    // Both EditUser and Groups are needed; lacking either shows NotPermitted and nothing opens.
    if (m_session->AccessRights.HasRight(Right::EditUser) && m_session->AccessRights.HasRight(Right::Groups))
        return true;
    MessageBox::show(NotPermitted, AccessRightsTitle, MessageBox::Icon::Exclamation);
    return false;
}

void PermissionEditor::open(const QString& account)
{
    // An empty account name returns silently, after the rights check has passed.
    if (!permitted() || account.isEmpty())
        return;
    if (account == UserAccounts::AdministratorName) {
        MessageBox::show(AdministratorNotEdited, AccessRightsTitle, MessageBox::Icon::Critical);
        return;
    }
    // The box is shown before the read, with the freshly filled list, so it appears even when the
    // read fails.
    show();
    raise();
    m_editedName = account;
    m_ui->Label14->setText(QStringLiteral("User: ") + account.toUpper());
    FillRightsList(m_ui->List1);

    AccountDetails details;
    QString error;
    const UserAccounts accounts(*m_session);
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return accounts.find(account, &details, why); }, &error);
    // An account gone meanwhile has nothing stored to keep.
    m_rightsRead = outcome == UserAccounts::Outcome::Done || outcome == UserAccounts::Outcome::NotFound;
    // On NotFound the list stays unmarked but save is still allowed; on any other outcome but
    // Done, save is blocked until a later open succeeds.
    if (outcome == UserAccounts::Outcome::Done)
        ApplyRightsString(m_ui->List1, details.rights);
    else if (outcome == UserAccounts::Outcome::Failed)
        MessageBox::show(RightsNotRead + QStringLiteral("\n\n") + error, AccessRightsTitle,
                         MessageBox::Icon::Exclamation);
}

void PermissionEditor::save()
{
    // Refuses while the last open could not read the stored rights.
    if (!m_rightsRead) {
        MessageBox::show(RightsNotSaved, AccessChangesTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // Any answer but Yes hides the box without saving.
    if (MessageBox::show(warning(m_editedName), AccessChangesTitle, MessageBox::Icon::Exclamation,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        hide();
        return;
    }
    const QString rights = ReadRightsString(m_ui->List1);
    QString error;
    UserAccounts accounts(*m_session);
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return accounts.setRights(m_editedName, rights, why); },
        &error);
    // Only Done closes the box. AdministratorKept and NotPermitted show fixed texts; the other
    // outcomes show the error text that onSharedDatabase filled in.
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        hide();
        break;
    case UserAccounts::Outcome::AdministratorKept:
        MessageBox::show(AdministratorNotEdited, AccessRightsTitle, MessageBox::Icon::Critical);
        break;
    case UserAccounts::Outcome::NotPermitted:
        MessageBox::show(NotPermitted, AccessChangesTitle, MessageBox::Icon::Exclamation);
        break;
    case UserAccounts::Outcome::UsernameIncorrect:
    case UserAccounts::Outcome::UsernameRefused:
    case UserAccounts::Outcome::PasswordIncorrect:
    case UserAccounts::Outcome::PasswordRefused:
    case UserAccounts::Outcome::EmailIncorrect:
    case UserAccounts::Outcome::BadEmail:
    case UserAccounts::Outcome::UsernameTaken:
    case UserAccounts::Outcome::NotFound:
    case UserAccounts::Outcome::Failed:
    case UserAccounts::Outcome::Unknown:
        // Nothing was written, or perhaps: the editor stays open with its marks.
        MessageBox::show(error, AccessChangesTitle, MessageBox::Icon::Exclamation);
        break;
    }
}

void PermissionEditor::markAll(bool marked)
{
    // Sets the check state of every row; nothing is stored until Save.
    for (int i = 0; i < m_ui->List1->count(); ++i)
        m_ui->List1->item(i)->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
}

} // namespace Reports
