/*
 * A plain colour with a size and a pixel aspect ratio, used as an asset with no media file behind
 * it; it therefore counts as video without audio and is never offline. All its data sits in one
 * record, filled either from constructor arguments or by Read from XML, and written by Serialize
 * under the same tags. Each setter raises the revision after storing the value, so a reaction to
 * the new revision already finds the new value.
 */
#include <project/SolidAsset.h>

#include <project/XmlHelpers.h>

#include "AssetXml.h"

namespace oxel::project {

namespace {
const QString kTag = QStringLiteral("SolidAsset");
const QString kColor = QStringLiteral("Color");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kPAR = QStringLiteral("PAR");
} // namespace

// Extends the common asset fields, so CommonFields can hand out this same record as its base part.
struct SolidAsset::SolidAsset_Impl : AbstractAsset::Common {
    kcore::KtColorRGBA_32f color{};
    int width = 0;
    int height = 0;
    PAR par = PAR_Square;

    // Every child is required. A size no frame can have reads as 0 x 0, a ratio code that is none
    // as square pixels.
    void Read(const QDomElement& element) {
        assetxml::ReadAssetElement(element, kTag, id, name, parentFolderID);
        xml::ReadColorElement(element, kColor, color);
        xml::ReadIntElement(element, kWidth, width);
        xml::ReadIntElement(element, kHeight, height);
        // Both sides are cleared together: a usable width beside an unusable height still reads as
        // 0 x 0.
        if (!AudioVideoSettings::ReadingRules::FrameAddressable(width, height))
            width = height = 0;
        xml::ReadEnumElement(element, kPAR, par, PAR_Square, PAR_Custom, PAR_Square);
    }
};

// Each asset built from values gets a fresh ID; the XML constructors take theirs from the element
// instead.
SolidAsset::SolidAsset(const std::wstring& name, const kcore::KtColorRGBA_32f& color, int width, int height,
                       PAR par)
    : impl_(std::make_unique<SolidAsset_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = name;
    impl_->color = color;
    impl_->width = width;
    impl_->height = height;
    impl_->par = par;
}

SolidAsset::SolidAsset(const std::wstring& text) : impl_(std::make_unique<SolidAsset_Impl>()) {
    impl_->Read(assetxml::Fragment(text).element);
}

// The pointer must be to a QDomElement, as the cast cannot check it.
SolidAsset::SolidAsset(void* element) : impl_(std::make_unique<SolidAsset_Impl>()) {
    impl_->Read(*static_cast<const QDomElement*>(element));
}

SolidAsset::~SolidAsset() = default;

SolidAssetPtr SolidAsset::Create(const std::wstring& name, const kcore::KtColorRGBA_32f& color, int width,
                                 int height, PAR par) {
    return SolidAssetPtr(new SolidAsset(name, color, width, height, par));
}

SolidAssetPtr SolidAsset::CreateFromXml(const std::wstring& text) {
    return SolidAssetPtr(new SolidAsset(text));
}

// The source must not be null. The cast is valid because Clone creates a SolidAsset.
SolidAssetPtr SolidAsset::Copy(SolidAssetPtr source) {
    return std::static_pointer_cast<SolidAsset>(source->Clone());
}

// The copy gets an ID of its own through the constructor and stays in the same parent folder.
// Instances are not copied, since they belong to the original.
AssetPtr SolidAsset::Clone() const {
    SolidAssetPtr copy(new SolidAsset(impl_->name, impl_->color, impl_->width, impl_->height, impl_->par));
    copy->impl_->parentFolderID = impl_->parentFolderID;
    return copy;
}

AssetType SolidAsset::Type() const {
    return AssetType::SolidAsset;
}
bool SolidAsset::HasAudio() const {
    return false;
}
bool SolidAsset::HasVideo() const {
    return true;
}
bool SolidAsset::IsOffline() const {
    return false;
}
int SolidAsset::Width() const {
    return impl_->width;
}
int SolidAsset::Height() const {
    return impl_->height;
}
AbstractAsset::Common& SolidAsset::CommonFields() {
    return *impl_;
}
const AbstractAsset::Common& SolidAsset::CommonFields() const {
    return *impl_;
}

// Lets the other overload write into a temporary document, so both forms have the same content.
std::wstring SolidAsset::Serialize(const ProjectTextureImageCache& textureCache) const {
    return assetxml::StandaloneText([&](void* doc, void* parent) { Serialize(doc, parent, textureCache); });
}

// Both pointers must be to Qt DOM objects: doc to the QDomDocument, parent to the element that
// receives this one. The texture cache is not needed for a plain colour.
void SolidAsset::Serialize(void* doc, void* parent, const ProjectTextureImageCache&) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    const SolidAsset_Impl& r = *impl_;
    QDomElement element = assetxml::AppendAssetElement(doc, parent, kTag, r.id, r.name, r.parentFolderID);
    xml::AppendColorElement(document, element, kColor, r.color);
    xml::AppendIntElement(document, element, kWidth, r.width);
    xml::AppendIntElement(document, element, kHeight, r.height);
    xml::AppendEnumElement(document, element, kPAR, r.par);
    // Instances are written out but not read back by Read, which is why Deserialize has to carry
    // them over.
    assetxml::AppendInstances(document, element, r.instances);
}

void SolidAsset::Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>&,
                             const Abstract3DEffectFactory&, ProjectTextureImageCache&) {
    // Reads into a separate record first, so an exception while reading leaves the asset as it
    // was.
    SolidAsset_Impl read;
    read.Read(assetxml::Fragment(text).element);
    // The whole record is replaced next, ID included; without this move the asset would lose its
    // list of instances.
    read.instances = std::move(impl_->instances);
    *impl_ = std::move(read);
    RaiseRevision();
}

const kcore::KtColorRGBA_32f& SolidAsset::Color() const {
    return impl_->color;
}
// Raises the revision even when the colour is the same as before.
void SolidAsset::SetColor(const kcore::KtColorRGBA_32f& color) {
    impl_->color = color;
    RaiseRevision();
}
void SolidAsset::SetWidth(int width) {
    impl_->width = width;
    RaiseRevision();
}
void SolidAsset::SetHeight(int height) {
    impl_->height = height;
    RaiseRevision();
}
PAR SolidAsset::PixelAspectRatio() const {
    return impl_->par;
}
void SolidAsset::SetPixelAspectRatio(PAR par) {
    impl_->par = par;
    RaiseRevision();
}

} // namespace oxel::project
