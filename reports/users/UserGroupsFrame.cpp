/*
 * Wires the options window's group list, its Add/Edit/Delete buttons and the group frame to
 * UserGroups. Add and Edit open the frame, marking the mode in the frame title, and Save reads
 * that title to choose add or save. Every database call goes through onSharedDatabase with an
 * error text, and the frame's controls are found by name among the window's children. Added groups
 * are appended at once to the list and to the chooser Combo1.
 */
#include "reports/users/UserGroupsFrame.h"

#include "platform/MessageBox.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Session.h"
#include "reports/options/FrameSupport.h"
#include "reports/users/RightsList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

UserGroupsFrame::UserGroupsFrame(QWidget* window, const Session& session)
    : QObject(window)
    , m_session(session)
    , m_groups(session)
    , m_listView6(namedControl<QTreeWidget>(window, "ListView6"))
    , m_command33(namedControl<QPushButton>(window, "Command33"))
    , m_command34(namedControl<QPushButton>(window, "Command34"))
    , m_frame17(namedControl<QGroupBox>(window, "Frame17"))
    , m_text19(namedControl<QLineEdit>(window, "Text19"))
    , m_list2(namedControl<QListWidget>(window, "List2"))
    , m_combo1(namedControl<QComboBox>(window, "Combo1"))
{
    // Only a user holding "Options > Groups" sets a group's rights.
    m_list2->setEnabled(m_session.AccessRights.HasRight(RightsList::Groups));

    // Add and Save buttons are only connected, not kept, since no code changes them later.
    connect(namedControl<QPushButton>(window, "Command32"), &QPushButton::clicked, this, &UserGroupsFrame::add);
    connect(m_command33, &QPushButton::clicked, this, &UserGroupsFrame::edit);
    connect(m_command34, &QPushButton::clicked, this, &UserGroupsFrame::remove);
    connect(namedControl<QPushButton>(window, "Command35"), &QPushButton::clicked, this, &UserGroupsFrame::save);
    // Cancel only hides the frame; nothing typed is kept or written.
    connect(namedControl<QPushButton>(window, "Command36"), &QPushButton::clicked, m_frame17, &QWidget::hide);
    connect(m_listView6, &QTreeWidget::itemSelectionChanged, this, &UserGroupsFrame::selectionChanged);
    // Clicking a column header sorts ListView6.
    sortOnHeaderClick(m_listView6);
}

bool UserGroupsFrame::fill(QString* error)
{
    m_combo1->clear();
    // The empty first entry is the chooser's "no group" choice, which UserGroups::idForChoice
    // turns into GroupID 0.
    m_combo1->addItem(QString());
    QStringList names;
    if (!UserGroups::readNames(&names, error))
        return false;
    for (const QString& name : names) {
        m_listView6->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
        m_combo1->addItem(name);
    }
    return true;
}

bool UserGroupsFrame::permitted(const QString& action)
{
    // Only the "Users" right is checked here; a refusal is shown under the action's caption.
    if (m_session.AccessRights.HasRight(RightsList::Users))
        return true;
    MessageBox::show(NotPermitted, action, MessageBox::Icon::Exclamation);
    return false;
}

void UserGroupsFrame::showFailure(const QString& action, const QString& error)
{
    MessageBox::show(error, action, MessageBox::Icon::Exclamation);
}

void UserGroupsFrame::add()
{
    if (!permitted(AddCaption))
        return;
    m_frame17->setTitle(AddCaption);
    // The rights list is refilled each time, so ticks from an earlier edit do not carry into a new
    // group.
    FillRightsList(m_list2);
    m_text19->setEnabled(true);
    m_text19->clear();
    m_frame17->show();
}

void UserGroupsFrame::edit()
{
    // The selection is read before the permission check; a refused or empty selection leaves the
    // frame as it was.
    const QList<QTreeWidgetItem*> selected = m_listView6->selectedItems();
    if (!permitted(EditCaption) || selected.isEmpty())
        return;
    m_frame17->setTitle(EditCaption);
    FillRightsList(m_list2);
    m_text19->setText(selected.first()->text(0));
    // The name field is locked because saving never renames a group.
    m_text19->setEnabled(false);
    m_frame17->show();

    std::optional<UserGroup> group;
    QString error;
    const QString name = m_text19->text();
    // The stored rights are applied after the frame is shown; if the group has gone the list keeps
    // the freshly filled rights, and a failed read is reported with the frame left open.
    if (!onSharedDatabase([&](QString* why) { return UserGroups::find(name, &group, why); }, &error))
        showFailure(EditCaption, error);
    else if (group)
        ApplyRightsString(m_list2, group->rights);
}

void UserGroupsFrame::save()
{
    // The frame title set by Add or Edit is the mode; any other title makes Save do nothing.
    const QString caption = m_frame17->title();
    const bool adding = caption == AddCaption;
    if (!adding && caption != EditCaption)
        return;
    const QString name = m_text19->text();
    const QString rights = ReadRightsString(m_list2);
    QString error;
    // Failed is passed as the fallback outcome; the lambda chooses add or save from the mode.
    const UserGroups::Outcome outcome = onSharedDatabase<UserGroups::Outcome>(
        UserGroups::Outcome::Failed,
        [&](QString* why) { return adding ? m_groups.add(name, rights, why) : m_groups.save(name, rights, why); },
        &error);
    switch (outcome) {
    case UserGroups::Outcome::Done:
        // Only a new group changes the list and chooser, since an edit keeps the name.
        if (adding) {
            addListRow(m_listView6, {name});
            m_combo1->addItem(name);
        }
        break;
    case UserGroups::Outcome::AlreadyExists:
        // After these two messages the switch breaks and the frame is hidden.
        MessageBox::show(GroupExists, AddCaption, MessageBox::Icon::Critical);
        break;
    case UserGroups::Outcome::NotFound:
        MessageBox::show(GroupGone, EditCaption, MessageBox::Icon::Critical);
        break;
    // Refused and failed saves return before the hide, keeping the frame and its entries on
    // screen.
    case UserGroups::Outcome::NotPermitted:
        MessageBox::show(NotPermitted, caption, MessageBox::Icon::Exclamation);
        return;
    case UserGroups::Outcome::Failed:
        // Nothing was written: the frame stays open with what was typed.
        showFailure(caption, error);
        return;
    }
    m_frame17->hide();
}

void UserGroupsFrame::remove()
{
    const QList<QTreeWidgetItem*> selected = m_listView6->selectedItems();
    if (!permitted(DeleteGroupTitle) || selected.isEmpty())
        return;
    // Anything other than Yes cancels before the database is touched.
    if (MessageBox::show(DeleteGroupQuestion, DeleteGroupTitle, MessageBox::Icon::Exclamation,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    QTreeWidgetItem* item = selected.first();
    const QString name = item->text(0);
    QString error;
    const UserGroups::Outcome outcome = onSharedDatabase<UserGroups::Outcome>(
        UserGroups::Outcome::Failed, [&](QString* why) { return m_groups.remove(name, why); }, &error);
    if (outcome != UserGroups::Outcome::Done) {
        // A refusal shows its own text; every other outcome shows the error from the call.
        showFailure(DeleteGroupTitle, outcome == UserGroups::Outcome::NotPermitted ? NotPermitted : error);
        return;
    }
    // Deleting the item removes its row from ListView6; Edit and Delete are then disabled by hand
    // since no row is selected.
    delete item;
    m_command33->setEnabled(false);
    m_command34->setEnabled(false);
}

void UserGroupsFrame::selectionChanged()
{
    // Edit and Delete are enabled exactly while a row is selected.
    const bool selected = !m_listView6->selectedItems().isEmpty();
    m_command33->setEnabled(selected);
    m_command34->setEnabled(selected);
}
