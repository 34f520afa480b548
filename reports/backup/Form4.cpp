#include "reports/backup/Form4.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "reports/common/Artwork.h"
#include "reports/common/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 480;
constexpr int FrameTop = 156;
constexpr int FrameWidth = 304;
constexpr int FrameHeight = 262;

// The rights the window asks, by position in the rights string.
namespace Right {
constexpr int Backup = 8;
constexpr int BackupCallData = 9;
constexpr int BackupRawData = 10;
constexpr int BackupSystemOptions = 11;
constexpr int Restore = 12;
constexpr int RestoreCallData = 13;
constexpr int RestoreRawData = 14;
constexpr int RestoreSystemOptions = 15;
} // namespace Right

// A text box the user reads but cannot type in.
QLineEdit* addTextBox(QWidget* parent, const char* name, const QString& toolTip, const QRect& geometry)
{
    auto* box = addControl<QLineEdit>(parent, name, {}, geometry, toolTip);
    box->setReadOnly(true);
    return box;
}

QCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& caption, const QString& toolTip, int y)
{
    return addControl<QCheckBox>(parent, name, caption, {14, y, FrameWidth - 28, 24}, toolTip);
}

QGroupBox* addFrame(QWidget* parent, const char* name, const QString& caption, int x)
{
    auto* frame = addControl<QGroupBox>(parent, name, caption, {x, FrameTop, FrameWidth, FrameHeight});
    frame->setAutoFillBackground(true);
    return frame;
}

// The label a hidden frame uncovers.
void addNoAccessLabel(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* label = addControl<QLabel>(parent, name, text, {x, FrameTop, FrameWidth, FrameHeight});
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    Artwork::setTextColour(label, QColor(128, 0, 0));
}

QProgressBar* addBar(QWidget* parent, const char* name, int y)
{
    auto* bar = addControl<QProgressBar>(parent, name, {}, {48, y, ClientWidth - 96, 22});
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

bool ticked(const QCheckBox* box, const Session& session, int right)
{
    return box->isChecked() && session.AccessRights.HasRight(right);
}

} // namespace

Form4::Form4(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Backup/Restore"), {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    addControl<QLabel>(this, "Label2",
                       QStringLiteral("This section allows you to perform a backup or resotration of the Orvane "
                                      "database."),
                       {12, 66, ClientWidth - 24, 20});
    auto* label3 = addControl<QLabel>(
        this, "Label3",
        QStringLiteral("IMPORTANT! - Because the backup tool performs various procedures on the database that may "
                       "make it unavailable to other programs, you should ensure all programs that access the "
                       "database are stopped. The backup utility will automatically stop any Orvane services when "
                       "backup/restore starts."),
        {12, 90, ClientWidth - 24, 60});
    label3->setWordWrap(true);
    Artwork::setTextColour(label3, QColor(128, 0, 0));

    constexpr int BackupX = 10;
    constexpr int RestoreX = ClientWidth - FrameWidth - 10;
    addNoAccessLabel(this, "Label11", QStringLiteral("You do not have access to backup"), BackupX);
    addNoAccessLabel(this, "Label12", QStringLiteral("You do not have access to restore"), RestoreX);

    m_frame1 = addFrame(this, "Frame1", QStringLiteral("Backup"), BackupX);
    addControl<QLabel>(m_frame1, "Label4", QStringLiteral("Backup Name:"), {14, 30, 110, 24});
    m_text1 = addTextBox(m_frame1, "Text1", QStringLiteral("Enter a name for the backup"), {124, 30, 166, 24});
    addControl<QLabel>(m_frame1, "Label5", QStringLiteral("Backup Location:"), {14, 62, 110, 24});
    m_text2 = addTextBox(m_frame1, "Text2", QStringLiteral("Enter a location for the backup"), {124, 62, 166, 24});
    auto* command2 = addControl<QPushButton>(m_frame1, "Command2", QStringLiteral("Browse"), {200, 94, 90, 28},
                                             QStringLiteral("Browse"));
    m_check1 = addCheckBox(m_frame1, "Check1", QStringLiteral("Backup Processed Call Data"),
                           QStringLiteral("Select to backup call data"), 132);
    m_check2 = addCheckBox(m_frame1, "Check2", QStringLiteral("Backup RAW Call Data"),
                           QStringLiteral("Select to backup raw data"), 158);
    m_check3 = addCheckBox(m_frame1, "Check3", QStringLiteral("Backup System Options"),
                           QStringLiteral("Select to backup system options"), 184);
    auto* command3 = addControl<QPushButton>(m_frame1, "Command3", QStringLiteral("BEGIN BACKUP"),
                                             {14, 218, FrameWidth - 28, 32},
                                             QStringLiteral("Click here to begin the backup"));

    m_frame2 = addFrame(this, "Frame2", QStringLiteral("Restore"), RestoreX);
    addControl<QLabel>(m_frame2, "Label6", QStringLiteral("Backup Location:"), {14, 30, 110, 24});
    m_text3 = addTextBox(m_frame2, "Text3", QStringLiteral("Enter a location of the backup"), {124, 30, 166, 24});
    auto* command4 = addControl<QPushButton>(m_frame2, "Command4", QStringLiteral("Browse"), {200, 62, 90, 28},
                                             QStringLiteral("Browse"));
    m_check6 = addCheckBox(m_frame2, "Check6", QStringLiteral("Restore Processed Call Data"),
                           QStringLiteral("Select to restore call data"), 132);
    m_check5 = addCheckBox(m_frame2, "Check5", QStringLiteral("Restore RAW Call Data"),
                           QStringLiteral("Select to restore raw data"), 158);
    m_check4 = addCheckBox(m_frame2, "Check4", QStringLiteral("Restore System Options"),
                           QStringLiteral("Select to restore system options"), 184);
    auto* command5 = addControl<QPushButton>(m_frame2, "Command5", QStringLiteral("BEGIN RESTORE"),
                                             {14, 218, FrameWidth - 28, 32},
                                             QStringLiteral("Click here to begin the restore"));

    WindowHeader::addRule(this, "Line2", ClientHeight - 52);
    auto* command1 = addControl<QPushButton>(this, "Command1", QStringLiteral("Close"),
                                             {ClientWidth - 132, ClientHeight - 42, 120, 32},
                                             QStringLiteral("Click here to close"));

    // The progress panel covers everything below the heading.
    m_frame3 = addControl<QWidget>(this, "Frame3", {},
                                   {0, WindowHeader::RuleY + 2, ClientWidth, ClientHeight - WindowHeader::RuleY - 2});
    Artwork::setBackground(m_frame3, Qt::white);
    auto* label7 =
        addControl<QLabel>(m_frame3, "Label7", QStringLiteral("Please Wait"), {48, 70, ClientWidth - 96, 32});
    QFont heading = label7->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    label7->setFont(heading);
    addControl<QLabel>(m_frame3, "Label8", QStringLiteral("Your backup is currently being prepared and saved to disk"),
                       {48, 108, ClientWidth - 96, 24});
    addControl<QLabel>(m_frame3, "Label9", QStringLiteral("Module Progress"), {48, 170, 200, 22});
    m_progressBar1 = addBar(m_frame3, "ProgressBar1", 194);
    addControl<QLabel>(m_frame3, "Label10", QStringLiteral("Overall Progress"), {48, 240, 200, 22});
    m_progressBar2 = addBar(m_frame3, "ProgressBar2", 264);
    m_frame3->hide();

    connect(command2, &QPushButton::clicked, this, &Form4::ChooseBackupLocation);
    connect(command4, &QPushButton::clicked, this, &Form4::ChooseBackupFile);
    connect(command3, &QPushButton::clicked, this, &Form4::BackupDatabase);
    connect(command5, &QPushButton::clicked, this, &Form4::RestoreDatabase);
    connectCloseButton(command1, this);
    returnsToMainMenu(this);

    ApplyAccessRights();
}

void Form4::ApplyAccessRights()
{
    const struct {
        int position;
        QWidget* control;
    } rights[] = {
        {Right::Backup, m_frame1},           {Right::Restore, m_frame2},
        {Right::BackupCallData, m_check1},   {Right::BackupRawData, m_check2},
        {Right::BackupSystemOptions, m_check3}, {Right::RestoreCallData, m_check6},
        {Right::RestoreRawData, m_check5},   {Right::RestoreSystemOptions, m_check4},
    };
    for (const auto& right : rights)
        right.control->setVisible(m_session.AccessRights.HasRight(right.position));
}

QString Form4::chooseFile(const QString& title, bool save)
{
    QFileDialog dialog(this, title, m_lastFolder, FileFilter);
    if (save) {
        // A second backup to the same path replaces the first, unasked.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().first());
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void Form4::ChooseBackupLocation()
{
    if (!m_session.AccessRights.HasRight(Right::Backup))
        return;
    const QString path = chooseFile(LocationDialogTitle, true);
    if (path.isEmpty())
        return;
    m_text2->setText(path);
    m_text1->setText(QFileInfo(path).fileName());
}

void Form4::ChooseBackupFile()
{
    if (!m_session.AccessRights.HasRight(Right::Restore))
        return;
    const QString path = chooseFile(FileDialogTitle, false);
    if (!path.isEmpty())
        m_text3->setText(path);
}

void Form4::showProgress(int overallMaximum)
{
    m_bars = {};
    m_bars.overallMaximum = overallMaximum;
    showBars();
    m_frame3->show();
    m_frame3->raise();
}

void Form4::showBars()
{
    m_progressBar1->setMaximum(m_bars.moduleMaximum);
    m_progressBar1->setValue(m_bars.module);
    m_progressBar2->setMaximum(m_bars.overallMaximum);
    m_progressBar2->setValue(m_bars.overall);
}

void Form4::hideProgress()
{
    m_frame3->hide();
}

void Form4::writeLogRow(const QString& user, const QString& eventText)
{
    if (OpenDatabase())
        WriteAccessLog(user, eventText);
    CloseDatabase();
}

void Form4::BackupDatabase()
{
    if (!m_session.AccessRights.HasRight(Right::Backup) || Job::isRunning(this))
        return;
    const QString path = m_text2->text();
    if (path.isEmpty()) {
        MessageBox::show(NoLocationMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    const Backup::Groups groups{ticked(m_check1, m_session, Right::BackupCallData),
                                ticked(m_check2, m_session, Right::BackupRawData),
                                ticked(m_check3, m_session, Right::BackupSystemOptions)};
    if (!groups.any()) {
        MessageBox::show(NothingChosenMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    showProgress(groups.count());
    Job* job = Job::start(this, programDatabaseSettings(), [path, groups](JobContext& context) {
        const Backup::Outcome outcome = Backup::writeBackup(
            path, groups, context.connectionName(),
            [&context](const Backup::Table& table, qint64 row, qint64 rowCount, bool done) {
                if (done)
                    context.progress(rowCount, rowCount, table.name);
                else
                    context.progress(row, qMax(rowCount, row + 1), table.name);
            });
        if (!outcome.written)
            return JobResult::failed(outcome.error);
        return JobResult::done(outcome.lossy.isEmpty() ? QString() : Backup::lossyRowsText(outcome.lossy));
    }, {m_frame3});
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& table) {
        BackupRestoreSteps::backupProgress(m_bars, done, total, table);
        showBars();
    });
    const QString user = m_session.LoggedInUser;
    connect(job, &Job::finished, this, [this, path, user](const JobResult& result) {
        if (!result.ok) {
            hideProgress();
            MessageBox::show(BackupFailedMessage + result.error, BackupTitle, MessageBox::Icon::Critical);
            return;
        }
        const QString lossy = result.value.toString();
        if (!lossy.isEmpty())
            MessageBox::show(lossy, BackupTitle, MessageBox::Icon::Exclamation);
        MessageBox::show(BackupCompleteMessage, BackupCompleteTitle, MessageBox::Icon::Information);
        Forms::Unload(this);
        writeLogRow(user, AccessLogEvent::BackupCreated + path);
    });
}

void Form4::RestoreDatabase()
{
    if (!m_session.AccessRights.HasRight(Right::Restore) || Job::isRunning(this))
        return;
    if (MessageBox::show(RestorePrompt, RestoreTitle, MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    const QString path = m_text3->text();
    if (path.isEmpty()) {
        MessageBox::show(NoLocationMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    const Backup::Groups groups{ticked(m_check6, m_session, Right::RestoreCallData),
                                ticked(m_check5, m_session, Right::RestoreRawData),
                                ticked(m_check4, m_session, Right::RestoreSystemOptions)};
    showProgress(100);
    auto summary = std::make_shared<Backup::RestoreSummary>();
    Job* job = Job::start(this, programDatabaseSettings(), [path, groups, summary](JobContext& context) {
        *summary = Backup::restore(path, groups, context.connectionName(),
                                   [&context](qint64 lines) { context.progress(lines, lines + 1); });
        return JobResult::done();
    }, {m_frame3});
    connect(job, &Job::progressed, this, [this](qint64 lines, qint64, const QString&) {
        BackupRestoreSteps::restoreProgress(m_bars, lines);
        showBars();
    });
    const QString user = m_session.LoggedInUser;
    connect(job, &Job::finished, this, [this, path, user, summary](const JobResult& result) {
        if (!result.ok) {
            hideProgress();
            MessageBox::show(RestoreFailedMessage + result.error, RestoreTitle, MessageBox::Icon::Critical);
            return;
        }
        BackupRestoreSteps::restoreProgress(m_bars, summary->lines);
        showBars();
        const BackupRestoreSteps::RestoreEnd end = BackupRestoreSteps::restoreEnd(*summary);
        if (end.complete) {
            MessageBox::show(RestoreCompleteMessage, RestoreCompleteTitle, MessageBox::Icon::Information);
            Forms::Unload(this);
        } else {
            hideProgress();
            MessageBox::show(end.message, RestoreTitle, MessageBox::Icon::Exclamation);
        }
        if (end.logRow)
            writeLogRow(user, AccessLogEvent::DataRestored + path);
    });
}
