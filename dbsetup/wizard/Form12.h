#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form12;
}

namespace DbSetup {

// The account page: the daily SQL login, the default one (created by the
// installation) or one of the user's own. Its controls are laid out in
// Form12.ui.
class Form12 : public WizardPage {
    Q_OBJECT
public:
    explicit Form12(QWidget* parent = nullptr);
    ~Form12() override;

private:
    void enableCustom(bool on);
    void next();

    std::unique_ptr<Ui::Form12> m_ui;
};

} // namespace DbSetup
