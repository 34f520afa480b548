#include "reports/backup/BackupWriter.h"

#include "platform/Ansi.h"
#include "platform/RestrictedFile.h"
#include "platform/WriteError.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QDir>
#include <QMap>
#include <QSqlError>

namespace Backup {

namespace {

// Keys named per table in a message about lossy rows; the rest are counted.
constexpr int KeysNamedPerTable = 10;

QString selectList(const Table& table, const SqlDialect& dialect)
{
    QStringList names{dialect.name(table.key)};
    for (const QString& column : table.columns)
        names.append(dialect.name(column));
    return names.join(QStringLiteral(", "));
}

} // namespace

QString Table::head() const
{
    return QStringLiteral("INSERT INTO %1(%2) VALUES (").arg(name, columns.join(QLatin1Char(',')));
}

bool Table::inBackup(const Groups& groups) const
{
    if (name == QLatin1String("tblphonedata"))
        return groups.callData;
    if (name == QLatin1String("tblrawdata"))
        return groups.rawData;
    return groups.systemOptions;
}

bool Table::endsGroup() const
{
    return name == QLatin1String("tblphonedata") || name == QLatin1String("tblrawdata")
        || name == QLatin1String("tblusers");
}

const QList<Table>& tables()
{
    static const QList<Table> list = {
        {QStringLiteral("tblphonedata"),
         {"Date", "Time", "Duration", "Extension", "NumRings", "OrigNum", "DestNum", "Internal",
          "Error", "Supervision", "Speedcall", "Forward", "Trunk", "Account", "Site"},
         {"Internal", "Error", "Supervision", "Speedcall", "Forward"},
         QStringLiteral("ID")},
        {QStringLiteral("tblrawdata"), {"Data", "SiteID"}, {}, QStringLiteral("ID")},
        {QStringLiteral("tblextensions"), {"ExtensionNo", "Name"}, {}, QStringLiteral("ExtensionNo")},
        {QStringLiteral("tblphonesystem"),
         {"SystemID", "Manafacturer", "Model", "IP", "Port", "Username", "Password", "VMNumber"},
         {"SystemID"},
         QStringLiteral("SystemID")},
        {QStringLiteral("tblsite"),
         {"ID", "Name", "Email", "Addy1", "Addy2", "Addy3", "Addy4", "Postcode", "Area", "VM",
          "SwitchIP", "SwitchPort", "SwitchMapping", "SystemCode"},
         {"ID"},
         QStringLiteral("ID")},
        {QStringLiteral("tblusers"),
         {"UserID", "Username", "Password", "Email", "AccessType", "GroupID"},
         {"UserID", "GroupID"},
         QStringLiteral("UserID")},
    };
    return list;
}

const Table* table(const QString& name)
{
    for (const Table& t : tables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

QString literal(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString rawDataValue(const QString& data)
{
    qsizetype end = data.size();
    while (end > 0 && (data.at(end - 1) == QLatin1Char('\r') || data.at(end - 1) == QLatin1Char('\n')))
        --end;
    return data.left(end);
}

QString line(const Table& table, const QStringList& values)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QString& value : values)
        literals.append(literal(value));
    return table.head() + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

Writer::Writer(const QString& path) : m_path(path) {}

Writer::~Writer()
{
    if (m_file)
        m_file->cancelWriting();
}

bool Writer::writeFailed(QString* error)
{
    if (error)
        *error = QStringLiteral("The backup file %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(m_path), m_file ? writeError(*m_file) : QString());
    return false;
}

bool Writer::begin(QString* error)
{
    m_lossy.clear();
    m_file = std::make_unique<QSaveFile>(m_path);
    if (m_file->open(QIODevice::WriteOnly) && RestrictedFile::makePrivate(*m_file))
        return true;
    writeFailed(error);
    m_file->cancelWriting();
    m_file.reset();
    return false;
}

bool Writer::writeTable(const Table& table, const QString& connection, QString* error,
                        const Progress& progress)
{
    if (!m_file)
        return false;
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    const auto readFailed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The table %1 cannot be read: %2").arg(table.name, why);
        return false;
    };
    if (!dialect)
        return readFailed(QStringLiteral("The database connection is not open."));

    PreparedStatement count(connection);
    if (!count.run(QStringLiteral("SELECT COUNT(*) FROM ") + table.name) || !count.query().next())
        return readFailed(count.lastError());
    const qint64 rowCount = count.query().value(0).toLongLong();
    count.query().finish();

    PreparedStatement read(connection);
    if (!read.run(QStringLiteral("SELECT %1 FROM %2").arg(selectList(table, *dialect), table.name)))
        return readFailed(read.lastError());
    QSqlQuery& rows = read.query();
    const bool isRawData = table.name == QLatin1String("tblrawdata");
    const int rawDataColumn = int(table.columns.indexOf(QStringLiteral("Data")));
    qint64 row = 0;
    QStringList values;
    while (rows.next()) {
        values.clear();
        for (int i = 0; i < table.columns.size(); ++i) {
            const QVariant value = rows.value(i + 1);
            const QString text = value.isNull() ? QString() : value.toString();
            values.append(isRawData && i == rawDataColumn ? rawDataValue(text) : text);
        }
        bool encodable = true;
        const QByteArray bytes = Ansi::fromUnicode(line(table, values), &encodable) + "\r\n";
        if (!encodable)
            m_lossy.append({table.name, rows.value(0).toString()});
        if (m_file->write(bytes) != bytes.size())
            return writeFailed(error);
        ++row;
        if (progress)
            progress(table, row, rowCount, false);
    }
    if (rows.lastError().isValid())
        return readFailed(rows.lastError().text().simplified());
    if (progress)
        progress(table, qMax(row, rowCount), qMax(row, rowCount), true);
    return true;
}

bool Writer::commit(QString* error)
{
    if (!m_file)
        return false;
    const bool done = m_file->commit();
    if (!done)
        writeFailed(error);
    m_file.reset();
    return done;
}

Outcome writeBackup(const QString& path, const Groups& groups, const QString& connection,
                    const Progress& progress)
{
    Outcome outcome;
    Writer writer(path);
    if (!writer.begin(&outcome.error))
        return outcome;
    for (const Table& table : tables()) {
        if (table.inBackup(groups) && !writer.writeTable(table, connection, &outcome.error, progress))
            return outcome;
    }
    outcome.written = writer.commit(&outcome.error);
    outcome.lossy = writer.lossyRows();
    return outcome;
}

QString lossyRowsText(const QList<LossyRow>& rows)
{
    QStringList tablesInOrder;
    QMap<QString, QStringList> keys;
    for (const LossyRow& row : rows) {
        if (!keys.contains(row.table))
            tablesInOrder.append(row.table);
        keys[row.table].append(row.key);
    }
    QStringList parts;
    for (const QString& name : tablesInOrder) {
        const QStringList& all = keys.value(name);
        const Table* t = table(name);
        QString part = QStringLiteral("%1 %2 %3").arg(name, t ? t->key : QString(),
                                                      all.mid(0, KeysNamedPerTable).join(QStringLiteral(", ")));
        if (all.size() > KeysNamedPerTable)
            part += QStringLiteral(" and %1 more").arg(all.size() - KeysNamedPerTable);
        parts.append(part);
    }
    return QStringLiteral("Some values hold characters that the backup file cannot carry; they were written "
                          "with \"?\" in their place. Rows: ")
        + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

Outcome writeAutomatedBackup(const QString& folder)
{
    Outcome outcome;
    if (!OpenDatabase(&outcome.error)) {
        CloseDatabase();
        return outcome;
    }
    outcome = writeBackup(QDir(folder).filePath(AutomatedBackupFile), Groups::all(), DbConnection);
    CloseDatabase();
    return outcome;
}

} // namespace Backup
