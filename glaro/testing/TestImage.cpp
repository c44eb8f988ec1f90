/*
 * Compares single pixels and whole pictures with a tolerance, and carries 8-bit pictures to and
 * from PNG files. A golden check loads the stored PNG and hands it to the picture comparison,
 * which writes PNGs of its own when too many pixels differ. Pictures in memory keep their bottom
 * row first and PNG files their top row first, so saving and loading both flip the rows and a
 * round trip restores the order.
 */
#include "TestImage.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace glaro::testing {

namespace {

// One body serves 8-bit and float pictures. The first channel out of tolerance ends the check, but
// the message shows all four.
template <typename T, typename E, typename Tol>
::testing::AssertionResult PixelNearImpl(const Image<T, 4>& image, int x, int y, const E& expected, Tol tol) {
    // At() does no range check, so this test must come before the pointer is taken.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is outside the "
                                             << image.width << " x " << image.height << " picture";
    const T* p = image.At(x, y);
    for (int c = 0; c < 4; ++c) {
        // The bound is inclusive: with tol 1 and 128 expected, 127 to 129 pass and 130 fails.
        if (std::fabs(double(p[c]) - double(expected[c])) > double(tol)) {
            std::ostringstream text;
            // The unary plus promotes 8-bit channels to int; without it the stream would print
            // them as characters.
            text << "pixel (" << x << ", " << y << ") is (" << +p[0] << ", " << +p[1] << ", " << +p[2] << ", "
                 << +p[3] << "), expected (" << expected[0] << ", " << expected[1] << ", " << expected[2]
                 << ", " << expected[3] << ") within " << tol;
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

QImage ToQImage(const ImageRGBA8& image) {
    QImage out(image.width, image.height, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height; ++y) {
        // GL rows are bottom first; pictures are stored top first.
        uchar* line = out.scanLine(image.height - 1 - y);
        std::copy(image.At(0, y), image.At(0, y) + image.width * 4, line);
    }
    return out;
}

} // namespace

::testing::AssertionResult PixelNear(const ImageRGBA8& image, int x, int y, Rgba8 expected, int tol) {
    return PixelNearImpl(image, x, y, expected, tol);
}

::testing::AssertionResult PixelNear(const ImageRGBAF& image, int x, int y, RgbaF expected, float tol) {
    return PixelNearImpl(image, x, y, expected, tol);
}

bool WritePng(const ImageRGBA8& image, const std::string& path) {
    return ToQImage(image).save(QString::fromStdString(path), "PNG");
}

// On a failed load the caller's image stays as it was; on success it is replaced, whatever its
// former size.
bool ReadPng(const std::string& path, ImageRGBA8& image) {
    QImage in;
    if (!in.load(QString::fromStdString(path), "PNG"))
        return false;
    in = in.convertToFormat(QImage::Format_RGBA8888);
    image = ImageRGBA8(in.width(), in.height());
    for (int y = 0; y < image.height; ++y) {
        const uchar* line = in.constScanLine(image.height - 1 - y);
        std::copy(line, line + image.width * 4, image.At(0, y));
    }
    return true;
}

::testing::AssertionResult ImageNear(const ImageRGBA8& actual, const ImageRGBA8& expected, int tol,
                                     int maxBadPixels, const std::string& name) {
    // The loops below index both pictures with the same x and y, so unequal sizes have to stop
    // here.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << name << ": the picture is " << actual.width << " x " << actual.height << ", expected "
               << expected.width << " x " << expected.height;
    int bad = 0;
    std::ostringstream first;
    ImageRGBA8 difference(actual.width, actual.height);
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::uint8_t* a = actual.At(x, y);
            const std::uint8_t* e = expected.At(x, y);
            // A pixel is judged by its worst channel, so it counts once however many channels are
            // off.
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(a[c]) - int(e[c])));
            std::uint8_t* d = difference.At(x, y);
            // Differences are magnified to be visible: 1 becomes grey 16, 5 becomes 80, and 16 or
            // more is clamped to 255, which keeps the cast from wrapping.
            d[0] = d[1] = d[2] = static_cast<std::uint8_t>(std::min(255, worst * 16));
            // Opaque alpha, so that a difference in alpha shows as grey too.
            d[3] = 255;
            if (worst > tol) {
                // Only the first five bad pixels are described, while the count goes on. Their y
                // counts from the bottom, so y 0 is the last row of the written PNGs.
                if (bad < 5)
                    first << " (" << x << ", " << y << "): (" << +a[0] << ", " << +a[1] << ", " << +a[2]
                          << ", " << +a[3] << ") vs (" << +e[0] << ", " << +e[1] << ", " << +e[2] << ", "
                          << +e[3] << ")";
                ++bad;
            }
        }
    }
    if (bad <= maxBadPixels)
        return ::testing::AssertionSuccess();
    WritePng(actual, name + "-actual.png");
    WritePng(expected, name + "-expected.png");
    WritePng(difference, name + "-difference.png");
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels differ by more than " << tol << " (budget " << maxBadPixels
           << "); first:" << first.str() << "; pictures written as " << name << "-*.png";
}

::testing::AssertionResult MatchesGolden(const ImageRGBA8& actual, const std::string& goldenFolder,
                                         const std::string& name, int tol, int maxBadPixels) {
    const std::string path = goldenFolder + "/" + name + ".png";
    const char* update = std::getenv("LORVEX_UPDATE_GOLDENS");
    // Any value other than exactly "1" leaves the normal comparison in force.
    if (update != nullptr && std::string(update) == "1") {
        if (!WritePng(actual, path))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionFailure() << "golden " << path << " regenerated: review it and run again";
    }
    ImageRGBA8 expected;
    if (!ReadPng(path, expected))
        return ::testing::AssertionFailure()
               << "cannot read golden " << path << " (LORVEX_UPDATE_GOLDENS=1 writes it)";
    return ImageNear(actual, expected, tol, maxBadPixels, name);
}

} // namespace glaro::testing
