#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    // Before SDL starts: the dummy driver opens without a sound server and plays in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // Waveform images are painted with QtGui.
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
