#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;

namespace Reports {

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
// Exit action below the client area (Command1). Each window lays these out
// in its own .ui file and hands them over with setUpShared.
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
        bool hovers;               // the Export item has no hover effect
        QLabel* picture = nullptr; // the main menu's picture and its cover
        QLabel* cover = nullptr;
    };

    static constexpr int ExportItem = 3;

    // The controls both windows hold, as their .ui files make them.
    struct SharedControls {
        QLabel* label1;          // the title
        QLabel* label2;          // the connection line
        QLabel* captions[6];     // Label3 to Label8
        QFrame* underlines[6];   // Line2 to Line7
        QPushButton* actions[6]; // Command2 to Command7
        QLabel* label9;
        QLabel* label10;
        QPushButton* command1;
        QPushButton* command8;
        QPushButton* command9;
    };

    MainMenuWindow(Session& session, const MainWindowClosing& closing, QWidget* parent);

    // The shared controls of a window's .ui (both name them alike).
    template <class Ui>
    static SharedControls sharedControls(Ui& ui)
    {
        return {ui.Label1,
                ui.Label2,
                {ui.Label3, ui.Label4, ui.Label5, ui.Label6, ui.Label7, ui.Label8},
                {ui.Line2, ui.Line3, ui.Line4, ui.Line5, ui.Line6, ui.Line7},
                {ui.Command2, ui.Command3, ui.Command4, ui.Command5, ui.Command6, ui.Command7},
                ui.Label9,
                ui.Label10,
                ui.Command1,
                ui.Command8,
                ui.Command9};
    }

    // The window's frame, the connection line's text, the items and the
    // footer; the update check starts. Called once the .ui is set up.
    void setUpShared(const SharedControls& controls);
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

} // namespace Reports
