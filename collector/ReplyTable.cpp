/*
 * Parses a reply table file into prompt and reply pairs and looks up replies by prompt. parse()
 * decodes the bytes with Ansi::toUnicode, and readFields() flattens the text into one list of
 * fields. The fields are then paired in order, so a line break does not restart the pairing.
 * load() reads the file from a folder, and LookupReply() matches a chunk against the prompts.
 */
#include "collector/ReplyTable.h"

#include "platform/Ansi.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace Collector {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The fields of the file in order.
QStringList readFields(const QString& text)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        if (isLineEnd(text[i])) {
            ++i;
            continue;
        }
        QString field;
        if (text[i] == u'"') {
            // A quoted field ends at the next quote, and a quote inside it cannot be escaped. Text
            // after the closing quote is dropped, and a missing closing quote takes the rest of
            // the text.
            const qsizetype close = text.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            field = text.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            while (i < n && text[i] != u',' && !isLineEnd(text[i]))
                ++i;
        } else {
            qsizetype end = i;
            while (end < n && text[end] != u',' && !isLineEnd(text[end]))
                ++end;
            qsizetype last = end;
            while (last > i && isBlank(text[last - 1]))
                --last;
            field = text.mid(i, last - i);
            i = end;
        }
        fields.append(field);
        if (i < n && text[i] == u',') {
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
            // "prompt," ends its line with an empty field.
            if (i >= n || isLineEnd(text[i]))
                fields.append(QString());
        }
    }
    return fields;
}

} // namespace

ReplyTable ReplyTable::parse(const QByteArray& contents)
{
    const QStringList fields = readFields(Ansi::toUnicode(contents));
    ReplyTable table;
    // An odd field count leaves the last prompt with an empty reply: fields a, b, c give (a, b)
    // and (c, "").
    for (qsizetype i = 0; i < fields.size(); i += 2)
        table.m_entries.append({fields[i], i + 1 < fields.size() ? fields[i + 1] : QString()});
    return table;
}

ReplyTable ReplyTable::load(const QString& folder, const QString& fileName)
{
    QFile file(QDir(folder).filePath(fileName));
    // A missing or unreadable file gives an empty table, so no chunk gets a reply.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QString LookupReply(const ReplyTable& table, const QString& chunk)
{
    // The whole chunk must match exactly; with duplicate prompts the first entry wins, and no
    // match returns an empty string.
    for (const ReplyTable::Entry& entry : table.entries()) {
        if (entry.prompt == chunk)
            return entry.reply;
    }
    return {};
}

QString ipCommandText(const QString& ipCommands)
{
    if (ipCommands == u"RETURN")
        return QStringLiteral("\r\n");
    if (ipCommands == u"ESCAPE")
        return QString(QChar(34));
    // Any other value gives an empty string.
    return {};
}

} // namespace Collector
