/*
 * Behaviour of the link page. The five serial lists are filled from shared entry lists with
 * nothing selected. The two options enable Next and swap which group is shown. Next stores either
 * the IP link, once setIpLink accepts it and IsPort accepts the port, or the serial link from the
 * lists' current texts. It then shows the model page.
 */
#include "dbsetup/wizard/Form6.h"

#include "ui_Form6.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form7.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "shared/WindowHelpers.h"

#include <QPushButton>

namespace DbSetup {

Form6::Form6(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form6>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // The serial link's lists accept only their entries, none chosen at first.
    const struct {
        QComboBox* list;
        const QStringList& entries;
    } lists[] = {{m_ui->Combo1, CommPorts},
                 {m_ui->Combo2, BaudRates},
                 {m_ui->Combo3, Parities},
                 {m_ui->Combo4, DataBitsList},
                 {m_ui->Combo5, StopBitsList}};
    for (const auto& l : lists) {
        l.list->addItems(l.entries);
        // Index -1 leaves no entry selected, so currentText stays empty until the user picks one.
        l.list->setCurrentIndex(-1);
    }
    connect(m_ui->Option1, &QRadioButton::clicked, this, [this] { choose(false); });
    connect(m_ui->Option2, &QRadioButton::clicked, this, [this] { choose(true); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form6::next);
}

Form6::~Form6() = default;

void Form6::choose(bool ip)
{
    m_ui->Command1->setEnabled(true);
    if (ip)
        showGroup(m_ui->Frame2, m_ui->Frame1);
    else
        showGroup(m_ui->Frame1, m_ui->Frame2);
}

void Form6::next()
{
    SetupChoices& choices = wizardChoices();
    // Option2 means the IP link; anything else falls to the serial branch.
    if (m_ui->Option2->isChecked()) {
        // When setIpLink refuses the values, Label9 is revealed and the page stays open.
        if (!setIpLink(choices, m_ui->Text1->text(), m_ui->Text2->text())) {
            m_ui->Label9->setVisible(true);
            return;
        }
        // The collector could never reach the PBX on a port that is none.
        if (!IsPort(m_ui->Text2->text())) {
            MessageBox::show(NotAPortMessage(QStringLiteral("PBX SMDR Port"), m_ui->Text2->text()), Caption,
                             MessageBox::Icon::Exclamation);
            // Focus and a full selection put the refused port under the cursor, so typing replaces
            // it at once.
            m_ui->Text2->setFocus();
            m_ui->Text2->selectAll();
            return;
        }
    } else {
        setSerialLink(choices, m_ui->Combo1->currentText(), m_ui->Combo2->currentText(), m_ui->Combo3->currentText(),
                      m_ui->Combo4->currentText(), m_ui->Combo5->currentText());
    }
    Forms::Show<Form7>();
    leave();
}

} // namespace DbSetup
