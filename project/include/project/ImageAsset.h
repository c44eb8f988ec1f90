#pragma once
// A still image file imported into the bin. The asset keeps the path, never the pixels: the size
// and pixel layout are read lazily from the file's header and cached, and the pixels are decoded
// anew by every ReadPixelData. Its lock serialises the file access of the threads that use it.

#include <kcore/KtID.h>
#include <media/KtMediaTypes.h>
#include <project/AbstractAsset.h>
#include <project/AudioVideoSettings.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class ImageAsset;
using ImageAssetPtr = std::shared_ptr<ImageAsset>;

class PROJECT_API ImageAsset : public AbstractAsset {
public:
    enum FileStatus : std::int32_t {
        Ok = 0,
        Missing = 1,    // the file does not exist
        Unreadable = 2, // the file exists but no image reader accepts it
    };

    ~ImageAsset() override;
    ImageAsset& operator=(const ImageAsset&) = delete;

    // A new asset named after the path's last component. The file is not opened.
    static ImageAssetPtr Create(const std::wstring& path);
    // Throws the document errors.
    static ImageAssetPtr CreateFromXml(const std::wstring& text);
    static ImageAssetPtr Copy(ImageAssetPtr source);
    // The size of the placeholder drawn in place of an image that cannot be shown.
    static int OfflineWidth() { return 300; }
    static int OfflineHeight() { return 300; }

    // A copy with a fresh identity, no instances and a lock of its own.
    AssetPtr Clone() const override;
    AssetType Type() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    // True when the file does not exist; an existing file that cannot be read is not offline.
    bool IsOffline() const override;
    // From the header; 0 while the file is missing or unreadable.
    int Width() const override;
    int Height() const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Replaces identity, name, folder, path and pixel aspect ratio; a new path drops the cached
    // facts. A refused fragment changes nothing.
    void Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory,
                     ProjectTextureImageCache& textureCache) override;

    std::wstring Filename() const;
    // Relinks: the facts are read again from the new file, and the pixel aspect ratio is square.
    void SetFilename(const std::wstring& path);
    // 24 (RGB) or 32 (BGRA, when the file has an alpha channel); 0 until the facts are read.
    int PixelBitCount() const;
    kstw::media::KtChannelOrder PixelChannelOrder() const;
    // Stored as given, also outside the table (files keep what they held).
    PAR PixelAspectRatio() const;
    void SetPixelAspectRatio(PAR par);
    // Asks the file system on every call; a file that becomes readable is picked up.
    FileStatus Status() const;
    // Forgets the facts (keeping the pixel aspect ratio and channel order); Wake reads them again.
    void Sleep();
    void Wake();
    // Decodes the file, scaled down (keeping its aspect ratio) to fit maxWidth x maxHeight, into a
    // new buffer in the layout of PixelBitCount: rows top first, RGB rows padded to a multiple of 4
    // bytes, or B, G, R, A with straight alpha. 0 on success; 1 on failure, outputs untouched.
    unsigned ReadPixelData(int maxWidth, int maxHeight, boost::shared_array<unsigned char>& pixels,
                           int* width, int* height);
    // A change marker for the application's previews; not saved.
    bool IsDirty() const;
    void SetDirty(bool dirty);

private:
    friend class AssetList;

    explicit ImageAsset(const std::wstring& path);
    ImageAsset(const std::wstring& text, const Deserializer&);
    // element is a QDomElement* of an "ImageAsset" element.
    ImageAsset(void* element, const Deserializer&);

    // doc is a QDomDocument*, parent a QDomNode*: appends the "ImageAsset" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct ImageAsset_Impl;
    std::unique_ptr<ImageAsset_Impl> impl_;
};

} // namespace oxel::project
