#include "support/OpeningStatements.h"

#include "support/CuttingRelay.h"
#include "support/ProcessEnd.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace OpeningStatements {

QList<QByteArray> find(CuttingRelay& relay, const QString& connectionString)
{
    QStringList arguments{QStringLiteral("5"), QStringLiteral("10")};
    if (!connectionString.isEmpty())
        arguments << connectionString;
    QProcess control;
    control.start(QStringLiteral(ORVANE_TEST_OPEN), arguments);
    if (!endsWithin(control, 60000) || control.exitStatus() != QProcess::NormalExit || control.exitCode() != 0) {
        ADD_FAILURE() << "the control run failed: " << control.readAllStandardError().toStdString();
        return {};
    }
    const QList<QByteArray> sent = relay.statementsOf(relay.connections());
    const QByteArray own = QByteArray(OwnStatement).toUpper();
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent[i].toUpper().contains(own))
            return sent.mid(0, i);
    }
    ADD_FAILURE() << "the control run's own statement did not pass the relay";
    return {};
}

QByteArray holdLast(CuttingRelay& relay, int connection, const QString& connectionString)
{
    const QList<QByteArray> opening = find(relay, connectionString);
    if (opening.isEmpty())
        return {};
    relay.holdStatement(int(opening.size()), connection);
    return opening.last();
}

} // namespace OpeningStatements
