#pragma once

#include <QString>
#include <QStringList>

namespace Reports {

// The user's access rights: a string of "1"/"0", one character a right.
//
//   Rights rights(QStringLiteral("101"));
//   rights.HasRight(1);    // true
//   rights.HasRight(4);    // false: past the end is not granted
class Rights {
public:
    Rights() = default;
    explicit Rights(const QString& text)
        : m_text(text) { }

    // Position p (counted from 1) is granted only when its character is "1".
    bool HasRight(int position) const;
    const QString& text() const { return m_text; }
    bool operator==(const Rights&) const = default;

private:
    QString m_text;
};

// What the reports tool knows of its run once started and logged in: the
// start-up's preferences and the logged-in user. Created by main (or a
// test) and given to the windows that read it; the login fills the user.
struct Session {
    QString LoggedInUser;          // the user's name as logged in, first letter upper case
    Rights AccessRights;           // the user's rights string
    bool UseStatsMainForm = false; // the statistics main window instead of the main menu
    QString ReportsLocation;       // folder whose "Reports" subfolder holds custom reports
    QString DocsLocation;          // folder of the company logo
    QString Currency;              // symbol put before costs in preset reports

    // A successful login: the user and rights, the main menu as main window.
    void logIn(const QString& user, const Rights& rights);
};

// The name as accounts store it: first character upper case, the rest lower.
QString accountName(const QString& typedName);

// The words refused in a user name or password, in any letter case,
// anywhere in the text.
inline const QStringList SqlWords = {"SELECT", "INSERT", "DELETE", "DROP", "UPDATE"};
// The first of them the text holds, in upper case; empty for none.
QString sqlWordIn(const QString& text);
inline bool containsSqlWord(const QString& text)
{
    return !sqlWordIn(text).isEmpty();
}

} // namespace Reports
