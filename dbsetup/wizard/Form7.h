#pragma once

#include "dbsetup/wizard/WizardPage.h"

class QRadioButton;

// The model page: the first site's PBX model, or a custom mapping.
class Form7 : public WizardPage {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);

private:
    void next();

    QList<QRadioButton*> m_options;   // Option1 .. Option5
};
