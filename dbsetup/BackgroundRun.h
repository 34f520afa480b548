#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace DbSetup {

// Runs work on a thread of its own and hands its result to done on the
// thread of context (a window), so the window stays alive meanwhile: its
// timers fire and it paints. done is not called when context is gone first.
//
//   runInBackground<InstallationResult>(this, [=] { return RunInstallation(...); },
//                                       [this](const InstallationResult& r) { ... });
template <class Result>
void runInBackground(QObject* context, std::function<Result()> work, std::function<void(const Result&)> done)
{
    auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([work, result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [done, result] { done(*result); });
    thread->start();
}

} // namespace DbSetup
