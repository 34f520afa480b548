#include "dbsetup/wizard/Form7.h"

#include "ui_Form7.h"

#include "dbsetup/WizardChoices.h"
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/gui/Forms.h"
#include "shared/PbxModels.h"

#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {
// Where the model options stand: the first at the top, one pitch apart,
// narrower when more models would reach the foot text.
constexpr int OptionsLeft = 60;
constexpr int OptionsTop = 130;
constexpr int OptionWidth = 300;
constexpr int OptionHeight = 22;
constexpr int OptionPitch = 30;
constexpr int OptionGap = 12;
} // namespace

namespace DbSetup {

Form7::Form7(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form7>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // One option a model, top to bottom in the table's order, between the
    // page's text and its foot.
    const QList<PbxModel>& models = PbxModels::all();
    const int pitch = std::min<int>(OptionPitch, (m_ui->Label2->y() - OptionsTop - OptionGap) / models.size());
    for (qsizetype i = 0; i < models.size(); ++i) {
        auto* option = new QRadioButton(models.at(i).WizardName, this);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        option->setGeometry(OptionsLeft, OptionsTop + int(i) * pitch, OptionWidth, OptionHeight);
        connect(option, &QRadioButton::clicked, m_ui->Command1, [this] { m_ui->Command1->setEnabled(true); });
        m_options.append(option);
    }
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
