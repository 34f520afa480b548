#include "dbsetup/wizard/Form6.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form7.h"
#include "dbsetup/wizard/WizardControls.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "shared/WindowHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

Form6::Form6(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1",
            QStringLiteral("Please select the way Orvane should communicate with your telephone system (This deals "
                           "with the first system only, you will be able to configure additional sites after setup "
                           "has completed)"),
            24, 64, 450);
    m_serial = WizardControls::option(this, "Option1", QStringLiteral("Serial/Comm Connection"), 24, 116, 200);
    m_ip = WizardControls::option(this, "Option2", QStringLiteral("IP Network"), 250, 116, 200);

    m_serialGroup = WizardControls::group(this, "Frame1", QStringLiteral("Serial/Comm"), QRect(24, 142, 450, 146));
    const struct {
        const char* name;
        const char* label;
        const char* caption;
        const QStringList* entries;
    } lists[] = {
        {"Combo1", "Label2", "Computer Comm Port:", &CommPorts},
        {"Combo2", "Label3", "PBX Baud Rate:", &BaudRates},
        {"Combo3", "Label4", "PBX Parity:", &Parities},
        {"Combo4", "Label5", "PBX Bits:", &DataBitsList},
        {"Combo5", "Label6", "PBX Stop Bit:", &StopBitsList},
    };
    int y = 20;
    for (const auto& l : lists) {
        m_lists.append(WizardControls::list(m_serialGroup, l.name, l.label, QLatin1String(l.caption), 12, y,
                                            *l.entries));
        y += 25;
    }

    m_ipGroup = WizardControls::group(this, "Frame2", QStringLiteral("IP/Network"), QRect(24, 142, 450, 146));
    m_incorrect = WizardControls::incorrectLabel(m_ipGroup, "Label9", QRect(162, 22, 110, 20));
    m_address = WizardControls::box(m_ipGroup, "Text1", "Label7", QStringLiteral("PBX IP Address:"), 12, 46);
    m_port = WizardControls::box(m_ipGroup, "Text2", "Label8", QStringLiteral("PBX SMDR Port:"), 12, 76);

    addText("Label10", QStringLiteral("Click Next when you have made your selections."), 24, 294, 450);
    m_next->setEnabled(false);
    connect(m_serial, &QRadioButton::clicked, this, [this] { choose(false); });
    connect(m_ip, &QRadioButton::clicked, this, [this] { choose(true); });
    connect(m_next, &QPushButton::clicked, this, &Form6::next);
}

void Form6::choose(bool ip)
{
    m_next->setEnabled(true);
    WizardControls::showGroup(ip ? m_ipGroup : m_serialGroup, ip ? m_serialGroup : m_ipGroup);
}

void Form6::next()
{
    SetupChoices& choices = wizardChoices();
    if (m_ip->isChecked()) {
        if (!setIpLink(choices, m_address->text(), m_port->text())) {
            m_incorrect->setVisible(true);
            return;
        }
        // The collector could never reach the PBX on a port that is none.
        if (!IsPort(m_port->text())) {
            MessageBox::show(NotAPortMessage(QStringLiteral("PBX SMDR Port"), m_port->text()), Caption,
                             MessageBox::Icon::Exclamation);
            m_port->setFocus();
            m_port->selectAll();
            return;
        }
    } else {
        setSerialLink(choices, m_lists[0]->currentText(), m_lists[1]->currentText(), m_lists[2]->currentText(),
                      m_lists[3]->currentText(), m_lists[4]->currentText());
    }
    Forms::Show<Form7>();
    leave();
}
