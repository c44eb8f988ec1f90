/*
 * Represents a still picture by its path, together with facts about it that are read from the file
 * on first need and cached. Queries for size, depth and channel order take the lock and go through
 * EnsureImageInfo(); ReadPixelData() does the same, then decodes the file afresh into a buffer
 * laid out by those facts. SetFilename(), Sleep() and a Deserialize() that brings another path
 * drop the facts, so the next query reads the file again. The facts are not saved with the
 * project.
 */
#include <project/ImageAsset.h>

#include <project/XmlHelpers.h>

#include <kcore/thread/KtCriticalSection.h>

#include "AssetXml.h"
#include "ImageFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixelFormat>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace oxel::project {

using kcore::thread::KtCriticalSection;
using kcore::thread::KtScopedLock;
using kstw::media::KtChannelOrder;

namespace {
const QString kTag = QStringLiteral("ImageAsset");
const QString kFilename = QStringLiteral("Filename");
const QString kPAR = QStringLiteral("PAR");

// Qt refuses to decode images above 256 MB by default; pictures a user imports may be far larger.
void RaiseDecodeLimit() {
    static std::once_flag once;
    // The limit is a static setting of QImageReader, so raising it once serves the whole process.
    // A 20000 x 20000 picture at 4 bytes a pixel, for example, needs about 1526 MB: over the
    // default, under 2048.
    std::call_once(once, [] {
        constexpr int kMegabytes = 2048;
        if (QImageReader::allocationLimit() < kMegabytes)
            QImageReader::setAllocationLimit(kMegabytes);
    });
}

// Holds what an element says before any of it reaches an asset. The ratio stays a plain integer
// here because Store() checks its range before the cast.
struct ReadFields {
    kcore::KtID id;
    std::wstring name;
    kcore::KtID parentFolderID;
    std::wstring filename;
    int par = 0;
};

ReadFields ReadImageElement(const QDomElement& element) {
    ReadFields fields;
    assetxml::ReadAssetElement(element, kTag, fields.id, fields.name, fields.parentFolderID);
    xml::ReadStringElement(element, kFilename, fields.filename);
    xml::ReadIntElement(element, kPAR, fields.par);
    return fields;
}

} // namespace

struct ImageAsset::ImageAsset_Impl : AbstractAsset::Common {
    // The path and the facts read from the file are guarded by the lock.
    std::wstring filename;
    // True means the size, depth and channel order below describe the file as last read, and
    // unreadable is false. Both flags false means the file has not been looked at yet.
    bool factsRead = false;
    bool unreadable = false;
    std::atomic<bool> dirty{false};
    int width = 0;
    int height = 0;
    int pixelBitCount = 0;
    KtChannelOrder channelOrder = KtChannelOrder(0);
    // Read and set without the lock by the user interface while other threads read pixels.
    std::atomic<PAR> par{PAR_Square};
    std::shared_ptr<KtCriticalSection> lock = std::make_shared<KtCriticalSection>();

    ImageAsset_Impl() = default;
    // A copy of every field but the lock, which stays the new record's own.
    ImageAsset_Impl(const ImageAsset_Impl& other)
        : Common(other), filename(other.filename), factsRead(other.factsRead), unreadable(other.unreadable),
          dirty(other.dirty.load()), width(other.width), height(other.height),
          pixelBitCount(other.pixelBitCount), channelOrder(other.channelOrder), par(other.par.load()) {}

    // On an asset already in use the caller holds the lock; the constructors need none, since
    // nobody else sees the record yet.
    void Store(const ReadFields& fields) {
        id = fields.id;
        name = fields.name;
        parentFolderID = fields.parentFolderID;
        filename = fields.filename;
        // A ratio code that is none reads as square pixels.
        par =
            fields.par >= PAR_Square && fields.par <= PAR_Custom ? static_cast<PAR>(fields.par) : PAR_Square;
    }

    // The caller holds the lock. Zeroing the size and depth makes a failed read that follows
    // report 0 instead of the previous picture's numbers.
    void ForgetFacts() {
        factsRead = false;
        unreadable = false;
        width = 0;
        height = 0;
        pixelBitCount = 0;
    }

    // The caller holds the lock. A failed read leaves the old values and is tried again next time.
    void EnsureImageInfo() {
        if (factsRead)
            return;
        const QString path = xml::ToQString(filename);
        QImageReader reader;
        if (imagefiles::IsRegularFile(path))
            reader.setFileName(path);
        // Without a file name the reader cannot read, so a path that is no regular file takes the
        // failure branch without the decoder opening it. Asking for the size does not decode the
        // pixels.
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (!size.isValid()) {
            factsRead = false;
            unreadable = true;
            return;
        }
        width = size.width();
        height = size.height();
        const bool alpha = HasAlpha(reader.imageFormat());
        // ReadPixelData() relies on this pairing: 24 bits goes with RGB888 rows, 32 bits with
        // ARGB32, whose bytes lie in B, G, R, A order on a little-endian machine.
        pixelBitCount = alpha ? 32 : 24;
        channelOrder = alpha ? kstw::media::BGRA : kstw::media::RGB;
        factsRead = true;
        unreadable = false;
    }

    // Palette and 1-bit images count as opaque even with a transparent entry; every other format
    // that carries alpha (16-bit and float ones included) is delivered with it.
    static bool HasAlpha(QImage::Format format) {
        switch (format) {
        case QImage::Format_Invalid:
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
            return false;
        default:
            return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
        }
    }
};

ImageAsset::ImageAsset(const std::wstring& path) : impl_(std::make_unique<ImageAsset_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->filename = path;
    impl_->name = xml::ToWString(QFileInfo(xml::ToQString(path)).fileName());
}

// The Deserializer argument only tells this constructor from the one that takes a path, as both
// start with a string.
ImageAsset::ImageAsset(const std::wstring& text, const Deserializer&)
    : impl_(std::make_unique<ImageAsset_Impl>()) {
    impl_->Store(ReadImageElement(assetxml::Fragment(text).element));
}

ImageAsset::ImageAsset(void* element, const Deserializer&) : impl_(std::make_unique<ImageAsset_Impl>()) {
    impl_->Store(ReadImageElement(*static_cast<const QDomElement*>(element)));
}

ImageAsset::~ImageAsset() = default;

ImageAssetPtr ImageAsset::Create(const std::wstring& path) {
    return ImageAssetPtr(new ImageAsset(path));
}

ImageAssetPtr ImageAsset::CreateFromXml(const std::wstring& text) {
    return ImageAssetPtr(new ImageAsset(text, Deserializer()));
}

ImageAssetPtr ImageAsset::Copy(ImageAssetPtr source) {
    return std::static_pointer_cast<ImageAsset>(source->Clone());
}

AssetPtr ImageAsset::Clone() const {
    // The record made by this constructor is a placeholder: the copy of the source's record
    // replaces it below, cached facts included, so the clone need not read the file again.
    ImageAssetPtr copy(new ImageAsset(std::wstring()));
    {
        KtScopedLock guard(*impl_->lock);
        copy->impl_ = std::make_unique<ImageAsset_Impl>(*impl_);
    }
    // The clone is a separate asset, so it gets its own identity and starts without the source's
    // instances. No lock is needed, as no other thread can see it yet.
    copy->impl_->id = kcore::KtID::Generate();
    copy->impl_->instances.Clear();
    return copy;
}

AssetType ImageAsset::Type() const {
    return AssetType::ImageAsset;
}
bool ImageAsset::HasAudio() const {
    return false;
}
bool ImageAsset::HasVideo() const {
    return true;
}
// Asks only whether the path exists. A folder or a damaged picture is therefore not offline,
// though Status() reports it as Unreadable.
bool ImageAsset::IsOffline() const {
    return !QFileInfo::exists(xml::ToQString(Filename()));
}
// May open the file on the first call after the facts were dropped. The result is 0 when the file
// cannot be read.
int ImageAsset::Width() const {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
    return impl_->width;
}
int ImageAsset::Height() const {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
    return impl_->height;
}
AbstractAsset::Common& ImageAsset::CommonFields() {
    return *impl_;
}
const AbstractAsset::Common& ImageAsset::CommonFields() const {
    return *impl_;
}

std::wstring ImageAsset::Serialize(const ProjectTextureImageCache& textureCache) const {
    return assetxml::StandaloneText([&](void* doc, void* parent) { Serialize(doc, parent, textureCache); });
}

void ImageAsset::Serialize(void* doc, void* parent, const ProjectTextureImageCache&) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element =
        assetxml::AppendAssetElement(doc, parent, kTag, impl_->id, impl_->name, impl_->parentFolderID);
    xml::WriteStringElement(document, element, kFilename, Filename());
    // Saved as the integer code that Store() range-checks on the way back in.
    const int par = impl_->par;
    xml::AppendIntElement(document, element, kPAR, par);
    assetxml::AppendInstances(document, element, impl_->instances);
}

void ImageAsset::Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>&,
                             const Abstract3DEffectFactory&, ProjectTextureImageCache&) {
    // Parsed before the lock is taken, and into copies, so the temporary fragment may go at the
    // end of this statement.
    const ReadFields fields = ReadImageElement(assetxml::Fragment(text).element);
    {
        KtScopedLock guard(*impl_->lock);
        // Facts cached for another file would describe the wrong picture.
        if (fields.filename != impl_->filename)
            impl_->ForgetFacts();
        // Must follow the comparison above, which needs the old path.
        impl_->Store(fields);
    }
    RaiseRevision();
}

std::wstring ImageAsset::Filename() const {
    KtScopedLock guard(*impl_->lock);
    return impl_->filename;
}

void ImageAsset::SetFilename(const std::wstring& path) {
    KtScopedLock guard(*impl_->lock);
    impl_->filename = path;
    impl_->ForgetFacts();
    // The ratio was set for the former picture, so the new one starts with square pixels.
    impl_->par = PAR_Square;
    RaiseRevision();
}

int ImageAsset::PixelBitCount() const {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
    return impl_->pixelBitCount;
}

KtChannelOrder ImageAsset::PixelChannelOrder() const {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
    return impl_->channelOrder;
}

PAR ImageAsset::PixelAspectRatio() const {
    return impl_->par;
}
void ImageAsset::SetPixelAspectRatio(PAR par) {
    impl_->par = par;
    RaiseRevision();
}

// Existence is checked on every call, but a file whose facts are cached is not read again: one
// deleted since then gives Missing, one overwritten with garbage still gives Ok.
ImageAsset::FileStatus ImageAsset::Status() const {
    KtScopedLock guard(*impl_->lock);
    if (!QFileInfo::exists(xml::ToQString(impl_->filename)))
        return Missing;
    impl_->EnsureImageInfo();
    return impl_->unreadable ? Unreadable : Ok;
}

void ImageAsset::Sleep() {
    KtScopedLock guard(*impl_->lock);
    impl_->ForgetFacts();
}

void ImageAsset::Wake() {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
}

// Returns 0 on success and 1 on failure. The outputs are written only at the end, so a failed call
// leaves them as they were. The lock is held throughout, decoding included, so other queries that
// need it wait.
unsigned ImageAsset::ReadPixelData(int maxWidth, int maxHeight, boost::shared_array<unsigned char>& pixels,
                                   int* width, int* height) {
    KtScopedLock guard(*impl_->lock);
    impl_->EnsureImageInfo();
    const QString path = xml::ToQString(impl_->filename);
    // The file may have been replaced since its facts were read.
    if (impl_->unreadable || !imagefiles::IsRegularFile(path))
        return 1;
    RaiseDecodeLimit();
    QImage image = QImageReader(path).read();
    if (image.isNull())
        return 1;
    // Shrinks to fit and never enlarges: 4000 x 3000 with limits of 2048 x 2048 becomes 2048 x
    // 1536, while 800 x 600 stays as it is.
    if (image.width() > maxWidth || image.height() > maxHeight)
        image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The layout follows the cached facts, which is what the caller sized its texture from.
    image = image.convertToFormat(impl_->pixelBitCount == 24 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    if (image.isNull())
        return 1;
    // Qt's rows are already 4-byte aligned: RGB rows carry the padding, ARGB rows need none.
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    boost::shared_array<unsigned char> buffer(new (std::nothrow) unsigned char[bytes]);
    if (!buffer)
        return 1;
    // One copy takes rows and padding together. A 5 x 4 RGB picture has rows of 15 bytes padded to
    // 16, so 64 bytes are copied and the caller must step by 16, not 15.
    std::memcpy(buffer.get(), image.constBits(), bytes);
    pixels = buffer;
    if (width)
        *width = image.width();
    if (height)
        *height = image.height();
    return 0;
}

bool ImageAsset::IsDirty() const {
    return impl_->dirty;
}
void ImageAsset::SetDirty(bool dirty) {
    impl_->dirty = dirty;
    RaiseRevision();
}

} // namespace oxel::project
