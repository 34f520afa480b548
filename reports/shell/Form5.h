#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTimer;
struct Session;

// The start-up window: five steps, one a tick, then the login (or the
// settings-required window when no server address is set).
class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(Session& session, QWidget* parent = nullptr);

    // Performs the step StartupStep holds, then moves to the next one.
    void tick();
    int startupStep() const { return m_startupStep; }
    // The time between steps; tests shorten it.
    void setStepInterval(int ms);

private:
    void step(int number, const QString& text);

    Session& m_session;
    QLabel* m_label3;
    QList<QLabel*> m_stepImages;
    QTimer* m_timer1;
    int m_startupStep = 0;
};
