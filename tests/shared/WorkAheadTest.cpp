#include "shared/WorkAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// A gate the maker waits at until the test opens it, and a count of the
// makes begun that the test can wait for.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int begun = 0;

    void pass()
    {
        std::unique_lock lock(mutex);
        ++begun;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitForBegun(int count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this, count] { return begun >= count; });
    }
    void openIt()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Every item comes, in the order made, and the worker never makes one
// while two it made are not yet taken: the caller asks for each item
// before it may be taken, so the k-th item is begun only once k - 2 were
// asked for.
TEST(WorkAhead, KeepsTheOrderAndMakesAtMostTwoAhead)
{
    constexpr int Items = 200;
    std::atomic<int> asked = 0;
    std::atomic<int> made = 0;
    std::atomic<int> tooFarAhead = 0;
    WorkAhead<int> items([&](int& item) {
        if (made == Items)
            return false;
        if (made + 1 > asked + WorkAhead<int>::MostAhead)
            ++tooFarAhead;
        item = ++made;
        return true;
    });
    for (int expected = 1; expected <= Items; ++expected) {
        if (expected == 10) {
            // A caller that stalls: the worker waits with two made.
            while (made < 9 + WorkAhead<int>::MostAhead)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(made, 9 + WorkAhead<int>::MostAhead);
        }
        ++asked;
        const std::optional<int> item = items.take();
        ASSERT_TRUE(item);
        EXPECT_EQ(*item, expected);
    }
    EXPECT_FALSE(items.take());
    EXPECT_FALSE(items.take());
    EXPECT_EQ(tooFarAhead, 0);
}

// Stopped while the maker is held, the worker finishes the item in hand,
// hands it over with the rest, and makes no other.
TEST(WorkAhead, StoppedWhileMakingFinishesTheItemInHand)
{
    Gate gate;
    std::atomic<int> made = 0;
    WorkAhead<int> items([&](int& item) {
        if (made == 1)
            gate.pass();
        item = ++made;
        return true;
    });
    ASSERT_EQ(items.take(), 1);
    gate.waitForBegun(1);
    auto stopped = std::async(std::launch::async, [&items] { return items.stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate.openIt();
    const std::vector<int> left = stopped.get();
    EXPECT_EQ(left, std::vector<int>{2});
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(items.take());
}

// A maker that fails ends the stream after the items made before it; the
// caller asks its source why, and the item the maker failed on is kept.
TEST(WorkAhead, AFailingMakerEndsTheStream)
{
    std::atomic<int> calls = 0;
    bool sourceFailed = false;
    WorkAhead<std::vector<int>> batches([&](std::vector<int>& batch) {
        const int call = ++calls;
        batch = {call, call};
        if (call == 3) {
            sourceFailed = true;
            return false;
        }
        return true;
    });
    EXPECT_EQ(batches.take(), (std::vector<int>{1, 1}));
    EXPECT_EQ(batches.take(), (std::vector<int>{2, 2}));
    EXPECT_FALSE(batches.take());
    EXPECT_FALSE(batches.take());
    EXPECT_TRUE(sourceFailed);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(batches.stop(), (std::vector<std::vector<int>>{{3, 3}}));
}

// Items handed back before the next is taken are made again: with two
// spares to start, the worker never needs a new one.
TEST(WorkAhead, MakesTheItemsHandedBackAgain)
{
    std::vector<std::unique_ptr<int>> spares;
    for (int i = 0; i < WorkAhead<std::unique_ptr<int>>::MostAhead; ++i)
        spares.push_back(std::make_unique<int>(0));
    std::set<const int*> seen;
    for (const auto& spare : spares)
        seen.insert(spare.get());
    std::atomic<int> fresh = 0;
    int made = 0;
    WorkAhead<std::unique_ptr<int>> pages(
        [&](std::unique_ptr<int>& page) {
            if (made == 50)
                return false;
            if (!page) {
                ++fresh;
                page = std::make_unique<int>(0);
            }
            *page = ++made;
            return true;
        },
        std::move(spares));
    std::unique_ptr<int> current = std::make_unique<int>(0);
    seen.insert(current.get());
    for (int expected = 1; expected <= 50; ++expected) {
        pages.giveBack(std::move(current));
        std::optional<std::unique_ptr<int>> next = pages.take();
        ASSERT_TRUE(next);
        current = std::move(*next);
        EXPECT_EQ(*current, expected);
        EXPECT_TRUE(seen.contains(current.get()));
    }
    EXPECT_EQ(fresh, 0);
}

} // namespace
