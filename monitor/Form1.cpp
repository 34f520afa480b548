#include "monitor/Form1.h"

#include "ui_Form1.h"

#include "monitor/Form2.h"
#include "monitor/MonitorProgram.h"
#include "monitor/MonitorWindow.h"
#include "monitor/RawLineFeed.h"
#include "monitor/WorkArea.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/Settings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace Monitor {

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
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ui(std::make_unique<Ui::Form1>()), m_timer(new QTimer(this)), m_feed(std::make_unique<RawLineFeed>(viewSettings(), QStringLiteral("MonitorRealtimeView")))
{
    m_ui->setupUi(this);
    MonitorWindow::setUpFixedWhite(this);

    // The status line a little smaller than the desktop's font.
    QFont small = m_ui->StatusLine->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_ui->StatusLine->setFont(small);

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form1::switchToSidebar);
    connect(m_ui->Command1, &QPushButton::clicked, this, [this] { Forms::Unload(this); });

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
        m_ui->StatusLine->setText(QStringLiteral("No database: retrying"));
        m_ui->StatusLine->setToolTip(read.error);
        return;
    }
    m_ui->StatusLine->clear();
    m_ui->StatusLine->setToolTip({});
    m_ui->ListView1->addItems(read.lines);
    if (!read.lines.isEmpty())
        m_ui->ListView1->scrollToBottom();
}

void Form1::switchToSidebar()
{
    Forms::Show<Form2>();
    Forms::Unload(this);
    if (Settings::write(Setting::MonitorBar, true) != 0)
        MessageBox::show(Settings::notWritten(Setting::MonitorBar), MonitorTitle, MessageBox::Icon::Exclamation);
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

} // namespace Monitor
