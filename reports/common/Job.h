#pragma once

#include "shared/DatabaseSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class QWidget;

namespace Reports {

// What a job's work sees on its worker thread: its own database connection
// (when the job was given settings), progress reporting and the cancel flag.
class JobContext {
public:
    // The name of the job's own QODBC connection; empty for a job without one.
    QString connectionName() const { return m_connectionName; }
    // Reports how far the work is. Sent to the window at most every 50 ms,
    // and always when done reaches total.
    void progress(qint64 done, qint64 total, const QString& text = {});
    // True once the window asked the job to stop; the work ends early when it can.
    bool cancelled() const { return m_cancel->load(); }

private:
    friend class Job;
    QString m_connectionName;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::function<void(qint64, qint64, const QString&)> m_send;
    qint64 m_lastSentMs = -1;
};

// How a job ended: done with a value, or failed with the text to show.
struct JobResult {
    bool ok = true;
    QString error;
    QVariant value;

    static JobResult done(QVariant value = {}) { return {true, {}, std::move(value)}; }
    static JobResult failed(const QString& error) { return {false, error, {}}; }
};

// The one helper for long work in the reports tool's windows: the work runs
// on a worker thread with its own database connection, progress and the end
// come back to the window as signals, and while it runs the window's
// controls are disabled (except those named to stay) and its close box is
// refused. The window's own event loop keeps running, so it keeps painting
// and its timers keep firing.
//
//   auto* job = Job::start(this, settings, [](JobContext& context) {
//       ... context.progress(i, n, "Processing Record ...");
//       return JobResult::done(count);
//   }, {frame28});
//   connect(job, &Job::progressed, this, ...);
//   connect(job, &Job::finished, this, ...);
class Job : public QObject {
    Q_OBJECT
public:
    using Work = std::function<JobResult(JobContext&)>;

    // Starts work for window. With settings, a named connection is opened on
    // the worker before the work runs (a failure to open ends the job
    // failed, the work unrun) and closed after it. The job deletes itself
    // after finished() has been delivered.
    static Job* start(QWidget* window, std::optional<DatabaseSettings> settings, Work work,
                      QList<QWidget*> keepEnabled = {});

    ~Job() override;

    // Whether a job is running for the window.
    static bool isRunning(const QWidget* window);

    // Asks the work to stop (it sees JobContext::cancelled()).
    void cancel() { m_cancel->store(true); }

signals:
    void progressed(qint64 done, qint64 total, const QString& text);
    void finished(const JobResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Job(QWidget* window, QList<QWidget*> keepEnabled);
    void lockWindow();
    void disableExceptKept(QWidget* parent);
    void unlockWindow();
    void end(const JobResult& result);

    QPointer<QWidget> m_window;
    QList<QWidget*> m_keepEnabled;
    QList<QPointer<QWidget>> m_disabled;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    QThread* m_thread = nullptr;
};

} // namespace Reports

Q_DECLARE_METATYPE(Reports::JobResult)
