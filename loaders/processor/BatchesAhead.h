#pragma once

#include <QList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Processor {

// Batches made on a worker, up to a few ahead of the caller, so that the
// caller's work on one batch (storing it) and the making of the next ones
// (reading and cutting rows) overlap. make() fills a batch and returns false
// when there is none left (or it failed; the caller asks its source which):
// the worker then stops. A worker that is stopped finishes the batch in hand.
template <typename Batch>
class BatchesAhead {
public:
    static constexpr int Ahead = 2;   // batches made and not yet taken, at most

    explicit BatchesAhead(std::function<bool(Batch&)> make)
        : m_make(std::move(make)), m_worker([this] { run(); })
    {
    }

    ~BatchesAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    BatchesAhead(const BatchesAhead&) = delete;
    BatchesAhead& operator=(const BatchesAhead&) = delete;

    // The next batch, waiting for it; none after the last.
    std::optional<Batch> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty())
            return std::nullopt;
        Batch batch = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return batch;
    }

private:
    void run()
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || m_ready.size() < Ahead; });
                if (m_stopping)
                    break;
            }
            Batch batch;
            const bool made = m_make(batch);
            const std::lock_guard lock(m_mutex);
            if (!made)
                break;
            m_ready.push_back(std::move(batch));
            m_changed.notify_all();
        }
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    std::function<bool(Batch&)> m_make;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_ready;
    bool m_stopping = false;
    bool m_ended = false;
    std::thread m_worker;   // last: started once the rest is ready
};

} // namespace Processor
