#include "reports/options/Form2.h"

#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WindowPlacement.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/Form20.h"
#include "shared/WindowHelpers.h"

#include <QPushButton>

Form2::Form2(Session& session, QWidget* parent) : QWidget(parent)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Options"));
    resize(520, 360);
    WindowPlacement::manage(this);
    // The access log is for the account named exactly "Administrator".
    QPushButton* command54 = addWindowButton(this, QStringLiteral("Command54"),
                                          QStringLiteral("Access Logging"));
    command54->setEnabled(AccessLogService::mayOpen(session.LoggedInUser));
    connect(command54, &QPushButton::clicked, this, [&session] { Form20::open(session); });
    returnsToMainMenu(this);
}
