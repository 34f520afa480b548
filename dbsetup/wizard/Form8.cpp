/*
 * Behaviour of the ready page. Next closes this page first and only then shows the installation
 * page, whose constructor starts its timers.
 */
#include "dbsetup/wizard/Form8.h"

#include "ui_Form8.h"

#include "dbsetup/wizard/Form9.h"
#include "platform/gui/Forms.h"

#include <QPushButton>

namespace DbSetup {

Form8::Form8(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form8>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    connect(m_ui->Command1, &QPushButton::clicked, this, [this] {
        leave();
        Forms::Show<Form9>();
    });
}

Form8::~Form8() = default;

} // namespace DbSetup
