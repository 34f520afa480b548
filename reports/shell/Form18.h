#pragma once

#include "reports/shell/MainMenuWindow.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class Form18;
}

namespace Reports {

class PictureBox;

// The statistics main window: the main menu's six items in one column beside
// a "Call Stats" panel with the number of call records, a graph box and a
// chart. Shown instead of the main menu when the session asks for it. Its
// controls are laid out in Form18.ui.
class Form18 : public MainMenuWindow {
    Q_OBJECT
public:
    // A run-time error as the drawing reports it.
    struct DrawError {
        int number;
        QString description;
        bool operator==(const DrawError&) const = default;
    };

    explicit Form18(Session& session, QWidget* parent = nullptr);
    ~Form18() override;

    // Sets the box's scale to -100..100 both ways and puts the axis lines
    // LineX and LineY through its centre.
    void SetupGraphAxes(PictureBox* box);

    // Draws connected lines through (x[0], y[0]), (x[1], y[1]) ... on
    // Picture1; fewer than two points draw nothing. Arrays of different
    // sizes draw nothing and give error 1000.
    std::optional<DrawError> DrawPolyline(const QList<float>& x, const QList<float>& y);

    // Counts the call records into "Total Calls Available For Reporting:",
    // with the wait panel over the statistics meanwhile.
    void refreshStats();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every highlight taken away.
    void resetHover() override;
    // Also lets go of the highlighted item.
    void pointAtAbout() override;

private:
    void setUpStatistics();
    void highlight(int index); // -1: none
    void drawSample();

    std::unique_ptr<Ui::Form18> m_ui;
    QTimer* m_timer2;
};

} // namespace Reports
