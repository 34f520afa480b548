#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace Reports {

// Where a finished scheduled report goes: a file named after the day in the
// task's output folder, a mail to the first site's address, or, when
// neither can be done, the folder of unsent reports.
namespace ReportDelivery {

inline const QString MailSubject = QStringLiteral("Orvane Scheduled Report - "); // + datePart
inline const QString MailBody = QStringLiteral(
    "This email was sent from the Orvane Call Accounting System. Attached is a CSV file containing the report data.");

// The day as the report's name has it: "05_03_2024" for 5 March 2024.
QString datePart(const QDate& day);
// The n-th report file name of a day: "05_03_2024.csv", then
// "05_03_2024_2.csv", "05_03_2024_3.csv" and so on.
QString fileName(const QDate& day, int n);

// The task's OutputLocation as a folder: trailing "\" and "/" dropped
// ("/srv/out/" and "/srv/out" name the same folder).
QString outputFolder(const QString& location);

// Copies source into folder under the first name of the day that is free.
// Each name is taken atomically, so an existing file is never replaced and
// two runs never take the same name; the copy is complete before it
// carries that name. The file is for its owner and group alone (0640)
// whatever the umask: a reader's group collects it from the folder, others
// never read its calls. The path written, or nothing with the reason.
std::optional<QString> fileInto(const QString& folder, const QString& source, const QDate& day, QString* error);

// Reports/Scheduled/Unsent below the program's folder: reports that could
// not be filed or mailed, named as they would have been.
QString unsentFolder();
// Keeps source there (creating the folder when missing); the path, or
// nothing with the reason.
std::optional<QString> keepUnsent(const QString& source, const QDate& day, QString* error);

// Mails attachment to recipient with the stored mail settings, the subject
// of the day and the report's body. False with the reason (never the
// password) when the settings do not allow a send or the send failed.
bool mailReport(const QString& attachment, const QString& recipient, const QDate& day, QString* error);

} // namespace ReportDelivery

} // namespace Reports
