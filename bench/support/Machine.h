#pragma once
// The machine a benchmark ran on, printed beside its figures: the CPUs this process may run on (its
// affinity: `taskset -c 0-3` leaves four, whatever the machine has), which every thread count and
// peer's parallel mode of a benchmark is chosen from, and the load it was taken under, since the
// machine is shared and a figure is read against both.

#include <kcore/thread/UsableCpus.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace benchsupport {

// The CPUs the process may run on (sched_getaffinity).
inline int UsableCpus() {
    return kcore::thread::UsableCpus();
}

// The software rasteriser's threads: LP_NUM_THREADS where it is set, else its own default, which
// counts the CPUs the process may run on as UsableCpus does (llvmpipe of Mesa 22.3 starts 4 threads
// under `taskset -c 0-3` on a machine of 16).
inline int RasteriserThreads() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    const int given = threads ? std::atoi(threads) : 0;
    return given > 0 ? given : UsableCpus();
}

// LP_NUM_THREADS as given, else "unset: the rasteriser's default, <n> (the usable CPUs)".
inline std::string RasteriserThreadsText() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (threads && std::atoi(threads) > 0)
        return threads;
    return "unset: the rasteriser's default, " + std::to_string(UsableCpus()) + " (the usable CPUs)";
}

// The one-minute load average; 0 where the system does not say.
inline double LoadAverage() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

// The one-, five- and fifteen-minute load averages as text: "3.10 2.95 2.40".
inline std::string LoadAverages() {
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) != 3)
        return "not known";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// "8 usable CPUs of 16, LP_NUM_THREADS=8 (unset: the rasteriser's default), load 3.10 2.95 2.40".
inline std::string MachineLine() {
    const bool given = std::getenv("LP_NUM_THREADS") && std::atoi(std::getenv("LP_NUM_THREADS")) > 0;
    char text[192];
    std::snprintf(text, sizeof text, "%d usable CPUs of %u, LP_NUM_THREADS=%d%s, load %s", UsableCpus(),
                  std::thread::hardware_concurrency(), RasteriserThreads(),
                  given ? "" : " (unset: the rasteriser's default)", LoadAverages().c_str());
    return text;
}

} // namespace benchsupport
