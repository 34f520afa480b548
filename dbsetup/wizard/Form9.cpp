/*
 * Behaviour of the installation page. Two timers with the same interval start in the constructor:
 * one steps a lit lamp along five places, the other fires once to start the installation as a job.
 * The job runs RunInstallation on a copy of the wizard's choices and feeds its progress to the
 * bar. When the job finishes, installationDone stops the lamp. On failure it shows the error and
 * ends the wizard; otherwise it shows any unfinished steps and moves to the finish page.
 */
#include "dbsetup/wizard/Form9.h"

#include "ui_Form9.h"

#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/WizardArtwork.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Job.h"

#include <QDir>
#include <QLabel>
#include <QTimer>

namespace DbSetup {

Form9::Form9(QWidget* parent)
    : WizardPage(parent), m_ui(std::make_unique<Ui::Form9>())
{
    m_ui->setupUi(this);
    setUpBannerPage(m_ui->Image1, m_ui->Image2);
    // "Please Wait..." in 13.5 points, a size a Designer file cannot hold.
    QFont big = m_ui->Label1->font();
    big.setPointSizeF(13.5);
    m_ui->Label1->setFont(big);

    const QList<QLabel*> unlit = {m_ui->UnlitLamp1, m_ui->UnlitLamp2, m_ui->UnlitLamp3, m_ui->UnlitLamp4,
                                  m_ui->UnlitLamp5};
    for (QLabel* lamp : unlit)
        lamp->setPixmap(WizardArtwork::lamp(false));
    // Each lit lamp sits over its unlit one, so hiding a lit lamp reveals the unlit one beneath.
    m_litLamps = {m_ui->LitLamp1, m_ui->LitLamp2, m_ui->LitLamp3, m_ui->LitLamp4, m_ui->LitLamp5};
    for (QLabel* lamp : m_litLamps)
        lamp->setPixmap(WizardArtwork::lamp(true));

    m_lampTimer = new QTimer(this);
    m_lampTimer->setObjectName(QStringLiteral("Timer1"));
    m_lampTimer->setInterval(TickMs);
    connect(m_lampTimer, &QTimer::timeout, this, &Form9::lampTick);
    m_lampTimer->start();

    m_installationTimer = new QTimer(this);
    m_installationTimer->setObjectName(QStringLiteral("Timer2"));
    m_installationTimer->setInterval(TickMs);
    // Starting the installation from a timer lets the constructor return and the page be shown
    // first. startInstallation stops this timer, so it fires only once.
    connect(m_installationTimer, &QTimer::timeout, this, &Form9::startInstallation);
    m_installationTimer->start();
}

Form9::~Form9() = default;

int Form9::litLamp() const
{
    // The first visible lit lamp, counted from 1. The result is 0 when none is visible, as before
    // the first tick.
    for (int i = 0; i < m_litLamps.size(); ++i) {
        if (!m_litLamps.at(i)->isHidden())
            return i + 1;
    }
    return 0;
}

void Form9::lampTick()
{
    for (int i = 0; i < m_litLamps.size(); ++i)
        m_litLamps.at(i)->setVisible(i + 1 == m_lampCounter);
    // The counter cycles 1 to 5: at 3, 3 % 5 + 1 gives 4; at 5, 5 % 5 + 1 gives 1. The lamp shown
    // this tick is the one the counter named before this step.
    m_lampCounter = m_lampCounter % 5 + 1;
}

void Form9::startInstallation()
{
    m_installationTimer->stop();
    // The choices are copied by value, so the job works on its own copy rather than on the shared
    // choices.
    const SetupChoices choices = wizardChoices();
    const QString root = installationRoot();
    CreationOptions options;
    options.dataFile = QDir(root).filePath(QStringLiteral("Data.dat"));
    // The installation runs as a job: the page keeps painting and its lamp
    // keeps moving, and the creation script's lines fill the progress bar.
    // Nothing on the page takes a click meanwhile (its buttons are hidden),
    // so its texts and pictures stay as drawn rather than greyed.
    const QList<QWidget*> drawn = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    Job* job = Job::start(
        this,
        [choices, root, options](JobContext& context) mutable {
            // The lambda is mutable so options can take this callback inside the job, forwarding
            // RunInstallation's counts to context.progress.
            options.progress = [&context](qint64 done, qint64 total) { context.progress(done, total); };
            return JobResult::done(QVariant::fromValue(RunInstallation(choices, root, options)));
        },
        drawn);
    connect(job, &Job::progressed, m_ui->ProgressBar1, [this](qint64 done, qint64 total) {
        // The range is set again on every report, so the bar follows whatever total the latest
        // report carries.
        m_ui->ProgressBar1->setRange(0, static_cast<int>(total));
        m_ui->ProgressBar1->setValue(static_cast<int>(done));
    });
    connect(job, &Job::finished, this,
            [this](const JobResult& result) { installationDone(result.value.value<InstallationResult>()); });
}

void Form9::installationDone(const InstallationResult& result)
{
    // The lamp stops on both outcomes. Unfinished steps are only shown as information and do not
    // keep the finish page from appearing.
    m_lampTimer->stop();
    if (!result.ok()) {
        MessageBox::show(result.error, Caption, MessageBox::Icon::Critical);
        endWithFailure();
        return;
    }
    if (!result.notDone.isEmpty())
        MessageBox::show(result.notDone, Caption, MessageBox::Icon::Information);
    Forms::Show<Form10>();
    leave();
}

} // namespace DbSetup
