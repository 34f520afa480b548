// Writes a window of the tray monitor as a Designer file (see support/UiDump.h).
#include "monitor/Form1.h"
#include "monitor/Form2.h"
#include "monitor/TrayFallbackWindow.h"
#include "monitor/exitme.h"
#include "monitor/frmAbout.h"
#include "monitor/frmTaskSample.h"
#include "platform/gui/Forms.h"
#include "support/UiDump.h"

using namespace Monitor;

namespace {

template <class W>
UiDump::Window window()
{
    return {Forms::nameOf<W>(), [] { return new W; }};
}

// The window that stands in for the icon, over an icon of its own.
UiDump::Window fallbackWindow()
{
    return {QStringLiteral("TrayFallbackWindow"), [] {
                auto* icon = new frmTaskSample;
                auto* window = new TrayFallbackWindow(icon);
                QObject::connect(window, &QObject::destroyed, icon, &QObject::deleteLater);
                return window;
            }};
}

} // namespace

int main(int argc, char** argv)
{
    return UiDump::run(argc, argv, {window<Form1>(), window<Form2>(), window<exitme>(), window<frmAbout>(), fallbackWindow()});
}
