// The engine's GL calls go one at a time in the process (the software rasteriser reads every
// context's binning state during another's call), a thread holding the turn may take it again, a
// thread waiting for the rasteriser keeps no other thread out of GL, a gap in a hold lets others in
// until the hold is back as it was, and two contexts drawing on two threads at once leave the driver
// whole.

#include "GlTest.h"
#include "GlTestContext.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlTurn.h>
#include <glcontext/GlContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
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
        // Every hold of the test is let go of by now, so a clear kept waiting goes through; it reads the
        // table, which must not be restored under it.
        for (std::thread& thread : elsewhere)
            thread.join();
        GlUnderTurns() = saved;
        GlTest::TearDown();
    }

    // Whether a clear on another thread goes through within a second. The thread is not waited for
    // here: one that waits for a turn still held goes through when the test lets it go.
    bool ClearGoesThroughElsewhere() {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> through = done->get_future();
        elsewhere.emplace_back([done] {
            Gl().Clear(0);
            done->set_value();
        });
        return through.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    }

    kcore::gl::GlApi saved;
    std::vector<std::thread> elsewhere;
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

TEST_F(GlTurns, TheThreadFirstInLineWaitsForNoMoreThanTheCallUnderWayWhileAnotherTakesTheTurnCallByCall) {
    // A lane's calls, back to back: each takes the turn, works a while inside it and lets it go.
    std::atomic<bool> stop{false};
    std::atomic<int> laneCalls{0};
    std::thread lane([&] {
        while (!stop.load()) {
            const GlTurn turn;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
            while (std::chrono::steady_clock::now() < until) {
            }
            ++laneCalls;
        }
    });
    while (laneCalls.load() < 20)
        std::this_thread::yield();
    // The window's thread: between asking for the turn and holding it, the lane may finish the call
    // it is in and one it began before the window asked.
    int mostPassed = 0;
    std::thread window([&] {
        GlTurn::PutThisThreadFirst();
        for (int round = 0; round < 40; ++round) {
            const int before = laneCalls.load();
            {
                const GlTurn turn;
                mostPassed = std::max(mostPassed, laneCalls.load() - before);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    window.join();
    stop = true;
    lane.join();
    EXPECT_LE(mostPassed, 2) << "lane calls made while the window's thread waited for the turn";
}

TEST_F(GlTurns, TheThreadFirstInLineTakingTheTurnBackToBackLetsAWaitingThreadInBetween) {
    std::atomic<bool> stop{false};
    std::atomic<int> laneCalls{0};
    std::thread lane([&] {
        while (!stop.load()) {
            const GlTurn turn;
            ++laneCalls;
        }
    });
    while (laneCalls.load() < 20)
        std::this_thread::yield();
    constexpr int kHolds = 200;
    int passed = 0;
    std::thread window([&] {
        GlTurn::PutThisThreadFirst();
        const int before = laneCalls.load();
        for (int hold = 0; hold < kHolds; ++hold) {
            const GlTurn turn;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        passed = laneCalls.load() - before;
    });
    window.join();
    stop = true;
    lane.join();
    // The window's holds and the lane's calls take turns.
    EXPECT_GE(passed, kHolds / 2) << "lane calls made over " << kHolds
                                  << " holds of the window's, back to back";
}

TEST_F(GlTurns, AGapLetsOtherThreadsInAndTakesTheHoldBackAsDeepAsItWas) {
    GlUnderTurns().Clear = NoteClear;
    {
        const GlTurn outer;
        {
            const GlTurn inner;
            {
                const kcore::gl::GlTurnGap gap;
                EXPECT_FALSE(GlTurn::Held());
                EXPECT_TRUE(ClearGoesThroughElsewhere());
                // The gap's own calls take the turn for themselves.
                Gl().Clear(0);
            }
            EXPECT_TRUE(GlTurn::Held());
        }
        // The outer hold is back too: another thread waits until it is let go of.
        EXPECT_TRUE(GlTurn::Held());
        EXPECT_FALSE(ClearGoesThroughElsewhere());
    }
    EXPECT_FALSE(GlTurn::Held());
    EXPECT_TRUE(ClearGoesThroughElsewhere());
    {
        // Without a hold a gap takes nothing.
        const kcore::gl::GlTurnGap gap;
        EXPECT_FALSE(GlTurn::Held());
    }
    EXPECT_FALSE(GlTurn::Held());
    EXPECT_TRUE(ClearGoesThroughElsewhere());
}

// Scenes of textured draws into a target of the current context's own, each scene ended by a
// flush; whether GL reported no error.
bool DrawScenes(int scenes) {
    const kcore::gl::GlApi& gl = Gl();
    // More textures than a scene keeps on its first page of references.
    std::array<GLuint, 40> sources{};
    gl.GenTextures(GLsizei(sources.size()), sources.data());
    std::vector<std::uint8_t> texels(16 * 16 * 4, 200);
    for (const GLuint source : sources) {
        gl.BindTexture(GL_TEXTURE_2D, source);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    GLuint target = 0, framebuffer = 0;
    gl.GenTextures(1, &target);
    gl.BindTexture(GL_TEXTURE_2D, target);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    gl.Viewport(0, 0, 256, 256);
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    gl.EnableVertexAttribArray(0);
    gl.Enable(GL_TEXTURE_2D);
    for (int scene = 0; scene < scenes; ++scene) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            gl.BindTexture(GL_TEXTURE_2D, sources[i]);
            if (i % 8 == 0) {
                texels[0] = std::uint8_t(scene);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            }
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.Flush();
    }
    gl.Finish();
    gl.Disable(GL_TEXTURE_2D);
    gl.DisableVertexAttribArray(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteTextures(1, &target);
    gl.DeleteTextures(GLsizei(sources.size()), sources.data());
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return gl.GetError() == GL_NO_ERROR;
}

// Two contexts of one display, each on a thread of its own, as two render lanes are, drawing
// scenes that sample many textures: a draw that samples a texture has the driver look through the
// other context's scenes while that context's thread ends them, and out of turn the process falls
// over now and then.
TEST_F(GlTurns, TwoContextsDrawingScenesAtOnceLeaveTheDriverWhole) {
    void* secondContext = glaro::testing::SharedSecondContext();
    if (!secondContext)
        GTEST_SKIP() << "no second context";
    glcontext::ContextHandle second = glcontext::Current();
    second.context = secondContext;
    constexpr int kScenes = 300;
    auto drawn = std::async(std::launch::async, [second] {
        if (!glcontext::MakeCurrent(second))
            return false;
        const bool clean = DrawScenes(kScenes);
        glcontext::MakeCurrent({}, second.display);
        return clean;
    });
    EXPECT_TRUE(DrawScenes(kScenes));
    EXPECT_TRUE(drawn.get());
}

} // namespace
