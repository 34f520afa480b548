#pragma once

#include "monitor/SidebarCadence.h"

#include <QWidget>

#include <optional>

class QLabel;
class QRadioButton;
class QTimer;
struct CallStatistics;

// The statistics sidebar: a narrow window the work area's full height at
// its right edge, six tiles of figures refreshed one second after it opens
// and then at the pace chosen below them.
class Form2 : public QWidget {
    Q_OBJECT

public:
    Form2();

    RefreshPace pace() const;
    // Reads the figures and shows them; does nothing while a refresh runs.
    void RefreshStatistics();
    // Shows figures read elsewhere: a figure that is missing keeps its label.
    void showStatistics(const CallStatistics& stats);
    bool isRefreshing() const { return m_refreshing; }

protected:
    void showEvent(QShowEvent* event) override;
    // The sidebar cannot be moved: a move by the user is undone.
    void moveEvent(QMoveEvent* event) override;

private:
    void place();
    void onCadenceTick();
    QLabel* valueLabel(const char* name) const;
    void setValue(const char* name, const QString& text);

    QTimer* m_first;
    QTimer* m_cadence;
    QRadioButton* m_options[3];
    QLabel* m_logo;
    bool m_refreshing = false;
    QPoint m_placedAt;
    std::optional<QPoint> m_refusedAt;
};
