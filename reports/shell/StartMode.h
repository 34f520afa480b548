#pragma once

#include <QString>
#include <QStringList>

namespace Reports {

// How the reports tool was started, decided from its arguments before any
// window exists.
struct StartMode {
    enum class Kind {
        Interactive,     // no argument: the login
        ScheduledReport, // a task file ending in ".ovr"
        Backup,          // "Backup" or "\"Backup\""
        Nothing,         // any other argument: the start-up steps only
    };
    Kind kind = Kind::Interactive;
    QString taskPath; // for ScheduledReport
};

// The argument text: the arguments after the program's own path, joined by
// single blanks, as the command line held them.
QString argumentText(const QStringList& arguments);

// The task path the argument text names: blanks at its start dropped, and
// when it then begins with a double quote, its last and first characters.
QString taskPathOf(const QString& argumentText);

StartMode decideStartMode(const QString& argumentText);

} // namespace Reports
