#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The dummy driver opens without a sound server and plays at real-time pace.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
