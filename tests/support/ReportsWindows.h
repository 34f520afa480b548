#pragma once

#include "platform/Forms.h"
#include "platform/MessageBox.h"
#include "reports/shell/ProgramValues.h"
#include "shared/Database.h"
#include "support/Settle.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Window tests of the reports tool: a temporary program folder with the
// installation's folders, no quitting when the last window goes, and every
// window unloaded again afterwards.
class ReportsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* sub : {"Reports/Standard", "Company Docs"})
            ASSERT_TRUE(QDir(m_folder.path()).mkpath(QLatin1String(sub)));
        setProgramFolder(m_folder.path());
        m_lastUnloaded = 0;
        Forms::setLastUnloadedHandler([this] { ++m_lastUnloaded; });
        MessageBox::clearScript();
    }

    void TearDown() override
    {
        unloadAll();
        setProgramFolder({});
        MessageBox::clearScript();
        LoggedInUser.clear();
        AccessRights.clear();
        CloseDatabase();
    }

    // Unloads every window (a query-unload may show another: it goes too).
    static void unloadAll()
    {
        for (int round = 0; round < 5 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
    }

    QString folder() const { return m_folder.path(); }

    QTemporaryDir m_folder;
    int m_lastUnloaded = 0;
};
