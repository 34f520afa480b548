#pragma once

#include "shared/Rights.h"

#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;

namespace Reports {

// The operations the rights editors use on a checkable list of the rights
// (shared/Rights.h: their positions, captions and count).

// Empties the list, then adds the 42 captions unticked.
void FillRightsList(QListWidget* list);
// Ticks item n - 1 for every position n whose character is "1"; other items keep their state.
void ApplyRightsString(QListWidget* list, const QString& rights);
// A 42-character string: "1" where the item is ticked, else "0".
QString ReadRightsString(const QListWidget* list);
// The stored form of a rights string (enciphered with the application key);
// empty when the key cannot be read.
std::optional<QString> EncodeRights(const QString& rights);
// The rights string of a stored form; empty when it cannot be deciphered.
std::optional<QString> DecodeRights(const QString& stored);

// What to do after a save of rights whose answer was lost.
inline const QString SaveRightsAgain =
    QStringLiteral("Save them again to be sure: the same rights saved twice are stored once.");

} // namespace Reports
