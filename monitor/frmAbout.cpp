#include "monitor/frmAbout.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/SystemInfo.h"
#include "monitor/WorkArea.h"
#include "platform/gui/Forms.h"
#include "shared/Version.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return l;
}

} // namespace

frmAbout::frmAbout()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Orvane Monitor"));
    setFixedSize(twips(4335), twips(2565));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    label(this, "Image1", {}, 0, 0, 3060, 810)->setPixmap(MonitorArtwork::banner(twips(3060), twips(810)));
    QLabel* mark = label(this, "Image2", {}, 3480, 120, 795, 690);
    mark->setPixmap(MonitorArtwork::trayPicture(MonitorArtwork::LivePicture, twips(690)));
    mark->setAlignment(Qt::AlignCenter);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(0, twips(840), twips(4320), 1);

    QLabel* name = label(this, "Label1", QStringLiteral("Orvane Monitor"), 0, 840, 3135, 375);
    QFont nameFont(QStringLiteral("Sans Serif"));
    nameFont.setStyleHint(QFont::SansSerif);
    nameFont.setBold(true);
    nameFont.setPointSizeF(13.5);
    name->setFont(nameFont);
    name->setIndent(twips(120));

    QLabel* version = label(this, "Label2", QStringLiteral("Version ") + QString::fromLatin1(OrvaneVersion), 2640,
                            960, 1575, 255);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setStyleSheet(QStringLiteral("color: #000080"));

    QLabel* notice = label(this, "Label3",
                           QStringLiteral("Copyright \u00A9 Tessivar Software. All rights reserved. This program "
                                          "is licensed for use with Orvane call logging only."),
                           120, 1320, 4095, 735);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);

    auto* sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(twips(120), twips(2160), twips(1245), twips(345));
    connect(sysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twips(3000), twips(2160), twips(1260), twips(345));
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
