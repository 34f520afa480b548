#include "monitor/Form1.h"

#include "monitor/Form2.h"
#include "monitor/RawLineFeed.h"
#include "monitor/WorkArea.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/modReg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Connections of their own, so a slow server never holds a window for long.
DatabaseSettings viewSettings()
{
    DatabaseSettings settings = programDatabaseSettings();
    settings.timeouts = DatabaseSettings::Timeouts{5, 10};
    return settings;
}

} // namespace

Form1::Form1()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_list(new QListWidget(this))
    , m_status(new QLabel(this))
    , m_timer(new QTimer(this))
    , m_feed(std::make_unique<RawLineFeed>(viewSettings(), QStringLiteral("MonitorRealtimeView")))
{
    setWindowTitle(QStringLiteral("Orvane Monitor - Realtime View"));
    setFixedSize(twips(4590), twips(2925));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setGeometry(0, 0, twips(4575), twips(2295));
    m_list->setUniformItemSizes(true);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setGeometry(twips(60), twips(2370), twips(1320), twips(555));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont small = m_status->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_status->setFont(small);
    m_status->setStyleSheet(QStringLiteral("color: #b01010"));

    auto* command2 = addControl<QPushButton>(this, "Command2", QStringLiteral("Switch To Sidebar"),
                                             twipsRect(1440, 2400, 1815, 495));
    auto* command1 =
        addControl<QPushButton>(this, "Command1", QStringLiteral("Exit"), twipsRect(3240, 2400, 1335, 495));
    connect(command2, &QPushButton::clicked, this, &Form1::switchToSidebar);
    connect(command1, &QPushButton::clicked, this, [this] { Forms::Unload(this); });

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(10000);
    connect(m_timer, &QTimer::timeout, this, &Form1::refresh);
    m_timer->start();
}

Form1::~Form1() = default;

void Form1::refresh()
{
    const RawLineFeed::Read read = m_feed->readNew();
    if (!read.ok) {
        m_status->setText(QStringLiteral("No database: retrying"));
        m_status->setToolTip(read.error);
        return;
    }
    m_status->clear();
    m_status->setToolTip({});
    m_list->addItems(read.lines);
    if (!read.lines.isEmpty())
        m_list->scrollToBottom();
}

void Form1::switchToSidebar()
{
    Forms::Show<Form2>();
    Forms::Unload(this);
    fWriteValue(QStringLiteral("HKLM"), ProductKey, QStringLiteral("MonitorBar"), QStringLiteral("S"),
                QStringLiteral("1"));
}

void Form1::showEvent(QShowEvent* event)
{
    // Installed after the form registry's own filter, so it sees a close first.
    installEventFilter(this);
    move(bottomRightIn(GetDesktopRectt(), frameGeometry().size()));
    QWidget::showEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // The window has no close box: a close asked for (a key, a taskbar menu)
    // is refused; its buttons and the exit dialog unload it without one.
    if (watched == this && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
