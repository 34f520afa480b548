#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PictureBox;
class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class UpdateCheck;
struct UpdateOutcome;

// The statistics main window: the main menu's six items in one column beside
// a "Call Stats" panel with the number of call records, a graph box and a
// chart. Shown instead of the main menu when UseStatsMainForm is set.
class Form18 : public QWidget {
    Q_OBJECT
public:
    // A run-time error as the drawing reports it.
    struct DrawError {
        int number;
        QString description;
        bool operator==(const DrawError&) const = default;
    };

    explicit Form18(QWidget* parent = nullptr);

    // Shows each item caption whose right (positions 1 to 6 of AccessRights) is "1".
    void applyRights();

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
    // Pointing at the window's background takes every highlight away.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Item {
        QLabel* caption;
        QFrame* underline;
        QColor hoverColour;
        QPushButton* action;
        std::function<void()> open;
        bool hovers;   // the Export item highlights nothing
    };

    void buildItems();
    void buildStatistics();
    void openItem(int index);
    void highlight(int index);   // -1: none
    void resetHover();
    void drawSample();
    void showUpdateOutcome(const UpdateOutcome& outcome);
    void openAbout();
    void exitReports();
    void logout();

    QList<Item> m_items;
    QLabel* m_label2;
    QLabel* m_label9;
    QLabel* m_label10;
    QLabel* m_label12;
    QLabel* m_label13;
    QWidget* m_frame1;
    QFrame* m_frame2;
    PictureBox* m_picture1;
    QFrame* m_lineX;
    QFrame* m_lineY;
    QTimer* m_timer1;
    QTimer* m_timer2;
    UpdateCheck* m_updateCheck;
};
