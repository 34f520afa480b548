/*
 * Registers two return paths with Navigation. The first reads session.UseStatsMainForm each time
 * it runs, so a later change of that value takes effect.
 */
#include "reports/shell/MainWindows.h"

#include "reports/common/Navigation.h"
#include "reports/options/Form2.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form18.h"

namespace Reports {

void registerMainWindows(Session& session)
{
    Navigation::setShowers({
        [&session] {
            if (session.UseStatsMainForm)
                showWindow<Form18>(session);
            else
                showWindow<Form1>(session);
        },
        [&session] { showWindow<Form2>(session); },
    });
}

} // namespace Reports
