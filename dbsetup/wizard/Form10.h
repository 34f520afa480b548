#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form10;
}

namespace DbSetup {

// The finish page: Finish closes it, and with it the program. Its controls
// are laid out in Form10.ui.
class Form10 : public WizardPage {
    Q_OBJECT
public:
    explicit Form10(QWidget* parent = nullptr);
    ~Form10() override;

private:
    std::unique_ptr<Ui::Form10> m_ui;
};

} // namespace DbSetup
