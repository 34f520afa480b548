#include "platform/MessageBox.h"
#include "platform/ProgramSignals.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WindowedServices.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/shell/CommandLineRun.h"
#include "reports/shell/Form5.h"
#include "reports/shell/MainWindows.h"
#include "reports/shell/StartMode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

using namespace Reports;

// The reports tool. Started by a scheduled task with an argument it runs
// without any window (no display needed); otherwise the start-up window.
int main(int argc, char** argv)
{
    ProgramSignals::ignoreFileSizeLimit();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString argumentText = Reports::argumentText(arguments);

    if (!argumentText.isEmpty()) {
        QCoreApplication app(argc, argv);
        MessageBox::setMode(MessageBox::Mode::StandardError);
        return runWithoutWindows(argumentText);
    }

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the program ends with its last loaded window
    installWindowedServices();
    MessageBox::setMode(MessageBox::Mode::Dialog);
    Session session;
    registerMainWindows(session);
    showWindow<Form5>(session);
    return app.exec();
}
