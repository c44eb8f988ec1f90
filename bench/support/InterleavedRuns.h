#pragma once
// The start of a benchmark program whose paths are compared in one run: repetitions are interleaved
// at random (unless the command line says otherwise), so that a busy spell of a shared machine
// does not fall on one path only.

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace benchsupport {

// benchsupport::Initialize (Forms.h) with random interleaving on by default; false when the command
// line holds arguments the library does not know.
inline bool InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    if (!given)
        args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return Initialize(count, args.data());
}

// The whole main() of such a program: initialise, run the benchmarks, shut down.
inline int RunInterleaved(int argc, char** argv) {
    if (!InitializeInterleaved(argc, argv))
        return 1;
    RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
