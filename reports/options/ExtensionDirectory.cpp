/*
 * Finds the extension numbers used in the call records and checks what the extension editor may
 * add. scan reads the Extension column in ID order, passes it to distinctExtensions 1000 values at
 * a time, and merges the batches through its own seen set, reporting the count read after each
 * batch and at the end.
 */
#include "reports/options/ExtensionDirectory.h"

#include "shared/PreparedStatement.h"

#include <QSet>
#include <QSqlQuery>

namespace Reports {

namespace ExtensionDirectory {

QStringList distinctExtensions(const QVariantList& values)
{
    QStringList numbers;
    QSet<QString> seen;
    for (const QVariant& value : values) {
        if (value.isNull())
            continue;
        const QString number = value.toString();
        // Trimming is used only for the blank test, and the kept value is untrimmed, so " 12" and
        // "12" count as two numbers.
        if (number.trimmed().isEmpty() || number.startsWith(QLatin1Char('T')))
            continue;
        if (!seen.contains(number)) {
            seen.insert(number);
            numbers.append(number);
        }
    }
    return numbers;
}

bool scan(const QString& connection, const std::function<void(qint64)>& progress, QStringList* numbers,
          QString* error)
{
    PreparedStatement statement(connection);
    const QString failed = QStringLiteral("The call records could not be read: ");
    if (!statement.run(QStringLiteral("SELECT Extension FROM tblphonedata ORDER BY ID"))) {
        *error = failed + statement.lastError();
        return false;
    }
    QSqlQuery& query = statement.query();
    // Values are gathered in batches so the distinct list keeps the order of first occurrence.
    QVariantList batch;
    QStringList found;
    QSet<QString> seen;
    qint64 read = 0;
    // distinctExtensions removes repeats only within one batch, so seen removes a number that
    // already came up in an earlier batch.
    auto flush = [&] {
        for (const QString& number : distinctExtensions(batch)) {
            if (!seen.contains(number)) {
                seen.insert(number);
                found.append(number);
            }
        }
        batch.clear();
    };
    while (query.next()) {
        batch.append(query.value(0));
        ++read;
        // With 2500 records, progress is told 1000, 2000 and, after the last flush, 2500.
        if (batch.size() == 1000) {
            flush();
            progress(read);
        }
    }
    flush();
    progress(read);
    // A failed read also ends the loop, so the read state is checked only after the loop; *numbers
    // changes only on success.
    if (statement.readFailed()) {
        *error = failed + statement.lastError();
        return false;
    }
    *numbers = found;
    return true;
}

QString addRefusal(const QString& number, const QList<ListRow>& rows)
{
    // The length is checked first, so "1234567" is refused as too long. The duplicate test
    // compares whole numbers exactly, case included.
    if (number.size() > NumberWidth)
        return TooLongMessage;
    if (number.isEmpty())
        return {};
    for (const ListRow& row : rows) {
        if (row.text == number)
            return DuplicateMessage;
    }
    return {};
}

QStringList tooLongNumbers(const QList<ListRow>& rows)
{
    QStringList numbers;
    for (const ListRow& row : rows) {
        if (row.text.size() > NumberWidth)
            numbers.append(row.text);
    }
    return numbers;
}

} // namespace ExtensionDirectory

} // namespace Reports
