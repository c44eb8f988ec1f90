// main() of every GL test program: one context for the whole run, made in a GoogleTest environment.
// Listing the tests (as CTest's discovery does) makes no application object and no context. A run
// without a usable context fails every test rather than skipping them.

#include "GlTest.h"
#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace glaro::testing {
void RecordRealGl();
void RecordContextError(const std::string& error);
} // namespace glaro::testing

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    GlEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    // Failures here are not fatal: a fatal one would make GoogleTest report every test as skipped,
    // which CTest counts as no failure. Each GL test fails in its own set-up instead.
    void SetUp() override {
        std::string error = glaro::testing::CreateTestContext(argc_, argv_);
        if (error.empty()) {
            try {
                kcore::gl::InitialiseGl();
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (!error.empty()) {
            error = "no GL context for the GL tests: " + error;
            ADD_FAILURE() << error;
            glaro::testing::RecordContextError(error);
            return;
        }
        glaro::testing::RecordRealGl();
    }

    void TearDown() override { glaro::testing::DestroyTestContext(); }

private:
    int& argc_;
    char** argv_;
};

bool ListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!ListingOnly(argc, argv))
        ::testing::AddGlobalTestEnvironment(new GlEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
