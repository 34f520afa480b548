/*
 * Delivers a finished report file: fileInto claims a free day-named file in a folder and copies
 * the report onto it, keepUnsent does the same in the Unsent folder below the scheduled tasks'
 * folder, and mailReport sends it as an attachment with the stored mail settings. Names come from
 * fileName, tried from n = 1 upward. The name is claimed with NewOnly before any bytes are copied,
 * so only this run holds it; copyOnto then writes through a save file that replaces the empty
 * claim when committed. Each function reports failure through its error out-parameter and returns
 * nothing or false.
 */
#include "reports/scheduled/ReportDelivery.h"

#include "platform/Folders.h"
#include "platform/RestrictedFile.h"
#include "platform/WriteError.h"
#include "reports/common/MailSettings.h"
#include "reports/scheduled/ScheduledTask.h"
#include "shared/Mail.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Reports {

namespace ReportDelivery {

namespace {

// Names tried in one folder before giving up.
constexpr int MaxNamesPerDay = 10000;

// Copies source onto target in blocks of 64 KiB. On any read or write failure it sets error,
// cancels the save file and returns false, so target keeps what it held before (in fileInto, the
// empty claim).
bool copyOnto(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The report %1 cannot be read: %2").arg(source, in.errorString());
        return false;
    }
    // Written beside the target and renamed onto it, so the name never
    // shows half a report.
    QSaveFile out(target);
    // Every write failure passes through here, so the temporary file is dropped before the error
    // is set; it returns false so callers can return its result directly.
    const auto notWritten = [&](const QString& reason) {
        out.cancelWriting();
        *error = QStringLiteral("The report file %1 cannot be written: %2").arg(target, reason);
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return notWritten(writeError(out));
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        // An empty block with no error is only the end of the file. With an error the loop stops,
        // and the check below reports it as a read failure rather than a write failure.
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        // A short write counts as a failure, just as a write error does.
        if (out.write(block) != block.size())
            return notWritten(writeError(out));
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        *error = QStringLiteral("The report %1 cannot be read: %2").arg(source, in.errorString());
        return false;
    }
    QString reason;
    // The || runs notWritten only when the commit fails, so a failed rename also cancels and
    // reports the reason commitWritten gave.
    return commitWritten(out, &reason) || notWritten(reason);
}

} // namespace

QString datePart(const QDate& day)
{
    return day.toString(QStringLiteral("dd_MM_yyyy"));
}

QString fileName(const QDate& day, int n)
{
    // Any n of 1 or less gives the bare date name. For example, 5 March 2024 with n = 0 gives
    // "05_03_2024.csv", the same as with n = 1.
    return n <= 1 ? datePart(day) + QStringLiteral(".csv")
                  : QStringLiteral("%1_%2.csv").arg(datePart(day)).arg(n);
}

QString outputFolder(const QString& location)
{
    QString folder = location;
    // The loop stops at one character, so "/" alone stays the root. "C:\\" becomes "C:", and
    // "/srv/out//" becomes "/srv/out".
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

std::optional<QString> fileInto(const QString& folder, const QString& source, const QDate& day, QString* error)
{
    for (int n = 1; n <= MaxNamesPerDay; ++n) {
        const QString target = QDir(folder).filePath(fileName(day, n));
        // Claimed for its owner and group alone, as every file of calls; the
        // copy written onto it keeps that mode.
        QFile claim(target);
        // NewOnly fails when the name already exists, so two runs at the same time can never both
        // claim it.
        if (!RestrictedFile::open(claim, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A failure while the name is present counts as taken. That includes a dangling link,
            // which exists() misses but isSymLink() sees. Any other failure, such as an unwritable
            // folder, ends the search with its reason.
            if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
                continue; // taken: the next name
            *error = QStringLiteral("The report file %1 cannot be created: %2").arg(target, writeError(claim));
            return std::nullopt;
        }
        // The empty claim is closed before copyOnto replaces it under the same name.
        claim.close();
        if (!copyOnto(source, target, error)) {
            // A failed copy leaves no empty file holding the day's name.
            QFile::remove(target);
            return std::nullopt;
        }
        return target;
    }
    *error = QStringLiteral("Every report name of the day is taken in %1.").arg(folder);
    return std::nullopt;
}

QString unsentFolder()
{
    return QDir(ScheduledTasks::folder()).filePath(QStringLiteral("Unsent"));
}

std::optional<QString> keepUnsent(const QString& source, const QDate& day, QString* error)
{
    const QString folder = unsentFolder();
    if (!Folders::make(folder)) {
        *error = QStringLiteral("The folder %1 cannot be created.").arg(folder);
        return std::nullopt;
    }
    return fileInto(folder, source, day, error);
}

bool mailReport(const QString& attachment, const QString& recipient, const QDate& day, QString* error)
{
    // An address of blanks alone is refused before the mail settings are read.
    if (recipient.trimmed().isEmpty()) {
        *error = QStringLiteral("The first site has no e-mail address to send the report to.");
        return false;
    }
    // When mailSettings gives nothing, the error it was handed is returned as is.
    std::optional<MailSettings> settings = mailSettings(storedMailValues(), error);
    if (!settings)
        return false;
    // A scheduled report asks for encryption when SMTPAuth is not "0" and
    // SMTPSSL is "1".
    settings->ssl = !Settings::isOff(Setting::SMTPAuth) && Settings::isOn(Setting::SMTPSSL);
    QString reason;
    // The report is the only attachment, and the subject ends in the day's date part, such as
    // "05_03_2024". reason collects SendMail's failure text.
    if (SendMail(settings->from, recipient, MailSubject + datePart(day), MailBody, settings->server, settings->port,
                 QString(), QString(), QStringList{attachment}, settings->authenticate ? 1 : 0, settings->user,
                 settings->password, settings->ssl, &reason))
        return true;
    *error = QStringLiteral("The report could not be mailed to %1: %2").arg(recipient, reason);
    return false;
}

} // namespace ReportDelivery

} // namespace Reports
