#pragma once

#include "dbsetup/wizard/WizardPage.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// The account page: the daily SQL login, the default one (created by the
// installation) or one of the user's own.
class Form12 : public WizardPage {
    Q_OBJECT
public:
    explicit Form12(QWidget* parent = nullptr);

private:
    void enableCustom(bool on);
    void next();

    QRadioButton* m_default = nullptr;   // Option1
    QRadioButton* m_custom = nullptr;    // Option2
    QList<QWidget*> m_customControls;    // Label2, Text1, Label3, Text2
    QLineEdit* m_user = nullptr;         // Text1
    QLineEdit* m_password = nullptr;     // Text2
};
