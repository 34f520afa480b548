/*
 * Reads and writes INI-style profile files. Each call loads the whole file into an IniFile,
 * decoded with Ansi, and finds the key with find. Writers then save every line back through
 * QSaveFile. Section and key names match case-insensitively and without their surrounding blanks,
 * and the first matching key in any appearance of the section wins. A missing file reads as empty,
 * so lookups return their defaults and a write creates the file. A file that exists but cannot be
 * read makes writes fail.
 */
#include "platform/Profile.h"

#include "platform/Ansi.h"
#include "platform/RegularFile.h"
#include "platform/WriteError.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace Profile {

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // "[Name]" gives "Name". Without a closing bracket the rest of the line is the name, so "[ab"
    // gives "ab". Text after the bracket is ignored: "[a] x" gives "a".
    return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

std::optional<Entry> entryOf(const QString& line)
{
    const QString t = line.trimmed();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line needs a key before its '='. Lines starting with ';' or '[' never count, so "=x" and
    // "; a=b" give nothing.
    if (eq <= 0 || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // The value is everything after the first '=': "a=b=c" gives key a and value "b=c".
    return Entry{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

// One pair of matching quotes around a value is not part of it.
QString unquoted(const QString& value)
{
    // Both ends must carry the same mark: "a" and 'a' both give a, while "a' keeps its marks. A
    // lone quote character is kept.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString withoutTrailingBlanks(QString text)
{
    // Used only on getString's default, which loses its trailing spaces and tabs.
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
        text.chop(1);
    return text;
}

struct IniFile {
    QString path;
    QStringList lines;
    // The line end switches to \n only when the file has \n but no \r\n anywhere. A new,
    // single-line or mixed file is written with \r\n.
    QString lineEnd = QStringLiteral("\r\n");
    bool readable = true; // false when the file exists but cannot be read

    explicit IniFile(const QString& filePath)
        : path(filePath)
    {
        // A FIFO or a folder in the file's place is refused, never waited on.
        const RegularFile::Opened opened = RegularFile::open(path, O_RDONLY, RegularFile::Links::Follow);
        // A missing file leaves no lines and stays readable, so a write creates it.
        if (opened.missing())
            return;
        QFile file(path);
        if (!opened.ok() || !file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (opened.ok())
                ::close(opened.fd);
            readable = false;
            qWarning().noquote() << "Profile: cannot read" << path << ":"
                                 << (opened.ok() ? file.errorString() : opened.why);
            return;
        }
        const QString text = Ansi::toUnicode(file.readAll());
        if (text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("\r\n")))
            lineEnd = QStringLiteral("\n");
        // "a\r\nb\r\n" splits into "a\r", "b\r" and a final empty piece. That piece is dropped and
        // each trailing \r is chopped. An empty file splits into one empty piece, so last() always
        // exists.
        lines = text.split(QLatin1Char('\n'));
        if (lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
    }

    // Where a key stands: its line, or where a new one would go.
    struct Place {
        qsizetype keyLine = -1;    // the line of the key
        // This is the header line itself when the section holds only blanks, so a new key goes
        // straight after the header.
        qsizetype sectionEnd = -1; // the last non-blank line of the section's first appearance
    };

    // Names are looked up without their surrounding blanks, as they are read.
    Place find(const QString& sectionName, const QString& keyName) const
    {
        const QString section = sectionName.trimmed();
        const QString key = keyName.trimmed();
        Place place;
        bool inSection = false;
        bool inFirst = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (const std::optional<QString> name = sectionOf(lines[i])) {
                inSection = same(*name, section);
                // Later appearances of the same section are still searched for the key, but only
                // the first one sets where a new key goes.
                inFirst = inSection && place.sectionEnd < 0;
                if (inFirst)
                    place.sectionEnd = i;
                continue;
            }
            // Blank lines are skipped, so for "[a]", "x=1", "", "[b]" sectionEnd is 1 and a new
            // key lands before the blank line.
            if (inFirst && !lines[i].trimmed().isEmpty())
                place.sectionEnd = i;
            if (!inSection)
                continue;
            const std::optional<Entry> entry = entryOf(lines[i]);
            if (entry && same(entry->key, key)) {
                place.keyLine = i;
                // The first match wins; a later duplicate is never read, rewritten or deleted.
                return place;
            }
        }
        return place;
    }

    std::optional<QString> value(const QString& section, const QString& key) const
    {
        const Place place = find(section, key);
        if (place.keyLine < 0)
            return std::nullopt;
        // find matched this line through entryOf, so the entry exists.
        return unquoted(entryOf(lines[place.keyLine])->value);
    }

    bool save() const
    {
        QSaveFile file(path);
        bool encoded = true;
        // The last line is followed by a line end too.
        const QByteArray bytes = Ansi::fromUnicode(lines.join(lineEnd) + lineEnd, &encoded);
        if (!encoded)
            qWarning().noquote() << "Profile:" << path << "holds characters outside Windows-1252, written as '?'";
        QString reason;
        if (writeWhole(file, bytes, &reason))
            return true;
        qWarning().noquote() << "Profile: cannot write" << path << ":" << reason;
        return false;
    }
};

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

qint32 getString(const QString& section, const QString& key, const QString& defaultText, QString& result,
                 qint32 bufferSize, const QString& file)
{
    result.clear();
    // A buffer size of zero or less returns 0 with an empty result.
    if (bufferSize <= 0)
        return 0;
    // A found value loses one pair of quotes; the default loses only its trailing blanks.
    result = IniFile(file).value(section, key).value_or(withoutTrailingBlanks(defaultText));
    // One place is left over: bufferSize 5 keeps at most 4 characters, and the count returned is
    // the kept length.
    result.truncate(bufferSize - 1);
    return static_cast<qint32>(result.size());
}

QString readString(const QString& section, const QString& key, const QString& file, const QString& defaultText)
{
    return IniFile(file).value(section, key).value_or(defaultText);
}

qint32 getInt(const QString& section, const QString& key, qint32 defaultValue, const QString& file)
{
    const std::optional<QString> value = IniFile(file).value(section, key);
    // An empty value gives the default, as a missing one does.
    if (!value || value->isEmpty())
        return defaultValue;
    const QString text = value->trimmed();
    qsizetype pos = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        ++pos;
    quint32 number = 0;
    // Only leading ASCII digits are read, stopping at any other character: "12ab" gives 12, and
    // "abc" gives 0, not the default. The sum wraps at 32 bits, so "4294967297" gives 1.
    for (; pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 0x80; ++pos)
        number = number * 10 + static_cast<quint32>(text.at(pos).unicode() - '0');
    // A negative number is negated as unsigned and then cast: "-5" gives 4294967291, read back as
    // -5.
    return static_cast<qint32>(negative ? 0u - number : number);
}

bool writeString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    // A line break would split the entry and add lines of its own to the file.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) || key.trimmed().isEmpty()) {
        qWarning().noquote() << "Profile: refused to write a name or value with a line break, or no key, to" << file;
        return false;
    }
    IniFile ini(file);
    // A file that exists but cannot be read is never saved over, which would lose its other
    // entries.
    if (!ini.readable)
        return false;
    const IniFile::Place place = ini.find(section, key);
    if (place.keyLine >= 0) {
        // The key keeps its spelling from the file, without its indentation: writing KEY over "
        // key=1" gives "key=" and the new value.
        const QString line = entryOf(ini.lines[place.keyLine])->key + QLatin1Char('=') + value;
        // An unchanged line leaves the file unwritten and counts as success.
        if (ini.lines[place.keyLine] == line)
            return true;
        ini.lines[place.keyLine] = line;
    } else if (place.sectionEnd >= 0) {
        ini.lines.insert(place.sectionEnd + 1, key.trimmed() + QLatin1Char('=') + value);
    } else {
        // A section not yet in the file is added at its end, with the key below it.
        ini.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        ini.lines.append(key.trimmed() + QLatin1Char('=') + value);
    }
    return ini.save();
}

bool deleteKey(const QString& section, const QString& key, const QString& file)
{
    IniFile ini(file);
    if (!ini.readable)
        return false;
    const IniFile::Place place = ini.find(section, key);
    // A key that is missing, even from a missing file, counts as deleted, and nothing is written.
    if (place.keyLine < 0)
        return true;
    ini.lines.removeAt(place.keyLine);
    return ini.save();
}

} // namespace Profile
