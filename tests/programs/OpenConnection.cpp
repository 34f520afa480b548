// One connection to the product database that the registry (ORVANE_REGISTRY)
// names, or to the one of a connection string, opened through
// Database::openConnection with the time-outs given, in a process of its
// own, then one statement of the program's own: a relay between them tells
// the statements the opening sends from the program's.
//   orvane_test_open <connect seconds> <answer seconds> [<connection string>]
// Exits 0 once the statement is answered; 1 with the reason on standard
// error when the opening failed; 2 when the statement failed; 3 on a bad call.
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/OpeningStatements.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString read;
    if (arguments.value(0) == QLatin1String("--read") && arguments.size() > 1) {
        read = arguments[1];
        arguments = arguments.mid(2);
    }
    bool connectRead = false;
    bool answerRead = false;
    const DatabaseSettings::Timeouts timeouts{arguments.value(0).toInt(&connectRead),
                                              arguments.value(1).toInt(&answerRead)};
    if (arguments.size() < 2 || arguments.size() > 3 || !connectRead || !answerRead) {
        std::fprintf(stderr, "usage: orvane_test_open [--read <sql>] <connect seconds> <answer seconds> "
                             "[<connection string>]\n");
        return 3;
    }
    const QString name = QStringLiteral("Opening");
    QString error;
    bool opened = false;
    if (arguments.size() == 3) {
        opened = Database::openConnection(arguments[2], timeouts, name, &error);
    } else {
        DatabaseSettings settings = DatabaseSettings::read();
        settings.timeouts = timeouts;
        opened = Database::openConnection(settings, name, &error);
    }
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!read.isEmpty()) {
        Recordset first(name);
        if (!first.open(read)) {
            std::fprintf(stderr, "%s\n", qPrintable(first.lastError()));
            return 2;
        }
    }
    Recordset own(name);
    if (!own.open(QString::fromLatin1(OpeningStatements::OwnStatement))) {
        std::fprintf(stderr, "%s\n", qPrintable(own.lastError()));
        return 2;
    }
    return 0;
}
