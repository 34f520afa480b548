#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

struct Session;

// A user group as the group frame and the user frame use it.
struct UserGroup {
    int id = 0;     // GroupID
    QString name;   // Group_Name, exactly as typed
    QString rights; // the deciphered Group_Access
};

// The user groups of the reports tool (tblusergroups), without the window.
// Every function works on the open shared connection (DbConnection); the
// caller opens and closes it. A failure returns Failed (or false) with a
// clear text in *error; nothing is then written.
class UserGroups {
public:
    explicit UserGroups(const Session& session)
        : m_session(session) { }

    enum class Outcome {
        Done,
        NotPermitted,  // the logged-in user lacks "Options > Users"
        AlreadyExists, // Add: the server finds a group of an equal name
        NotFound,      // Save: no group of that name any more
        Failed,
        Unknown, // the commit's answer was lost: the change may be stored
    };

    // Every group's name, in the order of the table.
    static bool readNames(QStringList* names, QString* error);
    // The first group the server finds equal to name; *group is left empty
    // when there is none.
    static bool find(const QString& name, std::optional<UserGroup>* group, QString* error);
    // The group with that GroupID; *group is left empty when there is none.
    static bool findById(int id, std::optional<UserGroup>* group, QString* error);
    // The GroupID an account joins by choosing name: 0 for the empty name or
    // a name no group has.
    static bool idForChoice(const QString& name, int* id, QString* error);

    // A new group. Only a user holding "Options > Groups" sets its rights;
    // for anyone else it grants nothing (42 "0").
    Outcome add(const QString& name, const QString& rights, QString* error);
    // New rights for an existing group; the name never changes. Without
    // "Options > Groups" the stored rights are kept.
    Outcome save(const QString& name, const QString& rights, QString* error);
    // Deletes every group of that name; their members go back to their own
    // rights (GroupID 0). All or nothing. A name no group has changes nothing.
    Outcome remove(const QString& name, QString* error);

private:
    bool permitted() const;

    const Session& m_session;
};

} // namespace Reports
