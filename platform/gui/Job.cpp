/*
 * Runs a window's work on a QThread and brings progress and the result back to the window's thread
 * through queued calls. start first locks the window (controls disabled, a property set, close
 * refused), and startInBackground does not. When the work returns, end joins the thread, unlocks,
 * emits finished and schedules the job's deletion.
 */
#include "platform/gui/Job.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace {

const char* const RunningProperty = "orvaneJobRunning";

} // namespace

void JobContext::progress(qint64 done, qint64 total, const QString& text)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first report always goes, since m_lastSentMs starts at -1; after that, reports less than
    // 50 ms apart are dropped unless done has reached total.
    if (done < total && m_lastSentMs >= 0 && now - m_lastSentMs < 50)
        return;
    m_lastSentMs = now;
    if (m_send)
        m_send(done, total, text);
}

Job::Job(QWidget* window, QList<QWidget*> keepEnabled)
    : QObject(window), m_window(window), m_keepEnabled(std::move(keepEnabled))
{
}

Job* Job::start(QWidget* window, Work work, QList<QWidget*> keepEnabled)
{
    // Registering JobResult lets finished carry it across queued connections.
    static const int registered = qRegisterMetaType<JobResult>();
    Q_UNUSED(registered);

    auto* job = new Job(window, std::move(keepEnabled));
    job->lockWindow();
    return run(job, std::move(work));
}

Job* Job::startInBackground(QWidget* window, Work work)
{
    static const int registered = qRegisterMetaType<JobResult>();
    Q_UNUSED(registered);

    return run(new Job(window, {}), std::move(work));
}

Job* Job::run(Job* job, Work work)
{
    auto context = std::make_shared<JobContext>();
    context->m_cancel = job->m_cancel;
    // The guard lets reports sent after the job is gone be skipped rather than reach a deleted
    // job.
    QPointer<Job> guard(job);
    context->m_send = [guard](qint64 done, qint64 total, const QString& text) {
        if (Job* target = guard.data())
            QMetaObject::invokeMethod(
                target, [guard, done, total, text] {
                    if (guard)
                        emit guard->progressed(done, total, text);
                },
                Qt::QueuedConnection);
    };

    job->m_thread = QThread::create([job, work = std::move(work), context] {
        JobResult result;
        try {
            // A std::exception from the work becomes a failed result with its message instead of
            // leaving the thread.
            result = work(*context);
        } catch (const std::exception& e) {
            result = JobResult::failed(QString::fromLocal8Bit(e.what()));
        }
        // The job lives on the window's thread: the end is delivered there.
        QMetaObject::invokeMethod(
            job, [job, result] { job->end(result); }, Qt::QueuedConnection);
    });
    job->m_thread->start();
    return job;
}

bool Job::isRunning(const QWidget* window)
{
    return window && window->property(RunningProperty).toBool();
}

void Job::lockWindow()
{
    m_locked = true;
    m_window->setProperty(RunningProperty, true);
    m_window->installEventFilter(this);
    disableExceptKept(m_window);
}

// Disables the enabled controls under parent, going down only into the
// containers that hold a control named to stay enabled.
void Job::disableExceptKept(QWidget* parent)
{
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Controls that are already disabled stay out of m_disabled, so unlocking never enables
        // what was off before the job.
        if (child->isWindow() || !child->isEnabled() || m_keepEnabled.contains(child))
            continue;
        const bool holdsKept = std::any_of(m_keepEnabled.cbegin(), m_keepEnabled.cend(),
                                           [child](QWidget* kept) { return child->isAncestorOf(kept); });
        // Disabling a container would disable the kept control inside it, so its other children
        // are disabled one by one instead.
        if (holdsKept) {
            disableExceptKept(child);
            continue;
        }
        child->setEnabled(false);
        m_disabled << child;
    }
}

void Job::unlockWindow()
{
    if (!m_locked)
        return;
    m_locked = false;
    // QPointer entries skip controls destroyed while the job ran.
    for (const QPointer<QWidget>& widget : std::as_const(m_disabled))
        if (widget)
            widget->setEnabled(true);
    m_disabled.clear();
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setProperty(RunningProperty, false);
    }
}

Job::~Job()
{
    // A window destroyed while its job runs: the work is asked to stop and
    // waited for, so the worker never outlives its job.
    if (m_thread) {
        // This blocks the window's thread until the work sees the cancel flag and returns.
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void Job::end(const JobResult& result)
{
    // The work has returned before end is queued, so this only waits for the thread to finish
    // exiting before it is deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    unlockWindow();
    emit finished(result);
    // Deleted later, so the job outlives the finished signal emitted from it.
    deleteLater();
}

bool Job::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // The close is ignored and swallowed while the window is locked; unlockWindow removes this
        // filter.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
