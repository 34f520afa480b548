#include "monitor/exitme.h"

#include "monitor/MonitorProgram.h"
#include "monitor/RegistryProcedures.h"
#include "monitor/WorkArea.h"
#include "platform/gui/Forms.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

exitme::exitme()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_check(new QCheckBox(QStringLiteral("Start on Windows Startup"), this))
{
    setWindowTitle(QStringLiteral("Orvane Monitor"));
    setFixedSize(twips(3990), twips(1305));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* label = new QLabel(QStringLiteral("Are you sure you want to exit Orvane Monitor?"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(twips(360), twips(120), twips(3735), twips(255));
    // The question in one line inside the dialog: a smaller font where the
    // desktop's would be cut.
    QFont font = label->font();
    const int room = width() - label->x() - 4;
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);

    auto* yesButton = new QPushButton(QStringLiteral("&Yes"), this);
    yesButton->setObjectName(QStringLiteral("Command1"));
    yesButton->setGeometry(twips(360), twips(360), twips(1335), twips(495));
    connect(yesButton, &QPushButton::clicked, this, &exitme::yes);

    auto* noButton = new QPushButton(QStringLiteral("&No"), this);
    noButton->setObjectName(QStringLiteral("Command2"));
    noButton->setGeometry(twips(2280), twips(360), twips(1335), twips(495));
    connect(noButton, &QPushButton::clicked, this, [this] { Forms::Unload(this); });

    m_check->setObjectName(QStringLiteral("Check1"));
    m_check->setGeometry(twips(360), twips(960), twips(3375), twips(255));
    connect(m_check, &QCheckBox::clicked, this, &exitme::onCheckClicked);
}

void exitme::showEvent(QShowEvent* event)
{
    m_check->setChecked(true);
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
    for (const char* name : {"frmTaskSample", "Form1", "Form2", "frmAbout"})
        Forms::Unload(QLatin1String(name));
    Forms::Unload(this);
}
