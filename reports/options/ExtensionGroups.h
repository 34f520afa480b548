#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Reports {

// The extension groups in tblgroupnames and their members in tblgroupmap,
// on the open shared connection. Every action on a group goes by its ID.
namespace ExtensionGroups {

struct Group {
    int id = 0;
    QString name;
    bool operator==(const Group&) const = default;
};

inline const QString AddGroupTitle = QStringLiteral("Add Group");
inline const QString AddMemberTitle = QStringLiteral("Add Extension");
inline const QString GroupNameLabel = QStringLiteral("Group Name:");
inline const QString MemberLabel = QStringLiteral("Extension Number:");
inline const QString DeleteGroupTitle = QStringLiteral("Delete Group");
inline const QString DeleteGroupQuestion = QStringLiteral("Are you sure you wish to delete this group?");
inline const QString DeleteMemberTitle = QStringLiteral("Delete Extension");
inline const QString DeleteMemberQuestion = QStringLiteral("Are you sure you wish to delete this extension?");
inline const QString NameTakenMessage =
    QStringLiteral("A group of this name already exists. Please choose another name.");
inline const QString NoGroupMessage =
    QStringLiteral("No group is selected. Please select the group to add the extension to.");

enum class Outcome {
    Done,
    NameTaken,
    Failed,
    Unknown // the answer was lost after the change was sent: it may be stored
};

// Every group, in the order the table gives them.
bool readGroups(QList<Group>* groups, QString* error);
// The members of the group, in the order the table gives them.
bool readMembers(int groupId, QStringList* members, QString* error);
// Adds a group named name (any name no other group has, an empty one too).
Outcome addGroup(const QString& name, QString* error);
// Adds extension to the group, as typed (a member twice is stored twice).
Outcome addMember(int groupId, const QString& extension, QString* error);
// Deletes the group's members and its row in one transaction.
Outcome deleteGroup(int groupId, QString* error);
// Deletes extension from this group only.
Outcome deleteMember(int groupId, const QString& extension, QString* error);

} // namespace ExtensionGroups

} // namespace Reports
