/*
 * Turns an archive member name into a relative path with "/" separators, or refuses it and puts
 * the reason in *why when why is given.
 */
#include "zip/MemberName.h"

#include <QStringList>

std::optional<QString> memberPath(const QString& name, QString* why)
{
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QString path = name;
    // Backslashes become "/" first, so every check below applies to both separators: "a\..\x"
    // splits into a, .., x and is refused.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return refuse(QStringLiteral("the name is empty"));
    if (path.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("the name is an absolute path"));
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return refuse(QStringLiteral("the name starts with a drive"));
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty())
            return refuse(QStringLiteral("the name has an empty folder part"));
        if (part == QLatin1String(".."))
            return refuse(QStringLiteral("the name climbs out of its folder (\"..\")"));
    }
    return parts.join(QLatin1Char('/'));
}
