/*
 * Runs the backup and restore window. Each frame and box is shown only to users with its right,
 * and both choose buttons go through one file dialog that remembers the last folder. The backup
 * and restore buttons each start a database job behind the progress panel Frame3. Progress signals
 * are folded into m_bars by BackupRestoreSteps and copied to the two bars by showBars. The finish
 * handler reports the outcome, unloads the window on success and writes an access log row.
 */
#include "reports/backup/Form4.h"

#include "ui_Form4.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/RestoreLocks.h"
#include "reports/common/Artwork.h"
#include "reports/common/DatabaseJob.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/Rights.h"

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

namespace Reports {

namespace {

// A group counts only when its box is ticked and the user holds its right, so a checked box that
// is hidden does not count.
bool ticked(const QCheckBox* box, const Session& session, Right::Position right)
{
    return box->isChecked() && session.AccessRights.HasRight(right);
}

} // namespace

Form4::Form4(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form4>()), m_session(session)
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);
    // The warning and the labels a hidden frame uncovers.
    for (QLabel* label : {m_ui->Label3, m_ui->Label11, m_ui->Label12})
        Artwork::setTextColour(label, QColor(128, 0, 0));
    // The progress panel covers everything below the heading.
    Artwork::setBackground(m_ui->Frame3, Qt::white);
    QFont heading = m_ui->Label7->font();
    // Enlarges the heading to 1.6 times its designed size; for example, 10 pt becomes 16 pt.
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    m_ui->Label7->setFont(heading);

    connect(m_ui->Command2, &QPushButton::clicked, this, &Form4::ChooseBackupLocation);
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form4::ChooseBackupFile);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form4::BackupDatabase);
    connect(m_ui->Command5, &QPushButton::clicked, this, &Form4::RestoreDatabase);
    connectCloseButton(m_ui->Command1, this);
    returnsToMainMenu(this);

    ApplyAccessRights();
}

Form4::~Form4() = default;

void Form4::ApplyAccessRights()
{
    // Each right is paired with the control it shows or hides. The restore boxes run Check6,
    // Check5, Check4 for call, raw and system data, the reverse of the backup boxes.
    const struct {
        Right::Position position;
        QWidget* control;
    } rights[] = {
        {Right::Backup, m_ui->Frame1},
        {Right::Restore, m_ui->Frame2},
        {Right::BackupCallData, m_ui->Check1},
        {Right::BackupRawData, m_ui->Check2},
        {Right::BackupSystemOptions, m_ui->Check3},
        {Right::RestoreCallData, m_ui->Check6},
        {Right::RestoreRawData, m_ui->Check5},
        {Right::RestoreSystemOptions, m_ui->Check4},
    };
    for (const auto& right : rights)
        right.control->setVisible(m_session.AccessRights.HasRight(right.position));
}

QString Form4::chooseFile(const QString& title, bool save)
{
    // The dialog opens in m_lastFolder, which is empty until the first pick and then holds the
    // folder of the last file chosen by either button.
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
    // A cancel or an empty selection yields "", which each caller takes as no change.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().first());
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void Form4::ChooseBackupLocation()
{
    // The right is checked again here, not only by hiding the frame, so a click without the right
    // does nothing.
    if (!m_session.AccessRights.HasRight(Right::Backup))
        return;
    const QString path = chooseFile(LocationDialogTitle, true);
    if (path.isEmpty())
        return;
    m_ui->Text2->setText(path);
    m_ui->Text1->setText(QFileInfo(path).fileName());
}

void Form4::ChooseBackupFile()
{
    if (!m_session.AccessRights.HasRight(Right::Restore))
        return;
    const QString path = chooseFile(FileDialogTitle, false);
    if (!path.isEmpty())
        m_ui->Text3->setText(path);
}

void Form4::showProgress(int overallMaximum)
{
    m_bars = {};
    m_bars.overallMaximum = overallMaximum;
    showBars();
    m_ui->Frame3->show();
    m_ui->Frame3->raise();
}

void Form4::showBars()
{
    m_ui->ProgressBar1->setMaximum(m_bars.moduleMaximum);
    m_ui->ProgressBar1->setValue(m_bars.module);
    m_ui->ProgressBar2->setMaximum(m_bars.overallMaximum);
    m_ui->ProgressBar2->setValue(m_bars.overall);
}

void Form4::hideProgress()
{
    m_ui->Frame3->hide();
}

void Form4::writeLogRow(const QString& user, const QString& eventText, const QString& notLogged,
                        const QString& title)
{
    QString error;
    if (!writeAccessLogRow(user, eventText, &error))
        MessageBox::show(notLogged + error, title, MessageBox::Icon::Exclamation);
}

void Form4::BackupDatabase()
{
    // Job::isRunning blocks a second backup or restore while a job of this window runs.
    if (!m_session.AccessRights.HasRight(Right::Backup) || Job::isRunning(this))
        return;
    const QString path = m_ui->Text2->text();
    if (path.isEmpty()) {
        MessageBox::show(NoLocationMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    const Backup::Groups groups{ticked(m_ui->Check1, m_session, Right::BackupCallData),
                                ticked(m_ui->Check2, m_session, Right::BackupRawData),
                                ticked(m_ui->Check3, m_session, Right::BackupSystemOptions)};
    if (!groups.any()) {
        MessageBox::show(NothingChosenMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // The overall bar has one step per chosen group; for example, it has 2 when call and raw data
    // are ticked.
    showProgress(groups.count());
    // The worker captures path and groups by value, not the widgets, and reads on the connection
    // the job hands it.
    Job* job = startDatabaseJob(this, jobDatabaseSettings(), [path, groups](JobContext& context, const QString& connection) {
        const Backup::Outcome outcome = Backup::writeBackup(
            path, groups, connection,
            [&context](const Backup::Table& table, qint64 row, qint64 rowCount, bool done) {
                // At a table's end the module bar is filled. During the read the total is kept one
                // past the row, so a table that grew beyond its count never shows full early: row
                // 500 of 500 shows as 500 of 501.
                if (done)
                    context.progress(rowCount, rowCount, table.name);
                else
                    context.progress(row, qMax(rowCount, row + 1), table.name);
            });
        if (!outcome.written)
            return JobResult::failed(outcome.error);
        // Lossy rows do not fail the backup; their text comes back as the result's value.
        return JobResult::done(outcome.lossy.isEmpty() ? QString() : Backup::lossyRowsText(outcome.lossy));
    },
                                {m_ui->Frame3});
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& table) {
        BackupRestoreSteps::backupProgress(m_bars, done, total, table);
        showBars();
    });
    const QString user = m_session.LoggedInUser;
    // user is copied now, so the log row names whoever started the backup.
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
        // The window unloads before the log row is written; writeLogRow is static and uses only
        // captured values.
        Forms::Unload(this);
        writeLogRow(user, AccessLogEvent::BackupCreated + path, BackupNotLoggedMessage, BackupTitle);
    });
}

void Form4::RestoreDatabase()
{
    if (!m_session.AccessRights.HasRight(Right::Restore) || Job::isRunning(this))
        return;
    if (MessageBox::show(RestorePrompt, RestoreTitle, MessageBox::Icon::Exclamation, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    const QString path = m_ui->Text3->text();
    if (path.isEmpty()) {
        MessageBox::show(NoLocationMessage, BackupTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // Unlike the backup, no group has to be ticked before the restore starts.
    const Backup::Groups groups{ticked(m_ui->Check6, m_session, Right::RestoreCallData),
                                ticked(m_ui->Check5, m_session, Right::RestoreRawData),
                                ticked(m_ui->Check4, m_session, Right::RestoreSystemOptions)};
    // Restore progress counts lines, so the overall bar gets a fixed maximum of 100.
    showProgress(100);
    // The summary is shared between the worker and the finish handler, so it outlives the worker
    // lambda and can be read when the job finishes.
    auto summary = std::make_shared<Backup::RestoreSummary>();
    Job* job = startDatabaseJob(this, jobDatabaseSettings(), [path, groups, summary](JobContext& context, const QString& connection) {
        QString error;
        if (!Backup::restoreHoldingLoaderLocks(path, groups, connection, summary.get(), &error,
                                               [&context](qint64 lines) { context.progress(lines, lines + 1); }))
            return JobResult::failed(error);
        return JobResult::done();
    },
                                {m_ui->Frame3});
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
        // restoreEnd decides from the summary whether the restore is complete, what the user is
        // told and whether to log. An incomplete restore keeps the window open.
        const BackupRestoreSteps::RestoreEnd end = BackupRestoreSteps::restoreEnd(*summary);
        if (end.complete) {
            MessageBox::show(RestoreCompleteMessage, RestoreCompleteTitle, MessageBox::Icon::Information);
            Forms::Unload(this);
        } else {
            hideProgress();
            MessageBox::show(end.message, RestoreTitle, MessageBox::Icon::Exclamation);
        }
        // The row is written on either branch when end.logRow is set, so a partial restore can
        // still leave an audit row.
        if (end.logRow)
            writeLogRow(user, AccessLogEvent::DataRestored + path, RestoreNotLoggedMessage, RestoreTitle);
    });
}

} // namespace Reports
