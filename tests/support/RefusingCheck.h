#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TestDatabase.h"

#include <QString>
#include <gtest/gtest.h>

// A server that refuses one value part-way through a write: a CHECK
// constraint on a table's column, added by the server's administrator for
// the life of the object and dropped again at its end.
//
//   RefusingCheck refuse("3", "tblcosts", "Number", "0999");
//   ASSERT_TRUE(refuse.added());
class RefusingCheck {
public:
    RefusingCheck(const QString& dbType, const QString& table, const QString& column, const QString& value)
        : m_dbType(dbType), m_table(table)
    {
        m_added = adminExecute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT orvane_test_refused CHECK (%2 <> '%3')")
                                   .arg(table, column, value));
    }
    ~RefusingCheck()
    {
        if (m_added)
            adminExecute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT orvane_test_refused").arg(m_table));
    }
    RefusingCheck(const RefusingCheck&) = delete;
    RefusingCheck& operator=(const RefusingCheck&) = delete;

    bool added() const { return m_added; }

private:
    bool adminExecute(const QString& sql) const
    {
        QString error;
        const bool done = TestDatabase::adminExecute(m_dbType, {sql}, &error);
        EXPECT_TRUE(done) << error.toStdString();
        return done;
    }

    QString m_dbType;
    QString m_table;
    bool m_added = false;
};
