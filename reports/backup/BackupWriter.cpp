#include "reports/backup/BackupWriter.h"

#include "platform/Ansi.h"
#include "platform/RestrictedFile.h"
#include "platform/WriteError.h"
#include "reports/common/ReadSnapshot.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/RowReader.h"

#include <QDir>
#include <QMap>
#include <QSqlError>

#include <algorithm>
#include <optional>

namespace Reports {

namespace Backup {

namespace {

// Keys named per table in a message about lossy rows; the rest are counted.
constexpr int KeysNamedPerTable = 10;

// Bytes gathered before they are written to the file.
constexpr qsizetype FlushBytes = 1024 * 1024;

// The columns read: the key, then the columns written.
QStringList selectList(const Table& table, const SqlDialect& dialect)
{
    QStringList names{dialect.name(table.key)};
    for (const QString& column : table.columns)
        names.append(dialect.name(column));
    return names;
}

// A raw row's Data without the line end its record was stored with, as
// text or as bytes.
template <typename View>
View withoutLineEnd(View data)
{
    qsizetype end = data.size();
    while (end > 0 && (data[end - 1] == u'\r' || data[end - 1] == u'\n'))
        --end;
    return data.first(end);
}

// Appends a value as literal() writes it, straight in the file's bytes;
// false when a character has no ANSI byte (a "?" stands for it).
bool appendLiteral(QByteArray& out, QStringView value)
{
    bool encodable = true;
    out += '\'';
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            if (u == u'\'')
                out += '\'';
            continue;
        }
        int byte = Ansi::code(c);
        if (byte < 0) {
            byte = '?';
            encodable = false;
        }
        out += char(byte);
    }
    out += '\'';
    return encodable;
}

// The same, for a value given as the UTF-8 bytes the server sent, without
// decoding them first: *encodable is cleared when a character has no ANSI
// byte. A character beyond UTF-16's first plane is two UTF-16 units, and as
// in appendLiteral() each of them becomes a "?". False, with out as it was,
// when the bytes are not well-formed UTF-8: the caller writes the decoded text.
bool appendUtf8Literal(QByteArray& out, QByteArrayView value, bool* encodable)
{
    const qsizetype start = out.size();
    // A byte gives at most two (an apostrophe doubled), and two apostrophes.
    out.resize(start + value.size() * 2 + 2);
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(value.data());
    const auto* const end = from + value.size();
    bool lossless = true;
    *to++ = '\'';
    while (from < end) {
        const unsigned char lead = *from;
        if (lead < 0x80) {
            *to++ = char(lead);
            if (lead == '\'')
                *to++ = '\'';
            ++from;
            continue;
        }
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4                                                 ? 4
                                                                                           : 0;
        if (length == 0 || end - from < length) {
            out.resize(start);
            return false;
        }
        char32_t point = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((from[i] & 0xC0) != 0x80) {
                out.resize(start);
                return false;
            }
            point = (point << 6) | (from[i] & 0x3F);
        }
        // Overlong forms, surrogates and points beyond Unicode are not UTF-8.
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)))
            || (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
            out.resize(start);
            return false;
        }
        from += length;
        if (length == 4) {
            *to++ = '?';
            *to++ = '?';
            lossless = false;
            continue;
        }
        const int byte = Ansi::code(QChar(char16_t(point)));
        lossless &= byte >= 0;
        *to++ = byte >= 0 ? char(byte) : '?';
    }
    *to++ = '\'';
    out.resize(to - out.constData());
    *encodable &= lossless;
    return true;
}

// On MariaDB the driver's work for each value it hands over is most of the
// read of a table with many columns, and the server's compression of what it
// sends is most of its own. So the server joins a row's values into one text,
// a unit separator between them and NULL as an empty text, and they are
// quoted here. A row whose text does not split into its values (a value holds
// the separator) or that is longer than the page holds is read again value by
// value. Not for raw data, whose line end is cut here.
constexpr char Separator = '\x1f';

bool readsJoined(const Table& table, const SqlDialect& dialect)
{
    return dialect.server() == SqlDialect::Server::MySql && table.paged && table.name != QLatin1String("tblrawdata");
}

QString joinedValues(const Table& table, const SqlDialect& dialect)
{
    QStringList values;
    for (const QString& column : table.columns)
        values.append(QStringLiteral("IFNULL(%1, '')").arg(dialect.name(column)));
    return QStringLiteral("CONCAT_WS('") + QLatin1Char(Separator) + QStringLiteral("', ") + values.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

// Appends the literals of a joined row's count values, joined by commas;
// false, with out as it was, when the text does not hold count values.
bool appendJoined(QByteArray& out, QByteArrayView text, qsizetype count, bool* encodable)
{
    if (std::count(text.begin(), text.end(), Separator) != count - 1)
        return false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype to = text.indexOf(Separator, from);
        if (to < 0)
            to = text.size();
        if (i > 0)
            out += ',';
        const QByteArrayView value = text.sliced(from, to - from);
        if (!appendUtf8Literal(out, value, encodable))
            *encodable &= appendLiteral(out, QString::fromUtf8(value));
        from = to + 1;
    }
    return true;
}

// Appends the literals of the current row's values in columns 1 to count of
// the read (the key is column 0), joined by commas; false when a character
// has no ANSI byte.
bool appendLiterals(QByteArray& out, const RowReader& rows, int count, int rawDataColumn)
{
    bool encodable = true;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            out += ',';
        if (const std::optional<QByteArrayView> raw = rows.utf8(i)) {
            if (appendUtf8Literal(out, i == rawDataColumn ? withoutLineEnd(*raw) : *raw, &encodable))
                continue;
        }
        const QStringView value = rows.text(i);
        encodable &= appendLiteral(out, i == rawDataColumn ? withoutLineEnd(value) : value);
    }
    return encodable;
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
         QStringLiteral("ID"),
         true},
        {QStringLiteral("tblrawdata"), {"Data", "SiteID"}, {}, QStringLiteral("ID"), true},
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
    return withoutLineEnd(QStringView(data)).toString();
}

QString line(const Table& table, const QStringList& values)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QString& value : values)
        literals.append(literal(value));
    return table.head() + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

Writer::Writer(const QString& path)
    : m_path(path) { }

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
    if (!count.run(QStringLiteral("SELECT COUNT(*) FROM ") + table.name) || !count.nextRow())
        return readFailed(count.lastError());
    const qint64 rowCount = count.query().value(0).toLongLong();
    count.query().finish();

    const bool joined = readsJoined(table, *dialect);
    const QStringList columns = selectList(table, *dialect);
    RowReader rows(connection);
    // The server reads and sends the next pages while this one is written.
    rows.setReadAhead(true);
    if (!rows.open({joined ? QStringList{columns.first(), joinedValues(table, *dialect)} : columns, table.name, {}, {}, table.paged ? QStringList{columns.first()} : QStringList{}}))
        return readFailed(rows.lastError());
    const QByteArray head = Ansi::fromUnicode(table.head());
    // Data of a raw row, in the read's columns (the key comes first).
    const int rawDataColumn = table.name == QLatin1String("tblrawdata")
        ? int(table.columns.indexOf(QStringLiteral("Data"))) + 1
        : -1;
    const int valueCount = int(table.columns.size());
    std::unique_ptr<RowReader> single; // a joined row's values by themselves
    QByteArray bytes;
    bytes.reserve(FlushBytes + 64 * 1024);
    const auto flush = [&] {
        const bool written = m_file->write(bytes) == bytes.size();
        bytes.resize(0); // keeps the buffer
        return written;
    };
    qint64 row = 0;
    while (rows.next()) {
        bytes += head;
        bool encodable = true;
        if (!joined) {
            encodable = appendLiterals(bytes, rows, valueCount, rawDataColumn);
        } else if (const std::optional<QByteArrayView> text = rows.utf8(1);
                   !text || !appendJoined(bytes, *text, valueCount, &encodable)) {
            if (!single)
                single = std::make_unique<RowReader>(connection);
            if (!single->open({columns, table.name, columns.first() + QStringLiteral(" = ?"), {rows.string(0)}, {columns.first()}})
                || !single->next())
                return readFailed(single->failed() ? single->lastError()
                                                   : QStringLiteral("The row %1 %2 went while it was read.")
                                                         .arg(table.key, rows.string(0)));
            encodable = appendLiterals(bytes, *single, valueCount, rawDataColumn);
        }
        bytes += ")\r\n";
        if (!encodable)
            m_lossy.append({table.name, rows.string(0)});
        if (bytes.size() >= FlushBytes && !flush())
            return writeFailed(error);
        ++row;
        if (progress)
            progress(table, row, rowCount, false);
    }
    if (rows.failed())
        return readFailed(rows.lastError());
    if (!flush())
        return writeFailed(error);
    if (progress)
        progress(table, qMax(row, rowCount), qMax(row, rowCount), true);
    return true;
}

bool Writer::commit(QString* error)
{
    if (!m_file)
        return false;
    QString why;
    const bool done = commitWritten(*m_file, &why);
    if (!done && error)
        *error = QStringLiteral("The backup file %1 cannot be written: %2").arg(QDir::toNativeSeparators(m_path), why);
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
    // Every table is read in one snapshot: a batch the processor moves
    // meanwhile (its calls stored and its raw rows deleted at once) is then
    // in the file once, as calls or as raw rows.
    std::optional<ReadSnapshot> snapshot;
    if (const std::optional<SqlDialect> dialect = Database::dialect(connection)) {
        snapshot.emplace(connection, dialect->server());
        if (!snapshot->error().isEmpty()) {
            outcome.error = QStringLiteral("The database cannot be read in one snapshot: ") + snapshot->error();
            return outcome;
        }
    }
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
        QString part = QStringLiteral("%1 %2 %3").arg(name, t ? t->key : QString(), all.mid(0, KeysNamedPerTable).join(QStringLiteral(", ")));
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
    // Unattended: each call waits for its answer within the long run's
    // limit, so a server that stops answering ends the backup.
    const QString connection = QStringLiteral("AutomatedBackup");
    Outcome outcome;
    if (Database::openConnection(jobDatabaseSettings(), connection, &outcome.error))
        outcome = writeBackup(QDir(folder).filePath(AutomatedBackupFile), Groups::all(), connection);
    Database::closeConnection(connection);
    return outcome;
}

} // namespace Backup

} // namespace Reports
