#pragma once

#include "dbsetup/InstallationRun.h"
#include "dbsetup/wizard/WizardPage.h"

#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class Form9;
}

namespace DbSetup {

// The installation page: a lamp runs along a row of five while the
// installation works off the window's thread; then the finish page, or on
// a failure its message and the end of the program. Its controls are laid
// out in Form9.ui.
class Form9 : public WizardPage {
    Q_OBJECT
public:
    explicit Form9(QWidget* parent = nullptr);
    ~Form9() override;

    static constexpr int TickMs = 650;
    // The lamp lit now, 1 (leftmost) to 5.
    int litLamp() const;

private:
    void lampTick();
    void startInstallation();
    void installationDone(const InstallationResult& result);

    std::unique_ptr<Ui::Form9> m_ui;
    int m_lampCounter = 1;
    QList<QLabel*> m_litLamps;             // LitLamp1 .. LitLamp5 over UnlitLamp1 .. UnlitLamp5
    QTimer* m_lampTimer = nullptr;         // Timer1
    QTimer* m_installationTimer = nullptr; // Timer2
};

} // namespace DbSetup
