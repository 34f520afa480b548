#include "dbsetup/wizard/Form7.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/WizardControls.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"

#include <QPushButton>
#include <QRadioButton>

Form7::Form7(QWidget* parent) : WizardPage(Head::Banner, parent)
{
    addText("Label1",
            QStringLiteral("Please select the telephone system you are using from the list below. If yours is not "
                           "shown, select Custom and you will be given the option of mapping data at a later "
                           "stage."),
            24, 66, 450);
    for (int i = 0; i < PbxModels.size(); ++i) {
        const QByteArray name = QStringLiteral("Option%1").arg(i + 1).toLatin1();
        QRadioButton* option = WizardControls::option(this, name.constData(), PbxModels.at(i).option, 60,
                                                      130 + i * 30, 300);
        connect(option, &QRadioButton::clicked, m_next, [this] { m_next->setEnabled(true); });
        m_options.append(option);
    }
    addText("Label2", QStringLiteral("Click Next when you have made your selection."), 24, 292, 450);
    m_next->setEnabled(false);
    connect(m_next, &QPushButton::clicked, this, &Form7::next);
}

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
