#pragma once

#include "dbsetup/wizard/WizardPage.h"

class QLabel;
class QRadioButton;
class QWidget;

// The upgrade page: upgrade the 1.8 database in place, or install anew
// through the server page.
class Form11 : public WizardPage {
    Q_OBJECT
public:
    explicit Form11(QWidget* parent = nullptr);

    // The found version shown in bold blue ("1.0" until set).
    void setFoundVersion(const QString& version);

private:
    void next();
    void upgradeDone(bool ok, const QString& error);

    QLabel* m_version = nullptr;         // Label3
    QRadioButton* m_upgrade = nullptr;   // Option1
    QRadioButton* m_rebuild = nullptr;   // Option2
    QWidget* m_panel = nullptr;          // Frame1 "Please Wait..."
};
