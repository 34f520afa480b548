#include "reports/scheduled/Form16.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form16::Form16(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Scheduled Reports"));
    resize(520, 360);
    WindowPlacement::manage(this);
    returnsToOptionsForm(this);
}
