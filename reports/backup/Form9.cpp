#include "reports/backup/Form9.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "reports/common/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/CollectorService.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 540;
// Frame1 and the progress frame Frame2 share the window's body.
const QRect Body(16, 158, ClientWidth - 32, 316);

Form9::FileChooser& fileChooser()
{
    static Form9::FileChooser chooser;
    return chooser;
}

QString askForArchiveFile(QWidget* parent)
{
    if (fileChooser())
        return fileChooser()(parent);
    return QFileDialog::getSaveFileName(parent, Form9::DialogTitle, QString(), Form9::DialogFilter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// Clears both buttons of an exclusive pair.
void clearPair(QRadioButton* a, QRadioButton* b)
{
    for (QRadioButton* o : {a, b}) {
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

Form9::Form9(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Archive Data"), {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    addControl<QLabel>(this, "Label2",
                       QStringLiteral("This section allows you to archive data from the call data listings."),
                       {16, 68, ClientWidth - 32, 20});
    addControl<QLabel>(
        this, "Label3",
        QStringLiteral("IMPORTANT! - Because the archive tool performs various procedures on the database that may "
                       "make it unavailable to other programs, you should ensure all programs that access the "
                       "database are stopped. The archive utility will automatically stop any Orvane services when "
                       "archiving starts."),
        {16, 92, ClientWidth - 32, 60})
        ->setWordWrap(true);

    auto* frame1 = addControl<QGroupBox>(this, "Frame1", QStringLiteral("Archive"), Body);

    // The period; each of the two containers makes its option buttons one group of their own.
    auto* picture2 = addControl<QWidget>(frame1, "Picture2", {}, {14, 26, 280, 226});
    m_option1 = addControl<QRadioButton>(picture2, "Option1", QStringLiteral("Entire Year"), {0, 0, 260, 22});
    m_text3 = addControl<QLineEdit>(picture2, "Text3", {}, {22, 28, 70, 26}, QStringLiteral("Enter year to archive"));
    m_text3->setMaxLength(4);
    addControl<QLabel>(picture2, "Label7", QStringLiteral("Year must be entered in full format: i.e. 2006 etc"),
                       {22, 58, 256, 36})
        ->setWordWrap(true);
    m_option2 = addControl<QRadioButton>(picture2, "Option2", QStringLiteral("Selected Months"), {0, 104, 260, 22});
    addControl<QLabel>(picture2, "Label9", QStringLiteral("Between:"), {22, 132, 110, 18});
    m_combo1 = addControl<QComboBox>(picture2, "Combo1", {}, {22, 152, 110, 26});
    addControl<QLabel>(picture2, "Label6", QStringLiteral("And"), {150, 132, 110, 18});
    m_combo2 = addControl<QComboBox>(picture2, "Combo2", {}, {150, 152, 110, 26});

    // The destination.
    auto* picture5 = addControl<QWidget>(frame1, "Picture5", {}, {314, 26, 280, 226});
    m_option4 = addControl<QRadioButton>(picture5, "Option4", QStringLiteral("To Database"), {0, 0, 260, 22});
    m_option3 = addControl<QRadioButton>(picture5, "Option3", QStringLiteral("To File"), {0, 28, 260, 22});
    addControl<QLabel>(picture5, "Label4", QStringLiteral("Archive Name:"), {22, 60, 250, 18})->setEnabled(false);
    m_text1 = addControl<QLineEdit>(picture5, "Text1", {}, {22, 80, 256, 26},
                                    QStringLiteral("Enter a name for the archive file"));
    addControl<QLabel>(picture5, "Label5", QStringLiteral("Archive Location:"), {22, 114, 250, 18})->setEnabled(false);
    m_text2 =
        addControl<QLineEdit>(picture5, "Text2", {}, {22, 134, 256, 26}, QStringLiteral("Location of archive file"));
    for (QLineEdit* box : {m_text1, m_text2})
        box->setReadOnly(true);
    m_command2 = addControl<QPushButton>(picture5, "Command2", QStringLiteral("Browse"), {188, 168, 90, 30},
                                         QStringLiteral("Browse"));

    m_command3 = addControl<QPushButton>(frame1, "Command3", QStringLiteral("BEGIN ARCHIVE"),
                                         {Body.width() - 14 - 190, Body.height() - 50, 190, 36},
                                         QStringLiteral("Click here to begin archiving"));
    m_command1 = addControl<QPushButton>(this, "Command1", QStringLiteral("Close"),
                                         {ClientWidth - 16 - 110, ClientHeight - 50, 110, 34},
                                         QStringLiteral("Click here to close"));

    // The progress frame over the body.
    m_frame2 = addControl<QFrame>(this, "Frame2", {}, Body);
    m_frame2->setFrameShape(QFrame::Box);
    m_frame2->setAutoFillBackground(true);
    auto* label11 = addControl<QLabel>(m_frame2, "Label11", QStringLiteral("Please Wait"));
    QFont bigger = label11->font();
    bigger.setBold(true);
    bigger.setPointSizeF(bigger.pointSizeF() * 1.6);
    label11->setFont(bigger);
    auto* label10 = addControl<QLabel>(m_frame2, "Label10",
                                       QStringLiteral("Your archive is currently being prepared and saved to disk"));
    m_label8 = addControl<QLabel>(m_frame2, "Label8");
    m_progressBar1 = addControl<QProgressBar>(m_frame2, "ProgressBar1");
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    auto* progressLayout = new QVBoxLayout(m_frame2);
    progressLayout->setContentsMargins(40, 40, 40, 40);
    progressLayout->setSpacing(14);
    progressLayout->addStretch(1);
    progressLayout->addWidget(label11);
    progressLayout->addWidget(label10);
    progressLayout->addWidget(m_label8);
    progressLayout->addWidget(m_progressBar1);
    progressLayout->addStretch(1);
    m_frame2->hide();

    // The load state: nothing chosen, the inputs off.
    m_label8->clear();
    const QStringList months = ArchiveCalls::monthItems(Clock::now().date().year());
    m_combo1->addItems(months);
    m_combo2->addItems(months);
    for (QComboBox* list : {m_combo1, m_combo2})
        list->setCurrentIndex(-1);
    for (QWidget* input : std::initializer_list<QWidget*>{m_text3, m_combo1, m_combo2, m_text1, m_text2, m_command2})
        input->setEnabled(false);

    connect(m_option1, &QRadioButton::clicked, this, &Form9::choosePeriod);
    connect(m_option2, &QRadioButton::clicked, this, &Form9::choosePeriod);
    connect(m_option3, &QRadioButton::clicked, this, &Form9::chooseDestination);
    connect(m_option4, &QRadioButton::clicked, this, &Form9::chooseDestination);
    connect(m_command2, &QPushButton::clicked, this, &Form9::chooseArchiveLocation);
    connect(m_command3, &QPushButton::clicked, this, &Form9::archiveCalls);
    connectCloseButton(m_command1, this);
    Forms::setQueryUnload(this, [this] {
        if (isArchiving())
            return false;
        ShowMainMenu();
        return true;
    });
}

bool Form9::isArchiving() const
{
    return Job::isRunning(this);
}

void Form9::choosePeriod()
{
    const bool year = m_option1->isChecked();
    m_text3->setEnabled(year);
    m_combo1->setEnabled(!year);
    m_combo2->setEnabled(!year);
}

void Form9::chooseDestination()
{
    const bool file = m_option3->isChecked();
    for (QWidget* input : std::initializer_list<QWidget*>{m_text1, m_text2, m_command2})
        input->setEnabled(file);
}

void Form9::chooseArchiveLocation()
{
    // A cancelled dialog leaves the file name chosen before.
    const QString chosen = askForArchiveFile(this);
    if (!chosen.isEmpty())
        m_dialogFileName = chosen;
    const ArchiveCalls::ArchiveFile file = ArchiveCalls::archiveFile(m_dialogFileName);
    m_text2->setText(file.location);
    m_text1->setText(file.name);
}

ArchiveChoices Form9::choices() const
{
    ArchiveChoices choices;
    if (m_option1->isChecked())
        choices.period.kind = ArchivePeriod::Kind::EntireYear;
    else if (m_option2->isChecked())
        choices.period.kind = ArchivePeriod::Kind::SelectedMonths;
    choices.period.year = m_text3->text();
    choices.period.firstMonth = m_combo1->currentText();
    choices.period.lastMonth = m_combo2->currentText();
    if (m_option4->isChecked())
        choices.destination = ArchiveDestination::ToDatabase;
    else if (m_option3->isChecked())
        choices.destination = ArchiveDestination::ToFile;
    choices.archiveName = m_text1->text();
    choices.archiveLocation = m_text2->text();
    return choices;
}

void Form9::archiveCalls()
{
    if (isArchiving())
        return;
    if (!m_session.AccessRights.HasRight(ArchiveRight)) {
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
    // Adding to an existing archive would replace its archive.tmp member.
    if (chosen.destination == ArchiveDestination::ToFile && QFileInfo::exists(chosen.archiveLocation)) {
        MessageBox::show(ArchiveCalls::ExistingFileStart + chosen.archiveLocation + ArchiveCalls::ExistingFileEnd,
                         ArchiveCalls::ConfirmTitle, MessageBox::Icon::Exclamation);
        return;
    }

    m_label8->clear();
    m_progressBar1->setValue(0);
    m_frame2->show();
    m_frame2->raise();
    auto outcome = std::make_shared<ArchiveOutcome>();
    const Services::Service collector = collectorService(installationRoot());
    Job* job = Job::start(
        this, programDatabaseSettings(),
        [chosen, collector, outcome](JobContext& context) {
            ArchiveCalls run(chosen, collector);
            *outcome = run.run(context.connectionName(), [&context](qint64 row, qint64 total) {
                context.progress(row, total, ArchiveCalls::progressText(row, total));
            });
            return JobResult::done();
        },
        keptDuringRun());
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        m_progressBar1->setMaximum(int(std::min<qint64>(total, std::numeric_limits<int>::max())));
        m_progressBar1->setValue(int(std::min<qint64>(done, std::numeric_limits<int>::max())));
        m_label8->setText(text);
    });
    connect(job, &Job::finished, this, [this, outcome](const JobResult& result) {
        if (!result.ok)
            outcome->failure = result.error;
        finishRun(*outcome);
    });
}

// The option buttons stay as they are during a run, as do the progress frame
// and the window's head (pictures and texts, which have no behaviour).
QList<QWidget*> Form9::keptDuringRun()
{
    QList<QWidget*> kept{m_option1, m_option2, m_option3, m_option4, m_frame2};
    for (const char* name : {"Image1", "Image2", "Line1", "Label1", "Label2", "Label3"})
        if (auto* widget = findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            kept.append(widget);
    return kept;
}

void Form9::finishRun(const ArchiveOutcome& outcome)
{
    resetAfterRun();
    m_frame2->hide();
    const QString collectorNote =
        outcome.collectorFailure.isEmpty() ? QString() : CollectorDownText.arg(outcome.collectorFailure);
    if (outcome.failed()) {
        MessageBox::show(FailedText.arg(outcome.failure).arg(outcome.archived) + collectorNote,
                         ArchiveCalls::ConfirmTitle, MessageBox::Icon::Critical);
    } else {
        if (outcome.noCalls())
            MessageBox::show(ArchiveCalls::NoCallsText, ArchiveCalls::NoCallsTitle, MessageBox::Icon::Critical);
        MessageBox::show(ArchiveCalls::CompleteText + collectorNote, ArchiveCalls::CompleteTitle,
                         MessageBox::Icon::Information);
    }
    m_label8->clear();
    m_progressBar1->setValue(0);
    if (!outcome.failed() || outcome.archived > 0)
        writeArchivedRow();
}

// The window after a run: no period chosen, the destination kept, the boxes
// empty; the inputs as the destination's click leaves them.
void Form9::resetAfterRun()
{
    m_command3->setEnabled(true);
    m_command1->setEnabled(true);
    chooseDestination();
    for (QWidget* input : std::initializer_list<QWidget*>{m_text3, m_combo1, m_combo2})
        input->setEnabled(false);
    m_option1->setEnabled(true);
    m_option2->setEnabled(true);
    clearPair(m_option1, m_option2);
    m_text2->clear();
    m_text3->clear();
    m_text1->clear();
}

void Form9::writeArchivedRow()
{
    QString error;
    if (!onSharedDatabase(
            [this](QString* failure) {
                return WriteAccessLog(m_session.LoggedInUser, AccessLogEvent::DataArchived, failure);
            },
            &error))
        MessageBox::show(QStringLiteral("The archive could not be recorded in the access log: %1").arg(error),
                         ReportsTitle, MessageBox::Icon::Exclamation);
}
