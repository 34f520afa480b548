/*
 * Builds the user accounts tab's group frame, account frame and permission editor on the window
 * and fills the two lists; the window, as QObject parent, owns this object.
 */
#include "reports/users/UserAdministration.h"

#include "reports/users/PermissionEditorFrame.h"
#include "reports/users/UserAccountsFrame.h"
#include "reports/users/UserGroupsFrame.h"

#include <QStringList>
#include <QWidget>

UserAdministration::UserAdministration(QWidget* window, const Session& session)
    : QObject(window)
    , m_groups(new UserGroupsFrame(window, session))
    , m_accounts(new UserAccountsFrame(window, session))
    , m_permissionEditor(new PermissionEditorFrame(window, session))
{
}

bool UserAdministration::fill(QString* error)
{
    // One buffer serves both fills and every failure text is kept, so a failing group list does
    // not stop the account list from being tried, and the reasons come back one per line.
    QString why;
    QStringList reasons;
    if (!m_groups->fill(&why))
        reasons << why;
    if (!m_accounts->fill(&why))
        reasons << why;
    if (error)
        *error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}
