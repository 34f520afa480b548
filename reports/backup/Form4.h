#pragma once

#include "reports/backup/BackupRestoreSteps.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class Form4;
}

namespace Reports {

struct Session;

// The backup and restore window: backs the chosen table groups up to a
// backup file and restores them from one, each frame shown only to users
// with its rights. Both run as jobs behind the progress panel; the window
// unloads (bringing back the main menu) when one has succeeded. Its
// controls are laid out in Form4.ui.
class Form4 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NoLocationMessage = QStringLiteral(
        "You have not entered a name and location for the backup. The backup process cannot continue!");
    static inline const QString NothingChosenMessage = QStringLiteral(
        "You have not selected anything to back up. The backup process cannot continue!");
    static inline const QString BackupTitle = QStringLiteral("Backup");
    static inline const QString BackupCompleteMessage = QStringLiteral(
        "Orvane backup complete!\r\nPlease ensure that you place the backup in a safe place to allow easy and "
        "fast restoration of your SMDR data in the future");
    static inline const QString BackupCompleteTitle = QStringLiteral("Backup Complete");
    static inline const QString BackupFailedMessage = QStringLiteral("The backup could not be completed. ");
    static inline const QString BackupNotLoggedMessage =
        QStringLiteral("The backup is complete. "); // before why its access log row is missing
    static inline const QString RestorePrompt = QStringLiteral(
        "WARNING!!!\r\nRestoring data into the Orvane database REMOVES old data first. Please ensure you have a "
        "recent backup of your data as well as checking that you have selected the appropriate options for the "
        "resotration.\r\n\r\nAre you sure you wish to restore the database?");
    static inline const QString RestoreTitle = QStringLiteral("Restore");
    static inline const QString RestoreCompleteMessage = QStringLiteral(
        "Restore Complete!\r\nPlease check the data has been imported correctly by running a report");
    static inline const QString RestoreCompleteTitle = QStringLiteral("Restore Complete");
    static inline const QString RestoreFailedMessage = QStringLiteral("The restore could not be completed. ");
    static inline const QString RestoreNotLoggedMessage =
        QStringLiteral("The restore is complete. "); // before why its access log row is missing
    static inline const QString FileFilter = QStringLiteral("Orvane Backup File (*.ovb)");
    static inline const QString LocationDialogTitle = QStringLiteral("Select A Backup Location");
    static inline const QString FileDialogTitle = QStringLiteral("Select A Backup");

    explicit Form4(Session& session, QWidget* parent = nullptr);
    ~Form4() override;

private:
    void ApplyAccessRights();
    void ChooseBackupLocation();
    void ChooseBackupFile();
    void BackupDatabase();
    void RestoreDatabase();

    // The file the user picks, or "" when cancelled.
    QString chooseFile(const QString& title, bool save);
    void showProgress(int overallMaximum);
    void showBars();
    void hideProgress();
    // Writes the audit row of a finished backup or restore; a row that
    // cannot be written is reported under title with notLogged before the reason.
    static void writeLogRow(const QString& user, const QString& eventText, const QString& notLogged,
                            const QString& title);

    std::unique_ptr<Ui::Form4> m_ui;
    Session& m_session;
    QString m_lastFolder;
    BackupRestoreSteps::Bars m_bars;
};

} // namespace Reports
