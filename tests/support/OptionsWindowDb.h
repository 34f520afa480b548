#pragma once

#include "reports/options/Form2.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/UserAdministrationDb.h"

#include <QTest>

#include <memory>

namespace Reports {

// The options window on the real servers, opened for the session's account
// as the main menu opens it, in a scratch installation; every window is
// unloaded after the test.
class OptionsWindowDb : public UserAdministrationDb {
protected:
    void SetUp() override
    {
        UserAdministrationDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CloseDatabase();
        m_installation = std::make_unique<ScratchInstallation>();
        registerMainWindows(m_session);
        Forms::setLastUnloadedHandler([] {});
        MessageBox::clearScript();
    }
    void TearDown() override
    {
        unloadAll();
        Navigation::setShowers({});
        MessageBox::clearScript();
        m_installation.reset();
        UserAdministrationDb::TearDown();
    }

    static void unloadAll()
    {
        for (int round = 0; round < 5 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
    }

    Form2* open()
    {
        auto* options = showWindow<Form2>(m_session);
        options->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(options));
        return options;
    }

    std::unique_ptr<ScratchInstallation> m_installation;
};

} // namespace Reports
