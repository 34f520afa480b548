/*
 * Shared behaviour of the main menu and the statistics main window. setUpShared takes the controls
 * a subclass's .ui made and styles the frame, the connection line, the six items and the footer.
 * It wires the action buttons to openItem and the footer buttons to Exit and Logout, and starts a
 * timer that launches the update check a second later. applyRights then shows or hides the items
 * by the session's rights. Pointer moves over the bare background go to the subclass's resetHover,
 * and Exit and Logout unload the window lists of the MainWindowClosing given at construction.
 */
#include "reports/shell/MainMenuWindow.h"
#include "platform/gui/CaptionFit.h"

#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/common/Artwork.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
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
#include "shared/Rights.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace Reports {

namespace {

// The status line's font size.
constexpr double StatusPoints = 8.25;

// Each item's hover colour and the window it opens (its caption and tip
// are in the window's .ui file).
struct ItemDesign {
    // Used twice: applyRights shows the item by it, and openItem checks it again before opening.
    Right::Position right;
    QColor hover;
    // The table's lambdas capture nothing, so they convert to this plain function pointer and the
    // array can stay const.
    void (*open)(Session&);
};

// In the order of the window's items.
const ItemDesign ItemDesigns[] = {
    {Right::PresetReports, QColor(2, 176, 230), [](Session& s) { showWindow<Form7>(s); }},
    {Right::CustomReports, QColor(205, 0, 0), [](Session& s) { showWindow<Form10>(s); }},
    {Right::Archive, QColor(164, 208, 71), [](Session& s) { showWindow<Form9>(s); }},
    {Right::Export, QColor(0, 0, 0), [](Session& s) { showWindow<Form3>(s); }},
    {Right::BackupRestore, QColor(240, 222, 83), [](Session& s) { showWindow<Form4>(s); }},
    {Right::Options, QColor(255, 124, 11), [](Session& s) { showWindow<Form2>(s); }},
};

// The About link's colour while the pointer is over it.
const QColor Blue(0, 0, 255);

// A click counts on the left button's release. The cast only happens after the type test, because
// && stops at a false left side.
bool isLeftRelease(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// A failed audit write only leaves a warning; Exit and Logout go on regardless.
void writeLoggedOut(const QString& user)
{
    QString error;
    if (!writeAccessLogRow(user, AccessLogEvent::LoggedOut, &error))
        qWarning().noquote() << error;
}

} // namespace

// Mouse tracking delivers mouseMoveEvent with no button held, which the background hover reset
// needs.
MainMenuWindow::MainMenuWindow(Session& session, const MainWindowClosing& closing, QWidget* parent)
    : QWidget(parent), m_session(session), m_closing(closing)
{
    setMouseTracking(true);
}

void MainMenuWindow::setUpShared(const SharedControls& controls)
{
    WindowHeader::setUpWindow(this, windowTitle(), size());
    WindowHeader::paintTitle(controls.label1);
    controls.label2->setText(QStringLiteral("Connected To: ") + DBIP + QStringLiteral(" As User: ") + m_session.LoggedInUser);
    Artwork::setTextColour(controls.label2, QColor(90, 90, 90));

    QFont captionFont;
    captionFont.setFamilies({QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    captionFont.setBold(true);
    captionFont.setPointSizeF(14.25);
    // Index i pairs the .ui arrays with ItemDesigns, so both must keep the same item order; i also
    // picks the right that openItem checks.
    for (int i = 0; i < int(std::size(ItemDesigns)); ++i) {
        // Only index 3 (Export) gets hovers false.
        Item item{controls.captions[i], controls.underlines[i], ItemDesigns[i].hover, controls.actions[i],
                  i != ExportItem};
        item.caption->setFont(captionFont);
        item.caption->installEventFilter(this);
        // i is captured by value, so each button opens its own item.
        connect(item.action, &QPushButton::clicked, this, [this, i] { openItem(i); });
        m_items.append(item);
    }

    m_label9 = controls.label9;
    QFont aboutFont = m_label9->font();
    aboutFont.setPointSizeF(9.75);
    m_label9->setFont(aboutFont);
    m_label10 = controls.label10;
    m_label10->setText(UpdateOutcomes::BeforeCheck.caption);
    fitCaption(m_label10, StatusPoints);
    Artwork::setTextColour(m_label10, UpdateOutcomes::BeforeCheck.colour);
    for (QLabel* label : {m_label9, m_label10})
        label->installEventFilter(this);

    connect(controls.command1, &QPushButton::clicked, this, &MainMenuWindow::exitReports);
    // Exit Reports forwards to the Exit button, so both take the exitReports path.
    connect(controls.command8, &QPushButton::clicked, controls.command1, &QPushButton::click);
    connect(controls.command9, &QPushButton::clicked, this, &MainMenuWindow::logout);

    // The update check runs once per load of the window, a second after it.
    m_updateCheck = new UpdateCheck(this);
    connect(m_updateCheck, &UpdateCheck::finished, this, &MainMenuWindow::showUpdateOutcome);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    // Stopping first makes the timer fire once per load; start itself also ignores a check that is
    // already running.
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        m_updateCheck->start();
    });
    m_timer1->start();
}

void MainMenuWindow::applyRights()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const bool granted = m_session.AccessRights.HasRight(ItemDesigns[i].right);
        // Picture and cover stay null unless the window fills them in, so only the labels that
        // exist are toggled; underlines and action buttons are left as they are.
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

// Opening the window comes before hiding this one.
void MainMenuWindow::openItem(int index)
{
    // The item's own right, also for a click that reaches a hidden item.
    if (!m_session.AccessRights.HasRight(ItemDesigns[index].right))
        return;
    ItemDesigns[index].open(m_session);
    hide();
}

void MainMenuWindow::pointAtAbout()
{
    Artwork::setTextColour(m_label9, Blue);
}

// Returns true for a move or left release on the two footer labels, consuming them. Other events
// on those labels, and every event on other watched widgets, go to QWidget::eventFilter.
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
        // Moving onto the status line puts the About link back to black.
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
    // Only a point with no child widget under it counts as the background.
    if (!childAt(event->position().toPoint()))
        resetHover();
    QWidget::mouseMoveEvent(event);
}

void MainMenuWindow::showUpdateOutcome(const UpdateOutcome& outcome)
{
    m_label10->setText(outcome.caption);
    // The caption is refitted after each change, since outcome texts differ in length.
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
    // The login window is loaded anew after the unloads, which for the menu include Form6.
    Form6* login = loadWindow<Form6>(m_session);
    login->show();
}

} // namespace Reports
