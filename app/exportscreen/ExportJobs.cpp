/*
 * Turns the codes and sizes of an export job into pixel layouts, placements and file names. The
 * functions work on their arguments alone and keep no state, so any thread may call them. A code
 * they do not know gets a default rather than an error.
 */
#include <exportscreen/ExportJobs.h>

#include <algorithm>
#include <cmath>

namespace oxel::ui::exportscreen {

kstw::media::KtChannelOrder ChannelOrderForColorDepth(int colorDepth) {
    switch (colorDepth) {
    case ColorDepthRGB24:
        return kstw::media::RGB;
    case ColorDepthBGRA32:
        return kstw::media::BGRA;
    default:
        return kstw::media::BGR;
    }
}

// Has to agree with ChannelOrderForColorDepth: only BGRA has a fourth byte.
int BitsPerPixelForColorDepth(int colorDepth) {
    return colorDepth == ColorDepthBGRA32 ? 32 : 24;
}

QString ExtensionForImageFormat(int imageFormat) {
    switch (imageFormat) {
    case ImageFormatJPEG:
        return QStringLiteral("jpg");
    case ImageFormatBMP:
        return QStringLiteral("bmp");
    case ImageFormatEXR:
        return QStringLiteral("exr");
    default:
        return QStringLiteral("png");
    }
}

QRect OutputPlacement(glaro::ScaleMode mode, const QSize& source, double pixelAspect, const QSize& output) {
    const double w = output.width();
    const double h = output.height();
    // The source's extent in output pixels.
    const double u = source.width() / (pixelAspect > 0.0 && std::isfinite(pixelAspect) ? pixelAspect : 1.0);
    const double v = source.height();
    // Empty sizes leave here too, before the divisions below.
    if (mode == glaro::ScaleStretch || u <= 0.0 || v <= 0.0 || w <= 0.0 || h <= 0.0)
        return QRect(QPoint(0, 0), output);
    double width = u;
    double height = v;
    const bool wider = u / v > w / h;
    if (mode == glaro::ScaleFit || mode == glaro::ScaleFill) {
        // Fit takes the output's width when the source is wider, Fill when it is not. A 1920 x
        // 1080 source in 1440 x 1080 becomes 1440 x 810 at y 135 with Fit, and 1920 x 1080 at x
        // -240 with Fill.
        if (wider == (mode == glaro::ScaleFit)) {
            width = w;
            height = w * v / u;
        } else {
            height = h;
            width = h * u / v;
        }
    }
    // A very thin source could round to 0, so a side is at least 1.
    const int rw = std::max(1, static_cast<int>(std::lround(width)));
    const int rh = std::max(1, static_cast<int>(std::lround(height)));
    // Whole pixels either side, the odd one at the right and the bottom.
    return QRect((output.width() - rw) / 2, (output.height() - rh) / 2, rw, rh);
}

// For PAL 720 * 16/15 = 768, and 768:576 is 4:3.
double DVPixelAspect(int type, int aspect) {
    if (type == 1)
        return aspect == 1 ? 32.0 / 27.0 : 8.0 / 9.0;
    return aspect == 1 ? 64.0 / 45.0 : 16.0 / 15.0;
}

double RelativePixelAspect(int timelineCode, double timelineShape, int outputCode, double outputShape) {
    // Written as !(x > 0.0) so that NaN is caught along with zero and negatives.
    if (timelineCode == outputCode || !(timelineShape > 0.0) || !(outputShape > 0.0))
        return 1.0;
    return outputShape / timelineShape;
}

int DigitCount(std::int64_t n) {
    // Counted on the magnitude as unsigned, so that the most negative value has its 19 digits too.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

QString ImageFileName(const QString& prefix, const QString& extension, int number, int total) {
    // With a total of 250, number 7 becomes 007; a longer number is not cut. The prefix stays
    // outside arg, so a %1 in it is kept.
    return prefix + QStringLiteral("%1").arg(number, DigitCount(total), 10, QLatin1Char('0')) +
           QLatin1Char('.') + extension;
}

} // namespace oxel::ui::exportscreen
