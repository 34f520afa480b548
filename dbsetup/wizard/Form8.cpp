#include "dbsetup/wizard/Form8.h"

#include "dbsetup/wizard/Form9.h"
#include "platform/gui/Forms.h"

#include <QPushButton>

Form8::Form8(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1",
            QStringLiteral("The wizard now has enough information to perform the installation. This process can "
                           "take anywhere between 5 and 30 minutes depending on hardware and network speed. "
                           "During this time please DO NOT cancel the installer."),
            24, 90, 450);
    addText("Label2", QStringLiteral("Click Next when you are ready to perform the installation."), 24, 290, 450);
    connect(m_next, &QPushButton::clicked, this, [this] {
        leave();
        Forms::Show<Form9>();
    });
}
