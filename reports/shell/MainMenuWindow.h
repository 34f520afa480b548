#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRect;
class QTimer;
class UpdateCheck;
struct Session;
struct UpdateOutcome;

// How a main window closes down: the windows Exit and Logout unload, in
// order, and whether the user's going is recorded ("Logged Out") with the
// update check's work file removed on Exit.
struct MainWindowClosing {
    QStringList exitUnloads;
    QStringList logoutUnloads;
    bool recordsLogout;
};

namespace MainWindowClosings {
// The main menu.
inline const MainWindowClosing Menu{
    {QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"), QStringLiteral("Form4"),
     QStringLiteral("Form18")},
    {QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"), QStringLiteral("Form4"),
     QStringLiteral("Form5"), QStringLiteral("Form6"), QStringLiteral("Form7"), QStringLiteral("Form8"),
     QStringLiteral("Form9"), QStringLiteral("Form10"), QStringLiteral("Form11"), QStringLiteral("Form13"),
     QStringLiteral("Form18")},
    true};
// The statistics main window: also the report viewer on Exit and the site,
// mapping, scheduled and costing windows on Logout; nothing recorded.
inline const MainWindowClosing Stats{
    {QStringLiteral("Form18"), QStringLiteral("Form1"), QStringLiteral("Form8"), QStringLiteral("Form2"),
     QStringLiteral("Form3"), QStringLiteral("Form4")},
    {QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"), QStringLiteral("Form4"),
     QStringLiteral("Form5"), QStringLiteral("Form6"), QStringLiteral("Form7"), QStringLiteral("Form8"),
     QStringLiteral("Form9"), QStringLiteral("Form10"), QStringLiteral("Form11"), QStringLiteral("Form13"),
     QStringLiteral("Form14"), QStringLiteral("Form15"), QStringLiteral("Form16"), QStringLiteral("Form17"),
     QStringLiteral("Form18")},
    false};
} // namespace MainWindowClosings

// What the main menu and the statistics main window share: the fixed white
// window "Orvane Reports Tool - Main" with its title and connection line;
// the six items in the order of the rights positions 1 to 6, each a caption
// (Label3 to Label8) with an underline in its hover colour (Line2 to Line7)
// and an action button below the client area (Command2 to Command7) that
// opens the item's window in place of this one; and the footer: the About
// link (Label9), the update status line (Label10) with its check a second
// after load (Timer1), Logout (Command9), Exit Reports (Command8) and the
// Exit action below the client area (Command1).
class MainMenuWindow : public QWidget {
    Q_OBJECT
public:
    // Shows each item whose right (positions 1 to 6) the session grants.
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

    MainMenuWindow(Session& session, const MainWindowClosing& closing, QWidget* parent);

    // Label2, right-aligned from left to the window's right margin at height
    // y: "Connected To: <server> As User: <user>", shortened in the middle
    // when it does not fit.
    QLabel* addConnectionLine(int left, int y);
    // The next item, its caption and underline at these places; this window
    // filters the caption's mouse events.
    Item& addItem(const QRect& captionPlace, const QRect& underlinePlace);
    // The footer, its two lines at these places; the update check starts.
    void addFooter(const QRect& aboutPlace, const QRect& statusPlace);
    // Underlines hidden in their item's colour, captions black.
    void resetItems();
    // Opens the item's window and hides this one.
    void openItem(int index);

    // What pointing at the window's background puts back.
    virtual void resetHover() = 0;
    // The pointer over the About link: it turns blue.
    virtual void pointAtAbout();
    // The footer's pointing and clicks; false for any other widget.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    Session& m_session;
    QList<Item> m_items;
    QLabel* m_label9 = nullptr;
    QLabel* m_label10 = nullptr;

private:
    void showUpdateOutcome(const UpdateOutcome& outcome);
    void openAbout();
    void exitReports();
    void logout();

    MainWindowClosing m_closing;
    QTimer* m_timer1 = nullptr;
    UpdateCheck* m_updateCheck = nullptr;
};
