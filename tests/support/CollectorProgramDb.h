#pragma once

// Header-only: only the collector's test programs, which link the collector
// library, include it.
#include "support/BuiltCollector.h"
#include "support/CollectorRig.h"
#include "support/EmptySiteTable.h"
#include "support/RawLines.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

// The built collector in a scratch installation (CollectorRig's settings)
// on the shared test database of a server, tblsite emptied. Its connections
// go through a relay at the server's port on RelayAddress, which the
// registry's DBIP names (serverHost() is the server's own). The test's lines,
// whose Data begins with the marker, are removed before and after.
template <class Param>
class CollectorProgramDb : public ::testing::TestWithParam<Param> {
protected:
    static constexpr const char* RelayAddress = "127.0.0.2";

    explicit CollectorProgramDb(const QString& marker)
        : m_marker(marker)
    {
    }

    // For the test's SetUp, once it knows the server runs.
    void setUpProgram(const QString& dbType)
    {
        ASSERT_TRUE(BuiltCollector::copyTo(program()));
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType));
        m_rig.configure(m_reg);
        m_serverHost = m_reg.productValue(QStringLiteral("DBIP"));
        m_reg.setProductValue(QStringLiteral("DBIP"), QString::fromLatin1(RelayAddress));
        m_sites = std::make_unique<EmptySiteTable>();
        ASSERT_TRUE(m_sites->ready());
        RawLines::remove(m_marker);
    }

    void TearDown() override
    {
        StandInDaemon::killAll(program());
        if (DbConnection.isEmpty())
            return;
        RawLines::remove(m_marker);
        m_sites.reset();
        CloseDatabase();
    }

    QString program() const { return m_rig.folder() + QStringLiteral("/orvane_collector"); }
    QString serverHost() const { return m_serverHost; }
    // How many times each of the test's lines is in tblrawdata.
    QMap<QString, int> stored() const { return RawLines::counted(m_marker); }

    TempRegistry m_reg;
    CollectorRig m_rig{""};

private:
    QString m_marker;
    QString m_serverHost;
    std::unique_ptr<EmptySiteTable> m_sites;
};
