#include "reports/common/Session.h"

namespace Reports {

bool Rights::HasRight(int position) const
{
    // Positions count from 1 into the rights text. Zero, negative values and positions past its
    // end hold no right.
    return position >= 1 && position <= m_text.size() && m_text.at(position - 1) == QLatin1Char('1');
}

void Session::logIn(const QString& user, const Rights& rights)
{
    LoggedInUser = user;
    AccessRights = rights;
    UseStatsMainForm = false;
}

QString accountName(const QString& typedName)
{
    // Lower-cases the name and capitalizes the first letter, so "aDMIN" becomes "Admin".
    QString name = typedName.toLower();
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

QString sqlWordIn(const QString& text)
{
    // Returns the first word found, in SqlWords order and ignoring case, or empty text when none
    // occurs.
    for (const QString& word : SqlWords) {
        if (text.contains(word, Qt::CaseInsensitive))
            return word;
    }
    return {};
}

} // namespace Reports
