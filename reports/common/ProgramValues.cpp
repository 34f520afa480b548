/*
 * Gives the program folder, either an override or the executable's folder, and joins paths below
 * it with forward slashes.
 */
#include "reports/common/ProgramValues.h"

#include <QDir>

#include <QCoreApplication>

namespace Reports {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    // An empty override means none, so setting an empty folder restores the executable's folder.
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString subFolder(const QString& base, const QString& relative)
{
    QString path = base;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString rest = relative;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing slashes are removed, but a lone "/" stays. For example, base "C:\Reports\" with
    // relative "\Standard" gives "C:/Reports/Standard".
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest.isEmpty() ? path : path + QLatin1Char('/') + rest;
}

QString installationRoot()
{
    // Made absolute first so a relative override still has a parent; cleanPath resolves the "..".
    return QDir::cleanPath(QDir(programFolder()).absolutePath() + QStringLiteral("/.."));
}

} // namespace Reports
