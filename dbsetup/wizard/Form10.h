#pragma once

#include "dbsetup/wizard/WizardPage.h"

// The finish page: Finish closes it, and with it the program.
class Form10 : public WizardPage {
    Q_OBJECT
public:
    explicit Form10(QWidget* parent = nullptr);

};
