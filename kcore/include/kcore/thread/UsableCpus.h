#pragma once
// How many CPUs this process may run on: the calling thread's affinity (what `taskset` or a
// container's CPU set leaves it), not the machine's hardware threads, so that a thread or lane count
// chosen from it fits the CPUs the work will get.

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kcore::thread {

// The CPUs of the affinity; the machine's hardware threads where the system does not say (at least 1).
inline int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0)
            return count;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace kcore::thread
