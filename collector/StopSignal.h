#pragma once

#include <QObject>

class QSocketNotifier;

namespace Collector {

// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop:
// the handler only writes a byte to a pipe, which is all a signal handler
// may safely do; the loop reads it and emits received().
//
// Until orderly() is called (while the program still reads its settings,
// before it holds anything to store) a stop signal ends the process at once,
// as it would without a handler: its start-up may be waiting on a file or a
// lock, and the loop that would read the pipe does not run yet.
class StopSignal : public QObject {
    Q_OBJECT
public:
    explicit StopSignal(QObject* parent = nullptr);
    ~StopSignal() override;

    // From now on a stop signal is received() by the loop, stopping in order;
    // one that came before it ends the process now.
    void orderly();

signals:
    void received();

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Collector
