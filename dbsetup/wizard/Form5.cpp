/*
 * Behaviour of the connection page. Choosing local or remote enables Next, shows one group and
 * hides the other. Next hands the local boxes to setLocalServer or the remote boxes to
 * setRemoteServer. If setRemoteServer refuses, Label8 is revealed and the page stays open.
 */
#include "dbsetup/wizard/Form5.h"

#include "ui_Form5.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form6.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PasswordBox.h"

#include <QPushButton>

namespace DbSetup {

Form5::Form5(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form5>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    showStarsForCharacters(m_ui->Text2);
    showStarsForCharacters(m_ui->Text4);
    connect(m_ui->Option1, &QRadioButton::clicked, this, [this] { choose(false); });
    connect(m_ui->Option2, &QRadioButton::clicked, this, [this] { choose(true); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form5::next);
}

Form5::~Form5() = default;

void Form5::choose(bool remote)
{
    m_ui->Command1->setEnabled(true);
    // Option2 passes true and shows Frame2; Option1 shows Frame1.
    if (remote)
        showGroup(m_ui->Frame2, m_ui->Frame1);
    else
        showGroup(m_ui->Frame1, m_ui->Frame2);
}

void Form5::next()
{
    SetupChoices& choices = wizardChoices();
    if (m_ui->Option1->isChecked()) {
        setLocalServer(choices, m_ui->Text1->text(), m_ui->Text2->text());
    } else if (!setRemoteServer(choices, m_ui->Text5->text(), m_ui->Text3->text(), m_ui->Text4->text())) {
        // Returning here keeps the entered values on the page, so they can be corrected and Next
        // pressed again.
        m_ui->Label8->setVisible(true);
        return;
    }
    Forms::Show<Form6>();
    leave();
}

} // namespace DbSetup
