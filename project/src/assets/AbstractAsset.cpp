#include <project/AbstractAsset.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/SolidAsset.h>

namespace oxel::project {

namespace {
// The table's ratio. A code outside the fixed ones (the custom code 8 included, which an image or
// a solid has no ratio of its own for) is taken as square rather than as no width at all.
double TableRatio(PAR par) {
    return par >= PAR_Square && par < PAR_Custom ? AudioVideoSettings::PARValue(par) : 1.0;
}
} // namespace

// The kinds other than compositions hold no effect instances: their clone is their copy, with the
// identity given back.
AssetPtr AbstractAsset::Keep(EffectCopy) const {
    AssetPtr copy = Clone();
    copy->CommonFields().id = ID();
    return copy;
}

const kcore::KtID& AbstractAsset::ID() const {
    return CommonFields().id;
}
const std::wstring& AbstractAsset::Name() const {
    return CommonFields().name;
}
void AbstractAsset::SetName(const std::wstring& name) {
    CommonFields().name = name;
    RaiseRevision();
}
void AbstractAsset::AddInstance(const std::weak_ptr<AbstractAssetInstance>& instance) {
    CommonFields().instances.Append(instance);
    RaiseRevision();
}
void AbstractAsset::RemoveInstanceAt(std::size_t index) {
    CommonFields().instances.RemoveAt(index);
    RaiseRevision();
}
void AbstractAsset::SetInstances(const AssetInstanceList& instances) {
    CommonFields().instances = instances;
    RaiseRevision();
}
const AssetInstanceList& AbstractAsset::Instances() const {
    return CommonFields().instances;
}
const kcore::KtID& AbstractAsset::ParentFolderID() const {
    return CommonFields().parentFolderID;
}
void AbstractAsset::SetParentFolderID(const kcore::KtID& id) {
    CommonFields().parentFolderID = id;
    RaiseRevision();
}
void AbstractAsset::ClearParentBinFolder() {
    CommonFields().parentFolderID.Clear();
    RaiseRevision();
}

double AbstractAsset::AspectRatio(const AssetPtr& asset) {
    if (!asset)
        return 1.0;
    switch (asset->Type()) {
    case AssetType::SolidAsset:
        if (const auto solid = std::dynamic_pointer_cast<SolidAsset>(asset))
            return TableRatio(solid->PixelAspectRatio());
        break;
    case AssetType::ImageAsset:
        if (const auto image = std::dynamic_pointer_cast<ImageAsset>(asset);
            image && image->Status() == ImageAsset::Ok)
            return TableRatio(image->PixelAspectRatio());
        break;
    case AssetType::MediaAsset:
        if (const auto media = std::dynamic_pointer_cast<MediaAsset>(asset);
            media && media->MediaFileStatus() == MediaAsset::Ok) {
            if (const MediaVideoStreamPtr video = media->VideoStream())
                return TableRatio(video->AspectRatio());
        }
        break;
    case AssetType::CompositionAsset:
        if (const auto composition = std::dynamic_pointer_cast<CompositionAsset>(asset))
            return composition->Settings().PixelAspectRatioValue();
        break;
    }
    return 1.0;
}

} // namespace oxel::project
