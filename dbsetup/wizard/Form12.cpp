/*
 * Behaviour of the account page. Its two options enable or disable the custom login's captions and
 * boxes. Next passes whether Option2 is checked and both texts to setAccount, shows Form8 and
 * closes this page.
 */
#include "dbsetup/wizard/Form12.h"

#include "ui_Form12.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form8.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PasswordBox.h"

#include <QPushButton>

namespace DbSetup {

Form12::Form12(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form12>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // Text2 is the second text setAccount receives, and its characters show as stars.
    showStarsForCharacters(m_ui->Text2);
    connect(m_ui->Option1, &QRadioButton::clicked, this, [this] { enableCustom(false); });
    connect(m_ui->Option2, &QRadioButton::clicked, this, [this] { enableCustom(true); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form12::next);
}

Form12::~Form12() = default;

void Form12::enableCustom(bool on)
{
    const QList<QWidget*> custom = {m_ui->Label2, m_ui->Text1, m_ui->Label3, m_ui->Text2};
    for (QWidget* control : custom)
        control->setEnabled(on);
}

void Form12::next()
{
    // Both texts are passed even when Option1 is checked; setAccount gets Option2's state to tell
    // which login applies.
    setAccount(wizardChoices(), m_ui->Option2->isChecked(), m_ui->Text1->text(), m_ui->Text2->text());
    Forms::Show<Form8>();
    leave();
}

} // namespace DbSetup
