#include "reports/sites/Form15.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form15::Form15(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Custom Mappings"));
    resize(520, 360);
    WindowPlacement::manage(this);
    returnsToOptionsForm(this);
}
