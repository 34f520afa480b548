#include "monitor/TrayFallbackWindow.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/WorkArea.h"
#include "monitor/frmTaskSample.h"
#include "platform/gui/Controls.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = addControl<QPushButton>(parent, name, caption);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TrayFallbackWindow::TrayFallbackWindow(frmTaskSample* icon)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_icon(icon)
    , m_picture(new QLabel(this))
    , m_toolTip(new QLabel(this))
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("TrayFallback"));
    setWindowTitle(QStringLiteral("Orvane Monitor"));
    setWindowIcon(MonitorArtwork::trayIcon(MonitorArtwork::IdlePicture));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_picture->setObjectName(QStringLiteral("TrayPicture"));
    m_picture->setFixedSize(32, 32);
    m_toolTip->setObjectName(QStringLiteral("TrayToolTip"));
    m_toolTip->setText(frmTaskSample::ToolTip);
    m_title->setObjectName(QStringLiteral("BalloonTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setStyleSheet(QStringLiteral("color: #b01010"));
    m_text->setObjectName(QStringLiteral("BalloonText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* sidebar = button(this, "ShowSidebar", QStringLiteral("Sidebar"));
    auto* about = button(this, "ShowAbout", QStringLiteral("About"));
    auto* exit = button(this, "ShowExit", QStringLiteral("Exit"));
    connect(sidebar, &QPushButton::clicked, m_icon, &frmTaskSample::showSidebar);
    connect(about, &QPushButton::clicked, m_icon, &frmTaskSample::showAbout);
    connect(exit, &QPushButton::clicked, m_icon, &frmTaskSample::showExit);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_toolTip, 0, 1);
    grid->addWidget(m_title, 1, 1);
    grid->addWidget(m_text, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sidebar);
    buttons->addWidget(about);
    buttons->addWidget(exit);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    setFixedSize(360, 175);

    connect(m_icon, &frmTaskSample::iconChanged, this, &TrayFallbackWindow::update);
    update();
}

void TrayFallbackWindow::update()
{
    m_picture->setPixmap(MonitorArtwork::trayPicture(m_icon->picture()));
    m_picture->setToolTip(frmTaskSample::ToolTip);
    m_title->setText(m_icon->balloonTitle());
    m_text->setText(m_icon->balloonText());
}

void TrayFallbackWindow::showEvent(QShowEvent* event)
{
    // The bottom left of the work area: clear of the realtime view and the sidebar.
    const QRect area = GetDesktopRectt();
    move(area.left(), area.top() + area.height() - height() - frameExtra(this).height());
    QWidget::showEvent(event);
}

void TrayFallbackWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_icon->showExit();
}
