#include "reports/options/AccessLogService.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/ProgramValues.h"
#include "shared/AccessLog.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

#include <cerrno>

namespace Reports {

namespace AccessLogService {

namespace {

// Bytes of export lines gathered before they are written.
constexpr qsizetype ExportBlockBytes = 64 * 1024;

} // namespace

bool mayOpen(const QString& user)
{
    return user == AdministratorName;
}

QString exportPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("AccessLog.txt"));
}

bool forEachRow(const QString& connection, const std::function<bool(const AccessLogRow&)>& take, QString* error)
{
    const auto readFailed = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("The access log could not be read: %1").arg(why);
        return false;
    };
    // Forward only: the rows come from the driver one at a time.
    PreparedStatement statement(connection);
    if (!statement.run(QStringLiteral("select * from tbllogging")))
        return readFailed(statement.lastError());
    QSqlQuery& query = statement.query();
    const QSqlRecord record = query.record();
    const int columns[] = {int(record.indexOf(QStringLiteral("Date"))), int(record.indexOf(QStringLiteral("Time"))),
                           int(record.indexOf(QStringLiteral("User"))), int(record.indexOf(QStringLiteral("Data")))};
    // As the rows were always read: NULL, or a column not there, is empty text.
    const auto text = [&query](int column) {
        const QVariant value = column >= 0 ? query.value(column) : QVariant();
        return value.isNull() ? QString() : value.toString();
    };
    while (query.next()) {
        if (!take({text(columns[0]), text(columns[1]), text(columns[2]), text(columns[3])}))
            return true;
    }
    // A fetch that fails is a failed read, not the end of the rows.
    if (statement.readFailed())
        return readFailed(statement.lastError());
    return true;
}

QByteArray exportLine(const AccessLogRow& row)
{
    const QString line = QStringList{row.date, row.time, row.user, row.data}.join(QLatin1Char(','));
    return Ansi::fromUnicode(line) + "\r\n";
}

bool exportRows(const QString& path, QString* error, const QString& connection, const std::function<bool()>& stopped)
{
    // Opened at the first row; unbuffered, so that cutting it back never
    // waits on bytes that cannot be written. Lines go out in blocks.
    QFile file(path);
    bool existed = false;
    qint64 before = 0;
    QByteArray block;
    QString writeFailure; // the system's reason, taken as the write fails
    const auto writeBlock = [&] {
        errno = 0;
        if (file.write(block) != block.size()) {
            writeFailure = writeError(file);
            return false;
        }
        block.resize(0); // keeps the buffer
        return true;
    };
    bool stop = false;
    QString readFailure;
    const bool read = forEachRow(
        connection, [&](const AccessLogRow& row) {
            if (stopped && stopped()) {
                stop = true;
                return false;
            }
            if (!file.isOpen()) {
                existed = file.exists();
                errno = 0;
                if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                    writeFailure = writeError(file);
                    return false;
                }
                before = file.size();
            }
            block += exportLine(row);
            return block.size() < ExportBlockBytes || writeBlock();
        },
        &readFailure);
    if (read && !stop && writeFailure.isEmpty() && (block.isEmpty() || writeBlock()))
        return true;

    // Nothing of this export stays: the file is cut back to what it held,
    // or removed where the export made it. (A device has nothing to cut.)
    if (file.isOpen()) {
        if (!file.isSequential())
            file.resize(before);
        file.close();
        if (!existed)
            file.remove();
    }
    if (error) {
        if (!writeFailure.isEmpty())
            *error = QStringLiteral("The access log could not be written to %1: %2")
                         .arg(QDir::toNativeSeparators(path), writeFailure);
        else if (!read)
            *error = readFailure;
        else
            *error = QStringLiteral("The export was stopped.");
    }
    return false;
}

bool clearRows(const QString& user, QString* error, const QString& connection)
{
    // Each statement is committed on its own: either answer may be lost.
    Recordset rs(connection);
    if (!rs.execute(QStringLiteral("DELETE FROM tbllogging"))) {
        if (error)
            *error = Database::statementOutcomeUnknown(
                         connection, QStringLiteral("The access log"),
                         QStringLiteral("Open the access log again to see whether it holds the old rows; clearing it "
                                        "again is safe."),
                         rs.lastError(), Database::Cleared)
                         .value_or(QStringLiteral("The access log could not be cleared: %1").arg(rs.lastError()));
        return false;
    }
    QString writeError;
    if (!WriteAccessLogOn(connection, user, AccessLogEvent::AccessLogCleared, &writeError)) {
        if (error) {
            const std::optional<QString> lost = accessLogRowLost(connection, AccessLogEvent::AccessLogCleared, writeError);
            *error = lost ? QStringLiteral("The access log was cleared. ") + *lost
                          : QStringLiteral("The access log was cleared, but the clearing could not be recorded: %1")
                                .arg(writeError);
        }
        return false;
    }
    return true;
}

} // namespace AccessLogService

} // namespace Reports
