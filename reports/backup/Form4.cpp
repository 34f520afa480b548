#include "reports/backup/Form4.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form4::Form4(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Backup/Restore"));
    resize(520, 360);
    WindowPlacement::manage(this);
    connectCloseButton(addWindowButton(this, QStringLiteral("Command1"), QStringLiteral("Close"), QStringLiteral("Click here to close")), this);
    returnsToMainMenu(this);
}
