#include "dbsetup/wizard/Form10.h"

#include <QPushButton>

Form10::Form10(QWidget* parent) : WizardPage(Head::SidePicture, parent)
{
    addText("Label1", QStringLiteral("Completing the Orvane Suite Database Setup Wizard"), 180, 20, 300, 12, true);
    addText("Label2", QStringLiteral("You have successfully completed the Orvane Suite Database Wizard."), 180, 100,
            300);
    addText("Label3", QStringLiteral("Please click Finish to close the wizard."), 180, 280, 300);
    m_next->setText(QStringLiteral("Finish"));
    connect(m_next, &QPushButton::clicked, this, [this] { leave(); });
}
