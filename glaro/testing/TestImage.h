#pragma once
// Small pictures read back from GL, their comparison with a tolerance, and golden PNG files kept
// next to the tests. No GL header here: the PNG side is Qt's.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glaro::testing {

template <typename T, int Channels> struct Image {
    int width = 0;
    int height = 0;
    std::vector<T> data; // rows bottom first, as GL reads them

    Image() = default;
    Image(int w, int h, T fill = T{}) : width(w), height(h), data(std::size_t(w) * h * Channels, fill) {}
    T* At(int x, int y) { return &data[(std::size_t(y) * width + x) * Channels]; }
    const T* At(int x, int y) const { return &data[(std::size_t(y) * width + x) * Channels]; }
};

using ImageRGBA8 = Image<std::uint8_t, 4>;
using ImageRGBAF = Image<float, 4>;
using ImageF = Image<float, 1>;

using Rgba8 = std::array<int, 4>;
using RgbaF = std::array<float, 4>;

// Every channel within tol (1 for 8-bit pictures, 1e-3 for float ones).
::testing::AssertionResult PixelNear(const ImageRGBA8& image, int x, int y, Rgba8 expected, int tol = 1);
::testing::AssertionResult PixelNear(const ImageRGBAF& image, int x, int y, RgbaF expected,
                                     float tol = 1e-3f);
#define EXPECT_PIXEL_NEAR(image, x, y, ...) EXPECT_TRUE(::glaro::testing::PixelNear(image, x, y, __VA_ARGS__))

// Same size, and at most maxBadPixels pixels with a channel further than tol apart. A failure names
// the first bad pixels and writes <name>-actual.png, -expected.png and -difference.png into the
// test's working folder (the build folder).
::testing::AssertionResult ImageNear(const ImageRGBA8& actual, const ImageRGBA8& expected, int tol,
                                     int maxBadPixels, const std::string& name);

// Compares with the golden PNG tests/golden/<name>.png of the suite's source folder. With
// LORVEX_UPDATE_GOLDENS=1 in the environment the golden is written from the actual picture instead
// (and the comparison fails, so that a regeneration never passes unnoticed).
::testing::AssertionResult MatchesGolden(const ImageRGBA8& actual, const std::string& goldenFolder,
                                         const std::string& name, int tol = 1, int maxBadPixels = 0);

bool WritePng(const ImageRGBA8& image, const std::string& path);
bool ReadPng(const std::string& path, ImageRGBA8& image);

} // namespace glaro::testing
