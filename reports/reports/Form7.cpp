#include "reports/reports/Form7.h"

#include "reports/shell/MainWindows.h"
#include "shared/WindowHelpers.h"

Form7::Form7(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Preset Reports"));
    resize(520, 360);
    connectCloseButton(addWindowButton(this, QStringLiteral("Command4"), QStringLiteral("Cancel"), QStringLiteral("Click here to close")), this);
    returnsToMainMenu(this);
}
