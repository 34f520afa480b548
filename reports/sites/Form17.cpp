/*
 * Sets up the call costings window's controls, title and size, then hands it to
 * WindowPlacement::manage and returnsToOptionsForm.
 */
#include "reports/sites/Form17.h"

#include "reports/common/Navigation.h"
#include "reports/common/WindowPlacement.h"
#include "shared/WindowHelpers.h"

Form17::Form17(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Call Costings"));
    resize(520, 360);
    WindowPlacement::manage(this);
    returnsToOptionsForm(this);
}
