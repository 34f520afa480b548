#pragma once

#include "reports/shell/MainMenuWindow.h"

class QLabel;
class QTimer;
class UpdateCheck;

// The main menu: six items shown by the user's rights, each opening its
// window; Logout and Exit write the "Logged Out" audit row.
class Form1 : public MainMenuWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every item back as at load, the rights applied again.
    void resetHover() override;

private:
    void buildItems();
    void hoverCover(int index);
    void hoverCaption(int index);
    void exitReports();
    void logout();

    QLabel* m_label9;
    QLabel* m_label10;
    QTimer* m_timer1;
    UpdateCheck* m_updateCheck;
};
