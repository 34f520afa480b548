/*
 * Keeps each registry hive in its own .reg text file, stored in the export format. Reads parse the
 * hive file, and each parse is cached by the file's identity. Every write goes through modify,
 * which holds the hive's flock-held lock file while it loads the hive, applies a change,
 * re-serializes it and replaces the file by rename when the bytes differ. Parsing keeps the
 * comment lines, unreadable lines and keys of other hives as text, so a rewrite writes them back:
 * leading lines, lines kept within a section, and trailing blocks. importFile applies a .reg
 * file's sections to each hive they name, and readFile returns those sections without applying
 * them.
 */
#include "platform/Registry.h"

#include "platform/Ansi.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/TextDecoding.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Registry {

namespace {

// Returned by setValue when a value name holds a line break, which a value line cannot carry.
constexpr qint32 InvalidParameter = 87;
// Mode given to newly created hive and lock files; fchmod sets it exactly, so the umask does not
// narrow a replaced hive's mode.
constexpr mode_t kNewFileMode = 0660;
// Every serialized hive starts with this line; parseFile accepts it or kOldHeader as a .reg file's
// header.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
// A file headed by this line has its hex text values decoded by Ansi rather than as UTF-16LE.
const QString kOldHeader = QStringLiteral("REGEDIT4");

// Full root name, used in key lines and by rootName; short name, used in the hive's file name and
// also accepted in key lines.
struct HiveInfo {
    Hive hive;
    const char* root;
    const char* shortName;
};

// Each hive appears once; info, hiveFromRootName and hiveFromHandle take the first match.
constexpr std::array<HiveInfo, 6> kHives = {{
    {Hive::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {Hive::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {Hive::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {Hive::Users, "HKEY_USERS", "HKU"},
    {Hive::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {Hive::DynData, "HKEY_DYN_DATA", "HKDD"},
}};

// A hive not in the table falls back to the third entry, HKEY_LOCAL_MACHINE.
const HiveInfo& info(Hive hive)
{
    for (const HiveInfo& h : kHives) {
        if (h.hive == hive)
            return h;
    }
    return kHives[2];
}

// Every key and value name comparison in this file goes through this case-insensitive test.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Either name in any case matches, e.g. "hkcu" or "Hkey_Current_User" gives CurrentUser; any other
// name gives nullopt.
std::optional<Hive> hiveFromRootName(const QString& name)
{
    for (const HiveInfo& h : kHives) {
        if (same(name, QLatin1String(h.root)) || same(name, QLatin1String(h.shortName)))
            return h.hive;
    }
    return std::nullopt;
}

// A key path below its top key, without leading or doubled backslashes;
// trailing backslashes are dropped. nullopt when the path cannot name a key.
std::optional<QString> normalPath(const QString& path)
{
    // Examples: "Software\\App\\" gives "Software\\App"; "" and "\\" give "" (the top key itself);
    // "\\Software" and "A\\\\B" hold an empty part and give nullopt.
    QString p = path;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    if (p.isEmpty())
        return p;
    for (const QString& part : p.split(QLatin1Char('\\'))) {
        if (part.isEmpty() || part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r')))
            return std::nullopt;
    }
    return p;
}

// A CR or LF in a value name would split the value line when the hive is written.
bool validValueName(const QString& name)
{
    return !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

// The backslash check keeps a name prefix from matching: path "Software\\App" is below "Software",
// but for key "Soft" the character after the prefix is 'w', so it is not. An empty key is the top
// key, above every path.
bool isAtOrBelow(const QString& path, const QString& key)
{
    return key.isEmpty() || same(path, key)
        || (path.size() > key.size() && path.startsWith(key, Qt::CaseInsensitive)
            && path.at(key.size()) == QLatin1Char('\\'));
}

// ---- the hive in memory ---------------------------------------------------

// A line of a hive file that is not read as a value (a comment, or a line
// the parser cannot read, such as a value with its closing quote missing).
// It is written back as it stands, before the value it stood before.
struct KeptLine {
    // May equal the section's value count, which places the line after the last value.
    qsizetype before = 0; // index of the value it stands before
    QString text;
};

// One key: its path below the top key (empty for the top key itself), its values in file order,
// and the lines kept among them.
struct Section {
    QString path;
    QList<Value> values;
    QList<KeptLine> kept;
};

// The hive as this file holds it in memory: sections in the order they will be written, plus raw
// lines that are written back as they stood.
struct HiveData {
    QList<Section> sections;
    QStringList leading;  // kept lines before the first key
    QStringList trailing; // keys that cannot be read or belong to another hive, each with its lines

    // Matches only the named key itself, case-insensitively, not keys below it.
    Section* find(const QString& path)
    {
        for (Section& s : sections) {
            if (same(s.path, path))
                return &s;
        }
        return nullptr;
    }

    // A key exists when a section names it or any key below it, so a key known only through a
    // descendant's section still opens; the empty path (the top key) always exists.
    bool exists(const QString& path) const
    {
        for (const Section& s : sections) {
            if (isAtOrBelow(s.path, path))
                return true;
        }
        return path.isEmpty();
    }

    // The path spelt as the keys along it were first written.
    QString existingCase(const QString& path) const
    {
        // Example: with a section "Software\\Vendor", the path "SOFTWARE\\vendor\\New" shares two
        // parts with it and comes back as "Software\\Vendor\\New". The longest shared prefix wins,
        // and on a tie the first section found wins.
        const QStringList parts = path.split(QLatin1Char('\\'));
        QStringList best;
        for (const Section& s : sections) {
            const QStringList known = s.path.split(QLatin1Char('\\'));
            qsizetype common = 0;
            while (common < parts.size() && common < known.size() && same(parts[common], known[common]))
                ++common;
            if (common > best.size())
                best = known.mid(0, common);
        }
        return (best + parts.mid(best.size())).join(QLatin1Char('\\'));
    }

    // A missing key is appended at the end of the list, so new keys are written after the existing
    // ones.
    Section& section(const QString& path)
    {
        if (Section* s = find(path))
            return *s;
        // The top key's path is empty, so it has nothing to respell.
        sections.append({path.isEmpty() ? path : existingCase(path), {}, {}});
        return sections.last();
    }

    // Replaces the first value of that name in place, keeping its position and the spelling of its
    // name; otherwise the value is appended at the end.
    void setValue(const QString& path, const Value& value)
    {
        Section& s = section(path);
        for (Value& v : s.values) {
            if (same(v.name, value.name)) {
                const QString name = v.name;
                v = value;
                v.name = name;
                return;
            }
        }
        s.values.append(value);
    }

    // Removes every value of the name. It walks backwards so the indices still to visit stay
    // valid, and it shifts the kept lines that stood after the removed value so they stay between
    // the same values. False when the key has no section or no such value.
    bool removeValue(const QString& path, const QString& name)
    {
        Section* s = find(path);
        if (!s)
            return false;
        bool removed = false;
        for (qsizetype i = s->values.size() - 1; i >= 0; --i) {
            if (!same(s->values[i].name, name))
                continue;
            s->values.removeAt(i);
            for (KeptLine& line : s->kept) {
                if (line.before > i)
                    --line.before;
            }
            removed = true;
        }
        return removed;
    }

    // Removes a key and every key below it; the key above stays.
    bool removeKey(const QString& path)
    {
        // removeIf returns how many sections went, so removed is true when at least one section
        // was at or below the path.
        const bool removed = sections.removeIf([&](const Section& s) { return isAtOrBelow(s.path, path); }) > 0;
        // If no section names the parent any more, one is added so the parent still exists. A key
        // directly under the top key has no backslash, and its parent, the top key, always exists.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
        if (removed && slash > 0 && !exists(path.left(slash)))
            section(path.left(slash));
        return removed;
    }
};

// ---- reading the file format ----------------------------------------------

struct ParsedValue {
    // remove marks a "Name"=- line, which deletes the value when applied.
    Value value;
    bool remove = false;
};

// hive is nullopt when the root name is unknown; remove marks a "[-...]" line, which deletes the
// key and everything below it.
struct ParsedSection {
    bool readable = true; // false: a key line that cannot be read
    std::optional<Hive> hive;
    QString path;
    bool remove = false;
    QList<ParsedValue> values;
    QList<KeptLine> kept; // before: index into values
    QStringList lines;    // every line of the section, as it stands
};

// header is the first non-blank line when that line does not start with '['; it is empty
// otherwise.
struct ParsedFile {
    QString header;
    QStringList leading; // lines before the first key
    QList<ParsedSection> sections;
};

// Reads a quoted text starting at line[pos] == '"'; pos ends past the
// closing quote. Only \\ and \" are escapes; any other backslash stands.
std::optional<QString> readQuoted(const QString& line, qsizetype& pos)
{
    // Example: a backslash before a quote gives a plain quote, two backslashes give one, and a
    // backslash before 'y' stays as a backslash followed by 'y'. With no closing quote the result
    // is nullopt and pos is left at the end of the line.
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c == QLatin1Char('\\') && pos + 1 < line.size()
            && (line.at(pos + 1) == QLatin1Char('\\') || line.at(pos + 1) == QLatin1Char('"')))
            ++pos;
        out.append(line.at(pos));
    }
    return std::nullopt;
}

// Each comma-separated item must be one or two hex digits. Empty items, such as one after a
// trailing comma, are skipped, so an empty list gives no bytes; "1ff" gives nullopt.
std::optional<QByteArray> readHexBytes(const QString& list)
{
    QByteArray out;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString digits = item.trimmed();
        if (digits.isEmpty())
            continue;
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 2)
            return std::nullopt;
        out.append(static_cast<char>(byte));
    }
    return out;
}

// Drops one trailing NUL, the terminator that dataText adds when it writes a text as hex.
QString textFromBytes(const QByteArray& bytes, bool unicode)
{
    QString text;
    if (unicode) {
        QStringDecoder utf16(QStringConverter::Utf16LE);
        text = utf16(bytes);
    } else {
        text = Ansi::toUnicode(bytes);
    }
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// The data after "Name"=; unicode tells whether hex(1) texts are UTF-16.
std::optional<ParsedValue> readData(const QString& data, bool unicode)
{
    ParsedValue out;
    Value& v = out.value;
    // "-" as the data deletes the value.
    if (data == QLatin1String("-")) {
        out.remove = true;
        return out;
    }
    // The quoted text must be the whole data; anything but blanks after the closing quote makes
    // the line unreadable.
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const std::optional<QString> text = readQuoted(data, pos);
        if (!text || !data.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        v.type = String;
        v.text = *text;
        return out;
    }
    // Up to eight hex digits, stored as four little-endian bytes; e.g. dword:00000102 gives the
    // bytes 02 01 00 00.
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QString digits = data.mid(6).trimmed();
        const quint32 number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return std::nullopt;
        v.type = Dword;
        for (int i = 0; i < 4; ++i)
            v.data.append(static_cast<char>((number >> (8 * i)) & 0xFF));
        return out;
    }
    if (!data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype colon = data.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    // kind is the text between "hex" and the colon. It is empty for "hex:" (Binary) or "(N)" with
    // N in hex, e.g. "hex(7):" gives type 7; any other form is unreadable.
    const QString kind = data.left(colon).mid(3);
    quint32 type = Binary;
    if (!kind.isEmpty()) {
        bool ok = false;
        if (!kind.startsWith(QLatin1Char('(')) || !kind.endsWith(QLatin1Char(')')))
            return std::nullopt;
        type = kind.mid(1, kind.size() - 2).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    const std::optional<QByteArray> bytes = readHexBytes(data.mid(colon + 1));
    if (!bytes)
        return std::nullopt;
    v.type = type;
    // For the types Value::isText counts as text, the bytes are decoded into text rather than kept
    // as bytes.
    if (v.isText())
        v.text = textFromBytes(*bytes, unicode);
    else
        v.data = *bytes;
    return out;
}

// '@' names the default value, which has an empty name; any other name must be quoted. Blanks
// around '=' are allowed.
std::optional<ParsedValue> readValueLine(const QString& line, bool unicode)
{
    qsizetype pos = 0;
    QString name;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else {
        const std::optional<QString> quoted = readQuoted(line, pos);
        if (!quoted)
            return std::nullopt;
        name = *quoted;
    }
    const QString rest = line.mid(pos).trimmed();
    if (!rest.startsWith(QLatin1Char('=')))
        return std::nullopt;
    std::optional<ParsedValue> value = readData(rest.mid(1).trimmed(), unicode);
    if (value)
        value->value.name = name;
    return value;
}

// Reads the text between the leading '[' and the last ']'. Example: "[-HKCU\\Software\\Old]" gives
// remove, CurrentUser and "Software\\Old". An unknown root still parses, with no hive; only a
// missing ']' or a bad path gives nullopt.
std::optional<ParsedSection> readSectionLine(const QString& line)
{
    const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    ParsedSection out;
    QString full = line.mid(1, close - 1).trimmed();
    if (full.startsWith(QLatin1Char('-'))) {
        out.remove = true;
        full.remove(0, 1);
    }
    const qsizetype slash = full.indexOf(QLatin1Char('\\'));
    out.hive = hiveFromRootName(slash < 0 ? full : full.left(slash));
    const std::optional<QString> path = normalPath(slash < 0 ? QString() : full.mid(slash + 1));
    if (!path)
        return std::nullopt;
    out.path = *path;
    return out;
}

ParsedFile parse(const QByteArray& bytes)
{
    ParsedFile file;
    // Splitting on LF leaves any CR at each line's end; trimmed drops it for parsing, and
    // asItStands drops it from the text that is kept.
    QStringList lines = TextDecoding::decode(bytes).split(QLatin1Char('\n'));
    // Stays true when the file has no header, so only REGEDIT4 files decode hex text values
    // through Ansi.
    bool unicode = true;
    ParsedSection* current = nullptr;
    bool started = false;
    const auto asItStands = [&](qsizetype i) {
        QString line = lines[i];
        return line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        QString text = asItStands(i);
        // The first non-blank line is taken as the header only when it is not a key line; a key
        // line there falls through and is read as a section.
        if (!started && !line.isEmpty()) {
            started = true;
            if (!line.startsWith(QLatin1Char('['))) {
                file.header = line;
                unicode = line != kOldHeader;
                continue;
            }
        }
        // Long hex data continues on the next line after a backslash.
        while (line.endsWith(QLatin1Char('\\')) && line.contains(QLatin1String("=hex"), Qt::CaseInsensitive)
               && i + 1 < lines.size()) {
            // Joining happens only on lines holding "=hex", so a quoted text ending in a backslash
            // is not joined. The kept text gathers the original lines joined by LF, so it can be
            // written back line for line.
            line.chop(1);
            line += lines[++i].trimmed();
            text += QLatin1Char('\n') + asItStands(i);
        }
        // Blank lines are not kept; serialize writes its own blank line after each section.
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            std::optional<ParsedSection> section = readSectionLine(line);
            // An unreadable key line still opens a section, so the lines after it stay with it and
            // are written back as raw text.
            if (!section) {
                qWarning().noquote() << "Registry: unreadable key line kept as it stands:" << line;
                section = ParsedSection{};
                section->readable = false;
            }
            section->lines.append(text);
            file.sections.append(*section);
            // Reset after every append, so this never points into storage the append has moved.
            current = &file.sections.last();
            continue;
        }
        // Lines before the first key line go to leading unparsed, even when they look like values.
        if (!current) {
            file.leading.append(text);
            continue;
        }
        current->lines.append(text);
        if (!current->readable)
            continue;
        // A comment is kept with the index of the value that comes next, so it is written back
        // before that value.
        if (line.startsWith(QLatin1Char(';'))) {
            current->kept.append({current->values.size(), text});
        } else if (std::optional<ParsedValue> value = readValueLine(line, unicode)) {
            current->values.append(*value);
        } else {
            qWarning().noquote() << "Registry: unreadable line kept as it stands:" << line;
            current->kept.append({current->values.size(), text});
        }
    }
    return file;
}

// Used for import: sections and values take effect in file order, and kept lines are not carried
// into the hive. The section is created even with no values, so a "[key]" line alone creates the
// key.
void apply(HiveData& data, const ParsedSection& section)
{
    if (section.remove) {
        data.removeKey(section.path);
        return;
    }
    data.section(section.path);
    for (const ParsedValue& v : section.values) {
        if (v.remove)
            data.removeValue(section.path, v.value.name);
        else
            data.setValue(section.path, v.value);
    }
}

// Applies a section of the hive's own file, keeping the lines it could not
// read in their places.
void applyKeeping(HiveData& data, const ParsedSection& section)
{
    if (section.remove) {
        data.removeKey(section.path);
        return;
    }
    qsizetype next = 0;
    // Moves into the live section each kept line placed at or before the value about to be
    // applied, recording the live section's current value count. A line's place is relative to the
    // values the hive holds at that moment, since setValue may replace an earlier value rather
    // than append one.
    const auto keepUpTo = [&](qsizetype index) {
        for (; next < section.kept.size() && section.kept[next].before <= index; ++next) {
            Section& s = data.section(section.path);
            s.kept.append({s.values.size(), section.kept[next].text});
        }
    };
    data.section(section.path);
    for (qsizetype i = 0; i < section.values.size(); ++i) {
        keepUpTo(i);
        const ParsedValue& v = section.values[i];
        if (v.remove)
            data.removeValue(section.path, v.value.name);
        else
            data.setValue(section.path, v.value);
    }
    // Kept lines after the last value, such as trailing comments, go at the end of the section.
    keepUpTo(section.values.size());
}

// ---- writing the file format ----------------------------------------------

QString quoted(const QString& text)
{
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again; this is the inverse of readQuoted.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Two lowercase digits per byte, comma-separated, on a single line; e.g. the bytes 0a and ff give
// "0a,ff".
QString hexList(const QByteArray& bytes)
{
    QStringList items;
    for (char b : bytes)
        items.append(QStringLiteral("%1").arg(static_cast<uchar>(b), 2, 16, QLatin1Char('0')));
    return items.join(QLatin1Char(','));
}

QString dataText(const Value& v)
{
    // Only String values free of CR, LF and NUL are written quoted; every other text type is
    // always written as hex.
    const bool plainText = v.type == String && !v.text.contains(QLatin1Char('\n'))
        && !v.text.contains(QLatin1Char('\r')) && !v.text.contains(QChar(0));
    if (plainText)
        return quoted(v.text);
    if (v.isText()) {
        // Texts that would break the line are kept as UTF-16 hex, NUL-ended.
        QByteArray utf16;
        // UTF-16LE code units plus a terminating NUL. serialize always writes kHeader, so a reread
        // decodes these bytes as UTF-16 and textFromBytes drops the NUL.
        for (QChar c : v.text + QChar(0)) {
            utf16.append(static_cast<char>(c.unicode() & 0xFF));
            utf16.append(static_cast<char>(c.unicode() >> 8));
        }
        return QStringLiteral("hex(%1):").arg(v.type, 0, 16) + hexList(utf16);
    }
    // A Dword whose data is not four bytes falls through to the general hex(type) form.
    if (v.type == Dword && v.data.size() == 4) {
        quint32 number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<uchar>(v.data[i]);
        return QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    if (v.type == Binary)
        return QStringLiteral("hex:") + hexList(v.data);
    return QStringLiteral("hex(%1):").arg(v.type, 0, 16) + hexList(v.data);
}

// Writes the current header whatever header the file had. Sections follow in list order under the
// hive's full root name, each ended by a blank line. The trailing blocks, as they stood, go after
// all of this hive's sections. modify compares the result with an earlier serialization to decide
// whether to write.
QByteArray serialize(Hive hive, const HiveData& data)
{
    QString out = kHeader + QLatin1String("\n\n");
    for (const QString& line : data.leading)
        out += line + QLatin1Char('\n');
    if (!data.leading.isEmpty())
        out += QLatin1Char('\n');
    const QString root = QLatin1String(info(hive).root);
    for (const Section& s : data.sections) {
        out += QLatin1Char('[') + root + (s.path.isEmpty() ? QString() : QLatin1Char('\\') + s.path)
            + QLatin1String("]\n");
        const auto writeKept = [&](qsizetype index, bool last) {
            for (const KeptLine& line : s.kept) {
                // When last is true, lines placed past the value count are also written, after the
                // final value.
                if (line.before == index || (last && line.before > index))
                    out += line.text + QLatin1Char('\n');
            }
        };
        for (qsizetype i = 0; i < s.values.size(); ++i) {
            writeKept(i, false);
            const Value& v = s.values[i];
            out += (v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name)) + QLatin1Char('=') + dataText(v)
                + QLatin1Char('\n');
        }
        writeKept(s.values.size(), true);
        out += QLatin1Char('\n');
    }
    for (const QString& block : data.trailing)
        out += block + QLatin1String("\n\n");
    return out.toUtf8();
}

// ---- files and locks ------------------------------------------------------

qint32 errorFromErrno(int error)
{
    // Maps errno values to the suite's Error codes; any errno not listed becomes IoFailed.
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Error::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return Error::DiskFull;
    default:
        return Error::IoFailed;
    }
}

qint32 failed(const QString& what, const QString& path)
{
    // errno is saved before logging, since the logging call may change it.
    const int error = errno;
    qWarning().noquote() << "Registry:" << what << path << "failed:" << strerror(error);
    return errorFromErrno(error);
}

QString registryFolder()
{
    // When set, ORVANE_REGISTRY holds every hive, including HKCU (see hiveFile).
    const QString folder = qEnvironmentVariable("ORVANE_REGISTRY");
    return folder.isEmpty() ? QStringLiteral("/var/lib/orvane/registry") : folder;
}

// A missing hive file loads as Success with an empty hive.
struct Loaded {
    qint32 status = Error::Success;
    HiveData data;
};

// The last parse of each hive file, with the identity of the file it came
// from. Writers replace a hive by renaming a new file over it, so a file with
// the same inode, size and change time holds the same text: the collector
// reads a setting at every receive event without parsing the hive each time.
struct ParsedHive {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec changed{};
    HiveData data;

    // Compares the device, inode, size and st_mtim from a fresh fstat with the values recorded at
    // parse time.
    bool matches(const struct stat& st) const
    {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size
            && changed.tv_sec == st.st_mtim.tv_sec && changed.tv_nsec == st.st_mtim.tv_nsec;
    }
};

// A hive or registry file opened for reading: a link to a regular file is
// read as that file; a FIFO, a device or a folder in its place is refused at
// once rather than waited on.
RegularFile::Opened openHive(QFile& file)
{
    const RegularFile::Opened opened = RegularFile::open(file.fileName(), O_RDONLY, RegularFile::Links::Follow);
    // When QFile cannot adopt the descriptor, it is closed here and EIO reported, so no descriptor
    // leaks; otherwise QFile owns it and closes it.
    if (opened.ok() && !file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return {-1, EIO, file.errorString()};
    }
    return opened;
}

QString hiveProblem(const QString& path, const RegularFile::Opened& opened)
{
    return QStringLiteral("The registry file %1 cannot be read: %2").arg(path, opened.why);
}

Loaded load(Hive hive)
{
    // Shared by every caller in the process and keyed by file name. The lock is held only for the
    // lookup and the insert, not while parsing, and both copy the HiveData.
    static QHash<QString, ParsedHive> parsed;
    static QMutex parsedLock;
    Loaded out;
    QFile file(hiveFile(hive));
    const RegularFile::Opened opened = openHive(file);
    // A hive that was never written reads as empty; only its top key exists.
    if (opened.missing())
        return out;
    if (!opened.ok()) {
        out.status = errorFromErrno(opened.code);
        qWarning().noquote() << "Registry:" << hiveProblem(file.fileName(), opened);
        return out;
    }
    struct stat st { };
    // If fstat fails, the file is parsed and the cache is neither read nor updated.
    const bool known = ::fstat(file.handle(), &st) == 0;
    if (known) {
        const QMutexLocker locked(&parsedLock);
        const auto cached = parsed.constFind(file.fileName());
        if (cached != parsed.constEnd() && cached->matches(st)) {
            out.data = cached->data;
            return out;
        }
    }
    // What is not this hive's and readable is kept as it stands, so a
    // rewrite loses no line a person wrote.
    const ParsedFile parsedFile = parse(file.readAll());
    out.data.leading = parsedFile.leading;
    for (const ParsedSection& section : parsedFile.sections) {
        // Sections of this hive are applied in file order, so a later section of the same key
        // overrides an earlier one. Sections of other hives and unreadable ones go to trailing as
        // raw text.
        if (section.readable && section.hive == hive)
            applyKeeping(out.data, section);
        else
            out.data.trailing.append(section.lines.join(QLatin1Char('\n')));
    }
    if (known) {
        const QMutexLocker locked(&parsedLock);
        parsed.insert(file.fileName(), {st.st_dev, st.st_ino, st.st_size, st.st_mtim, out.data});
    }
    return out;
}

// Writes bytes to a new file beside path and renames it over path, keeping
// the mode of the file it replaces.
qint32 replaceFile(const QString& path, const QByteArray& bytes)
{
    struct stat existing { };
    // Only the permission bits of the existing file are kept; 0660 when it does not exist yet.
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &existing) == 0
        ? (existing.st_mode & 07777)
        : kNewFileMode;
    const QFileInfo target(path);
    // The temporary file sits in the same folder as its target, so the rename stays on one
    // filesystem.
    QByteArray temp = QFile::encodeName(target.absolutePath() + QLatin1String("/.")
                                        + target.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failed(QStringLiteral("creating a file beside"), path);
    qsizetype written = 0;
    // Repeats short writes and retries on EINTR; any other error stops the loop, leaving written
    // short.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        written += n;
    }
    // fsync runs before the rename, so the new file's bytes are on disk before it takes the old
    // file's name.
    const bool ok = written == bytes.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const qint32 status = ok ? Error::Success : failed(QStringLiteral("writing"), path);
    ::close(fd);
    if (status == Error::Success && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
        return Error::Success;
    // On any failure the temporary file is removed and the old hive file stays as it was.
    const qint32 renameStatus = status != Error::Success ? status : failed(QStringLiteral("replacing"), path);
    ::unlink(temp.constData());
    return renameStatus;
}

// Holds the hive's lock file for the life of the object; reading the
// lock file is enough to take the lock. A link in its place is never
// followed (it would make the link's target), and a FIFO, a device or a
// folder is refused at once rather than waited on.
class HiveLock {
public:
    explicit HiveLock(const QString& hivePath)
    {
        // The lock file sits beside the hive, e.g. "HKLM.reg.lock".
        const QString path = hivePath + QLatin1String(".lock");
        const RegularFile::Opened opened = RegularFile::open(path, O_RDONLY | O_CREAT, RegularFile::Links::Refuse, kNewFileMode);
        // On failure m_fd stays -1, so the destructor closes nothing and status reports the error.
        if (!opened.ok()) {
            qWarning().noquote() << "Registry:" << QStringLiteral("The lock file %1 cannot be opened: %2").arg(path, opened.why);
            m_status = errorFromErrno(opened.code);
            return;
        }
        m_fd = opened.fd;
        int result;
        // Blocks until no other holder of the exclusive lock remains, retrying when a signal
        // interrupts; closing the descriptor in the destructor releases it.
        do {
            result = ::flock(m_fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0)
            m_status = failed(QStringLiteral("locking"), path);
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    qint32 status() const { return m_status; }

private:
    int m_fd = -1;
    qint32 m_status = Error::Success;
};

// Applies change to the hive under its lock and writes the hive back when
// the change succeeded and altered anything.
qint32 modify(Hive hive, const std::function<qint32(HiveData&)>& change)
{
    const QString path = hiveFile(hive);
    // The folder must exist before the lock file and the hive file can be made in it.
    if (!Folders::make(QFileInfo(path).absolutePath()))
        return failed(QStringLiteral("creating the folder of"), path);
    // The lock is held from load through the replace, so concurrent modifiers of one hive take
    // turns and none loses another's change.
    const HiveLock lock(path);
    if (lock.status() != Error::Success)
        return lock.status();
    Loaded loaded = load(hive);
    if (loaded.status != Error::Success)
        return loaded.status;
    const QByteArray before = serialize(hive, loaded.data);
    const qint32 status = change(loaded.data);
    // A failed change returns its status, and the file is left untouched.
    if (status != Error::Success)
        return status;
    const QByteArray after = serialize(hive, loaded.data);
    // An unchanged hive is still written when its file is missing, so createKey of a new key in a
    // fresh hive produces the file.
    if (after == before && QFile::exists(path))
        return Error::Success;
    return replaceFile(path, after);
}

// A .reg file read and parsed; an error when it is missing or unreadable or
// does not start with an export header.
qint32 parseFile(const QString& regFile, ParsedFile* parsed)
{
    QFile file(regFile);
    const RegularFile::Opened opened = openHive(file);
    if (opened.missing())
        return Error::FileNotFound;
    if (!opened.ok()) {
        qWarning().noquote() << "Registry:" << hiveProblem(regFile, opened);
        // Any failure to open other than a missing file is reported as AccessDenied.
        return Error::AccessDenied;
    }
    *parsed = parse(file.readAll());
    // A file with no header line, or any other header, gives InvalidData.
    if (parsed->header != kHeader && parsed->header != kOldHeader)
        return Error::InvalidData;
    return Error::Success;
}

} // namespace

// ---- public interface -----------------------------------------------------

QByteArray Value::bytes() const
{
    // Text types are converted by Ansi::fromUnicode with one NUL appended; other types return
    // their stored data.
    return isText() ? Ansi::fromUnicode(text) + '\0' : data;
}

const Value* Key::value(const QString& name) const
{
    // The first value whose name matches case-insensitively; an empty name finds the default
    // value.
    for (const Value& v : m_values) {
        if (same(v.name, name))
            return &v;
    }
    return nullptr;
}

std::optional<Hive> hiveFromHandle(quint32 handle)
{
    // The handle is compared with each Hive's underlying number; an unknown number gives nullopt.
    for (const HiveInfo& h : kHives) {
        if (static_cast<quint32>(h.hive) == handle)
            return h.hive;
    }
    return std::nullopt;
}

QString rootName(Hive hive)
{
    return QLatin1String(info(hive).root);
}

QString hiveFile(Hive hive)
{
    const QString fileName = QLatin1String(info(hive).shortName) + QLatin1String(".reg");
    // Without ORVANE_REGISTRY, HKCU lives under XDG_CONFIG_HOME, or ~/.config when that is unset
    // or relative; e.g. ".../orvane/registry/HKCU.reg".
    if (hive == Hive::CurrentUser && qEnvironmentVariableIsEmpty("ORVANE_REGISTRY")) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (!QDir::isAbsolutePath(config))
            config = QDir::homePath() + QLatin1String("/.config");
        return config + QLatin1String("/orvane/registry/") + fileName;
    }
    return registryFolder() + QLatin1Char('/') + fileName;
}

std::optional<QString> readProblem(Hive hive)
{
    QFile file(hiveFile(hive));
    const RegularFile::Opened opened = openHive(file);
    // A message only when the file exists but cannot be opened as a regular file.
    if (opened.ok() || opened.missing())
        return std::nullopt;
    return hiveProblem(file.fileName(), opened);
}

QList<QPair<QString, QString>> childEnvironment()
{
    const QString folder = qEnvironmentVariable("ORVANE_REGISTRY");
    // Passes ORVANE_REGISTRY on only when it is set, so child programs use the same hive files.
    if (folder.isEmpty())
        return {};
    return {{QStringLiteral("ORVANE_REGISTRY"), folder}};
}

// key may be null, which only tests whether the key exists.
qint32 openKey(Hive hive, const QString& path, Key* key)
{
    const std::optional<QString> p = normalPath(path);
    if (!p)
        return Error::BadPathname;
    Loaded loaded = load(hive);
    if (loaded.status != Error::Success)
        return loaded.status;
    if (!loaded.data.exists(*p))
        return Error::FileNotFound;
    if (key) {
        const Section* s = loaded.data.find(*p);
        // A key known only through keys below it has no section; it comes back spelt as asked,
        // with no values.
        key->m_path = s ? s->path : *p;
        key->m_values = s ? s->values : QList<Value>{};
    }
    return Error::Success;
}

qint32 createKey(Hive hive, const QString& path)
{
    const std::optional<QString> p = normalPath(path);
    if (!p)
        return Error::BadPathname;
    // The check outside the lock avoids rewriting the file for a key that exists; modify checks
    // again, since another writer may create the key in between.
    if (openKey(hive, *p) == Error::Success)
        return Error::Success;
    return modify(hive, [&](HiveData& data) {
        if (!data.exists(*p))
            data.section(*p);
        return Error::Success;
    });
}

qint32 setValue(Hive hive, const QString& path, const Value& value)
{
    const std::optional<QString> p = normalPath(path);
    if (!p)
        return Error::BadPathname;
    if (!validValueName(value.name))
        return InvalidParameter;
    // Setting a value creates its key when missing; the keys above it then exist through it.
    return modify(hive, [&](HiveData& data) {
        data.setValue(*p, value);
        return Error::Success;
    });
}

qint32 setString(Hive hive, const QString& path, const QString& name, const QString& text)
{
    return setValue(hive, path, Value{name, String, text, {}});
}

qint32 setBinary(Hive hive, const QString& path, const QString& name, const QByteArray& data)
{
    return setValue(hive, path, Value{name, Binary, {}, data});
}

qint32 deleteValue(Hive hive, const QString& path, const QString& name)
{
    const std::optional<QString> p = normalPath(path);
    if (!p)
        return Error::BadPathname;
    // FileNotFound when the key or the value is missing, and then nothing is written.
    return modify(hive, [&](HiveData& data) {
        return data.removeValue(*p, name) ? Error::Success : Error::FileNotFound;
    });
}

qint32 deleteKey(Hive hive, const QString& path)
{
    const std::optional<QString> p = normalPath(path);
    if (!p)
        return Error::BadPathname;
    if (p->isEmpty())
        return Error::AccessDenied; // a top-level key cannot be deleted
    // Removes the key and every key below it; FileNotFound when none of them exists.
    return modify(hive, [&](HiveData& data) {
        return data.removeKey(*p) ? Error::Success : Error::FileNotFound;
    });
}

// nullopt for a bad path, a missing key or value, a value whose type is not text, or a hive that
// cannot be read.
std::optional<QString> readString(Hive hive, const QString& path, const QString& name)
{
    Key key;
    if (openKey(hive, path, &key) != Error::Success)
        return std::nullopt;
    const Value* v = key.value(name);
    if (!v || !v->isText())
        return std::nullopt;
    return v->text;
}

qint32 importFile(const QString& regFile)
{
    ParsedFile parsed;
    if (const qint32 status = parseFile(regFile, &parsed); status != Error::Success)
        return status;
    qint32 result = Error::Success;
    // Each hive is modified at most once under its own lock, in table order. Sections with no
    // hive, including unreadable ones, match no entry and are skipped.
    for (const HiveInfo& h : kHives) {
        QList<ParsedSection> mine;
        for (const ParsedSection& s : parsed.sections) {
            if (s.hive == h.hive)
                mine.append(s);
        }
        if (mine.isEmpty())
            continue;
        const qint32 status = modify(h.hive, [&](HiveData& data) {
            for (const ParsedSection& s : mine)
                apply(data, s);
            return Error::Success;
        });
        // Keeps the first failure while the remaining hives are still imported.
        if (result == Error::Success)
            result = status;
    }
    // Warnings come after the import, one for each section it skipped.
    for (const ParsedSection& s : parsed.sections) {
        if (!s.readable)
            qWarning().noquote() << "Registry: import of" << regFile << "skips an unreadable key line:"
                                 << s.lines.value(0);
        else if (!s.hive)
            qWarning().noquote() << "Registry: import of" << regFile << "skips a key of an unknown top-level key:"
                                 << s.path;
    }
    return result;
}

qint32 readFile(const QString& regFile, QList<FileKey>* keys)
{
    ParsedFile parsed;
    if (const qint32 status = parseFile(regFile, &parsed); status != Error::Success)
        return status;
    // keys may be null, which only checks that the file parses with a valid header; the list is
    // cleared only after that succeeds.
    if (keys) {
        keys->clear();
        for (const ParsedSection& s : parsed.sections) {
            // Removal lines are left out, since the result lists the keys and values the file
            // sets.
            if (!s.readable || !s.hive || s.remove)
                continue;
            FileKey key{*s.hive, s.path, {}};
            for (const ParsedValue& v : s.values) {
                if (!v.remove)
                    key.values.append(v.value);
            }
            keys->append(key);
        }
    }
    return Error::Success;
}

} // namespace Registry
