// main() of every GL test program: one context for the whole run, made before any test suite
// starts. Listing the tests (as CTest's discovery does) makes no application object and no context.
// A run without a usable context runs nothing and fails with the reason: suites make their GL
// objects in SetUpTestSuite, before any test's own set-up could stop them, and GL calls without a
// context crash.

#include "GlTest.h"
#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace glaro::testing {
void RecordRealGl();
} // namespace glaro::testing

namespace {

bool ListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Before GoogleTest takes its flags out of argv.
    const bool listingOnly = ListingOnly(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly)
        return RUN_ALL_TESTS();

    std::string error = glaro::testing::CreateTestContext(argc, argv);
    if (error.empty()) {
        try {
            kcore::gl::InitialiseGl();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "no GL context for the GL tests: %s\n", error.c_str());
        glaro::testing::DestroyTestContext();
        return 1;
    }
    glaro::testing::RecordRealGl();
    const int result = RUN_ALL_TESTS();
    glaro::testing::DestroyTestContext();
    return result;
}
