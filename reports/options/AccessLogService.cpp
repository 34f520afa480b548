#include "reports/options/AccessLogService.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/ProgramValues.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QDir>
#include <QFile>

namespace Reports {

namespace AccessLogService {

bool mayOpen(const QString& user)
{
    return user == AdministratorName;
}

QString exportPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("AccessLog.txt"));
}

bool readRows(QList<AccessLogRow>* rows, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("select * from tbllogging"))) {
        if (error)
            *error = QStringLiteral("The access log could not be read: %1").arg(rs.lastError());
        return false;
    }
    rows->clear();
    rows->reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext())
        rows->append({rs.field(QStringLiteral("Date")), rs.field(QStringLiteral("Time")),
                      rs.field(QStringLiteral("User")), rs.field(QStringLiteral("Data"))});
    return true;
}

QByteArray exportLine(const AccessLogRow& row)
{
    const QString line = QStringList{row.date, row.time, row.user, row.data}.join(QLatin1Char(','));
    return Ansi::fromUnicode(line) + "\r\n";
}

bool exportRows(const QString& path, QString* error)
{
    QList<AccessLogRow> rows;
    if (!readRows(&rows, error))
        return false;
    if (rows.isEmpty())
        return true;

    QByteArray text;
    for (const AccessLogRow& row : rows)
        text += exportLine(row);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("The access log could not be written to %1: %2")
                         .arg(QDir::toNativeSeparators(path), writeError(file));
        return false;
    }
    return true;
}

bool clearRows(const QString& user, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.execute(QStringLiteral("DELETE FROM tbllogging"))) {
        if (error)
            *error = QStringLiteral("The access log could not be cleared: %1").arg(rs.lastError());
        return false;
    }
    QString writeError;
    if (!WriteAccessLog(user, AccessLogEvent::AccessLogCleared, &writeError)) {
        if (error)
            *error = QStringLiteral("The access log was cleared, but the clearing could not be recorded: %1")
                         .arg(writeError);
        return false;
    }
    return true;
}

} // namespace AccessLogService

} // namespace Reports
