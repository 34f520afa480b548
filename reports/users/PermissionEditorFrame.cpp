/*
 * Drives the permission editor frame Frame7 of the options window. The constructor finds or builds
 * its controls and wires the buttons. open checks the logged-in user's rights and the selected
 * account, refills List1 and ticks the account's stored rights. save asks the warning and then
 * writes the ticked rights through UserAccounts::setRights. m_editedName carries the account from
 * open to save. Each database call runs inside onSharedDatabase with Failed as its first argument,
 * and the error text is written back into a local string for the message box.
 */
#include "reports/users/PermissionEditorFrame.h"

#include "platform/MessageBox.h"
#include "reports/common/Session.h"
#include "reports/options/FrameSupport.h"
#include "reports/users/RightsList.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Makes a button owned by the frame, named so the constructor can find it again through
// namedControl; it is not placed in any layout here, and the caller adds it.
QPushButton* addButton(QGroupBox* frame, const char* name, const char* caption, const char* tip)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), frame);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromLatin1(tip));
    return button;
}

// The editor's controls, in a frame that has none yet.
void buildEditor(QGroupBox* frame)
{
    // The object names set here (Label14, List1, Command15 to Command18) are the ones the
    // constructor looks up afterwards, so renaming any of them breaks that lookup; Label14's
    // placeholder text is replaced by open.
    auto* label13 = new QLabel(QStringLiteral("Set Access Details"), frame);
    label13->setObjectName(QStringLiteral("Label13"));
    QFont bold = label13->font();
    bold.setBold(true);
    label13->setFont(bold);
    auto* label14 = new QLabel(QStringLiteral("User: <USERNAME>"), frame);
    label14->setObjectName(QStringLiteral("Label14"));
    auto* list1 = new QListWidget(frame);
    list1->setObjectName(QStringLiteral("List1"));
    list1->setToolTip(QStringLiteral("Select access rights"));

    // Two columns: the heading, the user label and the list each span both, then Select All and
    // Unselect All share row 3 and Save and Cancel share row 4.
    auto* layout = new QGridLayout(frame);
    layout->addWidget(label13, 0, 0, 1, 2);
    layout->addWidget(label14, 1, 0, 1, 2);
    layout->addWidget(list1, 2, 0, 1, 2);
    layout->addWidget(addButton(frame, "Command17", "Select All", "Click here to select all items"), 3, 0);
    layout->addWidget(addButton(frame, "Command18", "Unselect All", "Click here to clear all items"), 3, 1);
    layout->addWidget(addButton(frame, "Command15", "Save", "Click here to save changes"), 4, 0);
    layout->addWidget(addButton(frame, "Command16", "Cancel", "Click here to cancel changes"), 4, 1);
}

} // namespace

PermissionEditorFrame::PermissionEditorFrame(QWidget* window, const Session& session)
    : QObject(window)
    , m_session(session)
    , m_accounts(session)
    , m_listView2(namedControl<QTreeWidget>(window, "ListView2"))
    , m_frame7(namedControl<QGroupBox>(window, "Frame7"))
{
    // Only a Frame7 without a List1 gets the built controls; a frame that already holds them keeps
    // its own, and the named lookups below work on either.
    if (!m_frame7->findChild<QListWidget*>(QStringLiteral("List1")))
        buildEditor(m_frame7);
    m_label14 = namedControl<QLabel>(m_frame7, "Label14");
    m_list1 = namedControl<QListWidget>(m_frame7, "List1");

    // Command14 is looked up on the window, the rest inside Frame7; Cancel hides the frame
    // directly, leaving m_editedName and the ticks as they were.
    connect(namedControl<QPushButton>(window, "Command14"), &QPushButton::clicked, this, &PermissionEditorFrame::open);
    connect(namedControl<QPushButton>(m_frame7, "Command15"), &QPushButton::clicked, this, &PermissionEditorFrame::save);
    connect(namedControl<QPushButton>(m_frame7, "Command16"), &QPushButton::clicked, m_frame7, &QWidget::hide);
    connect(namedControl<QPushButton>(m_frame7, "Command17"), &QPushButton::clicked, this, [this] { markAll(true); });
    connect(namedControl<QPushButton>(m_frame7, "Command18"), &QPushButton::clicked, this, [this] { markAll(false); });
}

QString PermissionEditorFrame::warning(const QString& name)
{
    // The lines are joined with CR LF, and the empty QString gives a blank line between the
    // warning text and the question; name is appended as given.
    return QStringList{
        QStringLiteral("WARNING! - YOU ARE ABOUT TO MODIFY USER PERMISSIONS"),
        QStringLiteral("If you set these permissions incorrectly, you may lock yourself out of the Orvane system. "
                       "Please ensure you have an account capable of performing user access changes before "
                       "commiting these changes."),
        QString(),
        QStringLiteral("Are you sure you want to set these permissions for the user: ") + name,
    }.join(QStringLiteral("\r\n"));
}

bool PermissionEditorFrame::permitted()
{
    // Both EditUser and Groups are needed, the same pair setRights checks again, so a refused user
    // sees this message before any database work.
    if (m_session.AccessRights.HasRight(RightsList::EditUser) && m_session.AccessRights.HasRight(RightsList::Groups))
        return true;
    MessageBox::show(NotPermitted, AccessRightsTitle, MessageBox::Icon::Exclamation);
    return false;
}

void PermissionEditorFrame::open()
{
    const QList<QTreeWidgetItem*> selected = m_listView2->selectedItems();
    // The rights check runs first, so a user without the rights sees the message even when nothing
    // is selected.
    if (!permitted() || selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    // An exact, case-sensitive comparison with the listed name, made before the frame is shown.
    if (name == UserAccounts::AdministratorName) {
        MessageBox::show(AdministratorNotEdited, AccessRightsTitle, MessageBox::Icon::Critical);
        return;
    }
    // The frame is shown and m_editedName set before the read, so a failed or NotFound read still
    // leaves the editor open with every item unticked.
    m_frame7->show();
    m_frame7->raise();
    m_editedName = name;
    m_label14->setText(QStringLiteral("User: ") + name.toUpper());
    // FillRightsList clears the list first, so ticks from an earlier account never carry over.
    FillRightsList(m_list1);

    AccountDetails account;
    QString error;
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed, [&](QString* why) { return m_accounts.find(name, &account, why); }, &error);
    // Only Done ticks and only Failed shows a message; any other outcome, such as NotFound, leaves
    // every item unticked without a message.
    if (outcome == UserAccounts::Outcome::Done)
        ApplyRightsString(m_list1, account.rights);
    else if (outcome == UserAccounts::Outcome::Failed)
        MessageBox::show(error, AccessRightsTitle, MessageBox::Icon::Exclamation);
}

void PermissionEditorFrame::save()
{
    // Any answer but Yes hides the frame without writing; the next open refills the list anyway.
    if (MessageBox::show(warning(m_editedName), AccessChangesTitle, MessageBox::Icon::Exclamation,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes) {
        m_frame7->hide();
        return;
    }
    // ReadRightsString always yields RightsList::Count characters, with 0 for any position the
    // list does not hold.
    const QString rights = ReadRightsString(m_list1);
    QString error;
    const UserAccounts::Outcome outcome = onSharedDatabase<UserAccounts::Outcome>(
        UserAccounts::Outcome::Failed,
        [&](QString* why) { return m_accounts.setRights(m_editedName, rights, why); }, &error);
    // Only Done hides the frame; every refusal or failure leaves it open so the user can retry or
    // cancel.
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        m_frame7->hide();
        break;
    case UserAccounts::Outcome::AdministratorKept:
        MessageBox::show(AdministratorNotEdited, AccessRightsTitle, MessageBox::Icon::Critical);
        break;
    case UserAccounts::Outcome::NotPermitted:
        MessageBox::show(NotPermitted, AccessChangesTitle, MessageBox::Icon::Exclamation);
        break;
    // Failed and Unknown both arrive here and show the text setRights put in error.
    default:
        // Nothing was written: the editor stays open with its marks.
        MessageBox::show(error, AccessChangesTitle, MessageBox::Icon::Exclamation);
        break;
    }
}

void PermissionEditorFrame::markAll(bool marked)
{
    // Sets every item in List1 regardless of its current state; nothing is stored until Save.
    for (int i = 0; i < m_list1->count(); ++i)
        m_list1->item(i)->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
}
