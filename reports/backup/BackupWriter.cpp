#include "reports/backup/BackupWriter.h"

#include "platform/Ansi.h"
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QDir>

namespace Backup {

QString Table::head() const
{
    return QStringLiteral("INSERT INTO %1(%2) VALUES (").arg(name, columns.join(QLatin1Char(',')));
}

const QList<Table>& tables()
{
    static const QList<Table> list = {
        {QStringLiteral("tblphonedata"),
         {"Date", "Time", "Duration", "Extension", "NumRings", "OrigNum", "DestNum", "Internal",
          "Error", "Supervision", "Speedcall", "Forward", "Trunk", "Account", "Site"}},
        {QStringLiteral("tblrawdata"), {"Data", "SiteID"}},
        {QStringLiteral("tblextensions"), {"ExtensionNo", "Name"}},
        {QStringLiteral("tblphonesystem"),
         {"SystemID", "Manafacturer", "Model", "IP", "Port", "Username", "Password", "VMNumber"}},
        {QStringLiteral("tblsite"),
         {"ID", "Name", "Email", "Addy1", "Addy2", "Addy3", "Addy4", "Postcode", "Area", "VM",
          "SwitchIP", "SwitchPort", "SwitchMapping", "SystemCode"}},
        {QStringLiteral("tblusers"), {"UserID", "Username", "Password", "Email", "AccessType", "GroupID"}},
    };
    return list;
}

QString literal(const QString& value, const SqlDialect& dialect)
{
    return dialect.literal(value, QLatin1Char('\''));
}

QString rawDataValue(const QString& data)
{
    qsizetype end = data.size();
    while (end > 0 && (data.at(end - 1) == QLatin1Char('\r') || data.at(end - 1) == QLatin1Char('\n')))
        --end;
    return data.left(end);
}

QString line(const Table& table, const QStringList& values, const SqlDialect& dialect)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QString& value : values)
        literals.append(literal(value, dialect));
    return table.head() + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

Writer::Writer(const QString& path) : m_path(path) {}

Writer::~Writer()
{
    if (m_file)
        m_file->cancelWriting();
}

bool Writer::begin(QString* error)
{
    m_file = std::make_unique<QSaveFile>(m_path);
    if (m_file->open(QIODevice::WriteOnly))
        return true;
    if (error)
        *error = QStringLiteral("The backup file %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(m_path), m_file->errorString());
    m_file.reset();
    return false;
}

bool Writer::writeTable(const Table& table, const QString& connection, QString* error,
                        const Progress& progress)
{
    if (!m_file)
        return false;
    Recordset rs(connection);
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    if (!rs.open(QStringLiteral("select * from ") + table.name) || !dialect) {
        if (error)
            *error = QStringLiteral("The table %1 cannot be read: %2").arg(table.name, rs.lastError());
        return false;
    }
    const bool isRawData = table.name == QLatin1String("tblrawdata");
    const int rowCount = rs.recordCount();
    for (int row = 1; row <= rowCount; ++row) {
        QStringList values;
        for (const QString& column : table.columns) {
            const QString value = rs.field(column);
            values.append(isRawData && column == QLatin1String("Data") ? rawDataValue(value) : value);
        }
        const QByteArray bytes = Ansi::fromUnicode(line(table, values, *dialect)) + "\r\n";
        if (m_file->write(bytes) != bytes.size()) {
            if (error)
                *error = QStringLiteral("The backup file %1 cannot be written: %2")
                             .arg(QDir::toNativeSeparators(m_path), m_file->errorString());
            return false;
        }
        if (progress)
            progress(row, rowCount);
        rs.moveNext();
    }
    return true;
}

bool Writer::commit(QString* error)
{
    if (!m_file)
        return false;
    const bool done = m_file->commit();
    if (!done && error)
        *error = QStringLiteral("The backup file %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(m_path), m_file->errorString());
    m_file.reset();
    return done;
}

bool writeAutomatedBackup(const QString& folder, QString* error)
{
    Writer writer(QDir(folder).filePath(AutomatedBackupFile));
    if (!writer.begin(error))
        return false;
    if (!OpenDatabase(error)) {
        CloseDatabase();
        return false;
    }
    bool done = true;
    for (const Table& table : tables()) {
        done = writer.writeTable(table, DbConnection, error);
        if (!done)
            break;
    }
    CloseDatabase();
    return done && writer.commit(error);
}

} // namespace Backup
