#pragma once

#include "reports/shell/MainMenuWindow.h"

#include <memory>

namespace Ui {
class Form1;
}

namespace Reports {

// The main menu: six items shown by the user's rights, each a picture under
// its cover and a caption, each opening its window; Logout and Exit write
// the "Logged Out" audit row. Its controls are laid out in Form1.ui.
class Form1 : public MainMenuWindow {
    Q_OBJECT
public:
    explicit Form1(Session& session, QWidget* parent = nullptr);
    ~Form1() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every item back as at load, the rights applied again.
    void resetHover() override;

private:
    void paintItems();
    void hoverCover(int index);
    void hoverCaption(int index);

    std::unique_ptr<Ui::Form1> m_ui;
};

} // namespace Reports
