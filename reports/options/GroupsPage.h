#pragma once

#include "reports/common/OptionsControls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class GroupsPage;
}

namespace Reports {

struct Session;

// The options window's "Groups" tab: the extension groups and their
// members, each change stored at once. Its controls are laid out in
// GroupsPage.ui.
class GroupsPage : public QWidget {
    Q_OBJECT
public:
    explicit GroupsPage(QWidget* parent = nullptr);
    ~GroupsPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(const Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    // Lists the groups from the open shared connection, each row holding its
    // group's ID; false with the reason when they cannot be read.
    bool fill(QString* error);

private:
    void showMembers(int groupId);
    void showGroups(int selectId);
    void addGroup();
    void addMember();
    void openEditor(const QString& title, const QString& label);
    void saveEditor();
    void deleteGroup();
    void deleteMember();
    int selectedGroup() const;
    bool granted() const;

    std::unique_ptr<Ui::GroupsPage> m_ui;
    const Session* m_session = nullptr;
};

} // namespace Reports
