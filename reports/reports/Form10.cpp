#include "reports/reports/Form10.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form10::Form10(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Custom Reports"));
    resize(520, 360);
    WindowPlacement::manage(this);
    connectCloseButton(addWindowButton(this, QStringLiteral("Command4"), QStringLiteral("Cancel"), QStringLiteral("Click here to close")), this);
    returnsToMainMenu(this);
}
