#pragma once
// What the suites that run the movie server share: paths in the forms the client takes, the small
// movies they read, the pixel check, and a fixture that starts the real server and stops it.

#include "quicktime/QuickTimeServer.h"
#include "shim/MediaPaths.h"

#include <media/KtMedia.h>
#include <qtprotocol/QuickTimeServerProtocol.h>
#include <wintypes/WideText.h>

#include "TestMedia.h"
#include "WidePath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qttest {

using mediatest::Wide;

inline std::u16string U16(const std::filesystem::path& path) {
    return *wintypes::Utf16FromWide(Wide(path));
}

// A movie of width x height rawvideo pictures (lossless, so pixels compare exactly) at 25 fps,
// with 16-bit stereo PCM at 48 kHz for its length when audio is set.
inline mediatest::MovieFixture SmallMovie(int width = 5, int height = 4, int frames = 3, bool audio = true) {
    mediatest::MovieFixture movie{
        "mov", mediatest::VideoFixture{"rawvideo", width, height, frames, 25, 1, "bgr24", ""}, std::nullopt};
    if (audio)
        movie.audio = mediatest::AudioFixture{"pcm_s16le", 48000, 2, frames * 1920};
    return movie;
}

// True when pixels hold frame of the pattern as packed B,G,R(,255) rows.
inline ::testing::AssertionResult IsPattern(const std::uint8_t* pixels, int width, int height, int frame,
                                            bool alpha) {
    const int bytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, frame);
            const std::uint8_t* p = pixels + (y * width + x) * bytes;
            if (p[0] != c.b || p[1] != c.g || p[2] != c.r || (alpha && p[3] != 255))
                return ::testing::AssertionFailure() << "frame " << frame << " differs at " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// Starts the real server beside the test program through the library's start-up, and stops it.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kstw::media::SetQuickTimeServerProgram(qtprotocol::kServerProgram, 30000);
        ASSERT_EQ(kstw::media::KtMediaStartup(nullptr), 0);
    }
    void TearDown() override { kstw::media::KtMediaShutdown(); }

    mediatest::ScratchDir dir_;
};

} // namespace qttest
