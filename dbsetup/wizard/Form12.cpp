#include "dbsetup/wizard/Form12.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form8.h"
#include "dbsetup/wizard/WizardControls.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

Form12::Form12(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1",
            QStringLiteral("Please select the SQL username and password you wish to use for Orvane to access your "
                           "database. This username and password will be used for daily use, not for the "
                           "installation."),
            24, 66, 450);
    m_default = WizardControls::option(this, "Option1",
                                       QStringLiteral("Use default Orvane SQL account (Created if it doesn't already "
                                                      "exist)"),
                                       40, 130, 440);
    m_custom = WizardControls::option(this, "Option2", QStringLiteral("Use custom SQL account"), 40, 160, 440);
    m_default->setChecked(true);
    m_user = WizardControls::box(this, "Text1", "Label2", QStringLiteral("Username:"), 70, 196);
    m_password = WizardControls::box(this, "Text2", "Label3", QStringLiteral("Password:"), 70, 226, true);
    m_customControls = {findChild<QWidget*>(QStringLiteral("Label2")), m_user,
                        findChild<QWidget*>(QStringLiteral("Label3")), m_password};
    enableCustom(false);
    addText("Label4", QStringLiteral("Click Next when you have made your selection."), 24, 292, 450);
    connect(m_default, &QRadioButton::clicked, this, [this] { enableCustom(false); });
    connect(m_custom, &QRadioButton::clicked, this, [this] { enableCustom(true); });
    connect(m_next, &QPushButton::clicked, this, &Form12::next);
}

void Form12::enableCustom(bool on)
{
    for (QWidget* control : m_customControls)
        control->setEnabled(on);
}

void Form12::next()
{
    setAccount(wizardChoices(), m_custom->isChecked(), m_user->text(), m_password->text());
    Forms::Show<Form8>();
    leave();
}
