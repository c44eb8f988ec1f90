// The worker thread on real threads: order, Clear, Pause and Resume handshakes, destruction, and
// the crash report of a task that throws (with the guard's test build, which writes the dump).

#include "MinidumpReader.h"
#include "ProcessHarness.h"

#include <model/ActiveObject.h>

#include <guardipc/GuardClient.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using oxel::ui::common::ActiveObject;

namespace {

// What the tasks did, in order, from the worker thread.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Waits until the worker has run everything posted before.
void Drain(ActiveObject& worker) {
    std::promise<void> done;
    worker.Post([&] { done.set_value(); });
    done.get_future().wait();
}

} // namespace

TEST(ActiveObject, TasksRunOneAtATimeInPostingOrderAndPostNeverBlocks) {
    ActiveObject worker(nullptr);
    Journal journal;
    std::binary_semaphore gate(0);
    std::latch started(1);
    std::atomic<int> running{0};
    const auto task = [&](const std::string& name) {
        return [&, name] {
            if (++running != 1)
                journal.Add("overlap");
            journal.Add(name);
            --running;
        };
    };
    worker.Post([&] {
        started.count_down();
        gate.acquire();
        journal.Add("A");
    });
    started.wait();
    // The worker is busy with A: posting still returns at once.
    worker.Post(task("B"));
    worker.Post(task("C"));
    gate.release();
    Drain(worker);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ActiveObject, ClearDropsTheQueueButLetsTheRunningTaskFinish) {
    ActiveObject worker(nullptr);
    Journal journal;
    std::binary_semaphore gate(0);
    std::latch started(1);
    std::atomic<bool> aboutToClear{false};
    worker.Post([&] {
        started.count_down();
        gate.acquire();
        journal.Add("A");
    });
    started.wait();
    worker.Post([&] { journal.Add("B"); });
    worker.Post([&] { journal.Add("C"); });
    // A is held until the clearing thread is inside Clear, which waits for the worker.
    std::thread opener([&] {
        while (!aboutToClear)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.release();
    });
    aboutToClear = true;
    worker.Clear();
    // Clear returned: A has finished and B and C are gone.
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A"}));
    opener.join();
    Drain(worker);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A"}));
}

TEST(ActiveObject, PausedWorkRunsAfterResumeInOrder) {
    ActiveObject worker(nullptr);
    Journal journal;
    worker.Pause();
    EXPECT_TRUE(worker.IsPaused());
    worker.Pause(); // waits for nothing: already held
    worker.Post([&] { journal.Add("A"); });
    worker.Post([&] { journal.Add("B"); });
    EXPECT_TRUE(journal.Entries().empty());
    worker.Resume();
    worker.Resume(); // nothing to resume
    EXPECT_FALSE(worker.IsPaused());
    Drain(worker);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A", "B"}));
}

TEST(ActiveObject, ClearWhilePausedReturnsAtOnceAndDropsTheQueueOnResume) {
    ActiveObject worker(nullptr);
    Journal journal;
    worker.Post([&] { journal.Add("before"); });
    Drain(worker);
    worker.Pause();
    worker.Post([&] { journal.Add("A"); });
    worker.Clear();
    worker.Post([&] { journal.Add("B"); });
    worker.Resume();
    Drain(worker);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"before"}));
}

TEST(ActiveObject, DestructionRunsWhatWasQueuedAndDoesNotHangOnAPausedWorker) {
    Journal journal;
    {
        ActiveObject worker(nullptr);
        std::binary_semaphore gate(0);
        worker.Post([&] { gate.acquire(); });
        worker.Post([&] { journal.Add("A"); });
        worker.Post([&] { journal.Add("B"); });
        gate.release();
    }
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A", "B"}));
    {
        ActiveObject worker(nullptr);
        worker.Pause();
        worker.Post([&] { journal.Add("C"); });
    }
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A", "B", "C"}));
    {
        ActiveObject worker(nullptr);
        worker.Pause();
        worker.Post([&] { journal.Add("D"); });
        worker.Clear();
    }
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ActiveObjectDeathTest, AThrowingTaskIsReportedToTheGuardAndEndsTheProcessWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test again from its start: the folder must be the same there.
    const std::filesystem::path folder = std::filesystem::current_path() / "ActiveObjectDeathTest";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string dump = (folder / "worker.dmp").string();
    const std::string tidFile = (folder / "tid").string();
    guardtest::ScopedEnvironment report("LORVEX_GUARD_TEST_REPORT", ("1:" + dump).c_str());
    EXPECT_EXIT(
        {
            std::unique_ptr<guardipc::GuardClient> guard;
            if (guardipc::GuardClient::Start("Halden_GuardTest", "lorvex", 100, "Lorvex", &guard) != 0)
                std::_Exit(3);
            ActiveObject worker(guard.get());
            worker.Post([&] {
                std::ofstream(tidFile) << syscall(SYS_gettid);
                throw std::runtime_error("preview failed");
            });
            for (;;)
                pause();
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(tidFile);
    long tid = 0;
    in >> tid;
    ASSERT_GT(tid, 0);
    std::string error;
    const auto minidump = dumptest::MinidumpFile::Read(dump, &error);
    ASSERT_TRUE(minidump) << error;
    ASSERT_TRUE(minidump->exception);
    // Reported from the worker thread, not the process's main thread.
    EXPECT_EQ(minidump->exception->threadId, std::uint32_t(tid));
    std::filesystem::remove_all(folder);
}
