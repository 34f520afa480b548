#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Items made on a worker, up to two ahead of the caller, so that the
// caller's work on one item and the making of the next ones overlap (a
// batch stored while the next ones are read and cut; a page of rows worked
// through while the next pages are read). make() fills an item and returns
// false when there is none left or it failed (the caller asks its source
// which): the worker then ends. A worker that is stopped finishes the item
// in hand. make() is given an item the caller handed back, as the caller
// left it, so that its memory serves again; else a new one.
//
//   WorkAhead<Batch> batches([&source](Batch& batch) { return source.fill(batch); });
//   while (std::optional<Batch> batch = batches.take())
//       store(*batch);
//   if (source.failed()) report(source.error());
template <typename Item>
class WorkAhead {
public:
    static constexpr int MostAhead = 2; // items made and not yet taken, at most

    // Starts the worker; spares are the first items it makes.
    explicit WorkAhead(std::function<bool(Item&)> make, std::vector<Item> spares = {})
        : m_make(std::move(make)), m_spares(std::move(spares)), m_worker([this] { run(); })
    {
    }

    ~WorkAhead() { stop(); }

    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // The next item, waiting for it; none after the last.
    std::optional<Item> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty())
            return std::nullopt;
        Item item = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return item;
    }

    // An item taken and done with, to be made again.
    void giveBack(Item item)
    {
        const std::lock_guard lock(m_mutex);
        m_spares.push_back(std::move(item));
    }

    // Ends the worker once it has finished the item in hand, and hands over
    // the items it still holds: those handed back (or whose making failed),
    // then those made and not taken.
    std::vector<Item> stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_worker.joinable())
            m_worker.join();
        std::vector<Item> left = std::move(m_spares);
        m_spares.clear();
        for (Item& item : m_ready)
            left.push_back(std::move(item));
        m_ready.clear();
        return left;
    }

private:
    void run()
    {
        for (;;) {
            Item item{};
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || m_ready.size() < MostAhead; });
                if (m_stopping)
                    break;
                if (!m_spares.empty()) {
                    item = std::move(m_spares.back());
                    m_spares.pop_back();
                }
            }
            const bool made = m_make(item);
            const std::lock_guard lock(m_mutex);
            if (!made) {
                m_spares.push_back(std::move(item));
                break;
            }
            m_ready.push_back(std::move(item));
            m_changed.notify_all();
        }
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    std::function<bool(Item&)> m_make;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_ready;
    std::vector<Item> m_spares;
    bool m_stopping = false;
    bool m_ended = false;
    std::thread m_worker; // last: started once the rest is ready
};
