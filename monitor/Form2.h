#pragma once

#include "monitor/SidebarCadence.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QTimer;

namespace Ui {
class Form2;
}

namespace Monitor {

struct CallStatistics;

// The statistics sidebar: a narrow window the work area's full height at
// its right edge, six tiles of figures refreshed one second after it opens
// and then at the pace chosen below them. Its controls are laid out in
// Form2.ui.
class Form2 : public QWidget {
    Q_OBJECT

public:
    Form2();
    ~Form2() override;

    RefreshPace pace() const;
    // Starts reading the figures on a worker and shows them when they come
    // (refreshed()); does nothing while a refresh runs.
    void RefreshStatistics();
    // Shows figures read elsewhere: a figure that is missing keeps its label.
    void showStatistics(const CallStatistics& stats);
    bool isRefreshing() const { return m_refreshing; }

signals:
    // The figures of a refresh are shown.
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    // The sidebar cannot be moved: a move by the user is undone.
    void moveEvent(QMoveEvent* event) override;

private:
    void place();
    void onCadenceTick();
    void setValue(QLabel* label, const QString& text);

    std::unique_ptr<Ui::Form2> m_ui;
    // Each tile label's own size, which a figure's text may make smaller.
    QHash<const QLabel*, qreal> m_points;
    QTimer* m_first;
    QTimer* m_cadence;
    bool m_refreshing = false;
    QPoint m_placedAt;
    std::optional<QPoint> m_refusedAt;
};

} // namespace Monitor
