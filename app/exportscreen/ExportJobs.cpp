#include <exportscreen/ExportJobs.h>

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
    return prefix + QStringLiteral("%1").arg(number, DigitCount(total), 10, QLatin1Char('0')) +
           QLatin1Char('.') + extension;
}

} // namespace oxel::ui::exportscreen
