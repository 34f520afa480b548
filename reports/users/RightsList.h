#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;

namespace Reports {

// The 42 rights of the reports tool, their captions in position order, and
// the operations the rights editors use on a checkable list of them.
namespace RightsList {
inline constexpr int Count = 42;
// Positions the user administration asks for.
inline constexpr int Users = 17;        // "Options > Users"
inline constexpr int AddUser = 18;      // "Options > Add User"
inline constexpr int EditUser = 19;     // "Options > Edit User"
inline constexpr int DeleteUser = 20;   // "Options > Delete User"
inline constexpr int Groups = 32;       // "Options > Groups": rights lists and the group chooser
const QStringList& captions();
} // namespace RightsList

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

} // namespace Reports
