#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRect;

// What the main menu and the statistics main window share: the fixed white
// window "Orvane Reports Tool - Main" with its title and connection line, and
// the six items in the order of the rights positions 1 to 6. An item is a
// caption (Label3 to Label8) with an underline in its hover colour (Line2 to
// Line7) and an action button below the client area (Command2 to Command7)
// that opens the item's window in place of this one.
class MainMenuWindow : public QWidget {
    Q_OBJECT
public:
    // Shows each item whose right (positions 1 to 6 of AccessRights) is "1".
    void applyRights();

protected:
    struct Item {
        QLabel* caption;
        QFrame* underline;
        QColor hoverColour;
        QPushButton* action;
        bool hovers;                  // the Export item has no hover effect
        QLabel* picture = nullptr;    // the main menu's picture and its cover
        QLabel* cover = nullptr;
    };

    static constexpr int ClientWidth = 583;
    static constexpr int ClientHeight = 341;
    static constexpr int ExportItem = 3;

    explicit MainMenuWindow(QWidget* parent);

    // Label2, right-aligned at height y: "Connected To: <server> As User: <user>".
    QLabel* addConnectionLine(int y);
    // The next item, its caption and underline at these places; this window
    // filters the caption's mouse events.
    Item& addItem(const QRect& captionPlace, const QRect& underlinePlace);
    // Underlines hidden in their item's colour, captions black.
    void resetItems();
    // Opens the item's window and hides this one.
    void openItem(int index);

    // What pointing at the window's background puts back.
    virtual void resetHover() = 0;
    void mouseMoveEvent(QMouseEvent* event) override;

    QList<Item> m_items;
};
