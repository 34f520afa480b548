#include "reports/reports/Form3.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form3::Form3(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Report Cover/Backing"));
    resize(520, 360);
    WindowPlacement::manage(this);
    returnsToOptionsForm(this);
}
