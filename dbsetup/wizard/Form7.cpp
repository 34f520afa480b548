#include "dbsetup/wizard/Form7.h"

#include "ui_Form7.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QPushButton>

namespace DbSetup {

Form7::Form7(QWidget* parent) : WizardPage(parent), m_ui(std::make_unique<Ui::Form7>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    m_options = {m_ui->Option1, m_ui->Option2, m_ui->Option3, m_ui->Option4, m_ui->Option5};
    for (QRadioButton* option : m_options)
        connect(option, &QRadioButton::clicked, m_ui->Command1, [this] { m_ui->Command1->setEnabled(true); });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form7::next);
}

Form7::~Form7() = default;

void Form7::next()
{
    int chosen = int(m_options.size()) - 1;
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i)->isChecked()) {
            chosen = i;
            break;
        }
    }
    setModel(wizardChoices(), chosen);
    Forms::Show<Form12>();
    leave();
}

} // namespace DbSetup
