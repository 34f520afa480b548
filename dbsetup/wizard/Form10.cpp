/*
 * Builds the finish page from its form, with the side picture, and makes its single button leave
 * the page.
 */
#include "dbsetup/wizard/Form10.h"

#include "ui_Form10.h"

#include <QPushButton>

namespace DbSetup {

Form10::Form10(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form10>())
{
    m_ui->setupUi(this);
    setUpSidePicturePage(m_ui->Image1);
    connect(m_ui->Command1, &QPushButton::clicked, this, [this] { leave(); });
}

Form10::~Form10() = default;

} // namespace DbSetup
