#pragma once

#include "monitor/FeedWatch.h"

#include <QSystemTrayIcon>
#include <QWidget>

class QAction;
class QMenu;
class QTimer;

namespace Monitor {

class TrayFallbackWindow;

// The monitor's hidden window: owns the notification-area icon (or, where
// the desktop has no notification area, the small window that stands in
// for it), the feed watch and the icon's menu. Unloading it removes the icon.
class frmTaskSample : public QWidget {
    Q_OBJECT

public:
    static inline const QString ToolTip = QStringLiteral(" Orvane Monitor ");

    frmTaskSample();
    ~frmTaskSample() override;

    // Puts the icon in place: into the notification area, or shows the
    // stand-in window.
    void addIcon();

    // True when the icon is in a notification area, false when the stand-in
    // window shows it (until a notification area appears).
    bool usesTray() const { return m_tray != nullptr; }
    TrayFallbackWindow* fallbackWindow() const { return m_fallback; }

    // What the icon shows now.
    int picture() const { return m_picture; }
    QString toolTip() const { return ToolTip; }
    int balloonCount() const { return m_balloons; }
    QString balloonTitle() const { return m_balloonTitle; }
    QString balloonText() const { return m_balloonText; }
    const FeedWatch& feedWatch() const { return m_feedWatch; }

    // One tick of the feed watch (tmrSysCheck).
    void checkFeed();
    // One step of the icon animation (Timer1).
    void animate();
    // A double-click on the icon: the statistics sidebar, or the animation
    // when it cannot be shown.
    void showSidebar();
    void showAbout();
    void showExit();

signals:
    // The picture or the balloon changed.
    void iconChanged();

private:
    void createTrayIcon();
    void dockWhenTrayAppears();
    void setPicture(int index);
    void showBalloon(const QString& title, const QString& text);
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QTimer* m_sysCheck;
    QTimer* m_animation;
    QMenu* m_menu;
    QAction* m_about;
    QAction* m_exit;
    QSystemTrayIcon* m_tray = nullptr;
    TrayFallbackWindow* m_fallback = nullptr;
    FeedWatch m_feedWatch;
    bool m_iconAdded = false;
    float m_iconFrame = 0;
    int m_picture = 0;
    int m_balloons = 0;
    QString m_balloonTitle;
    QString m_balloonText;
};

} // namespace Monitor
