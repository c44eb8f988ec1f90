/*
 * Supplies the layer material's part of a flat draw: two functions read the post-filtered size
 * from a list's material and forward to the shared picture and vertex routines, and the third
 * builds the transparent solid that internal quads use as their material. Nothing is kept between
 * calls.
 */
#include <frame/LayerPictures.h>
#include <materials/AbstractMaterial.h>

#include <project/SolidAsset.h>

#include <optional>

namespace oxel::glaro::lib {

void CompositePictureIntoCanvas(const CanvasPtr& destination, const TriangleList& list,
                                const TextureEnvModePtr& textureEnv, std::int32_t key, RenderContext& context,
                                int downsample, float scale, const kcore::gl::KtRenderBufferPtr& multisample,
                                bool usePostFilterQuad) {
    // The quad stays empty when it is not asked for or the list has no material, so the material
    // is not read before the pointer test has passed.
    std::optional<PictureQuad> quad;
    if (usePostFilterQuad && MaterialPtrOf(list)) {
        const AbstractMaterial::Point2 offset = MaterialOf(list)->PostFilterOffset();
        quad = PictureQuad{float(MaterialOf(list)->PostFilteredWidth()),
                           float(MaterialOf(list)->PostFilteredHeight()), offset.x, offset.y};
    }
    CompositePictureQuad(destination, quad, textureEnv, key, context, downsample, scale, multisample);
}

int EmitPlanarVertices(const TriangleList& list, const float projection[16], std::uint32_t width,
                       std::uint32_t height, bool withTextureEnvironment, float maxS, float maxT,
                       std::vector<float>& out, bool wholeUntransformedQuads) {
    // A list without a material is still emitted, with a post-filtered size of 0 by 0.
    const float postWidth = MaterialOf(list) ? float(MaterialOf(list)->PostFilteredWidth()) : 0.0f;
    const float postHeight = MaterialOf(list) ? float(MaterialOf(list)->PostFilteredHeight()) : 0.0f;
    return EmitPlanarTriangles(list, projection, width, height, postWidth, postHeight,
                               withTextureEnvironment ? list.textureEnv : nullptr, maxS, maxT, out,
                               wholeUntransformedQuads);
}

std::shared_ptr<SolidLayerMaterial> CreateCompositingMaterial(std::int32_t width, std::int32_t height,
                                                              float pixelAspect) {
    // The solid itself is made with square pixels; the caller's pixel aspect goes to the material
    // alone.
    const oxel::project::SolidAssetPtr solid = oxel::project::SolidAsset::Create(
        L"", kcore::KtColorRGBA_32f{0.0f, 0.0f, 0.0f, 0.0f}, width, height, oxel::project::PAR_Square);
    return std::make_shared<SolidLayerMaterial>(solid, pixelAspect, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                oxel::project::EffectInstanceList{}, MaterialCacheNone);
}

} // namespace oxel::glaro::lib
