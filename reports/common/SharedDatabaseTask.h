#pragma once

#include <QString>

#include <functional>

namespace Reports {

// Runs one handler's database work as the reports tool's windows do: opens
// the shared connection, runs work on it and closes the connection again.
// False, with the failure in *error, when the connection cannot be opened or
// the work fails.
bool onSharedDatabase(const std::function<bool(QString* error)>& work, QString* error);

// The windows' one path for an audit row: the row of eventText (an
// AccessLogEvent text) for user, written on the shared connection as
// onSharedDatabase opens it. False, with the reason in *error, when the
// connection cannot be opened or the row is refused.
bool writeAccessLogRow(const QString& user, const QString& eventText, QString* error);

// The same for work with an outcome of its own: an outcome of failed, or a
// connection that cannot be opened, leaves the reason in *error.
//
//   const auto outcome = onSharedDatabase<UserGroups::Outcome>(
//       UserGroups::Outcome::Failed, [&](QString* why) { return groups.remove(name, why); }, &error);
template <class Outcome>
Outcome onSharedDatabase(Outcome failed, const std::function<Outcome(QString*)>& work, QString* error)
{
    Outcome outcome = failed;
    onSharedDatabase(
        [&](QString* why) {
            outcome = work(why);
            return outcome != failed;
        },
        error);
    return outcome;
}

} // namespace Reports
