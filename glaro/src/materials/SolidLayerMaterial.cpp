#include <caches/ResourceCacheManager.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <materials/SolidLayerMaterial.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

// Each material's own canvas on a kept picture: a picture is found only while a material that
// shows it lives, never once the scenes that kept it are gone.
struct KeptSolidPictures {
    std::vector<std::pair<SolidLayerMaterial::Fill, std::weak_ptr<Canvas>>> pictures;
};

using namespace kcore::gl;

namespace {

// Position 2, texture coordinate 2, colour 4: the colour program reads only position and colour.
const VertexLayout& SolidQuadLayout() {
    static const VertexLayout layout{8, {{0, 2, 0}, {8, 2, 2}, {3, 4, 4}}, false};
    return layout;
}

// The picture a solid of that fill keeps for the renderer, if one does.
KtTexturePtr KeptPictureOf(RenderContext& context, const SolidLayerMaterial::Fill& fill) {
    if (!context.keptSolidPictures)
        return nullptr;
    auto& pictures = context.keptSolidPictures->pictures;
    std::erase_if(pictures, [](const auto& kept) { return kept.second.expired(); });
    for (const auto& [keptFill, canvas] : pictures)
        if (keptFill == fill)
            if (const CanvasPtr held = canvas.lock())
                return held->Texture();
    return nullptr;
}

} // namespace

SolidLayerMaterial::SolidLayerMaterial(const oxel::project::SolidAssetPtr& solid_, float pixelAspect_,
                                       std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                                       std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                                       const MaskDataList& masks_,
                                       const oxel::project::EffectInstanceList& effects_,
                                       std::int32_t cacheResult_)
    : AbstractMaterial(SolidMaterialKind, solid_->Width(), solid_->Height(), pixelAspect_, Point2(0.0f, 0.0f),
                       globalTime, layerTime, frame, layerFrame, layerLength, blend, masks_, effects_,
                       cacheResult_),
      solid(solid_) {}

bool SolidLayerMaterial::Fill::operator==(const Fill& other) const {
    // Exact comparisons: a colour that is not a number is never the same fill.
    return colour.R == other.colour.R && colour.G == other.colour.G && colour.B == other.colour.B &&
           colour.A == other.colour.A && width == other.width && height == other.height &&
           downsample == other.downsample && bitsPerChannel == other.bitsPerChannel &&
           textureWidth == other.textureWidth && textureHeight == other.textureHeight;
}

SolidLayerMaterial::Fill SolidLayerMaterial::FillFor(const PingPong& pingPong, int downsample) const {
    // The texture a fresh picture is drawn into, and so read from.
    const KtTexturePtr& texture = pingPong.Target()->Texture();
    return Fill{Color(),          width, height, downsample, pingPong.BitsPerChannel(), texture->Width(),
                texture->Height()};
}

std::int32_t SolidLayerMaterial::Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists,
                                        std::size_t index, const GlaroCameraPtr& camera,
                                        RenderContext& context, int downsample, float scale,
                                        const LightList& lights, AlphaShadowMapCache* shadowMaps) {
    const bool keepable = cacheResult != MaterialCacheResult && masks.IsEmpty() && effects.Count() == 0;
    if (!keepable)
        return AbstractMaterial::Render(sizeCanvas, lists, index, camera, context, downsample, scale, lights,
                                        shadowMaps);
    PingPong& pingPong = *context.pingPong;
    const Fill fill = FillFor(pingPong, downsample);
    if (cachedPicture && !(fill == kept_))
        cachedPicture.reset();
    // Solids of one fill have the same texels: each copy of its own would take a ping-pong-sized
    // texture from the budget the frame's work canvases are lent from.
    if (!cachedPicture)
        if (const KtTexturePtr shared = KeptPictureOf(context, fill)) {
            auto picture = std::make_shared<Canvas>(shared);
            picture->SetDimensions(width, height, downsample);
            cachedPicture = std::move(picture);
            kept_ = fill;
            context.keptSolidPictures->pictures.emplace_back(fill, cachedPicture);
        }
    // With a kept picture the shared render binds it as the source.
    const bool fromKept = static_cast<bool>(cachedPicture);
    if (fromKept) {
        // A drawn picture swaps the pair: the layers after it draw into the other canvas, whose
        // texture may be another size (the composite's lent one). The kept picture leaves the pair
        // as a drawn one does, or the next layer larger than a canvas is drawn at another scale.
        pingPong.Target()->SetDimensions(width, height, downsample);
        pingPong.Swap();
    }
    const std::int32_t status = AbstractMaterial::Render(sizeCanvas, lists, index, camera, context,
                                                         downsample, scale, lights, shadowMaps);
    // A scene drawn once (an export frame) keeps nothing, nor does a material drawn by turns at two
    // qualities or sizes: only the second render of one fill pays for the copy. A render that showed
    // another material's kept picture was a render of its fill all the same.
    if (status == 0 && (fromKept || !pingPong.HasBoundSource())) {
        if (!fromKept && rendered_ && fill == last_) {
            KeepPicture(context, downsample);
            kept_ = fill;
            if (!context.keptSolidPictures)
                context.keptSolidPictures = std::make_shared<KeptSolidPictures>();
            context.keptSolidPictures->pictures.emplace_back(fill, cachedPicture);
        }
        last_ = fill;
        rendered_ = true;
    }
    return status;
}

void SolidLayerMaterial::KeepPicture(RenderContext& context, int downsample) {
    PingPong& pingPong = *context.pingPong;
    const CanvasPtr source = pingPong.Source();
    const KtTexturePtr& from = source->Texture();
    // The same texture size keeps every reader's texture coordinates, and so its samples, exactly.
    // Readers take the used area and at most the cleared margin beyond it: only that is copied, so
    // only that much of the texture is ever written.
    // Not one of the cache's: taking it would refill or take a free entry, and the work canvases
    // later in the frame, lent whatever free texture fits, would be other textures than in the
    // scene's first draw (a plane under motion blur came out otherwise).
    const KtTexturePtr texture =
        std::make_shared<KtTexture>(GL_TEXTURE_2D, GlInternalFormatForBPC(pingPong.BitsPerChannel()),
                                    from->Width(), from->Height(), GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    const std::uint32_t usedWidth = source->RenderedWidth(), usedHeight = source->RenderedHeight();
    const std::int32_t copyWidth = std::min(from->Width(), std::int32_t(usedWidth) + ClearMargin(usedWidth));
    const std::int32_t copyHeight =
        std::min(from->Height(), std::int32_t(usedHeight) + ClearMargin(usedHeight));
    Canvas area(*source);
    area.SetDimensions(copyWidth, copyHeight, 3);
    pingPong.Detach();
    Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    BlitPictureInto(pingPong, area, texture, copyWidth, copyHeight);
    pingPong.Bind();
    auto kept = std::make_shared<Canvas>(texture);
    kept->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), downsample);
    cachedPicture = std::move(kept);
}

std::int32_t SolidLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                               const GlaroCameraPtr&, RenderContext& context, int downsample,
                                               float, const LightList&, AlphaShadowMapCache*) {
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const CanvasPtr target = pingPong.Target();
    target->SetDimensions(width, height, downsample);
    // The colour covers the used area, drawn over whatever it held; a reader takes at most the
    // margin beyond it.
    pingPong.Clear(shaders, ClearArea::AroundUsed(width, height, downsample, false));

    float projection[16];
    SetOrthographicViewport(std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0)),
                            std::int32_t(target->RenderedWidth()), std::int32_t(target->RenderedHeight()),
                            1.0f, projection);
    const float rx = target->RequestedWidth() > 0
                         ? float(target->RenderedWidth()) / float(target->RequestedWidth())
                         : 0.0f;
    const float ry = target->RequestedHeight() > 0
                         ? float(target->RenderedHeight()) / float(target->RequestedHeight())
                         : 0.0f;
    const kcore::KtColorRGBA_32f& c = Color();
    const float w = float(width), h = float(height);
    const float quad[32] = {0, 0, 0, 0,  c.R, c.G, c.B, 1.0f, w, 0, rx, 0,  c.R, c.G, c.B, 1.0f,
                            0, h, 0, ry, c.R, c.G, c.B, 1.0f, w, h, rx, ry, c.R, c.G, c.B, 1.0f};
    shaders.UseTableProgram(KtShaderProgramTable::ColorRGBA, projection, GL_TEXTURE0, 0, 0);
    DrawClientVertices(SolidQuadLayout(), quad, 4, GL_TRIANGLE_STRIP);
    shaders.Unbind(KtShaderProgramTable::ColorRGBA);

    Gl().Flush();
    pingPong.Swap();
    return 0;
}

bool SolidLayerMaterial::ContentArea(std::int32_t& areaWidth, std::int32_t& areaHeight) const {
    areaWidth = width;
    areaHeight = height;
    return true;
}

} // namespace oxel::glaro::lib
