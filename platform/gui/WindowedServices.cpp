/*
 * Puts the dialog presenter and a desktop-services link opener into the platform services.
 */
#include "platform/gui/WindowedServices.h"

#include "platform/Process.h"
#include "platform/gui/MessageBoxDialog.h"

#include <QDesktopServices>

void installWindowedServices()
{
    MessageBox::setPresenter(MessageBox::dialogPresenter());
    Process::setDesktopOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}
