/*
 * Shows the extension groups in one list and the selected group's members in another, each row
 * carrying its group's ID under GroupIdRole, and sends every add and delete to ExtensionGroups on
 * the shared database at once. Both adds go through one inline editor frame whose title label
 * records which add it is for, so openEditor must run before saveEditor reads that label back.
 * Every handler first asks granted(), which reads the session given by setSession, so that call
 * has to come before any button or click reaches the page. After a change, or after an outcome
 * whose answer was lost, the affected list is read again from the database.
 */
#include "reports/options/GroupsPage.h"

#include "ui_GroupsPage.h"

#include "platform/MessageBox.h"
#include "reports/common/ListRows.h"
#include "reports/common/ListSorting.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/options/ExtensionGroups.h"
#include "shared/Rights.h"

namespace Reports {

namespace {
// Both lists store the group ID in column 0 under this role; a member row keeps its group's ID, so
// deleteMember needs no group selection.
constexpr int GroupIdRole = Qt::UserRole;

// Whether the editor's add went on (done, or perhaps done where its answer
// was lost: the editor then closes as after an add, and the list read again
// shows whether it is there); anything else shows error.
bool shownUnlessFailed(ExtensionGroups::Outcome outcome, const QString& error, const QString& title)
{
    // Unknown shows the message as well, so the user learns the answer was lost even though the
    // caller then goes on as after an add.
    if (outcome != ExtensionGroups::Outcome::Done)
        MessageBox::show(error, title, MessageBox::Icon::Exclamation);
    // A NameTaken reaching here (a member add) counts as failed: error is shown and false keeps
    // the editor open with the typed text.
    return outcome == ExtensionGroups::Outcome::Done || outcome == ExtensionGroups::Outcome::Unknown;
}
} // namespace

GroupsPage::GroupsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::GroupsPage>())
{
    m_ui->setupUi(this);
    sortOnHeaderClick(m_ui->ListView3);
    sortOnHeaderClick(m_ui->ListView4);

    connect(m_ui->Command19, &QPushButton::clicked, this, &GroupsPage::addGroup);
    connect(m_ui->Command20, &QPushButton::clicked, this, &GroupsPage::addMember);
    connect(m_ui->Command21, &QPushButton::clicked, this, &GroupsPage::deleteGroup);
    connect(m_ui->Command22, &QPushButton::clicked, this, &GroupsPage::deleteMember);
    connect(m_ui->Command23, &QPushButton::clicked, this, &GroupsPage::saveEditor);
    // The editor's other button only hides the frame; nothing is stored, and the typed text stays
    // until openEditor clears it.
    connect(m_ui->Command24, &QPushButton::clicked, m_ui->Frame9, &QWidget::hide);
    // A click lists that group's members straight from the clicked row's stored ID, without going
    // through the selection.
    connect(m_ui->ListView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (granted())
            showMembers(item->data(0, GroupIdRole).toInt());
    });
}

GroupsPage::~GroupsPage() = default;

// Only the address is kept, so the session must outlive the page; granted dereferences it without
// a check.
void GroupsPage::setSession(const Session& session)
{
    m_session = &session;
}

OptionsControls GroupsPage::controls() const
{
    // Built once for every page; each row ties one add or delete button, or one frame, to the
    // Groups right.
    static const QList<RightRow<Ui::GroupsPage>> rights = {
        {&Ui::GroupsPage::Command19, Right::Groups},
        {&Ui::GroupsPage::Command20, Right::Groups},
        {&Ui::GroupsPage::Command21, Right::Groups},
        {&Ui::GroupsPage::Command22, Right::Groups},
        {&Ui::GroupsPage::Frame18, Right::Groups},
        {&Ui::GroupsPage::Frame19, Right::Groups},
    };
    return bindControls(*m_ui, {}, rights, {});
}

bool GroupsPage::granted() const
{
    return m_session->AccessRights.HasRight(Right::Groups);
}

bool GroupsPage::fill(QString* error)
{
    QList<ExtensionGroups::Group> groups;
    // The read comes first and the list is cleared only after it succeeds, so a failed read leaves
    // the previous rows in place.
    if (!ExtensionGroups::readGroups(&groups, error))
        return false;
    m_ui->ListView3->clear();
    for (const ExtensionGroups::Group& group : groups) {
        auto* item = new QTreeWidgetItem(QStringList{group.name});
        item->setData(0, GroupIdRole, group.id);
        m_ui->ListView3->addTopLevelItem(item);
    }
    return true;
}

int GroupsPage::selectedGroup() const
{
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView3);
    // 0 stands for no selection, which addMember and saveEditor treat as no group chosen.
    return item ? item->data(0, GroupIdRole).toInt() : 0;
}

void GroupsPage::showMembers(int groupId)
{
    // Cleared before the read, so when the read fails the members list is left empty rather than
    // showing another group's members.
    m_ui->ListView4->clear();
    QStringList members;
    QString error;
    if (!onSharedDatabase([&](QString* why) { return ExtensionGroups::readMembers(groupId, &members, why); }, &error)) {
        MessageBox::show(error, QStringLiteral("Group Members"), MessageBox::Icon::Exclamation);
        return;
    }
    for (const QString& member : members) {
        auto* item = new QTreeWidgetItem(QStringList{member});
        item->setData(0, GroupIdRole, groupId);
        m_ui->ListView4->addTopLevelItem(item);
    }
}

void GroupsPage::showGroups(int selectId)
{
    QString error;
    // The fill runs inside onSharedDatabase, which supplies the open shared connection that fill
    // expects.
    if (!onSharedDatabase([this](QString* why) { return fill(why); }, &error)) {
        MessageBox::show(error, ExtensionGroups::AddGroupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // Each row whose ID matches is selected; an ID no longer listed, such as a deleted group,
    // leaves nothing selected.
    for (int i = 0; i < m_ui->ListView3->topLevelItemCount(); ++i) {
        if (m_ui->ListView3->topLevelItem(i)->data(0, GroupIdRole).toInt() == selectId)
            m_ui->ListView3->topLevelItem(i)->setSelected(true);
    }
}

void GroupsPage::openEditor(const QString& title, const QString& label)
{
    // saveEditor compares this label with the two add titles to choose which add to perform, so
    // the label text is the editor's mode.
    m_ui->Label19->setText(title);
    m_ui->Label20->setText(label);
    m_ui->Text15->clear();
    m_ui->Frame9->show();
    m_ui->Frame9->raise();
}

void GroupsPage::addGroup()
{
    if (granted())
        openEditor(ExtensionGroups::AddGroupTitle, ExtensionGroups::GroupNameLabel);
}

void GroupsPage::addMember()
{
    // Without a selected group the editor does not open, since a member needs a group to join.
    if (granted() && selectedGroup())
        openEditor(ExtensionGroups::AddMemberTitle, ExtensionGroups::MemberLabel);
}

void GroupsPage::saveEditor()
{
    if (!granted())
        return;
    const QString title = m_ui->Label19->text();
    // The text is passed on as typed; any check of it is left to ExtensionGroups.
    const QString text = m_ui->Text15->text();
    QString error;
    if (title == ExtensionGroups::AddGroupTitle) {
        const auto outcome = onSharedDatabase<ExtensionGroups::Outcome>(
            ExtensionGroups::Outcome::Failed, [&](QString* why) { return ExtensionGroups::addGroup(text, why); },
            &error);
        // A taken name keeps the editor open with its text so another name can be tried.
        if (outcome == ExtensionGroups::Outcome::NameTaken) {
            MessageBox::show(ExtensionGroups::NameTakenMessage, title, MessageBox::Icon::Exclamation);
            return;
        }
        if (!shownUnlessFailed(outcome, error, title))
            return;
        // selectedGroup is read before showGroups refills the list, so the group selected before
        // the add is selected again afterwards.
        showGroups(selectedGroup());
    } else if (title == ExtensionGroups::AddMemberTitle) {
        // The group is read again at save time, since the selection can change while the editor is
        // open; the group selected now receives the member.
        const int groupId = selectedGroup();
        if (!groupId) {
            MessageBox::show(ExtensionGroups::NoGroupMessage, title, MessageBox::Icon::Exclamation);
            return;
        }
        const auto outcome = onSharedDatabase<ExtensionGroups::Outcome>(
            ExtensionGroups::Outcome::Failed,
            [&](QString* why) { return ExtensionGroups::addMember(groupId, text, why); }, &error);
        if (!shownUnlessFailed(outcome, error, title))
            return;
        showMembers(groupId);
    }
    // Reached after a successful add, an unknown outcome, or a title matching neither add;
    // failures return earlier with the editor still open.
    m_ui->Frame9->hide();
}

void GroupsPage::deleteGroup()
{
    if (!granted())
        return;
    QTreeWidgetItem* item = selectedRow(m_ui->ListView3);
    if (!item)
        return;
    if (MessageBox::show(ExtensionGroups::DeleteGroupQuestion, ExtensionGroups::DeleteGroupTitle,
                         MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    const int groupId = item->data(0, GroupIdRole).toInt();
    QString error;
    const auto outcome = onSharedDatabase<ExtensionGroups::Outcome>(
        ExtensionGroups::Outcome::Failed, [&](QString* why) { return ExtensionGroups::deleteGroup(groupId, why); },
        &error);
    // Failed leaves both lists as they were; Unknown clears the members and re-reads the groups,
    // reselecting this ID if the group is still there.
    if (outcome != ExtensionGroups::Outcome::Done) {
        MessageBox::show(error, ExtensionGroups::DeleteGroupTitle, MessageBox::Icon::Exclamation);
        if (outcome == ExtensionGroups::Outcome::Unknown) {
            m_ui->ListView4->clear();
            showGroups(groupId);
        }
        return;
    }
    // Deleting the item removes its row from ListView3; the members shown belonged to that group,
    // so they are cleared too.
    delete item;
    m_ui->ListView4->clear();
}

void GroupsPage::deleteMember()
{
    if (!granted())
        return;
    const QTreeWidgetItem* item = selectedRow(m_ui->ListView4);
    if (!item)
        return;
    if (MessageBox::show(ExtensionGroups::DeleteMemberQuestion, ExtensionGroups::DeleteMemberTitle,
                         MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    // Both values are copied out of the row before the database call, since showMembers afterwards
    // clears the list and deletes the item.
    const int groupId = item->data(0, GroupIdRole).toInt();
    const QString extension = item->text(0);
    QString error;
    const auto outcome = onSharedDatabase<ExtensionGroups::Outcome>(
        ExtensionGroups::Outcome::Failed,
        [&](QString* why) { return ExtensionGroups::deleteMember(groupId, extension, why); }, &error);
    if (outcome != ExtensionGroups::Outcome::Done) {
        MessageBox::show(error, ExtensionGroups::DeleteMemberTitle, MessageBox::Icon::Exclamation);
        if (outcome == ExtensionGroups::Outcome::Unknown)
            showMembers(groupId);
        return;
    }
    // Every row of that extension in the group went: the list shows the table again.
    showMembers(groupId);
}

} // namespace Reports
