#include "reports/sites/Form14.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form14::Form14(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Site Configuration"));
    resize(520, 360);
    WindowPlacement::manage(this);
    returnsToOptionsForm(this);
}
