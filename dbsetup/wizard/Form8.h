#pragma once

#include "dbsetup/wizard/WizardPage.h"

// The ready page: Next closes it and starts the installation page.
class Form8 : public WizardPage {
    Q_OBJECT
public:
    explicit Form8(QWidget* parent = nullptr);

};
