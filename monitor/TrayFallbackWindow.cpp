/*
 * Shows the tray icon's state in an ordinary window and forwards its buttons to the frmTaskSample
 * it was given, which stays the owner of all state. The window keeps no data of its own: every
 * iconChanged signal from the icon calls update, which copies the current picture, tool tip and
 * balloon text back in. It is placed at the bottom left of the work area on each showing, and
 * closing it goes through the icon's exit dialog.
 */
#include "monitor/TrayFallbackWindow.h"

#include "ui_TrayFallbackWindow.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/MonitorWindow.h"
#include "monitor/WorkArea.h"
#include "monitor/frmTaskSample.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace Monitor {

TrayFallbackWindow::TrayFallbackWindow(frmTaskSample* icon)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint), m_ui(std::make_unique<Ui::TrayFallbackWindow>()), m_icon(icon)
{
    m_ui->setupUi(this);
    setWindowIcon(MonitorArtwork::trayIcon(MonitorArtwork::IdlePicture));
    MonitorWindow::paintWhite(this);
    m_ui->TrayToolTip->setText(frmTaskSample::ToolTip);
    // Locks the window at the size the layout gave it, so it cannot be resized.
    setFixedSize(size());

    connect(m_ui->ShowSidebar, &QPushButton::clicked, m_icon, &frmTaskSample::showSidebar);
    connect(m_ui->ShowAbout, &QPushButton::clicked, m_icon, &frmTaskSample::showAbout);
    connect(m_ui->ShowExit, &QPushButton::clicked, m_icon, &frmTaskSample::showExit);
    // Any later picture or balloon change repaints this window.
    connect(m_icon, &frmTaskSample::iconChanged, this, &TrayFallbackWindow::update);
    // Fills in the icon's state from the start instead of waiting for the first change.
    update();
}

TrayFallbackWindow::~TrayFallbackWindow() = default;

void TrayFallbackWindow::update()
{
    m_ui->TrayPicture->setPixmap(MonitorArtwork::trayPicture(m_icon->picture()));
    m_ui->TrayPicture->setToolTip(frmTaskSample::ToolTip);
    m_ui->BalloonTitle->setText(m_icon->balloonTitle());
    m_ui->BalloonText->setText(m_icon->balloonText());
}

void TrayFallbackWindow::showEvent(QShowEvent* event)
{
    // The bottom left of the work area: clear of the realtime view and the sidebar.
    const QRect area = GetDesktopRectt();
    // Example: in a 1024x738 work area at the origin, with a window 200 high and a 30-pixel frame,
    // the window goes to x 0, y 508.
    move(area.left(), area.top() + area.height() - height() - frameExtra(this).height());
    QWidget::showEvent(event);
}

void TrayFallbackWindow::closeEvent(QCloseEvent* event)
{
    // The window stays open; only the exit dialog's Yes ends the monitor, and that deletes this
    // window with the icon.
    event->ignore();
    m_icon->showExit();
}

} // namespace Monitor
