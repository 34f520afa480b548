// Writes a window of the reports tool as a Designer file (see support/UiDump.h).
#include "platform/gui/Forms.h"
#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/costing/Form17.h"
#include "reports/costing/Form19.h"
#include "reports/options/Form2.h"
#include "reports/options/Form20.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form3.h"
#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/scheduled/Form16.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form11.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form18.h"
#include "reports/shell/Form5.h"
#include "reports/shell/Form6.h"
#include "reports/shell/MainWindows.h"
#include "reports/sites/Form14.h"
#include "reports/sites/Form15.h"
#include "support/UiDump.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Reports;

namespace {

// Every window below is built over this one session, and registerMainWindows gets the same one; at
// namespace scope it outlives every window.
Session session;

template <class W>
UiDump::Window window()
{
    // The lambda captures nothing and reaches the session through namespace scope; each window
    // type takes it in its constructor.
    return {Forms::nameOf<W>(), [] { return new W(session); }};
}

} // namespace

int main(int argc, char** argv)
{
    // The windows open over an empty installation of their own.
    QTemporaryDir folder;
    // mkpath also makes the missing parent, so "Reports" exists too; the temporary folder is
    // removed when main returns.
    for (const char* sub : {"Reports/Standard", "Company Docs"})
        QDir(folder.path()).mkpath(QLatin1String(sub));
    setProgramFolder(folder.path());
    registerMainWindows(session);
    // Form13 is listed by hand under a literal name and is built without the session, unlike every
    // other window here.
    return UiDump::run(argc, argv,
                       {window<Form1>(), window<Form2>(), window<Form3>(), window<Form4>(), window<Form5>(),
                        window<Form6>(), window<Form7>(), window<Form8>(), window<Form9>(), window<Form10>(),
                        window<Form11>(), {QStringLiteral("Form13"), [] { return new Form13; }}, window<Form14>(),
                        window<Form15>(), window<Form16>(), window<Form17>(), window<Form18>(), window<Form19>(),
                        window<Form20>()});
}
