#include "monitor/frmAbout.h"

#include "ui_frmAbout.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/MonitorWindow.h"
#include "monitor/SystemInfo.h"
#include "platform/gui/CaptionFit.h"
#include "platform/gui/Forms.h"
#include "shared/Version.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace Monitor {

frmAbout::frmAbout()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ui(std::make_unique<Ui::frmAbout>())
{
    m_ui->setupUi(this);
    MonitorWindow::setUpFixedWhite(this);

    m_ui->Image1->setPixmap(MonitorArtwork::banner(m_ui->Image1->width(), m_ui->Image1->height()));
    m_ui->Image2->setPixmap(MonitorArtwork::trayPicture(MonitorArtwork::LivePicture, m_ui->Image2->height()));

    // The title in 13.5 points, a size a Designer file cannot hold.
    QFont nameFont(QStringLiteral("Sans Serif"));
    nameFont.setStyleHint(QFont::SansSerif);
    nameFont.setBold(true);
    nameFont.setPointSizeF(13.5);
    m_ui->Label1->setFont(nameFont);
    m_ui->Label2->setText(QStringLiteral("Version ") + QString::fromLatin1(OrvaneVersion));

    fitCaption(m_ui->cmdSysInfo); // the designed size is a little narrow for the desktop's font
    connect(m_ui->cmdSysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
}

frmAbout::~frmAbout() = default;

void frmAbout::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // OK is the default and the cancel button: Enter and Escape close the box.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Forms::Unload(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Monitor
