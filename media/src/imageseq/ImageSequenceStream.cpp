#include "imageseq/ImageSequenceStream.h"

#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"
#include "shim/MediaPaths.h"

#include <codec/PictureConverter.h>
#include <fileio/ReadOnlyFile.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSize>

#include <climits>
#include <cstring>

namespace kstw::media {

namespace {

// Only a regular file (after symbolic links) reaches the image reader, by the check every media
// reader makes: a FIFO among the frames would block the reader's open until a writer came.
bool IsRegularFile(const QString& path) {
    return fileio::IsReadableRegularFile(QFile::encodeName(path).toStdString());
}

// Whether each chunk of a PNG file fits in what is left of the file. The PNG library takes a
// chunk's length as given and allocates and fills a buffer of that size before it finds the file
// short, so a few hundred damaged bytes could cost gigabytes: a chunk longer than the rest of the
// file is damage, and the file is unreadable. Files of other kinds pass.
bool PngChunksFit(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (file.read(8) != QByteArray::fromRawData(kSignature, 8))
        return true;
    const qint64 size = file.size();
    for (qint64 at = 8; size - at >= 8;) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return false;
        const auto byte = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(header[i])); };
        const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // Length, type, data and check sum.
        if (length > 0x7fffffffu || qint64(length) + 12 > size - at)
            return false;
        if (header.mid(4, 4) == "IEND")
            return true;
        at += qint64(length) + 12;
        if (!file.seek(at))
            return false;
    }
    return true;
}

// What may go to the image reader.
bool MayRead(const QString& path) {
    return IsRegularFile(path) && PngChunksFit(path);
}

struct ImageProbe {
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
};

// What an image reader tells of a file without decoding it, where it can. A plug-in that does not
// report the size (or, when asked for, the pixel format) up front is made to decode the image.
std::optional<ImageProbe> ProbeImage(const QString& path, bool wantFormat) {
    if (!MayRead(path))
        return std::nullopt;
    QImageReader reader(path);
    if (!reader.canRead())
        return std::nullopt;
    ImageProbe probe{reader.size(), wantFormat ? reader.imageFormat() : QImage::Format_Invalid};
    if (!probe.size.isValid() || (wantFormat && probe.format == QImage::Format_Invalid)) {
        const QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        probe.size = image.size();
        probe.format = image.format();
    }
    return probe;
}

// Files only (no folders, no hidden files), by name without regard to letter case.
constexpr QDir::Filters kFiles = QDir::Files;
constexpr QDir::SortFlags kNameOrder = QDir::SortFlags(QDir::Name | QDir::IgnoreCase);

} // namespace

ImageSequenceStream::ImageSequenceStream(const std::wstring& folder, double frameRate) : folderPath_(folder) {
    frameRate_ = frameRate;
    displayAspect_ = KtDisplayAspectRatio{1, 1};
    pixelAspect_ = 1.0;
    fields_ = FieldsProgressive;
    codec_ = VideoImageSequence;
    Scan();
}

void ImageSequenceStream::Sleep() {
    folder_.reset();
}

void ImageSequenceStream::Wake() {
    Scan();
}

void ImageSequenceStream::Scan() {
    if (!shim::FsPath(folderPath_))
        throw ReadVideoHeaderException();
    QDir folder(QString::fromStdWString(folderPath_));
    if (!folder.exists())
        throw ReadVideoHeaderException();

    const QStringList all = folder.entryList(kFiles, kNameOrder);
    if (all.isEmpty())
        throw ReadVideoHeaderException();
    const std::optional<ImageProbe> first = ProbeImage(folder.absoluteFilePath(all.front()), true);
    if (!first)
        throw ReadVideoHeaderException();

    int pixelBits = 0;
    KtChannelOrder order = RGB;
    switch (first->format) {
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
        pixelBits = 24;
        order = RGB;
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        pixelBits = 32;
        order = BGRA;
        break;
    default: {
        // Palette, grey, 16-bit and the other layouts the image library reads: the frames are
        // converted on reading, with four channels where the image has alpha.
        const QString path = folder.absoluteFilePath(all.front());
        const QImage image = MayRead(path) ? QImageReader(path).read() : QImage();
        if (image.isNull())
            throw InvalidFileFormatException();
        pixelBits = image.hasAlphaChannel() ? 32 : 24;
        order = image.hasAlphaChannel() ? BGRA : RGB;
        break;
    }
    }
    // Four-channel frames of the image's size must be addressable by the int-sized frame interface.
    const std::int64_t width = first->size.width();
    const std::int64_t height = first->size.height();
    if (!codec::PictureFitsInt(width, height, 4))
        throw InvalidFileFormatException();

    // The first file's suffix picks the sequence; the filter ignores letter case like the sort.
    const QString suffix = QFileInfo(all.front()).suffix();
    folder.setNameFilters({QStringLiteral("*.") + suffix});
    const QStringList files = folder.entryList(kFiles, kNameOrder);
    if (files.isEmpty() || files.size() > INT_MAX)
        throw InvalidFileFormatException();
    for (const QString& name : files) {
        const std::optional<ImageProbe> probe = ProbeImage(folder.absoluteFilePath(name), false);
        if (!probe || probe->size != first->size)
            throw InvalidFileFormatException();
    }

    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    pixelBitCount_ = pixelBits;
    channelOrder_ = order;
    frameCount_ = static_cast<int>(files.size());
    codecInfo_ = std::make_shared<GenericCodecInfo>(
        QStringLiteral("%1 Image Sequence").arg(suffix.toUpper()).toStdString(), 0.0);
    files_ = files;
    folder_ = folder;
}

int ImageSequenceStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                                  int* bytesWritten, int /*alpha*/) {
    if (!folder_ || !folder_->exists())
        return kMediaFrameUnreadable;
    if (const int refused = CheckFrameRequest(frame, channels, buffer, bufferBytes); refused != kMediaOk)
        return refused;

    // A frame may have been replaced since the scan.
    const QString path = folder_->absoluteFilePath(files_[frame]);
    if (!MayRead(path))
        return kMediaFrameUnreadable;
    QImage image = QImageReader(path).read();
    if (image.isNull() || image.width() != width_ || image.height() != height_)
        return kMediaFrameUnreadable;
    const QImage::Format wanted = channels == ThreeChannels ? QImage::Format_RGB888 : QImage::Format_ARGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    if (image.format() != wanted)
        return kMediaFrameUndecodable;

    // The image library pads its rows; callers expect them packed.
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * (channels == ThreeChannels ? 3 : 4);
    for (int y = 0; y < height_; ++y)
        std::memcpy(buffer + static_cast<std::size_t>(y) * rowBytes, image.constScanLine(y), rowBytes);
    if (bytesWritten != nullptr)
        *bytesWritten = FrameBufferSize(channels);
    return kMediaOk;
}

} // namespace kstw::media
