#pragma once

#include "reports/options/OptionsController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Reports {

// The extension directory without its window: the numbers found in the call
// records and the checks of the extension editor. The list itself lives in
// the options window until Save and Exit rewrites tblextensions.
namespace ExtensionDirectory {

// The width of tblextensions.ExtensionNo; a longer number is refused by the server.
constexpr int NumberWidth = 6;

inline const QString GetExtensionsTitle = QStringLiteral("Get Extensions");
inline const QString GetExtensionsQuestion = QStringLiteral(
    "Orvane will now search all your call history records to determine extension numbers in use, this process "
    "may take some time. It will also clear all current extensions listed below.\nDo you wish to continue?");
inline const QString AddTitle = QStringLiteral("Add Extension");
inline const QString EditTitle = QStringLiteral("Edit Extension");
inline const QString TooLongMessage =
    QStringLiteral("The extension number may be at most 6 characters long. Please shorten it.");
inline const QString DuplicateMessage =
    QStringLiteral("This extension number is already listed. Please edit the listed one instead.");

// The distinct extension numbers of the call records' Extension values, in
// order of first occurrence: a value starting with "T" (a trunk; "t" is kept),
// an empty, blank or NULL value is skipped; the values are kept as read.
QStringList distinctExtensions(const QVariantList& values);

// Reads every call record's Extension, in ID order, on the named connection
// and gives the distinct numbers. progress is told how many records were read.
bool scan(const QString& connection, const std::function<void(qint64 read)>& progress, QStringList* numbers,
          QString* error);

// Why the editor may not add number to rows; empty when it may (an empty
// number is accepted).
QString addRefusal(const QString& number, const QList<ListRow>& rows);

// The listed numbers longer than the column, for Save and Exit's failure message.
QStringList tooLongNumbers(const QList<ListRow>& rows);

} // namespace ExtensionDirectory

} // namespace Reports
