#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class frmAbout;
}

namespace Monitor {

// The about box: the program's name and version, a legal notice, and a
// button that starts the system information tool. Its controls are laid
// out in frmAbout.ui.
class frmAbout : public QWidget {
    Q_OBJECT

public:
    frmAbout();
    ~frmAbout() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::frmAbout> m_ui;
};

} // namespace Monitor
