#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form5;
}

namespace DbSetup {

// The connection page: a local server (127.0.0.1) or a remote one whose
// address must be a dotted IPv4 address, and the administrator login. Its
// controls are laid out in Form5.ui.
class Form5 : public WizardPage {
    Q_OBJECT
public:
    explicit Form5(QWidget* parent = nullptr);
    ~Form5() override;

private:
    void choose(bool remote);
    void next();

    std::unique_ptr<Ui::Form5> m_ui;
};

} // namespace DbSetup
