// Work handed to another thread with common::HandOver: under ThreadSanitizer what the hand-over
// states must cover each road Qt's slot object takes, or the sanitizer reports a race that Qt's own
// locks and reference count (out of its view) rule out. Its report fails the run.

#include <common/lanes/HandOver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace oxel::ui::common;

namespace {

#if defined(LORVEX_HAND_OVER_STATED)

// Spins until the flag is set. Relaxed, so that nothing but the hand-over's own statements orders
// the two threads for the sanitizer, as nothing but Qt's unseen ones orders them in a real post.
void AwaitRelaxed(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

// A lane posts a picture to the program's thread; the program's thread runs the call before the
// post returns, so the lane lets go of Qt's slot object last and frees the picture the call read.
TEST(HandOver, TheWorkMayBeFreedByThePosterAfterItRanWhereItWasSent) {
    using Work = detail::StatedWork<std::function<void()>>;
    std::atomic<Work*> posted{nullptr};
    std::atomic<bool> ran{false};
    long sum = 0;
    std::thread lane([&] {
        auto picture = std::make_shared<std::vector<int>>(4096, 3);
        auto* work =
            new Work([picture, &sum] { sum = std::accumulate(picture->begin(), picture->end(), 0L); });
        picture.reset();
        posted.store(work, std::memory_order_relaxed);
        AwaitRelaxed(ran);
        delete work;
    });
    Work* work = nullptr;
    while ((work = posted.load(std::memory_order_relaxed)) == nullptr)
        std::this_thread::yield();
    (*work)();
    ran.store(true, std::memory_order_relaxed);
    lane.join();
    EXPECT_EQ(sum, 4096L * 3);
}

#else

TEST(HandOver, TheWorkMayBeFreedByThePosterAfterItRanWhereItWasSent) {
    GTEST_SKIP() << "a ThreadSanitizer build checks this";
}

#endif

} // namespace
