#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

class QRadioButton;

namespace Ui {
class Form7;
}

namespace DbSetup {

// The model page: the first site's PBX model, or a custom mapping. Its
// controls are laid out in Form7.ui.
class Form7 : public WizardPage {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);
    ~Form7() override;

private:
    void next();

    std::unique_ptr<Ui::Form7> m_ui;
    QList<QRadioButton*> m_options; // Option1 .. OptionN, in the order of PbxModels::all()
};

} // namespace DbSetup
