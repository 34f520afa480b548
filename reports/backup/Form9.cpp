/*
 * Runs the call-archive window. The user picks a whole year or a month range and a destination,
 * either a file or the database. archiveCalls checks the right, the confirmation and the inputs,
 * then starts an ArchiveCalls run as a database job behind Frame2. The worker fills a shared
 * ArchiveOutcome and reports row progress; finishRun reads that outcome, resets the window, tells
 * the user and writes an access log row. The file dialog can be replaced through setFileChooser,
 * and closing is refused during a run.
 */
#include "reports/backup/Form9.h"

#include "ui_Form9.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/Artwork.h"
#include "reports/common/DatabaseJob.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/CollectorService.h"
#include "shared/Database.h"
#include "shared/Rights.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace Reports {

namespace {

// A function-local static, created on first use and shared by every Form9; it is empty until
// setFileChooser sets it.
Form9::FileChooser& fileChooser()
{
    static Form9::FileChooser chooser;
    return chooser;
}

QString askForArchiveFile(QWidget* parent)
{
    // A chooser that has been set replaces the dialog. Otherwise the save dialog opens without an
    // overwrite prompt, because archiveCalls refuses an existing file itself.
    if (fileChooser())
        return fileChooser()(parent);
    return QFileDialog::getSaveFileName(parent, Form9::DialogTitle, QString(), Form9::DialogFilter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// Clears both buttons of an exclusive pair.
void clearPair(QRadioButton* a, QRadioButton* b)
{
    for (QRadioButton* o : {a, b}) {
        // Auto-exclusive buttons cannot be unchecked directly, so exclusivity is turned off around
        // setChecked(false) and back on after.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

} // namespace

void Form9::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

Form9::Form9(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form9>()), m_session(session)
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    // Decoration: a warning beside the notice, a calendar over the period
    // and a store over the destination.
    m_ui->Picture1->setPixmap(Artwork::itemPicture(QStringLiteral("!"), QColor(230, 140, 0), m_ui->Picture1->width()));
    m_ui->Picture3->setPixmap(Artwork::itemPicture(QStringLiteral("31"), QColor(2, 176, 230), m_ui->Picture3->width()));
    m_ui->Picture4->setPixmap(Artwork::store(QColor(0, 0, 128), m_ui->Picture4->width()));
    QFont bigger = m_ui->Label11->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.6);
    m_ui->Label11->setFont(bigger);

    // The load state: nothing chosen (the inputs are off in the layout).
    const QStringList months = ArchiveCalls::monthItems(Clock::now().date().year());
    for (QComboBox* list : {m_ui->Combo1, m_ui->Combo2}) {
        list->addItems(months);
        list->setCurrentIndex(-1);
    }

    connect(m_ui->Option1, &QRadioButton::clicked, this, &Form9::choosePeriod);
    connect(m_ui->Option2, &QRadioButton::clicked, this, &Form9::choosePeriod);
    connect(m_ui->Option3, &QRadioButton::clicked, this, &Form9::chooseDestination);
    connect(m_ui->Option4, &QRadioButton::clicked, this, &Form9::chooseDestination);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Form9::chooseArchiveLocation);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form9::archiveCalls);
    connectCloseButton(m_ui->Command1, this);
    // A close request is refused while a job runs; otherwise the main menu is shown and the window
    // may close.
    Forms::setQueryUnload(this, [this] {
        if (isArchiving())
            return false;
        ShowMainMenu();
        return true;
    });
}

Form9::~Form9() = default;

bool Form9::isArchiving() const
{
    return Job::isRunning(this);
}

void Form9::choosePeriod()
{
    // Option1 means an entire year: its year box is enabled and both month lists are disabled.
    // Option2 is the reverse.
    const bool year = m_ui->Option1->isChecked();
    m_ui->Text3->setEnabled(year);
    m_ui->Combo1->setEnabled(!year);
    m_ui->Combo2->setEnabled(!year);
}

void Form9::chooseDestination()
{
    // The name, the location and the browse button are enabled only for the file destination.
    const bool file = m_ui->Option3->isChecked();
    for (QWidget* input : std::initializer_list<QWidget*>{m_ui->Text1, m_ui->Text2, m_ui->Command2})
        input->setEnabled(file);
}

void Form9::chooseArchiveLocation()
{
    // A cancelled dialog leaves the file name chosen before.
    const QString chosen = askForArchiveFile(this);
    if (!chosen.isEmpty())
        m_dialogFileName = chosen;
    // The chosen path is split into a location and a name. After a cancel, the previous
    // m_dialogFileName is split again, and it is empty if nothing was ever chosen.
    const ArchiveCalls::ArchiveFile file = ArchiveCalls::archiveFile(m_dialogFileName);
    m_ui->Text2->setText(file.location);
    m_ui->Text1->setText(file.name);
}

ArchiveChoices Form9::choices() const
{
    ArchiveChoices choices;
    // With neither option checked, the period kind keeps its default, and so does the destination;
    // inputsPass judges those cases.
    if (m_ui->Option1->isChecked())
        choices.period.kind = ArchivePeriod::Kind::EntireYear;
    else if (m_ui->Option2->isChecked())
        choices.period.kind = ArchivePeriod::Kind::SelectedMonths;
    choices.period.year = m_ui->Text3->text();
    choices.period.firstMonth = m_ui->Combo1->currentText();
    choices.period.lastMonth = m_ui->Combo2->currentText();
    if (m_ui->Option4->isChecked())
        choices.destination = ArchiveDestination::ToDatabase;
    else if (m_ui->Option3->isChecked())
        choices.destination = ArchiveDestination::ToFile;
    choices.archiveName = m_ui->Text1->text();
    choices.archiveLocation = m_ui->Text2->text();
    return choices;
}

void Form9::archiveCalls()
{
    if (isArchiving())
        return;
    if (!m_session.AccessRights.HasRight(Right::Archive)) {
        MessageBox::show(NoRightText, ArchiveCalls::ConfirmTitle, MessageBox::Icon::Exclamation);
        return;
    }
    if (MessageBox::show(ArchiveCalls::ConfirmText, ArchiveCalls::ConfirmTitle, MessageBox::Icon::Exclamation,
                         MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    const ArchiveChoices chosen = choices();
    if (!ArchiveCalls::inputsPass(chosen))
        return;
    // The focus goes to the input the fault concerns: the year box for an entire year, otherwise
    // the last-month list.
    if (const QString fault = ArchiveCalls::periodFault(chosen.period); !fault.isEmpty()) {
        MessageBox::show(fault, ArchiveCalls::ConfirmTitle, MessageBox::Icon::Exclamation);
        (chosen.period.kind == ArchivePeriod::Kind::EntireYear ? static_cast<QWidget*>(m_ui->Text3) : m_ui->Combo2)
            ->setFocus();
        return;
    }
    // Adding to an existing archive would replace its archive.tmp member.
    if (chosen.destination == ArchiveDestination::ToFile && QFileInfo::exists(chosen.archiveLocation)) {
        MessageBox::show(ArchiveCalls::ExistingFileStart + chosen.archiveLocation + ArchiveCalls::ExistingFileEnd,
                         ArchiveCalls::ConfirmTitle, MessageBox::Icon::Exclamation);
        return;
    }

    // Clears the last run's text and bar before the frame shows.
    m_ui->Label8->clear();
    m_ui->ProgressBar1->setValue(0);
    m_ui->Frame2->show();
    m_ui->Frame2->raise();
    // The worker overwrites this outcome with the run's result; the finish handler adds any job
    // failure to it and then reads it.
    auto outcome = std::make_shared<ArchiveOutcome>();
    // The collector service is resolved before the job starts and copied into the worker.
    const Services::Service collector = collectorService(installationRoot());
    Job* job = startDatabaseJob(
        this, jobDatabaseSettings(),
        [chosen, collector, outcome](JobContext& context, const QString& connection) {
            ArchiveCalls run(chosen, collector);
            *outcome = run.run(connection, [&context](qint64 row, qint64 total) {
                context.progress(row, total, ArchiveCalls::progressText(row, total));
            });
            return JobResult::done();
        },
        keptDuringRun());
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        // Both values are clamped to the largest int, because the bar takes int while the run
        // counts in qint64.
        m_ui->ProgressBar1->setMaximum(int(std::min<qint64>(total, std::numeric_limits<int>::max())));
        m_ui->ProgressBar1->setValue(int(std::min<qint64>(done, std::numeric_limits<int>::max())));
        m_ui->Label8->setText(text);
    });
    connect(job, &Job::finished, this, [this, outcome](const JobResult& result) {
        // A job failure is stored in the outcome, so finishRun treats it like a failure the run
        // reported.
        if (!result.ok)
            outcome->failure = result.error;
        finishRun(*outcome);
    });
}

// The option buttons stay as they are during a run, as do the progress frame
// and the window's head (pictures and texts, which have no behaviour).
QList<QWidget*> Form9::keptDuringRun()
{
    // These are the widgets passed to startDatabaseJob as kept during the run.
    return {m_ui->Option1, m_ui->Option2, m_ui->Option3, m_ui->Option4, m_ui->Frame2, m_ui->Image1,
            m_ui->Image2, m_ui->Line1, m_ui->Label1, m_ui->Label2, m_ui->Label3};
}

void Form9::finishRun(const ArchiveOutcome& outcome)
{
    resetAfterRun();
    m_ui->Frame2->hide();
    QString collectorNote;
    // A stop problem and a collector-down problem each add their own sentence, and both can
    // appear.
    if (!outcome.collectorStopFailure.isEmpty())
        collectorNote += (outcome.collectorStillStopping ? CollectorStillStoppingText : CollectorNotStoppedText)
                             .arg(outcome.collectorStopFailure);
    if (!outcome.collectorFailure.isEmpty())
        collectorNote += CollectorDownText.arg(outcome.collectorFailure);
    if (outcome.failed()) {
        // A refused run shows its reason alone. Any other failure shows the reason, the count
        // archived so far and the collector note.
        MessageBox::show(outcome.refused ? outcome.failure
                                         : FailedText.arg(outcome.failure).arg(outcome.archived) + collectorNote,
                         ArchiveCalls::ConfirmTitle, MessageBox::Icon::Critical);
    } else {
        // A run that found no calls shows that message first, then the completion message.
        if (outcome.noCalls())
            MessageBox::show(ArchiveCalls::NoCallsText, ArchiveCalls::NoCallsTitle, MessageBox::Icon::Critical);
        MessageBox::show(ArchiveCalls::CompleteText + collectorNote, ArchiveCalls::CompleteTitle,
                         MessageBox::Icon::Information);
    }
    m_ui->Label8->clear();
    m_ui->ProgressBar1->setValue(0);
    // A log row is written after success, or after a failure that archived at least one row; a
    // failure with 0 archived writes none.
    if (!outcome.failed() || outcome.archived > 0)
        writeArchivedRow();
}

// The window after a run: no period chosen, the destination kept, the boxes
// empty; the inputs as the destination's click leaves them.
void Form9::resetAfterRun()
{
    m_ui->Command3->setEnabled(true);
    m_ui->Command1->setEnabled(true);
    // chooseDestination runs first so the file inputs follow the kept destination option; the
    // period inputs are then disabled.
    chooseDestination();
    for (QWidget* input : std::initializer_list<QWidget*>{m_ui->Text3, m_ui->Combo1, m_ui->Combo2})
        input->setEnabled(false);
    m_ui->Option1->setEnabled(true);
    m_ui->Option2->setEnabled(true);
    // Unchecks both period options, so the next run has to choose a period again.
    clearPair(m_ui->Option1, m_ui->Option2);
    m_ui->Text2->clear();
    m_ui->Text3->clear();
    m_ui->Text1->clear();
}

void Form9::writeArchivedRow()
{
    QString error;
    if (!writeAccessLogRow(m_session.LoggedInUser, AccessLogEvent::DataArchived, &error))
        MessageBox::show(error,
                         ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace Reports
