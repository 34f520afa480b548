#include "reports/costing/CallCostingsService.h"
#include "support/PersonMadeFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// A tariff file a person made is read in one encoding, as every such file:
// the destinations come out as the file's author wrote them.
TEST(CallCostingsService, TariffFileIsReadInOneEncoding)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("tariff.costing"));
    const auto line = [](int, const QByteArray& destination) { return "1," + destination + ",2.00"; };
    for (const PersonMadeFile& file : PersonMadeFiles) {
        SCOPED_TRACE(file.why);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytesOf(file, line));
        out.close();
        QList<CostingRow> rows;
        QString error;
        ASSERT_TRUE(CallCostingsService::readCostingFile(path, &rows, &error)) << error.toStdString();
        QStringList destinations;
        for (const CostingRow& row : rows) {
            destinations.append(row.number);
            EXPECT_EQ(row.cost, QStringLiteral("2.00"));
        }
        EXPECT_EQ(destinations, file.texts);
    }
}
