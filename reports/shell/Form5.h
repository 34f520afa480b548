#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class Form5;
}

namespace Reports {

struct Session;

// The start-up window: five steps, one a tick, then the login (or the
// settings-required window when no server address is set). Its controls
// are laid out in Form5.ui.
class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(Session& session, QWidget* parent = nullptr);
    ~Form5() override;

    // Performs the step StartupStep holds, then moves to the next one.
    void tick();
    // The time between steps; tests shorten it.
    void setStepInterval(int ms);

private:
    void step(int number, const QString& text);

    std::unique_ptr<Ui::Form5> m_ui;
    Session& m_session;
    QList<QLabel*> m_stepImages;
    QTimer* m_timer1;
    int m_startupStep = 0;
};

} // namespace Reports
