#pragma once

#include <QObject>

class QSocketNotifier;

namespace Collector {

// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop:
// the handler only writes a byte to a pipe, which is all a signal handler
// may safely do; the loop reads it and emits received().
class StopSignal : public QObject {
    Q_OBJECT
public:
    explicit StopSignal(QObject* parent = nullptr);
    ~StopSignal() override;

signals:
    void received();

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Collector
