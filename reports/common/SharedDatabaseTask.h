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
// AccessLogEvent text) for user, written on its own on the shared connection
// as onSharedDatabase opens it. False, with a sentence naming the row in
// *error, when the connection cannot be opened or the row is refused, or
// where its answer was lost (then *unknown: the row may have been written).
bool writeAccessLogRow(const QString& user, const QString& eventText, QString* error, bool* unknown = nullptr);

// The same for work with an outcome of its own: *error holds whatever the
// work said, whatever its outcome (an unknown outcome's text among them),
// or why the connection cannot be opened.
//
//   const auto outcome = onSharedDatabase<UserGroups::Outcome>(
//       UserGroups::Outcome::Failed, [&](QString* why) { return groups.remove(name, why); }, &error);
template <class Outcome>
Outcome onSharedDatabase(Outcome failed, const std::function<Outcome(QString*)>& work, QString* error)
{
    Outcome outcome = failed;
    QString said;
    onSharedDatabase(
        [&](QString*) {
            outcome = work(&said);
            return outcome != failed;
        },
        error);
    if (error && !said.isEmpty())
        *error = said;
    return outcome;
}

} // namespace Reports
