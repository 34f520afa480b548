#include "dbsetup/wizard/Form3.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form11.h"
#include "dbsetup/wizard/Form4.h"
#include "platform/gui/Forms.h"

#include <QPushButton>

Form3::Form3(QWidget* parent) : WizardPage(Head::SidePicture, parent)
{
    addText("Label1", QStringLiteral("Welcome to the Orvane Suite Database Setup Wizard"), 180, 20, 300, 12, true);
    addText("Label2",
            QStringLiteral("This wizard will guide you through the process of configuring your Orvane database "
                           "ready for data collection."),
            180, 100, 300);
    addText("Label3", QStringLiteral("Please click Next to begin the setup process."), 180, 280, 300);
    connect(m_next, &QPushButton::clicked, this, &Form3::next);
}

void Form3::next()
{
    if (installationOffersUpgrade())
        Forms::Show<Form11>()->setFoundVersion(UpgradableVersionShown);
    else
        Forms::Show<Form4>();
    leave();
}
