#include "monitor/frmAbout.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/SystemInfo.h"
#include "monitor/WorkArea.h"
#include "platform/gui/CaptionFit.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "shared/Version.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

frmAbout::frmAbout()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Orvane Monitor"));
    setFixedSize(twips(4335), twips(2565));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    addControl<QLabel>(this, "Image1", {}, twipsRect(0, 0, 3060, 810))
        ->setPixmap(MonitorArtwork::banner(twips(3060), twips(810)));
    auto* mark = addControl<QLabel>(this, "Image2", {}, twipsRect(3480, 120, 795, 690));
    mark->setPixmap(MonitorArtwork::trayPicture(MonitorArtwork::LivePicture, twips(690)));
    mark->setAlignment(Qt::AlignCenter);

    auto* line = addControl<QFrame>(this, "Line1", {}, {0, twips(840), twips(4320), 1});
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);

    auto* name = addControl<QLabel>(this, "Label1", QStringLiteral("Orvane Monitor"), twipsRect(0, 840, 3135, 375));
    QFont nameFont(QStringLiteral("Sans Serif"));
    nameFont.setStyleHint(QFont::SansSerif);
    nameFont.setBold(true);
    nameFont.setPointSizeF(13.5);
    name->setFont(nameFont);
    name->setIndent(twips(120));

    auto* version = addControl<QLabel>(this, "Label2", QStringLiteral("Version ") + QString::fromLatin1(OrvaneVersion),
                                       twipsRect(2640, 960, 1575, 255));
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setStyleSheet(QStringLiteral("color: #000080"));

    auto* notice = addControl<QLabel>(this, "Label3",
                                      QStringLiteral("Copyright \u00A9 Tessivar Software. All rights reserved. This "
                                                     "program is licensed for use with Orvane call logging only."),
                                      twipsRect(120, 1320, 4095, 735));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);

    auto* sysInfo = addControl<QPushButton>(this, "cmdSysInfo", QStringLiteral("&System Info..."),
                                            twipsRect(120, 2160, 1245, 345));
    fitCaption(sysInfo);   // the designed size is a little narrow for the desktop's font
    connect(sysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });

    auto* ok = addControl<QPushButton>(this, "cmdOK", QStringLiteral("OK"), twipsRect(3000, 2160, 1260, 345));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
}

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
