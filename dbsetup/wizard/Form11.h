#pragma once

#include "dbsetup/wizard/WizardPage.h"

#include <memory>

namespace Ui {
class Form11;
}

namespace DbSetup {

// The upgrade page: upgrade the 1.8 database in place, or install anew
// through the server page. Its controls are laid out in Form11.ui.
class Form11 : public WizardPage {
    Q_OBJECT
public:
    explicit Form11(QWidget* parent = nullptr);
    ~Form11() override;

    // The found version shown in bold blue ("1.0" until set).
    void setFoundVersion(const QString& version);

private:
    void next();
    void upgradeDone(bool ok, const QString& error);

    std::unique_ptr<Ui::Form11> m_ui;
};

} // namespace DbSetup
