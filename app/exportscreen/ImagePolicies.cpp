/*
 * Encodes one rendered frame in memory and then stores the finished bytes, through either QImage
 * or OpenEXR. Both writers take the same path: they describe the raw buffer to the library, encode
 * it, and hand the bytes to Store only when the encoding succeeded. Store and Unencoded are the
 * two ways to fail, and they keep systemError apart: nonzero after a failed write, 0 when there
 * was no encoded picture to write.
 */
#include <exportscreen/ImagePolicies.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfLineOrder.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStdIO.h>

#include <common/document/AtomicFile.h>

#include <QBuffer>
#include <QImage>

#include <cerrno>
#include <cstddef>

namespace oxel::ui::exportscreen {

namespace {

bool Store(const QString& path, const QByteArray& bytes, int* systemError) {
    int error = 0;
    if (common::WriteFileAtomically(path, bytes, nullptr, &error))
        return true;
    // Zero is reserved for a picture that could not be encoded, so a write that fails without an
    // error number is reported as EIO.
    if (systemError != nullptr)
        *systemError = error != 0 ? error : EIO;
    return false;
}

// Returns false so that a caller can set the error number and leave in one return statement.
bool Unencoded(int* systemError) {
    if (systemError != nullptr)
        *systemError = 0;
    return false;
}

} // namespace

bool QImage_ImagePolicy::WriteImage(const ImageSequenceData& data, void* buffer, const QString& path,
                                    const QString& extension, int* systemError) {
    // The buffer's rows are packed, while QImage assumes rows padded to a multiple of 4 bytes
    // unless told otherwise: 5 pixels of 24 bits take 15 bytes, not 16. Without the explicit
    // stride such an image would come out skewed.
    const qsizetype bytesPerLine =
        static_cast<qsizetype>(BitsPerPixelForColorDepth(data.colorDepth) / 8) * data.width;
    const QImage::Format format =
        data.colorDepth == ColorDepthBGRA32 ? QImage::Format_ARGB32 : QImage::Format_RGB888;
    const QImage image(static_cast<const uchar*>(buffer), data.width, data.height, bytesPerLine, format);
    QByteArray bytes;
    QBuffer out(&bytes);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, extension.toUtf8().constData(), -1))
        return Unencoded(systemError);
    out.close();
    return Store(path, bytes, systemError);
}

bool OpenEXR_ImagePolicy::WriteImage(const ImageSequenceData& data, void* buffer, const QString& path,
                                     const QString&, int* systemError) {
    return WriteExrImage(path.toStdString(), data.width, data.height, static_cast<const float*>(buffer),
                         data.colorDepth, data.exrCompression, systemError);
}

bool WriteExrImage(const std::string& path, int width, int height, const float* pixels, int colorDepth,
                   int compression, int* systemError) {
    if (pixels == nullptr || width <= 0 || height <= 0)
        return Unencoded(systemError);
    const kstw::media::KtChannelOrder order = ChannelOrderForColorDepth(colorDepth);
    struct ChannelPlace {
        const char* name;
        std::size_t index; // of the channel's float within a pixel
    };
    const ChannelPlace bgr[] = {{"R", 2}, {"G", 1}, {"B", 0}};
    const ChannelPlace rgb[] = {{"R", 0}, {"G", 1}, {"B", 2}};
    const ChannelPlace bgra[] = {{"R", 2}, {"G", 1}, {"B", 0}, {"A", 3}};
    // Any order other than RGB and BGRA is read as three floats, blue first.
    const ChannelPlace* places = order == kstw::media::RGB ? rgb : order == kstw::media::BGRA ? bgra : bgr;
    const std::size_t channels = order == kstw::media::BGRA ? 4 : 3;
    // OpenEXR finds a sample at base + x * xStride + y * yStride. For BGRA and a width of 100 the
    // strides are 16 and 1600 bytes, and the R slice starts 8 bytes into the pixel.
    const std::size_t xStride = channels * sizeof(float);
    const std::size_t yStride = xStride * static_cast<std::size_t>(width);
    try {
        Imf::Header header(width, height);
        header.lineOrder() = Imf::INCREASING_Y;
        header.compression() = compression >= 1000 && compression <= 1007
                                   ? static_cast<Imf::Compression>(compression - 1000)
                                   : Imf::NO_COMPRESSION;
        Imf::FrameBuffer frame;
        // OpenEXR reads through the slices only; its interface takes writable pointers.
        char* base = reinterpret_cast<char*>(const_cast<float*>(pixels));
        for (std::size_t c = 0; c < channels; ++c) {
            header.channels().insert(places[c].name, Imf::Channel(Imf::FLOAT));
            frame.insert(places[c].name,
                         Imf::Slice(Imf::FLOAT, base + places[c].index * sizeof(float), xStride, yStride));
        }
        Imf::StdOSStream encoded;
        {
            // The file's offset table is written when it closes.
            Imf::OutputFile file(encoded, header);
            file.setFrameBuffer(frame);
            file.writePixels(height);
        }
        const std::string bytes = encoded.str();
        return Store(QString::fromStdString(path),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), systemError);
    } catch (...) {
        // OpenEXR reports its errors by throwing; here they become the return value.
        return Unencoded(systemError);
    }
}

} // namespace oxel::ui::exportscreen
