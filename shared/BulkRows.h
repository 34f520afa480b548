#pragma once

#include <QString>

// Many rows in one bound value, for inserts of many rows per statement:
// PostgreSQL reads arrays with unnest(), MariaDB 10.6+ and MySQL 8 read a
// JSON array of rows with JSON_TABLE.
namespace BulkRows {

// A PostgreSQL array in its text form, built an element at a time. Every text
// element is quoted (with its quotes and backslashes escaped), so an empty
// text stays '' and no element reads as NULL.
class ArrayText {
public:
    void reserve(qsizetype elements) { m_text.reserve(elements * 12 + 2); }

    void add(const QString& text);
    void add(qint64 number);
    void addNull();

    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : m_text + QLatin1Char('}'); }
    void clear() { m_text.clear(); }

private:
    void separate() { m_text += m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(','); }

    QString m_text;
};

// A JSON array of rows (each an array of values) in its text form, built a
// value at a time. Texts are quoted with JSON's escapes, so an empty text
// stays ''.
class JsonRows {
public:
    void beginRow();
    void add(const QString& text);
    void add(qint64 number);
    void addNull();

    QString text() const { return m_text.isEmpty() ? QStringLiteral("[]") : m_text + QLatin1String("]]"); }
    void clear() { m_text.clear(); }

private:
    void separate();

    QString m_text;
    bool m_first = true;
};

// True when a MySQL or MariaDB server of this VERSION() text has JSON_TABLE.
bool jsonTableIn(const QString& version);

} // namespace BulkRows
