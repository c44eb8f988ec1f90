/*
 * Checks both modes of Event, first on one thread, where each result follows from the calls before
 * it, then with threads blocked on a shared event. The threaded test counts releases in atomics:
 * one Set lets four waiters through the manual-reset gate, while three takers need a Set each.
 * Threads are joined before the test ends, since they capture its locals by reference.
 */
#include <sync/Event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using oxel::sync::Event;
using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSetUntilReset) {
    Event event(Event::Mode::ManualReset);
    EXPECT_FALSE(event.TryWait());
    EXPECT_FALSE(event.WaitFor(1ms));
    event.Set();
    EXPECT_TRUE(event.TryWait());
    EXPECT_TRUE(event.WaitFor(0ms));
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.TryWait());
}

TEST(Event, AutoResetSignalIsTakenOnce) {
    Event event(Event::Mode::AutoReset, true);
    EXPECT_TRUE(event.TryWait());
    EXPECT_FALSE(event.TryWait());
    event.Set();
    event.Set(); // signals do not add up
    EXPECT_TRUE(event.WaitFor(1ms));
    EXPECT_FALSE(event.WaitFor(1ms));
}

// A manual-reset event releases every waiter; an auto-reset one releases exactly one per Set.
TEST(Event, ReleasesWaitersAcrossThreads) {
    Event gate(Event::Mode::ManualReset);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            gate.Wait();
            ++passed;
        });
    // May run before some threads reach Wait; they still pass, because the gate stays set.
    gate.Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(passed.load(), 4);

    Event token(Event::Mode::AutoReset);
    std::atomic<int> taken{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 3; ++i)
        takers.emplace_back([&] {
            if (token.WaitFor(2s))
                ++taken;
        });
    // Each Set lets exactly one more waiter through.
    for (int expected = 1; expected <= 3; ++expected) {
        token.Set();
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        while (taken.load() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // Gives a second taker, wrongly released by the same Set, time to show up in the count.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(taken.load(), expected);
    }
    for (std::thread& t : takers)
        t.join();
}
