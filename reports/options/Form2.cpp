#include "reports/options/Form2.h"

#include "reports/shell/Form20.h"
#include "reports/shell/MainWindows.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QPushButton>

Form2::Form2(QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Options"));
    resize(520, 360);
    // The access log is for the account named exactly "Administrator".
    QPushButton* command54 = addWindowButton(this, QStringLiteral("Command54"),
                                          QStringLiteral("Access Logging"));
    command54->setEnabled(LoggedInUser == QLatin1String("Administrator"));
    connect(command54, &QPushButton::clicked, this, [] { Form20::open(); });
    returnsToMainMenu(this);
}
