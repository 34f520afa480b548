#pragma once

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class Form1;
}

namespace Monitor {

class RawLineFeed;

// The realtime view: a small window at the bottom right of the work area
// listing the raw PBX lines as they arrive, every ten seconds. It has no
// title-bar buttons; "Exit" closes it, "Switch To Sidebar" replaces it by
// the sidebar for good. Its controls are laid out in Form1.ui.
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1();
    ~Form1() override;

    // One refresh (Timer1): the new raw lines, or a status line saying what
    // failed; the next refresh tries again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void switchToSidebar();

    std::unique_ptr<Ui::Form1> m_ui;
    QTimer* m_timer;
    std::unique_ptr<RawLineFeed> m_feed;
};

} // namespace Monitor
