#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form6;
}

namespace DbSetup {

// The link page: how the first site's PBX is reached, a serial port with its
// settings or an IP address and SMDR port. Its controls are laid out in
// Form6.ui.
class Form6 : public WizardPage {
    Q_OBJECT
public:
    explicit Form6(QWidget* parent = nullptr);
    ~Form6() override;

private:
    void choose(bool ip);
    void next();

    std::unique_ptr<Ui::Form6> m_ui;
};

} // namespace DbSetup
