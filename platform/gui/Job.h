#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QWidget;

// What a job's work sees on its worker thread: progress reporting and the
// cancel flag.
class JobContext {
public:
    // Reports how far the work is. Sent to the window at most every 50 ms,
    // and always when done reaches total.
    void progress(qint64 done, qint64 total, const QString& text = {});
    // True once the window asked the job to stop; the work ends early when it can.
    bool cancelled() const { return m_cancel->load(); }

private:
    friend class Job;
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

// The one helper for blocking work started from a window: the work runs on
// a worker thread, progress and the end come back to the window as signals,
// and while it runs the window's controls are disabled (except those named
// to stay) and its close box is refused. The window's own event loop keeps
// running, so it keeps painting and its timers keep firing.
//
//   auto* job = Job::start(this, [](JobContext& context) {
//       ... context.progress(i, n, "Processing Record ...");
//       return JobResult::done(count);
//   }, {frame28});
//   connect(job, &Job::progressed, this, ...);
//   connect(job, &Job::finished, this, ...);
class Job : public QObject {
    Q_OBJECT
public:
    using Work = std::function<JobResult(JobContext&)>;

    // Starts work for window. The job deletes itself after finished() has
    // been delivered.
    static Job* start(QWidget* window, Work work, QList<QWidget*> keepEnabled = {});
    // Starts work the window does while it stays in use (a refresh of the
    // figures it shows): nothing is disabled and it can be closed; a window
    // destroyed while the work runs waits for it.
    static Job* startInBackground(QWidget* window, Work work);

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
    static Job* run(Job* job, Work work);
    void lockWindow();
    void disableExceptKept(QWidget* parent);
    void unlockWindow();
    void end(const JobResult& result);

    QPointer<QWidget> m_window;
    bool m_locked = false;
    QList<QWidget*> m_keepEnabled;
    QList<QPointer<QWidget>> m_disabled;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    QThread* m_thread = nullptr;
};

Q_DECLARE_METATYPE(JobResult)
