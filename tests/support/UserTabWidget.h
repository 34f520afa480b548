#pragma once

#include "reports/users/PermissionEditor.h"
#include "reports/users/UserAccountsPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace Reports {

struct Session;

// The options window's "User Accounts" tab with the permission editor over
// it, wired as the options window wires them for the session's user, in a
// window of their own: the page's controls in their design states (frames
// hidden; Edit, Delete and Access disabled; Access hidden).
class UserTabWidget : public QWidget {
public:
    explicit UserTabWidget(const Session& session)
        : m_page(new UserAccountsPage(this)), m_editor(new PermissionEditor(this))
    {
        setObjectName(QStringLiteral("Form2"));
        setWindowTitle(QStringLiteral("Orvane Reports Tool - Options"));
        resize(960, 620);
        m_page->setGeometry(10, 92, 940, 512);
        m_editor->setGeometry(128, 86, 704, 500);
        m_editor->setObjectName(QStringLiteral("Frame7"));
        m_editor->hide();
        m_page->setSession(session);
        m_editor->setSession(session);
        QObject::connect(m_page, &UserAccountsPage::accessRequested, m_editor, &PermissionEditor::open);
    }

    UserAccountsPage* page() const { return m_page; }

private:
    UserAccountsPage* m_page;
    PermissionEditor* m_editor;
};

} // namespace Reports
