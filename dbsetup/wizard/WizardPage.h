#pragma once

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The frame every page of the setup wizard shares: a fixed white window of
// 498 x 368 pixels, centred, captioned "Orvane Suite - Database Setup",
// with no close box (a close from the window manager is refused: the
// wizard cannot be cancelled), and a "Next >" button (Command1) beside a
// disabled "Exit" (Command2). A page leaves only through leave().
class WizardPage : public QWidget {
    Q_OBJECT
public:
    enum class Head {
        Banner,    // "Database Setup" between two header pictures, rules above and below the body
        SidePicture,   // the tall picture at the left (welcome and finish pages)
    };

    static inline const QString Caption = QStringLiteral("Orvane Suite - Database Setup");

    explicit WizardPage(Head head, QWidget* parent = nullptr);

protected:
    // A page laid out in its Designer file: its constructor calls setupUi,
    // then one of the two below.
    explicit WizardPage(QWidget* parent);
    // "Database Setup" between the header's banner and emblem.
    void setUpBannerPage(QLabel* banner, QLabel* emblem);
    // The tall picture at the left (welcome and finish pages).
    void setUpSidePicturePage(QLabel* picture);
    // Shows and enables one group of controls, hides and disables the other.
    static void showGroup(QGroupBox* shown, QGroupBox* hidden);

    // Closes this page (its Next has shown the following one).
    void leave();
    // Ends the wizard after a failure whose message was shown: the program's
    // exit status becomes 1 and the page closes, so no other page follows.
    void endWithFailure();
    // A label of the page's body at x, y with the width given; its height follows its text.
    QLabel* addText(const char* name, const QString& text, int x, int y, int width, int pointSize = 0,
                    bool bold = false);

    QPushButton* m_next = nullptr;   // Command1
    QPushButton* m_exit = nullptr;   // Command2

private:
    // The frame as the Designer file sized it: fixed, white, centred, closed only by leave().
    void setUpFrame();

    bool m_leaving = false;
};

// The exit status the wizard's windows leave for the program.
int wizardExitStatus();
void resetWizardExitStatus();
