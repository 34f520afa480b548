#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form8;
}

namespace DbSetup {

// The ready page: Next closes it and starts the installation page. Its
// controls are laid out in Form8.ui.
class Form8 : public WizardPage {
    Q_OBJECT
public:
    explicit Form8(QWidget* parent = nullptr);
    ~Form8() override;

private:
    std::unique_ptr<Ui::Form8> m_ui;
};

} // namespace DbSetup
