#pragma once

#include "reports/shell/MainMenuWindow.h"

// The main menu: six items shown by the user's rights, each a picture under
// its cover and a caption, each opening its window; Logout and Exit write
// the "Logged Out" audit row.
class Form1 : public MainMenuWindow {
    Q_OBJECT
public:
    explicit Form1(Session& session, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every item back as at load, the rights applied again.
    void resetHover() override;

private:
    void buildItems();
    void hoverCover(int index);
    void hoverCaption(int index);
};
