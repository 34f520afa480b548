#pragma once

#include "reports/backup/ArchiveCalls.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form9;
}

namespace Reports {

struct Session;

// The archive window: the user picks a period (a year or a range of months)
// and a destination (tblarchive, or an .ovf file chosen with Browse) and
// starts the archive, which runs as a job with its progress shown in the
// window. Closing it brings back the main menu; a run in progress keeps it.
// Its controls are laid out in Form9.ui.
class Form9 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NoRightText = QStringLiteral("You do not have the right to archive call data.");
    static inline const QString DialogTitle = QStringLiteral("Select An Archive Location");
    static inline const QString DialogFilter = QStringLiteral("Orvane Archive File (*.ovf)");
    // + the failure, then the count of calls archived
    static inline const QString FailedText = QStringLiteral("The archive stopped: %1\r\n\r\nCalls archived: %2.");
    // + why, after the completion or failure text
    static inline const QString CollectorNotStoppedText =
        QStringLiteral("\r\n\r\nThe collector could not be stopped before the archive: %1");
    // + why (the stop's limit passed), after the completion or failure text
    static inline const QString CollectorStillStoppingText = QStringLiteral(
        "\r\n\r\nThe collector was asked to stop and had not stopped when the archive began: %1\r\nIt may still "
        "stop at any moment, and once it does no calls are captured until it is started again.");
    // + why, after the completion or failure text
    static inline const QString CollectorDownText = QStringLiteral(
        "\r\n\r\nThe collector could not be started again: %1\r\nNo calls are captured until it runs.");

    // The save dialog: returns the chosen path, or an empty text when
    // cancelled. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    explicit Form9(Session& session, QWidget* parent = nullptr);
    ~Form9() override;

    // True while an archive runs.
    bool isArchiving() const;

private:
    void choosePeriod();
    void chooseDestination();
    void chooseArchiveLocation();
    void archiveCalls();
    ArchiveChoices choices() const;
    QList<QWidget*> keptDuringRun();
    void finishRun(const ArchiveOutcome& outcome);
    void resetAfterRun();
    void writeArchivedRow();

    std::unique_ptr<Ui::Form9> m_ui;
    Session& m_session;
    QString m_dialogFileName; // the dialog's last file name, kept over a cancel
};

} // namespace Reports
