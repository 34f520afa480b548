/*
 * Runs a separate control program through the relay and cuts out of the statements the relay saw
 * the ones the ODBC layer and Qt send on their own. controlRun starts the program, waits for it,
 * and keeps what came before the program's own statement. find returns that list as it is.
 * afterRead keeps only what follows the given read within it. describingStatements and holdLast
 * build on these two. Every failure is recorded with ADD_FAILURE and turned into an empty result,
 * so callers only ever see lists or byte arrays, never an error value.
 */
#include "support/OpeningStatements.h"

#include "support/CuttingRelay.h"
#include "support/ProcessEnd.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <optional>

namespace OpeningStatements {

namespace {

// Runs orvane_test_open once through the relay, with a read of its own first
// when read is given; the statements its connection sent before its own
// last one, or nothing, with a failure of the test, when the run failed.
std::optional<QList<QByteArray>> controlRun(CuttingRelay& relay, const QString& read, const QString& connectionString)
{
    // The optional --read pair goes before the two fixed arguments. The connection string goes
    // last, and only when it is given.
    QStringList arguments;
    if (!read.isEmpty())
        arguments << QStringLiteral("--read") << read;
    arguments << QStringLiteral("5") << QStringLiteral("10");
    if (!connectionString.isEmpty())
        arguments << connectionString;
    QProcess control;
    control.start(QStringLiteral(ORVANE_TEST_OPEN), arguments);
    // Any of these counts as a failed run: not ending within 60 s, a crash, or a nonzero exit
    // code. The program's standard error goes into the failure message.
    if (!endsWithin(control, 60000) || control.exitStatus() != QProcess::NormalExit || control.exitCode() != 0) {
        ADD_FAILURE() << "the control run failed: " << control.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // Only the connection numbered relay.connections() is searched for the run's statements.
    const QList<QByteArray> sent = relay.statementsOf(relay.connections());
    // Both sides are upper-cased, so the match ignores case. The first match ends the list. For
    // example, [A, B, own, C] gives [A, B].
    const QByteArray own = QByteArray(OwnStatement).toUpper();
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent[i].toUpper().contains(own))
            return sent.mid(0, i);
    }
    ADD_FAILURE() << "the control run's own statement did not pass the relay";
    return std::nullopt;
}

} // namespace

QList<QByteArray> find(CuttingRelay& relay, const QString& connectionString)
{
    // value_or turns a failed run into an empty list; the failure itself is already recorded
    // inside controlRun.
    return controlRun(relay, {}, connectionString).value_or(QList<QByteArray>());
}

QList<QByteArray> afterRead(CuttingRelay& relay, const QString& read, const QString& connectionString)
{
    const std::optional<QList<QByteArray>> sent = controlRun(relay, read, connectionString);
    if (!sent)
        return {};
    // The read is searched from the end, so its last occurrence decides. For example, [X, read, Y,
    // Z] gives [Y, Z], and a read that is the last statement gives an empty list.
    const QByteArray wanted = read.toUtf8().toUpper();
    for (qsizetype i = sent->size() - 1; i >= 0; --i) {
        if (sent->at(i).toUpper().contains(wanted))
            return sent->mid(i + 1);
    }
    ADD_FAILURE() << "the control run's read did not pass the relay";
    return {};
}

QList<QByteArray> describingStatements(CuttingRelay& relay, const QString& read, const QString& connectionString)
{
    const QList<QByteArray> found = afterRead(relay, read, connectionString);
    // On any other protocol an empty result passes without a failure.
    if (found.isEmpty() && relay.protocol() == CuttingRelay::Protocol::PostgreSql)
        ADD_FAILURE() << "the control run found no statement of psqlODBC's own after " << read.toStdString();
    return found;
}

QByteArray holdLast(CuttingRelay& relay, int connection, const QString& connectionString)
{
    const QList<QByteArray> opening = find(relay, connectionString);
    if (opening.isEmpty())
        return {};
    // The count of opening statements names the last of them. With three found, holdStatement(3,
    // connection) is called and opening[2] is returned.
    relay.holdStatement(int(opening.size()), connection);
    return opening.last();
}

} // namespace OpeningStatements
