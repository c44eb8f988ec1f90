#pragma once
// A plane of one colour with a size and a pixel aspect ratio ("plane" in the user interface),
// kept in the bin like an imported file but backed by no file. Every value is stored as given.

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AudioVideoSettings.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class SolidAsset;
using SolidAssetPtr = std::shared_ptr<SolidAsset>;

class PROJECT_API SolidAsset : public AbstractAsset {
public:
    ~SolidAsset() override;
    SolidAsset& operator=(const SolidAsset&) = delete;

    static SolidAssetPtr Create(const std::wstring& name, const kcore::KtColorRGBA_32f& color, int width,
                                int height, PAR par);
    // Throws the document errors.
    static SolidAssetPtr CreateFromXml(const std::wstring& text);
    static SolidAssetPtr Copy(SolidAssetPtr source);

    // A copy with a fresh identity and no instances.
    AssetPtr Clone() const override;
    AssetType Type() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    bool IsOffline() const override;
    int Width() const override;
    int Height() const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Replaces everything but the instances; a refused fragment changes nothing.
    void Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory,
                     ProjectTextureImageCache& textureCache) override;

    const kcore::KtColorRGBA_32f& Color() const;
    void SetColor(const kcore::KtColorRGBA_32f& color);
    void SetWidth(int width);
    void SetHeight(int height);
    PAR PixelAspectRatio() const;
    void SetPixelAspectRatio(PAR par);

private:
    friend class AssetList;

    SolidAsset(const std::wstring& name, const kcore::KtColorRGBA_32f& color, int width, int height, PAR par);
    explicit SolidAsset(const std::wstring& text);
    // element is a QDomElement* of a "SolidAsset" element.
    explicit SolidAsset(void* element);

    // doc is a QDomDocument*, parent a QDomNode*: appends the "SolidAsset" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct SolidAsset_Impl;
    std::unique_ptr<SolidAsset_Impl> impl_;
};

} // namespace oxel::project
