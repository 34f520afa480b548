#include "monitor/MonitorProgram.h"
#include "monitor/SingleInstance.h"
#include "platform/MessageBox.h"
#include "platform/ProgramSignals.h"
#include "platform/gui/WindowedServices.h"

#include <QApplication>

using namespace Monitor;

// The tray monitor. A second start for the same user ends at once.
int main(int argc, char** argv)
{
    ProgramSignals::ignoreFileSizeLimit();
    QApplication app(argc, argv);
    SingleInstance instance;
    if (!instance.acquire())
        return 0;
    QApplication::setQuitOnLastWindowClosed(false); // the program ends with its last loaded window
    installWindowedServices();
    MessageBox::setMode(MessageBox::Mode::Dialog);
    if (!startMonitor())
        return 1;
    return app.exec();
}
