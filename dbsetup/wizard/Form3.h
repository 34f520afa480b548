#pragma once

#include "dbsetup/wizard/WizardPage.h"

// The welcome page: Next leads to the upgrade page for a 1.8 installation, else to the server page.
class Form3 : public WizardPage {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);

private:
    void next();
};
