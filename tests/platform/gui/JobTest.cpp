/*
 * Tests Job, which runs a work function on another thread for a window. While a locked job runs,
 * the window's controls are disabled except those listed, its close events are refused and
 * isRunning is true. Afterwards each control gets back the enabled state it had before. Progress
 * and the final JobResult reach the window thread as signals; cancel and deleting the window both
 * stop the work, and an exception becomes a failed result. startInBackground leaves the window
 * enabled and closable, and a locked job beside it still keeps the window marked busy.
 */
#include "platform/gui/Job.h"

#include "support/EventWait.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// A window with a button, and a progress frame that must stay enabled.
struct JobWindow {
    // The controls are children of the window, so deleting a JobWindow deletes them with it.
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Run"), &window);
    QGroupBox* frame = new QGroupBox(&window);
    QPushButton* frameButton = new QPushButton(frame);
    QProgressBar* bar = new QProgressBar(frame);
};

TEST(Job, WindowLockedWhileTheWorkRunsAndFreedAfter)
{
    JobWindow w;
    std::atomic_bool release{false};
    int timerTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
    timer.start(5);

    // The work reports three steps, then blocks until the test releases it, so the window's locked
    // state can be checked while the job runs.
    Job* job = Job::start(&w.window, [&](JobContext& context) {
        for (int i = 1; i <= 3; ++i)
            context.progress(i, 3, QStringLiteral("Processing Record %1 Of 3").arg(i));
        while (!release)
            QThread::msleep(5);
        return JobResult::done(42);
    },
                          {w.bar});
    QSignalSpy progressed(job, &Job::progressed);
    QSignalSpy finished(job, &Job::finished);

    EXPECT_TRUE(Job::isRunning(&w.window));
    EXPECT_FALSE(w.button->isEnabled());
    EXPECT_FALSE(w.frameButton->isEnabled());
    EXPECT_TRUE(w.bar->isEnabled());
    QCloseEvent close;
    QCoreApplication::sendEvent(&w.window, &close);
    // The close event is ignored while the job runs.
    EXPECT_FALSE(close.isAccepted());

    // The window's own timer keeps firing while the work runs.
    ASSERT_TRUE(waitUntil([&] { return timerTicks >= 3 && !progressed.isEmpty(); }));
    release = true;
    ASSERT_TRUE(finished.wait(10000));

    // finished carries the JobResult as a QVariant in its first argument.
    const auto result = finished.first().first().value<JobResult>();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.value.toInt(), 42);
    // The last report is always sent, whatever the throttle let through before it.
    EXPECT_EQ(progressed.last().at(0).toLongLong(), 3);
    EXPECT_EQ(progressed.last().at(2).toString(), "Processing Record 3 Of 3");
    EXPECT_FALSE(Job::isRunning(&w.window));
    EXPECT_TRUE(w.button->isEnabled());
    EXPECT_TRUE(w.frameButton->isEnabled());
}

TEST(Job, ControlsDisabledBeforeStayDisabledAndCancelReachesTheWork)
{
    JobWindow w;
    // Disabled before the job, so it must not be enabled when the job ends.
    w.button->setEnabled(false);
    Job* job = Job::start(&w.window, [](JobContext& context) {
        while (!context.cancelled())
            QThread::msleep(5);
        return JobResult::failed(QStringLiteral("Cancelled"));
    });
    QSignalSpy finished(job, &Job::finished);
    // cancel sets the flag the work polls through context.cancelled(); the work then returns on
    // its own.
    job->cancel();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().value<JobResult>().error, "Cancelled");
    EXPECT_FALSE(w.button->isEnabled());
}

TEST(Job, AnExceptionInTheWorkEndsTheJobFailed)
{
    JobWindow w;
    Job* job = Job::start(&w.window, [](JobContext&) -> JobResult {
        // The exception's message becomes the result's error text.
        throw std::runtime_error("disk full");
    });
    QSignalSpy finished(job, &Job::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().value<JobResult>().error, "disk full");
}

TEST(Job, WindowClosedUnderARunningJobWaitsForTheWorker)
{
    auto* w = new JobWindow;
    std::atomic_bool ran{false};
    Job::start(&w->window, [&](JobContext& context) {
        while (!context.cancelled())
            QThread::msleep(5);
        ran = true;
        return JobResult::done();
    });
    // The work only stops when cancelled, so ran being true right after delete shows that
    // destroying the window cancels the job and waits for the worker to end.
    delete w;
    EXPECT_TRUE(ran);
}

// Work in the background (a refresh of figures) leaves the window in use:
// nothing is disabled, it can be closed, and a locked job beside it still
// marks the window as busy.
TEST(Job, WorkInTheBackgroundLeavesTheWindowInUse)
{
    JobWindow w;
    std::atomic_bool release{false};
    Job* background = Job::startInBackground(&w.window, [&](JobContext&) {
        while (!release)
            QThread::msleep(5);
        return JobResult::done(7);
    });
    QSignalSpy finished(background, &Job::finished);
    EXPECT_TRUE(w.button->isEnabled());
    // Background work does not count as running, so the window closes and its controls stay
    // enabled.
    EXPECT_FALSE(Job::isRunning(&w.window));
    QCloseEvent close;
    QCoreApplication::sendEvent(&w.window, &close);
    EXPECT_TRUE(close.isAccepted());

    std::atomic_bool releaseLocked{false};
    // A locked job started beside the background one.
    Job::start(&w.window, [&](JobContext&) {
        while (!releaseLocked)
            QThread::msleep(5);
        return JobResult::done();
    });
    release = true;
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().value<JobResult>().value.toInt(), 7);
    // The background job's end does not unlock the window while the locked job still runs.
    EXPECT_TRUE(Job::isRunning(&w.window));
    EXPECT_FALSE(w.button->isEnabled());
    releaseLocked = true;
    // The locked job ends on its worker thread, so the test waits for it to finish before checking
    // the button.
    ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(&w.window); }));
    EXPECT_TRUE(w.button->isEnabled());
}

} // namespace
