/*
 * Builds the exit dialog, sizes its question to fit, and links its controls to three actions. Yes
 * unloads the monitor's windows by name and then the dialog itself, No unloads only the dialog,
 * and the tick box writes or removes the logon start entry for the current user each time it is
 * clicked. The dialog also holds four hidden pictures, two of which the icon's menu takes through
 * aboutPicture and exitPicture. Each showing ticks the box again and centres the dialog on the
 * primary screen.
 */
#include "monitor/exitme.h"

#include "ui_exitme.h"

#include "monitor/MonitorArtwork.h"
#include "monitor/MonitorProgram.h"
#include "monitor/MonitorWindow.h"
#include "monitor/RegistryProcedures.h"
#include "platform/gui/Forms.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace Monitor {

exitme::exitme()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ui(std::make_unique<Ui::exitme>())
{
    m_ui->setupUi(this);
    MonitorWindow::setUpFixedWhite(this);

    // Hidden pictures: the menu items' two, and the icon's plain and live pictures.
    const int side = m_ui->Image1->width();
    m_ui->Image1->setPixmap(MonitorArtwork::aboutPicture(side));
    m_ui->Image2->setPixmap(MonitorArtwork::exitPicture(side));
    m_ui->Image3->setPixmap(MonitorArtwork::trayPicture(MonitorArtwork::IdlePicture, side));
    m_ui->Image4->setPixmap(MonitorArtwork::trayPicture(MonitorArtwork::LivePicture, side));

    // The question in one line inside the dialog: a smaller font where the
    // desktop's would be cut.
    QLabel* label = m_ui->Label1;
    QFont font = label->font();
    // The room runs from the label's left edge to 4 pixels short of the dialog's right edge.
    const int room = width() - label->x() - 4;
    // The font shrinks in half-point steps and stops at 6 points even if the text still does not
    // fit.
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);

    connect(m_ui->Command1, &QPushButton::clicked, this, &exitme::yes);
    connect(m_ui->Command2, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(m_ui->Check1, &QCheckBox::clicked, this, &exitme::onCheckClicked);
}

exitme::~exitme() = default;

QPixmap exitme::aboutPicture() const
{
    return m_ui->Image1->pixmap();
}

QPixmap exitme::exitPicture() const
{
    return m_ui->Image2->pixmap();
}

void exitme::showEvent(QShowEvent* event)
{
    // setChecked does not emit clicked, so ticking the box here leaves the registry as it is.
    m_ui->Check1->setChecked(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void exitme::onCheckClicked(bool ticked)
{
    if (ticked)
        SetRegValue(Registry::Hive::CurrentUser, RunKey, RunValueName, programPath(), Registry::String);
    else
        DeleteRegValue(Registry::Hive::CurrentUser, RunKey, RunValueName);
}

void exitme::yes()
{
    // The icon's window goes first, and so does its icon; the dialog unloads itself last.
    for (const char* name : {"frmTaskSample", "Form1", "Form2", "frmAbout"})
        Forms::Unload(QLatin1String(name));
    Forms::Unload(this);
}

} // namespace Monitor
