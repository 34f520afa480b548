#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class UpdateCheck;

// The main menu: six items shown by the user's rights, each opening its
// window; Logout and Exit write the "Logged Out" audit row.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // Shows each item whose right (positions 1 to 6 of AccessRights) is "1".
    void applyRights();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Pointing at the window's background puts every item back as at load.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Item {
        QLabel* picture;
        QLabel* cover;
        QLabel* caption;
        QFrame* underline;
        QColor hoverColour;
        QPushButton* action;
        bool hovers;   // the Export item has no hover effect
    };

    void buildItems();
    void openItem(int index);
    void hoverCover(int index);
    void hoverCaption(int index);
    void resetHover();
    void exitReports();
    void logout();

    QList<Item> m_items;
    QLabel* m_label2;
    QLabel* m_label9;
    QLabel* m_label10;
    QTimer* m_timer1;
    UpdateCheck* m_updateCheck;
};
