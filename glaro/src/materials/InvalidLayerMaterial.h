#pragma once
// The material of a layer or clip that cannot give a picture: one of the renderer's two
// placeholder pictures, bound as the ping-pong's source.

#include <materials/AbstractMaterial.h>

#include <project/AbstractAsset.h>

#include <string>

namespace oxel::glaro::lib {

class InvalidLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Mode 0: a media file that cannot be read (the offline card); 1: a frame outside the asset or
    // source (a transparent square). Kind 6 at the given size, keeping its result.
    InvalidLayerMaterial(std::int32_t mode, std::int32_t width, std::int32_t height);

    // Binds placeholder picture `mode` (any mode but 0 shows picture 1) at its texture's size. The
    // offline card of a file (offlineFile set), and the transparent square of a clip's own frame past
    // its file's end (shortFile set), stop an export instead: SourceReadFailure.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;

    std::int32_t mode;
    // The file of the media or image the card stands for; empty when it stands for no file.
    std::wstring offlineFile;
    // The file of a clip whose own range runs past the file's last frame, at a frame of that range
    // the file does not hold; empty otherwise.
    std::wstring shortFile;
};

// The file of a media or image asset whose file cannot be read (gone, damaged); empty for any
// other asset.
std::wstring OfflineFileOf(const oxel::project::AssetPtr& asset);

} // namespace oxel::glaro::lib
