#include "reports/common/Session.h"

bool Rights::HasRight(int position) const
{
    return position >= 1 && position <= m_text.size() && m_text.at(position - 1) == QLatin1Char('1');
}

void Session::logIn(const QString& user, const Rights& rights)
{
    LoggedInUser = user;
    AccessRights = rights;
    UseStatsMainForm = false;
}
