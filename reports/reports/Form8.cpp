#include "reports/reports/Form8.h"

#include "platform/gui/Forms.h"
#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

#include <QDir>
#include <QFile>

Form8::Form8(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Report Output"));
    resize(520, 360);
    WindowPlacement::manage(this);
    connectCloseButton(addWindowButton(this, QStringLiteral("Command2"), QStringLiteral("Export As PDF")), this);
    connectCloseButton(addWindowButton(this, QStringLiteral("Command4"), QStringLiteral("Close"), QStringLiteral("Click here to close")), this);
    // Closing the viewer removes the report file it showed.
    Forms::setQueryUnload(this, [] {
        QFile::remove(QDir(QDir::tempPath()).filePath(QStringLiteral("rpt.tmp")));
        ShowMainMenu();
        return true;
    });
}
