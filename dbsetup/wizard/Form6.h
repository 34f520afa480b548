#pragma once

#include "dbsetup/wizard/WizardPage.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The link page: how the first site's PBX is reached, a serial port with its
// settings or an IP address and SMDR port.
class Form6 : public WizardPage {
    Q_OBJECT
public:
    explicit Form6(QWidget* parent = nullptr);

private:
    void choose(bool ip);
    void next();

    QRadioButton* m_serial = nullptr;     // Option1
    QRadioButton* m_ip = nullptr;         // Option2
    QGroupBox* m_serialGroup = nullptr;   // Frame1
    QGroupBox* m_ipGroup = nullptr;       // Frame2
    QList<QComboBox*> m_lists;            // Combo1 .. Combo5
    QLineEdit* m_address = nullptr;       // Text1
    QLineEdit* m_port = nullptr;          // Text2
    QLabel* m_incorrect = nullptr;        // Label9 "INCORRECT!"
};
