/*
 * Brings frames from images, canvas bytes and 4:2:0 planes into one packed RGB form and measures
 * how far two of them agree. The functions keep no state and leave their inputs alone; they share
 * the layout in which pixel (x, y) starts at byte (y x width + x) x 3. StreamLuma, StreamPlanes
 * and FromPlanes use the same weights and limited range, so a change to one has to be made in the
 * others. MovieFidelity builds on StreamPlanes and compares planes, while the remaining measures
 * work on pixels or luma samples directly.
 */
#include "MatrixPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace matrixtest {

// Copied row by row because QImage pads its lines to 4 bytes: a row 5 pixels wide has 15 bytes of
// colour in a line of 16. A null image gives an empty picture of size 0 x 0.
Picture FromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Picture picture{rgb.width(), rgb.height(), {}};
    picture.rgb.reserve(std::size_t(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        picture.rgb.insert(picture.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    return picture;
}

// Expects rows without padding, width x height x 4 bytes in all. Output row 0 comes from input row
// height - 1, and the alpha byte is skipped.
Picture FromBgraBottomUp(const std::uint8_t* bytes, int width, int height) {
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + std::size_t(height - 1 - y) * width * 4;
        std::uint8_t* out = picture.rgb.data() + std::size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = row[4 * x + 2];
            out[3 * x + 1] = row[4 * x + 1];
            out[3 * x + 2] = row[4 * x];
        }
    }
    return picture;
}

namespace {

// Taken against a peak of 255: a difference of 1 in every sample gives about 48.1 dB. Equal or
// empty planes give infinity, which avoids a division by zero. The second vector must be at least
// as long as the first.
double PlanePsnr(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    if (sum == 0.0 || a.empty())
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

int Brightest(const std::uint8_t* pixel) {
    return std::max({int(pixel[0]), int(pixel[1]), int(pixel[2])});
}

} // namespace

Picture Shrunk(const Picture& picture, int factor, bool darkest) {
    // Rounds up, so a rest gets its own smaller block: 10 pixels at factor 4 give 3 columns, the
    // last covering pixels 8 and 9. Each block thus holds at least one pixel, which keeps count
    // above 0 and darkestPixel set. The factor must be at least 1.
    const int width = (picture.width + factor - 1) / factor;
    const int height = (picture.height + factor - 1) / factor;
    Picture shrunk{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* out = &shrunk.rgb[(std::size_t(y) * width + x) * 3];
            int sum[3] = {0, 0, 0}, count = 0;
            const std::uint8_t* darkestPixel = nullptr;
            for (int sy = y * factor; sy < std::min(picture.height, (y + 1) * factor); ++sy)
                for (int sx = x * factor; sx < std::min(picture.width, (x + 1) * factor); ++sx) {
                    const std::uint8_t* pixel = &picture.rgb[(std::size_t(sy) * picture.width + sx) * 3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pixel[c];
                    ++count;
                    // Takes a pixel as a whole, by its brightest channel, so colours of different
                    // pixels are never mixed. Among equals the first in reading order stays.
                    if (!darkestPixel || Brightest(pixel) < Brightest(darkestPixel))
                        darkestPixel = pixel;
                }
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
            for (int c = 0; c < 3; ++c)
                out[c] = darkest ? darkestPixel[c] : std::uint8_t((sum[c] + count / 2) / count);
        }
    return shrunk;
}

std::string Difference::Text() const {
    if (sizes)
        return "pictures of other sizes";
    if (pixels == 0)
        return {};
    return std::to_string(pixels) + " pixels differ, up to " + std::to_string(levels) + " levels";
}

Difference Compare(const Picture& a, const Picture& b) {
    Difference d;
    // The byte counts are compared too, because the loop indexes both pictures up to the size of
    // the first.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        d.sizes = true;
        return d;
    }
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        // A pixel counts once, by its largest channel difference: (10, 20, 30) against (12, 20,
        // 25) adds 1 pixel and 5 levels.
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        d.pixels += most > 0 ? 1 : 0;
        d.levels = std::max(d.levels, most);
    }
    return d;
}

Planes StreamPlanes(const Picture& picture, bool bt709) {
    // Green takes the remainder so that the weights add up to 1; a grey pixel then has a luma
    // equal to its channels and neutral chroma of 128.
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
    Planes planes{picture.width, picture.height, StreamLuma(picture, bt709), {}, {}};
    // Coordinates past the right or bottom edge repeat the last column or row, so a block at an
    // odd edge still averages four samples.
    const auto at = [&](int x, int y, int c) {
        return double(picture.rgb[(std::size_t(std::min(y, picture.height - 1)) * picture.width +
                                   std::min(x, picture.width - 1)) *
                                      3 +
                                  c]);
    };
    for (int y = 0; y < picture.height; y += 2)
        for (int x = 0; x < picture.width; x += 2) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    r += at(x + dx, y + dy, 0) / 4.0;
                    g += at(x + dx, y + dy, 1) / 4.0;
                    b += at(x + dx, y + dy, 2) / 4.0;
                }
            const double luma = kr * r + kg * g + kb * b;
            // Blue minus luma reaches at most (1 - kb) x 255 either way, so the division brings it
            // to -0.5 to 0.5 and the sample to 16 to 240. Pure blue gives 128 + 112 = 240.
            planes.u.push_back(
                std::uint8_t(std::lround(128.0 + 224.0 * (b - luma) / (2.0 * (1.0 - kb)) / 255.0)));
            planes.v.push_back(
                std::uint8_t(std::lround(128.0 + 224.0 * (r - luma) / (2.0 * (1.0 - kr)) / 255.0)));
        }
    return planes;
}

Picture FromPlanes(const Planes& planes, bool bt709) {
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114;
    const int chromaWidth = (planes.width + 1) / 2;
    Picture picture{planes.width, planes.height,
                    std::vector<std::uint8_t>(std::size_t(planes.width) * planes.height * 3)};
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x) {
            // Each chroma sample serves its 2 x 2 pixels without interpolation. The row length
            // rounds up as in StreamPlanes, or odd widths would shift every later row.
            const std::size_t c = std::size_t(y / 2) * chromaWidth + x / 2;
            const double luma = (planes.y[std::size_t(y) * planes.width + x] - 16.0) / 219.0;
            const double cb = (planes.u[c] - 128.0) / 224.0;
            const double cr = (planes.v[c] - 128.0) / 224.0;
            const double r = luma + 2 * (1 - kr) * cr;
            const double b = luma + 2 * (1 - kb) * cb;
            // Solves the luma equation for green once red and blue are known.
            const double g = (luma - kr * r - kb * b) / (1 - kr - kb);
            std::uint8_t* out = &picture.rgb[(std::size_t(y) * planes.width + x) * 3];
            // Planes can hold values outside RGB: with BT.601, Y 16, Cb 128 and Cr 240 give a red
            // of 179 but a negative green. Without the clamp the cast to a byte would wrap it
            // around to a wrong level.
            out[0] = std::uint8_t(std::clamp(std::lround(r * 255.0), 0L, 255L));
            out[1] = std::uint8_t(std::clamp(std::lround(g * 255.0), 0L, 255L));
            out[2] = std::uint8_t(std::clamp(std::lround(b * 255.0), 0L, 255L));
        }
    return picture;
}

Fidelity MovieFidelity(const Picture& expected, const Planes& decoded, bool bt709) {
    if (expected.width != decoded.width || expected.height != decoded.height || expected.rgb.empty())
        return {};
    // The expected picture is turned into planes, rather than the movie into colours, so the loss
    // of chroma halving is on both sides and does not count against the movie.
    const Planes own = StreamPlanes(expected, bt709);
    if (own.y.size() != decoded.y.size() || own.u.size() != decoded.u.size() ||
        own.v.size() != decoded.v.size())
        return {};
    // The chroma over 2 x 2 of its samples: encoders site and filter the samples of 4:2:0 each in
    // their own way, which a per-pixel pattern (a dither) shows sample by sample.
    const int width = (decoded.width + 1) / 2, height = (decoded.height + 1) / 2;
    // Edge blocks divide by the samples they really have, so odd chroma sizes are not darkened.
    const auto coarse = [&](const std::vector<std::uint8_t>& plane, std::vector<double>& out) {
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) {
                double sum = 0;
                int count = 0;
                for (int dy = 0; dy < 2 && y + dy < height; ++dy)
                    for (int dx = 0; dx < 2 && x + dx < width; ++dx, ++count)
                        sum += plane[std::size_t(y + dy) * width + x + dx];
                out.push_back(sum / count);
            }
    };
    // Cb and Cr go into one list, in the same order on both sides, and so share a single PSNR.
    std::vector<double> chromaOwn, chromaDecoded;
    coarse(own.u, chromaOwn);
    coarse(own.v, chromaOwn);
    coarse(decoded.u, chromaDecoded);
    coarse(decoded.v, chromaDecoded);
    return {PlanePsnr(std::vector<double>(own.y.begin(), own.y.end()),
                      std::vector<double>(decoded.y.begin(), decoded.y.end())),
            PlanePsnr(chromaOwn, chromaDecoded)};
}

std::vector<std::uint8_t> StreamLuma(const Picture& picture, bool bt709) {
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
    std::vector<std::uint8_t> luma(std::size_t(picture.width) * picture.height);
    for (std::size_t i = 0; i < luma.size(); ++i) {
        const std::uint8_t* p = &picture.rgb[i * 3];
        // Black gives 16 and white 235; all other colours fall between, so no clamp is needed.
        luma[i] = std::uint8_t(std::lround(16.0 + 219.0 * (kr * p[0] + kg * p[1] + kb * p[2]) / 255.0));
    }
    return luma;
}

Difference CompareLuma(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    if (a.size() != b.size()) {
        d.sizes = true;
        return d;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int levels = std::abs(int(a[i]) - int(b[i]));
        d.pixels += levels > 0 ? 1 : 0;
        d.levels = std::max(d.levels, levels);
    }
    return d;
}

int DrawnPixels(const Picture& picture) {
    int drawn = 0;
    // Strictly above the limit: a brightest channel of 3 is still black, 4 is drawn.
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        drawn += Brightest(&picture.rgb[i]) > kBlack ? 1 : 0;
    return drawn;
}

// Pictures of different sizes give 0, the same as an unchanged picture, so sizes need a check of
// their own.
int NewlyBlack(const Picture& without, const Picture& with) {
    if (without.rgb.size() != with.rgb.size() || without.width != with.width)
        return 0;
    // Clamping makes a border pixel test its nearest neighbours inside the picture. Levels between
    // kBlack and kLit count as neither black nor lit.
    const auto lit = [&](int x, int y) {
        x = std::clamp(x, 0, without.width - 1);
        y = std::clamp(y, 0, without.height - 1);
        return Brightest(&without.rgb[(std::size_t(y) * without.width + x) * 3]) >= kLit;
    };
    int black = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (Brightest(&with.rgb[(std::size_t(y) * with.width + x) * 3]) > kBlack)
                continue;
            // All nine pixels around the spot must be lit in the other picture, so a single dark
            // neighbour is enough to leave it out.
            bool around = true;
            for (int dy = -1; dy <= 1 && around; ++dy)
                for (int dx = -1; dx <= 1 && around; ++dx)
                    around = lit(x + dx, y + dy);
            black += around ? 1 : 0;
        }
    return black;
}

void Save(const Picture& picture, const std::string& path) {
    if (picture.Empty())
        return;
    // The QImage only wraps the picture's bytes, which must outlive it. The row length is given
    // because packed rows need not end on the 4-byte boundary QImage would otherwise assume.
    const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888);
    image.save(QString::fromStdString(path));
}

} // namespace matrixtest
