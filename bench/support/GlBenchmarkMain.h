#pragma once
// The start of a benchmark program that renders: the GL context the GL suites use, the engine's GL
// table loaded, and one fixture made on that context before the benchmarks run and destroyed before
// the context goes (GL objects must not outlive it).

#include "GlTestContext.h"
#include "InterleavedRuns.h"

#include <glaro/gl/GlApi.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace benchsupport {

// The one fixture of a program's type, empty outside RunWithGlFixture.
template <typename Fixture> std::unique_ptr<Fixture>& FixtureOf() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

// The whole main() of such a program; `program` names it in the message of a failed start.
template <typename Fixture>
int RunWithGlFixture(int argc, char** argv, const char* program, std::unique_ptr<Fixture>& slot) {
    if (!InitializeInterleaved(argc, argv))
        return 1;
    const std::string error = ::glaro::testing::CreateTestContext(argc, argv);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    kcore::gl::InitialiseGl();
    slot = std::make_unique<Fixture>();
    RunBenchmarks();
    benchmark::Shutdown();
    slot.reset();
    ::glaro::testing::DestroyTestContext();
    return 0;
}

} // namespace benchsupport
