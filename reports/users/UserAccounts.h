#pragma once

#include "shared/Rights.h"

#include <QList>
#include <QString>

namespace Reports {

struct Session;

// A row of the account list: the deciphered name and e-mail address.
struct AccountEntry {
    QString name;
    QString email;
    bool operator==(const AccountEntry&) const = default;
};

// What the user frame shows of an existing account. The password is never
// read back: it is stored only as a hash.
struct AccountDetails {
    QString name;
    QString email;
    QString rights; // the account's own deciphered rights string
    int groupId = 0;
    QString groupName; // its group's name; empty when it has none or the group is gone
};

// What the user frame holds when Save is clicked.
struct AccountInput {
    QString name;     // as typed (Add) or as listed (Edit)
    QString password; // empty when editing: the stored password stays
    QString email;
    QString groupName; // the chooser's text; empty for no group
    QString rights;    // the rights list read as a string
};

// The user accounts of the reports tool (tblusers), without the window.
// Names, e-mail addresses and rights are stored enciphered, passwords as
// salted hashes; an account is found by the stored form of its name.
// Every function works on the open shared connection (DbConnection); the
// caller opens and closes it. Failed comes with a clear text in *error, and
// nothing is then written.
class UserAccounts {
public:
    explicit UserAccounts(const Session& session)
        : m_session(session) { }

    enum class Outcome {
        Done,
        NotPermitted,      // the logged-in user lacks the handler's right
        UsernameIncorrect, // not 1 to 44 characters
        UsernameRefused,   // holds a word the login refuses (SELECT, DROP ...)
        PasswordIncorrect,
        PasswordRefused,
        EmailIncorrect,
        BadEmail, // no "@"
        UsernameTaken,
        NotFound,
        AdministratorKept, // the Administrator cannot be deleted or given other rights
        Failed,
        Unknown, // the commit's answer was lost: the change may be stored
    };

    // The account that cannot be deleted and whose rights and group never change.
    static inline const QString AdministratorName = QStringLiteral("Administrator");
    static constexpr int MaxLength = 44;

    // The checks of Save, in the order they are shown; the first failing one.
    // An empty password passes when editing (the stored one stays). A new
    // name and a typed password may not hold a word the login refuses.
    static Outcome validate(const AccountInput& input, bool adding);

    // Every account, in the order of the table.
    static bool readAll(QList<AccountEntry>* rows, QString* error);

    // The account listed under that name (found without normalising again).
    Outcome find(const QString& listedName, AccountDetails* details, QString* error) const;
    // A new account with the rights ticked in the list, whether the list is
    // enabled or not, as Edit stores them; the rights and the chooser's group
    // come only from a user holding "Options > Groups" (for another, the
    // list shows nothing ticked: no rights, no group).
    Outcome add(const AccountInput& input, QString* error);
    // New name form, e-mail address and (when typed) password; rights and
    // group too, from a user holding "Options > Groups", except for the
    // Administrator. An account gone meanwhile is NotFound; the audit row
    // stands either way.
    Outcome save(const AccountInput& input, QString* error);
    Outcome remove(const QString& listedName, QString* error);
    // The permission editor: the account's own rights string.
    Outcome setRights(const QString& listedName, const QString& rights, QString* error);

private:
    bool has(Right::Position position) const;

    const Session& m_session;
};

} // namespace Reports
