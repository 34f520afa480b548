/*
 * Runs the login window. Typing in either box enables Command4 when the other box holds text, and
 * Enter in the password box logs in. login copies the typed name and password into a database job
 * that runs LoginService::check; the result goes through m_service.accept. loginChecked then
 * either opens the main menu or shows the reason, clears the password and unloads after three
 * counted failures. While a job runs, Frame1 shows a progress bar that Timer1 steps every 100 ms.
 */
#include "reports/shell/Form6.h"

#include "ui_Form6.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/common/DatabaseJob.h"
#include "reports/shell/Form1.h"
#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/Database.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtDebug>

namespace Reports {

namespace {
const QColor Navy(0, 0, 128);
}

Form6::Form6(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form6>()), m_session(session), m_service(session)
{
    m_ui->setupUi(this);
    Artwork::setBackground(this, Qt::white);
    m_ui->Image1->setPixmap(Artwork::productBanner(300, 64, Qt::white, Navy));
    Artwork::setBackground(m_ui->Line1, Navy);
    m_ui->Image2->setPixmap(Artwork::padlock(QColor(2, 176, 230), 56));
    for (QLineEdit* box : {m_ui->Text1, m_ui->Text2})
        box->installEventFilter(this);
    Artwork::setTextColour(m_ui->Label4, Qt::red);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(100);

    WindowPlacement::manage(this);

    connect(m_ui->Command4, &QPushButton::clicked, this, &Form6::login);
    connect(m_ui->Command1, &QPushButton::clicked, this, [this] { ExitApplication(this); });
    connect(m_timer1, &QTimer::timeout, this, &Form6::animate);
    // The window cannot go while an attempt runs.
    Forms::setQueryUnload(this, [this] { return !Job::isRunning(this); });
}

Form6::~Form6() = default;

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_ui->Text1 && watched != m_ui->Text2))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text, such as arrows or Shift, leave the button alone and pass through.
    if (key->text().isEmpty())
        return false; // not a character key
    // Before the key takes effect, the login button follows the other box.
    QLineEdit* other = watched == m_ui->Text1 ? m_ui->Text2 : m_ui->Text1;
    m_ui->Command4->setEnabled(!other->text().isEmpty());
    if (watched == m_ui->Text2 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        login();
        return true;
    }
    return false;
}

void Form6::setBusy(bool busy)
{
    m_ui->Frame1->setVisible(busy);
    if (busy)
        m_timer1->start();
    else
        m_timer1->stop();
}

void Form6::login()
{
    // A second click or Enter while an attempt runs is ignored.
    if (Job::isRunning(this))
        return;
    setBusy(true);
    // The bar's range of 0..31 matches the 32 positions that animate cycles through.
    m_ui->ProgressBar1->setMaximum(31);
    m_ui->ProgressBar1->setValue(0);

    // The database work runs as a job: the window keeps painting its
    // animation, and its buttons, boxes and close box are refused meanwhile.
    const QString name = m_ui->Text1->text();
    const QString password = m_ui->Text2->text();
    // A server that stops answering ends the attempt, uncounted, within the
    // time-outs instead of holding it.
    DatabaseSettings settings = programDatabaseSettings();
    // Only time-outs set through setTimeouts replace the program's own.
    if (m_timeouts)
        settings.timeouts = m_timeouts;
    Job* job = startDatabaseJob(
        this, settings,
        [name, password](JobContext&, const QString& connection) {
            // The job's work reads no widget: it gets the connection and the copied texts, and its
            // verdict comes back wrapped in a QVariant.
            return JobResult::done(QVariant::fromValue(LoginService::check(connection, name, password)));
        },
        {m_ui->Frame1});
    connect(job, &Job::finished, this, [this](const JobResult& result) {
        // A database that cannot be opened refuses the attempt, uncounted.
        if (!result.ok)
            qWarning().noquote() << result.error;
        loginChecked(m_service.accept(result.ok ? result.value.value<LoginService::Verdict>()
                                                : LoginService::Verdict{}));
    });
}

void Form6::loginChecked(LoginService::Outcome outcome)
{
    if (outcome == LoginService::Outcome::LoggedIn) {
        m_timer1->stop();
        Form1* menu = loadWindow<Form1>(m_session);
        Forms::Unload(this);
        menu->show();
        return;
    }

    // Only Failed shows the incorrect-details text; Refused, including a database that could not
    // be opened, shows NoDatabase.
    m_ui->Label4->setText(outcome == LoginService::Outcome::Failed ? IncorrectDetails : NoDatabase);
    m_ui->Label4->show();
    setBusy(false);
    m_ui->Text2->clear();
    m_ui->Text2->setFocus();
    // m_service counts only Failed outcomes, so the third wrong name or password ends the window
    // after the message.
    if (m_service.failedAttempts() == 3) {
        MessageBox::show(ThreeAttempts, IncorrectLoginTitle, MessageBox::Icon::Critical);
        Forms::Unload(this);
    }
}

void Form6::animate()
{
    m_ui->ProgressBar1->setValue(m_animationPosition);
    // Wraps after 31, as in 30, 31, 0, 1, so the bar refills and starts again.
    m_animationPosition = (m_animationPosition + 1) % 32;
}

} // namespace Reports
