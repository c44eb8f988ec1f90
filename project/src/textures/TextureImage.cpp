#include <project/TextureImage.h>

#include "assets/ImageFiles.h"

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>

namespace oxel::project {

struct TextureImage::Impl {
    kcore::KtID id = kcore::KtID::Generate();
    bool loaded = false;
    std::wstring filePath;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool probeWithheld = false;
};

namespace {
// The size from the image header, or from one decode when the header does not give it. The reader
// and any decoded pixels are gone when this returns.
QSize ProbeImageSize(const std::wstring& filePath) {
    const QString path = QString::fromStdWString(filePath);
    if (!imagefiles::IsRegularFile(path))
        return {};
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        size = reader.read().size();
    return size;
}
} // namespace

TextureImage::TextureImage() : impl_(std::make_unique<Impl>()) {}

TextureImage::TextureImage(const TextureImage& other) : impl_(std::make_unique<Impl>(*other.impl_)) {
    impl_->id = kcore::KtID::Generate();
}

TextureImage& TextureImage::operator=(TextureImage other) {
    impl_.swap(other.impl_);
    return *this;
}

TextureImage::~TextureImage() = default;

void TextureImage::Load(const std::wstring& filePath) {
    impl_->filePath = filePath;
    impl_->probeWithheld = false;
    Reload();
}

void TextureImage::Reload() {
    const QSize size = impl_->probeWithheld ? QSize() : ProbeImageSize(impl_->filePath);
    // A decoder can open a file yet fail to report a size; such an image cannot be uploaded, so
    // it counts as not loaded.
    impl_->loaded = size.width() > 0 && size.height() > 0;
    impl_->width = impl_->loaded ? size.width() : 0;
    impl_->height = impl_->loaded ? size.height() : 0;
}

void TextureImage::Withhold(const std::wstring& filePath) {
    impl_->filePath = filePath;
    impl_->probeWithheld = true;
    Reload();
}

bool TextureImage::LoadSuccessful() const {
    return impl_->loaded;
}
int TextureImage::Width() const {
    return impl_->width;
}
int TextureImage::Height() const {
    return impl_->height;
}
const kcore::KtID& TextureImage::ID() const {
    return impl_->id;
}
const std::wstring& TextureImage::FilePath() const {
    return impl_->filePath;
}

} // namespace oxel::project
