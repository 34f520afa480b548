#include "monitor/frmTaskSample.h"

#include "monitor/Form2.h"
#include "monitor/MonitorArtwork.h"
#include "monitor/TrayFallbackWindow.h"
#include "monitor/exitme.h"
#include "monitor/frmAbout.h"
#include "platform/gui/Forms.h"
#include "shared/Settings.h"

#include <QMenu>
#include <QTimer>

#include <cmath>

namespace Monitor {

frmTaskSample::frmTaskSample()
    : m_sysCheck(new QTimer(this)), m_animation(new QTimer(this)), m_menu(new QMenu(QStringLiteral("Right Click"), this))
{
    setWindowTitle(QStringLiteral("Animated Task Tray Sample"));
    // The window is never drawn; it only owns the icon, timers and menu.
    setAttribute(Qt::WA_DontShowOnScreen);

    m_sysCheck->setObjectName(QStringLiteral("tmrSysCheck"));
    m_sysCheck->setInterval(1000);
    connect(m_sysCheck, &QTimer::timeout, this, &frmTaskSample::checkFeed);
    m_animation->setObjectName(QStringLiteral("Timer1"));
    m_animation->setInterval(200);
    connect(m_animation, &QTimer::timeout, this, &frmTaskSample::animate);

    m_menu->setObjectName(QStringLiteral("mnuRightClick"));
    m_about = m_menu->addAction(QStringLiteral("About"), this, &frmTaskSample::showAbout);
    m_about->setObjectName(QStringLiteral("mnuAbout"));
    m_exit = m_menu->addAction(QStringLiteral("Exit"), this, &frmTaskSample::showExit);
    m_exit->setObjectName(QStringLiteral("mnuExit"));
    // The items' pictures are the exit dialog's hidden ones (loading it, unshown).
    const exitme* dialog = Forms::Load<exitme>();
    m_about->setIcon(dialog->aboutPicture());
    m_exit->setIcon(dialog->exitPicture());

    if (QSystemTrayIcon::isSystemTrayAvailable())
        createTrayIcon();
    else
        m_fallback = new TrayFallbackWindow(this);
    // The feed watch starts at once, even though nothing is visible until addIcon is called.
    m_sysCheck->start();
}

void frmTaskSample::createTrayIcon()
{
    m_tray = new QSystemTrayIcon(MonitorArtwork::trayIcon(m_picture), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(ToolTip);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &frmTaskSample::onActivated);
}

void frmTaskSample::dockWhenTrayAppears()
{
    // At logon the desktop's notification area may come up after the monitor.
    if (m_tray || !m_iconAdded || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    createTrayIcon();
    m_tray->show();
    m_fallback->hide();
}

frmTaskSample::~frmTaskSample()
{
    if (m_tray)
        m_tray->hide();
    delete m_fallback;
}

void frmTaskSample::addIcon()
{
    m_iconAdded = true;
    if (m_tray)
        m_tray->show();
    else
        m_fallback->show();
}

void frmTaskSample::checkFeed()
{
    dockWhenTrayAppears();
    const FeedWatch::Step step = m_feedWatch.tick(Settings::text(Setting::FeedOn));
    if (step.picture)
        setPicture(*step.picture);
    if (step.balloon)
        showBalloon(FeedWatch::BalloonTitle, FeedWatch::BalloonText);
}

void frmTaskSample::animate()
{
    setPicture(int(std::lround(m_iconFrame)));
    // Frames run 0 to 7 and then wrap: after 7 the test above 6 gives 0, so there are eight
    // pictures per cycle.
    m_iconFrame = m_iconFrame > 6 ? 0 : m_iconFrame + 1;
}

void frmTaskSample::showSidebar()
{
    const Form2* sidebar = Forms::Show<Form2>();
    // The animation starts when the sidebar could not be shown or stays hidden.
    if (!sidebar || !sidebar->isVisible())
        m_animation->start();
}

void frmTaskSample::showAbout()
{
    Forms::Show<frmAbout>();
}

void frmTaskSample::showExit()
{
    Forms::Show<exitme>();
}

void frmTaskSample::setPicture(int index)
{
    m_picture = index;
    if (m_tray)
        m_tray->setIcon(MonitorArtwork::trayIcon(index));
    emit iconChanged();
}

void frmTaskSample::showBalloon(const QString& title, const QString& text)
{
    // Each balloon raises the count, even where no notification area can show it.
    ++m_balloons;
    m_balloonTitle = title;
    m_balloonText = text;
    if (m_tray)
        m_tray->showMessage(title, text, QSystemTrayIcon::Critical, FeedWatch::BalloonMs);
    emit iconChanged();
}

void frmTaskSample::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a double-click acts; the menu comes through setContextMenu.
    if (reason == QSystemTrayIcon::DoubleClick)
        showSidebar();
}

} // namespace Monitor
