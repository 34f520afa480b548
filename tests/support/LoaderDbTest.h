#pragma once

// Header-only: only the loaders' tests, linked with the processor, use it.
#include "loaders/CallRecord.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

// A loaders' database test, run on each test server (the parameter is its
// DBType) over the shared connection. clean() deletes the test's own rows;
// it runs before and after each test. prepare() then sets up what the test
// needs, once the connection is open.
class LoaderDbTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
        prepare();
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty()) {
            clean();
            CloseDatabase();
        }
    }

    virtual void clean() = 0;
    virtual void prepare() { }

    // The first column of the query's first row as a number (a COUNT(*)).
    static int count(const QString& sql, const QVariantList& binds)
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open(sql, binds)) << rs.lastError().toStdString();
        return rs.field(0).toInt();
    }

    // The tblphonedata rows of a site in the order they were stored.
    static QList<Loaders::CallRecord> storedRecords(const QString& site)
    {
        QList<Loaders::CallRecord> records;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT * FROM tblphonedata WHERE Site = ? ORDER BY ID", {site}));
        for (; !rs.eof(); rs.moveNext()) {
            records.append({rs.field("Date"), rs.field("Time"), rs.field("Duration"), rs.field("Extension"),
                            rs.field("NumRings"), rs.field("OrigNum"), rs.field("DestNum"),
                            qint16(rs.field("Internal").toInt()), qint16(rs.field("Error").toInt()),
                            qint16(rs.field("Supervision").toInt()), qint16(rs.field("Speedcall").toInt()),
                            qint16(rs.field("Forward").toInt()), rs.field("Trunk"), rs.field("Account"),
                            rs.field("Site")});
        }
        return records;
    }

    TempRegistry m_reg;
};
