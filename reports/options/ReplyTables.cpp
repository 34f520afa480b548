/*
 * Reads a collector reply table into the text of a box and writes a box's text back, converting
 * between Unicode and the Ansi code page through the Ansi helpers. path builds on collectorFolder,
 * which builds on installationRoot. readForBox and write both take the full path, so the file name
 * is joined first.
 */
#include "reports/options/ReplyTables.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace Reports {

namespace ReplyTables {

QString collectorFolder()
{
    return QDir(installationRoot()).filePath(QStringLiteral("Collector"));
}

QString path(const QString& fileName)
{
    return QDir(collectorFolder()).filePath(fileName);
}

QString readForBox(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splits on CR LF, a lone CR or a lone LF; \r\n comes first in the pattern, so a CR LF pair
    // counts as one break, not two.
    QStringList lines = Ansi::toUnicode(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A final line end ends the last line; it starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only the leading empty lines go, so inner ones stay. Example: "\r\nA\r\n\r\n" splits to "",
    // "A", "", ""; dropping the last and then the first leaves "A\r\n".
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    return lines.join(QStringLiteral("\r\n"));
}

bool write(const QString& path, const QString& text, QString* error)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const QFileInfo folder(QFileInfo(path).path());
    // error must point at a string: every failure path writes to it.
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 was not written: the folder %2 does not exist.")
                     .arg(shownPath, QDir::toNativeSeparators(folder.filePath()));
        return false;
    }
    bool encodable = true;
    // The CR LF added here ends the last line in the file, putting back what readForBox strips.
    const QByteArray bytes = Ansi::fromUnicode(text + QStringLiteral("\r\n"), &encodable);
    if (!encodable) {
        *error = QStringLiteral("%1 was not written: the text holds characters that a reply table cannot hold.")
                     .arg(shownPath);
        return false;
    }
    // QSaveFile replaces the table only when the write is committed, so a failed write leaves the
    // old file.
    QSaveFile file(path);
    QString reason;
    if (!writeWhole(file, bytes, &reason)) {
        *error = QStringLiteral("%1 was not written: %2").arg(shownPath, reason);
        return false;
    }
    return true;
}

} // namespace ReplyTables

} // namespace Reports
