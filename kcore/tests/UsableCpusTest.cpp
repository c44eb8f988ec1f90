#include <kcore/thread/UsableCpus.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

// A thread pinned to fewer CPUs than the machine has counts only those; `taskset` pins every thread
// of a process the same way.
TEST(UsableCpus, CountsTheAffinityNotTheMachine) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(kcore::thread::UsableCpus(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    int counted = 0;
    bool pinned = false;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
        counted = kcore::thread::UsableCpus();
    }).join();
    ASSERT_TRUE(pinned);
    EXPECT_EQ(counted, 1);
    EXPECT_LE(kcore::thread::UsableCpus(), static_cast<int>(std::thread::hardware_concurrency()));
}
