#include "reports/shell/MainMenuWindow.h"
#include "platform/gui/CaptionFit.h"
#include "platform/gui/Controls.h"

#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/common/Artwork.h"
#include "reports/common/ElidedLabel.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/WindowHeader.h"
#include "reports/options/Form2.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form3.h"
#include "reports/reports/Form7.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form6.h"
#include "reports/shell/UpdateCheck.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// The status line's font size, and the Logout button's left edge from the client's right.
constexpr double StatusPoints = 8.25;
constexpr int LogoutFromRight = 226;

struct ItemDesign {
    const char* caption;
    const char* tip;
    QColor hover;
    void (*open)(Session&);
};

// In the order of the rights positions 1 to 6.
const ItemDesign ItemDesigns[] = {
    {"Preset Reports", "Click here for preset reports", QColor(2, 176, 230), [](Session& s) { showWindow<Form7>(s); }},
    {"Custom Reports", "Click here for custom reports", QColor(205, 0, 0), [](Session& s) { showWindow<Form10>(s); }},
    {"Archive", "Click here for archiving", QColor(164, 208, 71), [](Session& s) { showWindow<Form9>(s); }},
    {"Export", "", QColor(0, 0, 0), [](Session& s) { showWindow<Form3>(s); }},
    {"Backup/Restore", "Click here to backup/restore", QColor(240, 222, 83), [](Session& s) { showWindow<Form4>(s); }},
    {"Options", "Click here for options", QColor(255, 124, 11), [](Session& s) { showWindow<Form2>(s); }},
};

const QColor Blue(0, 0, 255);

bool isLeftRelease(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

void writeLoggedOut(const QString& user)
{
    QString error;
    if (!OpenDatabase(&error) || !WriteAccessLog(user, AccessLogEvent::LoggedOut, &error))
        qWarning().noquote() << "The logout could not be written to the access log:" << error;
    CloseDatabase();
}

} // namespace

MainMenuWindow::MainMenuWindow(Session& session, const MainWindowClosing& closing, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_closing(closing)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Main"), {ClientWidth, ClientHeight});
    setMouseTracking(true);
    WindowHeader::addTitle(this);
}

QLabel* MainMenuWindow::addConnectionLine(int left, int y)
{
    auto* line = new ElidedLabel(
        QStringLiteral("Connected To: ") + DBIP + QStringLiteral(" As User: ") + m_session.LoggedInUser, this);
    line->setObjectName(QStringLiteral("Label2"));
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setGeometry(left, y, ClientWidth - 16 - left, 18);
    Artwork::setTextColour(line, QColor(90, 90, 90));
    return line;
}

MainMenuWindow::Item& MainMenuWindow::addItem(const QRect& captionPlace, const QRect& underlinePlace)
{
    const int i = int(m_items.size());
    const ItemDesign& d = ItemDesigns[i];
    QFont captionFont;
    captionFont.setFamilies({QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    captionFont.setBold(true);
    captionFont.setPointSizeF(14.25);

    Item item;
    item.hoverColour = d.hover;
    item.hovers = i != ExportItem;
    item.caption = addControl<QLabel>(this, QStringLiteral("Label%1").arg(i + 3), QString::fromLatin1(d.caption),
                                      captionPlace, QString::fromLatin1(d.tip));
    item.caption->setFont(captionFont);
    item.caption->setCursor(Qt::PointingHandCursor);
    item.caption->setMouseTracking(true);
    item.caption->installEventFilter(this);
    item.underline = addControl<QFrame>(this, QStringLiteral("Line%1").arg(i + 2), {}, underlinePlace);
    item.underline->hide();
    item.action = addControl<QPushButton>(this, QStringLiteral("Command%1").arg(i + 2), QString::fromLatin1(d.caption),
                                          {110 + i * 75, ClientHeight + 10, 70, 25});
    connect(item.action, &QPushButton::clicked, this, [this, i] { openItem(i); });
    m_items.append(item);
    return m_items.last();
}

void MainMenuWindow::addFooter(const QRect& aboutPlace, const QRect& statusPlace)
{
    m_label9 = addControl<QLabel>(this, "Label9", QStringLiteral("About Orvane Reports"), {},
                                  QStringLiteral("Click here to find out more"));
    QFont aboutFont = m_label9->font();
    aboutFont.setBold(true);
    aboutFont.setPointSizeF(9.75);
    m_label9->setFont(aboutFont);
    m_label9->setGeometry(aboutPlace);
    m_label9->setCursor(Qt::PointingHandCursor);

    m_label10 = addControl<QLabel>(this, "Label10", UpdateOutcomes::BeforeCheck.caption);
    QFont statusFont = m_label10->font();
    statusFont.setBold(true);
    m_label10->setFont(statusFont);
    // The status line ends before the Logout button, which would hide a long outcome.
    const int logoutLeft = ClientWidth - LogoutFromRight;
    m_label10->setGeometry(statusPlace.left(), statusPlace.top(),
                           qMin(statusPlace.width(), logoutLeft - 8 - statusPlace.left()), statusPlace.height());
    fitCaption(m_label10, StatusPoints);
    Artwork::setTextColour(m_label10, UpdateOutcomes::BeforeCheck.colour);
    for (QLabel* label : {m_label9, m_label10}) {
        label->setMouseTracking(true);
        label->installEventFilter(this);
    }

    auto* command9 = addControl<QPushButton>(this, "Command9", QStringLiteral("Logout"),
                                             {logoutLeft, 302, 100, 30}, QStringLiteral("Click here to logout"));
    auto* command8 = addControl<QPushButton>(this, "Command8", QStringLiteral("Exit Reports"),
                                             {ClientWidth - 116, 302, 100, 30}, QStringLiteral("Click here to exit"));
    // The Exit action, below the client area like the item actions.
    auto* command1 =
        addControl<QPushButton>(this, "Command1", QStringLiteral("Exit Application"), {0, ClientHeight + 10, 100, 25});
    connect(command1, &QPushButton::clicked, this, &MainMenuWindow::exitReports);
    connect(command8, &QPushButton::clicked, command1, &QPushButton::click);
    connect(command9, &QPushButton::clicked, this, &MainMenuWindow::logout);

    // The update check runs once per load of the window, a second after it.
    m_updateCheck = new UpdateCheck(this);
    connect(m_updateCheck, &UpdateCheck::finished, this, &MainMenuWindow::showUpdateOutcome);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        m_updateCheck->start();
    });
    m_timer1->start();
}

void MainMenuWindow::applyRights()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const bool granted = m_session.AccessRights.HasRight(i + 1);
        for (QLabel* label : {m_items[i].picture, m_items[i].caption, m_items[i].cover}) {
            if (label)
                label->setVisible(granted);
        }
    }
}

void MainMenuWindow::resetItems()
{
    for (Item& item : m_items) {
        item.underline->hide();
        Artwork::setBackground(item.underline, item.hoverColour);
        Artwork::setTextColour(item.caption, Qt::black);
    }
}

void MainMenuWindow::openItem(int index)
{
    // The item's own right, also for a click that reaches a hidden item.
    if (!m_session.AccessRights.HasRight(index + 1))
        return;
    ItemDesigns[index].open(m_session);
    hide();
}

void MainMenuWindow::pointAtAbout()
{
    Artwork::setTextColour(m_label9, Blue);
}

bool MainMenuWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool move = event->type() == QEvent::MouseMove;
    const bool click = isLeftRelease(event);
    if (watched == m_label9) {
        if (move)
            pointAtAbout();
        else if (click)
            openAbout();
    } else if (watched == m_label10) {
        if (move)
            Artwork::setTextColour(m_label9, Qt::black);
        else if (click)
            m_updateCheck->openWebsite();
    } else {
        return QWidget::eventFilter(watched, event);
    }
    return move || click || QWidget::eventFilter(watched, event);
}

void MainMenuWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!childAt(event->position().toPoint()))
        resetHover();
    QWidget::mouseMoveEvent(event);
}

void MainMenuWindow::showUpdateOutcome(const UpdateOutcome& outcome)
{
    m_label10->setText(outcome.caption);
    fitCaption(m_label10, StatusPoints);
    Artwork::setTextColour(m_label10, outcome.colour);
}

void MainMenuWindow::openAbout()
{
    hide();
    showWindow<Form13>(m_session);
}

void MainMenuWindow::exitReports()
{
    if (m_closing.recordsLogout)
        writeLoggedOut(m_session.LoggedInUser);
    unloadWhileClosingDown(m_closing.exitUnloads);
    if (m_closing.recordsLogout)
        QFile::remove(QDir(programFolder()).filePath(QStringLiteral("Temp.dat")));
}

void MainMenuWindow::logout()
{
    if (m_closing.recordsLogout)
        writeLoggedOut(m_session.LoggedInUser);
    unloadWhileClosingDown(m_closing.logoutUnloads);
    Form6* login = loadWindow<Form6>(m_session);
    QCoreApplication::processEvents();
    login->show();
}
