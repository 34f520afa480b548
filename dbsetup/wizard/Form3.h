#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form3;
}

namespace DbSetup {

// The welcome page: Next leads to the upgrade page for a 1.8 installation, else to the server page.
// Its controls are laid out in Form3.ui.
class Form3 : public WizardPage {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);
    ~Form3() override;

private:
    void next();

    std::unique_ptr<Ui::Form3> m_ui;
};

} // namespace DbSetup
