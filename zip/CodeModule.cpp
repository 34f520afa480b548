/*
 * Splits a Windows path into parts by first giving it one kind and then letting the mode pick a
 * part for that kind from the first or last backslash, the last dot and a drive colon. kindOf
 * tries its rules in order and the first that fits wins, so a path has exactly one kind; a path of
 * kind None gives the empty text for every mode.
 */
#include "zip/CodeModule.h"

namespace {

const QChar Backslash = QLatin1Char('\\');
const QChar Dot = QLatin1Char('.');
const QChar Colon = QLatin1Char(':');

enum class Kind {
    None,
    BareName,
    Folder,
    Drive,
    NoExtension,
    FilePath
};

// The first kind whose rule fits.
Kind kindOf(const QString& path)
{
    const bool dot = path.contains(Dot);
    const bool backslash = path.contains(Backslash);
    if (dot && !backslash && !path.contains(Colon))
        return Kind::BareName;
    // Tried before NoExtension, which "C:\Data\" would also fit; "C:\" has size 3 and goes on to
    // Drive.
    if (path.endsWith(Backslash) && path.size() > 3)
        return Kind::Folder;
    if ((path.size() == 3 && path.mid(1, 2) == QLatin1String(":\\"))
        || (path.size() == 2 && path.at(1) == Colon))
        return Kind::Drive;
    // Also fits paths with no dot, as the dot's index is then -1: "Data\Calls" gives 4 > -1, while
    // "file" has -1 against -1 and does not fit.
    if (path.lastIndexOf(Backslash) > path.lastIndexOf(Dot))
        return Kind::NoExtension;
    if (dot && backslash)
        return Kind::FilePath;
    return Kind::None;
}

bool secondIsColon(const QString& path)
{
    return path.size() >= 2 && path.at(1) == Colon;
}

QString afterLastBackslash(const QString& path)
{
    return path.mid(path.lastIndexOf(Backslash) + 1);
}

QString parentName(const QString& path)
{
    return afterLastBackslash(path.left(path.lastIndexOf(Backslash)));
}

} // namespace

QString PathPart(const QString& path, int mode)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return {};
    const bool file = kind == Kind::FilePath;
    const bool noExtension = kind == Kind::NoExtension;
    const bool bare = kind == Kind::BareName;
    const bool folder = kind == Kind::Folder;
    switch (mode) {
    case 1:
        if (file || noExtension)
            return afterLastBackslash(path);
        return bare ? path : QString();
    case 2:
        if (file) {
            const qsizetype start = path.lastIndexOf(Backslash) + 1;
            return path.mid(start, path.lastIndexOf(Dot) - start);
        }
        if (bare)
            return path.left(path.lastIndexOf(Dot));
        return noExtension ? afterLastBackslash(path) : QString();
    case 3:
        return file || bare ? path.mid(path.lastIndexOf(Dot) + 1) : QString();
    case 4: {
        QString part;
        if (file || noExtension)
            part = path.left(path.lastIndexOf(Backslash));
        else if (folder)
            part = path.chopped(1);
        else
            part = path; // bare name, drive
        // For "\\server\share\file.txt" the left part is "\\server\share"; one leading backslash
        // is dropped, giving "\server\share".
        if (part.startsWith(Backslash))
            part.remove(0, 1);
        return part;
    }
    case 5:
        return !bare && secondIsColon(path) ? path.left(2) : QString();
    case 6:
        return file || noExtension || folder ? parentName(path) : QString();
    case 7: {
        if (!(file || noExtension || folder))
            return {};
        QString rooted = path;
        // A relative path gets a leading backslash so the first folder is the text after the first
        // backslash: "Data\Calls" becomes "\Data\Calls" and gives "Data"; "C:\file.txt" has no
        // second backslash and gives empty.
        if (!secondIsColon(path) && !path.startsWith(Backslash))
            rooted.prepend(Backslash);
        const QString rest = rooted.mid(rooted.indexOf(Backslash) + 1);
        const qsizetype next = rest.indexOf(Backslash);
        return next < 0 ? QString() : rest.left(next);
    }
    case 8:
        return file || noExtension ? parentName(path) + path.mid(path.lastIndexOf(Backslash)) : QString();
    case 9: {
        if (!(file || noExtension || folder) || !secondIsColon(path))
            return {};
        const qsizetype first = path.indexOf(Backslash);
        const qsizetype second = path.indexOf(Backslash, first + 1);
        if (first < 0 || second < 0)
            return {};
        // Keeps "C:\" and adds the text between the first two backslashes: "C:\Data\Calls" gives
        // "C:\Data".
        return path.left(3) + path.mid(first + 1, second - first - 1);
    }
    case 10:
        return path;
    default:
        return {};
    }
}
