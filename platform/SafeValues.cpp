/*
 * Character, name and path checks used before a value is written into a file that another program
 * runs.
 */
#include "platform/SafeValues.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace SafeValues {

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        // Tab, CR and LF count as control characters; characters from 0x80 upward do not.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool isAccountName(const QString& name)
{
    // One first character plus up to 31 more gives the 32-character limit.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,31}$"));
    return pattern.match(name).hasMatch();
}

bool isVariableName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

bool isEnvironmentEntry(const QString& name, const QString& value)
{
    return isVariableName(name) && !hasControlCharacter(value);
}

bool isPlainAbsolutePath(const QString& path)
{
    // A path equal to its cleaned form has no "." or ".." parts and no doubled separators; "/a/b/"
    // fails because cleaning drops the trailing slash, while "/" passes.
    return !path.isEmpty() && !hasControlCharacter(path) && QFileInfo(path).isAbsolute()
        && QDir::cleanPath(path) == path;
}

std::optional<QString> programProblem(const QString& program)
{
    if (!isPlainAbsolutePath(program))
        return QStringLiteral("The program path \"%1\" is not a plain absolute path.").arg(program);
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("The program \"%1\" is not an executable file.").arg(program);
    return std::nullopt;
}

} // namespace SafeValues
