#pragma once

#include "dbsetup/wizard/WizardPage.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The connection page: a local server (127.0.0.1) or a remote one whose
// address must be a dotted IPv4 address, and the administrator login.
class Form5 : public WizardPage {
    Q_OBJECT
public:
    explicit Form5(QWidget* parent = nullptr);

private:
    void choose(bool remote);
    void next();

    QRadioButton* m_local = nullptr;    // Option1
    QRadioButton* m_remote = nullptr;   // Option2
    QGroupBox* m_localGroup = nullptr;  // Frame1
    QGroupBox* m_remoteGroup = nullptr; // Frame2
    QLineEdit* m_localUser = nullptr;   // Text1
    QLineEdit* m_localPass = nullptr;   // Text2
    QLineEdit* m_remoteUser = nullptr;  // Text3
    QLineEdit* m_remotePass = nullptr;  // Text4
    QLineEdit* m_address = nullptr;     // Text5
    QLabel* m_incorrect = nullptr;      // Label8 "INCORRECT!"
};
