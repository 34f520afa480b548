/*
 * Behaviour of the welcome page. If installationOffersUpgrade says so, Next shows the upgrade page
 * with the version to display; otherwise it shows the server page. Either way it then closes this
 * page.
 */
#include "dbsetup/wizard/Form3.h"

#include "ui_Form3.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form11.h"
#include "dbsetup/wizard/Form4.h"
#include "platform/gui/Forms.h"

#include <QPushButton>

namespace DbSetup {

Form3::Form3(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form3>())
{
    m_ui->setupUi(this);
    setUpSidePicturePage(m_ui->Image1);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form3::next);
}

Form3::~Form3() = default;

void Form3::next()
{
    if (installationOffersUpgrade())
        Forms::Show<Form11>()->setFoundVersion(UpgradableVersionShown);
    else
        Forms::Show<Form4>();
    // This page closes only after the following page has been shown.
    leave();
}

} // namespace DbSetup
