#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TrayFallbackWindow;
}

namespace Monitor {

class frmTaskSample;

// Where the desktop has no notification area: a small window that shows
// what the icon would (its picture and tool tip, the last balloon's title
// and text) and offers what the icon offers (the sidebar, About, Exit).
// Closing it asks the exit dialog, as Exit does. Its controls are laid out
// in TrayFallbackWindow.ui.
class TrayFallbackWindow : public QWidget {
    Q_OBJECT

public:
    explicit TrayFallbackWindow(frmTaskSample* icon);
    ~TrayFallbackWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void update();

    std::unique_ptr<Ui::TrayFallbackWindow> m_ui;
    frmTaskSample* m_icon;
};

} // namespace Monitor
