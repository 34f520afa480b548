#include "dbsetup/wizard/Form5.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form6.h"
#include "dbsetup/wizard/WizardControls.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString AccountNote = QStringLiteral(
    "The user account you enter must have the ability to CREATE, INSERT and IMPORT data. Usually this is the "
    "'root' or 'admin' username.");

} // namespace

Form5::Form5(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1",
            QStringLiteral("Please select if this is a local or remote database installation. Depending on your "
                           "selection, you may also need to enter any additional details in the boxes provided."),
            24, 66, 450);
    m_local = WizardControls::option(this, "Option1", QStringLiteral("Local Database"), 24, 114, 200);
    m_remote = WizardControls::option(this, "Option2", QStringLiteral("Remote Database"), 250, 114, 200);

    m_localGroup = WizardControls::group(this, "Frame1", QStringLiteral("Local Database"), QRect(24, 140, 450, 148));
    m_localUser = WizardControls::box(m_localGroup, "Text1", "Label2", QStringLiteral("Username:"), 12, 24);
    m_localPass = WizardControls::box(m_localGroup, "Text2", "Label3", QStringLiteral("Password:"), 12, 54, true);
    WizardControls::note(m_localGroup, "Label4", AccountNote, QRect(12, 86, 426, 56));

    m_remoteGroup = WizardControls::group(this, "Frame2", QStringLiteral("Remote Database"), QRect(24, 140, 450, 148));
    m_remoteUser = WizardControls::box(m_remoteGroup, "Text3", "Label5", QStringLiteral("Username:"), 12, 20);
    m_remotePass = WizardControls::box(m_remoteGroup, "Text4", "Label6", QStringLiteral("Password:"), 12, 46, true);
    m_address = WizardControls::box(m_remoteGroup, "Text5", "Label7", QStringLiteral("IP Address:"), 12, 72);
    m_incorrect = WizardControls::incorrectLabel(m_remoteGroup, "Label8", QRect(346, 72, 96, 22));
    WizardControls::note(m_remoteGroup, "Label9",
                         AccountNote + QString(36, QLatin1Char(' '))
                             + QStringLiteral("This account must also have remote logon rights."),
                         QRect(12, 98, 426, 46));

    addText("Label10", QStringLiteral("Click Next when you have made your selections."), 24, 294, 450);
    m_next->setEnabled(false);
    connect(m_local, &QRadioButton::clicked, this, [this] { choose(false); });
    connect(m_remote, &QRadioButton::clicked, this, [this] { choose(true); });
    connect(m_next, &QPushButton::clicked, this, &Form5::next);
}

void Form5::choose(bool remote)
{
    m_next->setEnabled(true);
    WizardControls::showGroup(remote ? m_remoteGroup : m_localGroup, remote ? m_localGroup : m_remoteGroup);
}

void Form5::next()
{
    SetupChoices& choices = wizardChoices();
    if (m_local->isChecked()) {
        setLocalServer(choices, m_localUser->text(), m_localPass->text());
    } else if (!setRemoteServer(choices, m_address->text(), m_remoteUser->text(), m_remotePass->text())) {
        m_incorrect->setVisible(true);
        return;
    }
    Forms::Show<Form6>();
    leave();
}
