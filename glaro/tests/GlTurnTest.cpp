// The engine's GL calls go one at a time in the process (the software rasteriser reads every
// context's binning state during another's call), a thread holding the turn may take it again, and
// a thread waiting for the rasteriser keeps no other thread out of GL.

#include "GlTest.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlTurn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using glaro::testing::GlTest;
using kcore::gl::Gl;
using kcore::gl::GlTurn;
using kcore::gl::GlUnderTurns;

// A driver call that takes a while, noting how many threads were inside it at once.
std::atomic<int> inside{0};
std::atomic<int> mostInside{0};
std::atomic<int> calls{0};

void GLAPIENTRY SlowClear(GLbitfield) {
    const int now = ++inside;
    int most = mostInside.load();
    while (now > most && !mostInside.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++calls;
    --inside;
}

std::atomic<bool> cleared{false};

// Waits until another thread's clear went through, for two seconds at most.
GLenum GLAPIENTRY WaitForAClear(GLsync, GLbitfield, GLuint64) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!cleared.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return cleared.load() ? GL_CONDITION_SATISFIED : GL_TIMEOUT_EXPIRED;
}

void GLAPIENTRY NoteClear(GLbitfield) {
    cleared = true;
}

class GlTurns : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        saved = GlUnderTurns();
        inside = 0;
        mostInside = 0;
        calls = 0;
        cleared = false;
    }
    void TearDown() override {
        GlUnderTurns() = saved;
        GlTest::TearDown();
    }

    // Whether a clear on another thread goes through within a second. The thread is left to finish
    // by itself: one that waits for a turn never let go would hold the test up for good.
    static bool ClearGoesThroughElsewhere() {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> through = done->get_future();
        std::thread([done] {
            Gl().Clear(0);
            done->set_value();
        }).detach();
        return through.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    }

    kcore::gl::GlApi saved;
};

TEST_F(GlTurns, NoTwoThreadsAreInsideTheDriverAtOnce) {
    GlUnderTurns().Clear = SlowClear;
    constexpr int kThreads = 4, kCalls = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kCalls; ++i)
                Gl().Clear(GL_COLOR_BUFFER_BIT);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(calls.load(), kThreads * kCalls);
    EXPECT_EQ(mostInside.load(), 1);
}

TEST_F(GlTurns, AThreadWaitingForTheRasteriserKeepsNoOtherOutOfGl) {
    GlUnderTurns().ClientWaitSync = WaitForAClear;
    GlUnderTurns().Clear = NoteClear;
    auto waited = std::async(std::launch::async, [] { return Gl().ClientWaitSync(nullptr, 0, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ClearGoesThroughElsewhere());
    EXPECT_EQ(waited.get(), GLenum(GL_CONDITION_SATISFIED));
}

TEST_F(GlTurns, AThreadTakesTheTurnAgainWhileItHoldsItAndKeepsOthersOutUntilItLetsGo) {
    GlUnderTurns().Clear = NoteClear;
    {
        const GlTurn outer;
        {
            const GlTurn inner;
            // Its own calls go through under the turn it holds.
            Gl().Clear(0);
            EXPECT_TRUE(cleared.load());
        }
        EXPECT_TRUE(GlTurn::Held());
        EXPECT_FALSE(ClearGoesThroughElsewhere());
    }
    EXPECT_FALSE(GlTurn::Held());
    // The clear kept waiting goes through now; one more after it does at once.
    EXPECT_TRUE(ClearGoesThroughElsewhere());
}

} // namespace
