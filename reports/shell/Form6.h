#pragma once

#include "reports/shell/LoginService.h"
#include "shared/DatabaseSettings.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class Form6;
}

namespace Reports {

// The login window. Its controls are laid out in Form6.ui.
class Form6 : public QWidget {
    Q_OBJECT
public:
    static inline const QString IncorrectDetails = QStringLiteral("Your access details were incorrect!");
    static inline const QString NoDatabase = QStringLiteral("No database or database server not found!");
    static inline const QString ThreeAttempts = QStringLiteral(
        "You have made three incorrect login attempts. Please contact your administrator to confirm your "
        "access details.");
    static inline const QString IncorrectLoginTitle = QStringLiteral("Incorrect Login");
    explicit Form6(Session& session, QWidget* parent = nullptr);
    ~Form6() override;

    // The login, as a click on Command4 or Enter in the password box runs it.
    void login();
    // Sets the time-outs of the next attempts' connections: the tool's
    // WindowTimeouts unless set (tests make them shorter).
    void setTimeouts(const DatabaseSettings::Timeouts& timeouts) { m_timeouts = timeouts; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animate();
    void setBusy(bool busy);
    void loginChecked(LoginService::Outcome outcome);

    std::unique_ptr<Ui::Form6> m_ui;
    QTimer* m_timer1;
    Session& m_session;
    LoginService m_service;
    int m_animationPosition = 0;
    std::optional<DatabaseSettings::Timeouts> m_timeouts;
};

} // namespace Reports
