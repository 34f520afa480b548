#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;

namespace DbSetup {

// The frame every page of the setup wizard shares: a fixed white window,
// centred, captioned "Orvane Suite - Database Setup", with no close box (a
// close from the window manager is refused: the wizard cannot be
// cancelled), and a "Next >" button (Command1) beside a disabled "Exit"
// (Command2). Each page lays out its controls, the frame's among them, in
// its own Designer file. A page leaves only through leave().
class WizardPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Orvane Suite - Database Setup");

protected:
    // The page's constructor calls its setupUi, then one of the two below.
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

private:
    // The frame as the Designer file sized it: fixed, white, centred, closed only by leave().
    void setUpFrame();

    bool m_leaving = false;
};

// The exit status the wizard's windows leave for the program.
int wizardExitStatus();
void resetWizardExitStatus();

} // namespace DbSetup
