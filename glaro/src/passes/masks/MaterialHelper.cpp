/*
 * Collects the mask records of a layer and applies such a list to a picture. RenderMasks lets each
 * mask add to the alpha of the ping-pong's cleared target, then draws the source picture into that
 * same target with a blend that scales it by this alpha, and swaps so that the masked picture
 * becomes the current one. The steps depend on that order, because the target serves first as
 * coverage and then as output.
 */
#include <passes/masks/MaterialHelper.h>

#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>

#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/masks/MaskRenderer.h>

#include <algorithm>
#include <stdexcept>

namespace oxel::glaro::lib {

void MaterialHelper::CreateMaskData(const std::shared_ptr<oxel::project::AssetLayer>& layer,
                                    const oxel::project::AssetList& assets, std::int32_t time,
                                    MaskDataList& out) {
    // By identifier: the layer's remembered asset may have left the project.
    const oxel::project::AssetPtr asset = assets.GetByID(layer->AssetID());
    if (!asset)
        return;
    const std::int32_t width = asset->Width();
    const std::int32_t height = asset->Height();
    for (const oxel::project::MaskPtr& mask : layer->Masks())
        out.Append(std::make_shared<MaskData>(mask, width, height, time));
}

bool MaterialHelper::RenderMasks(const MaskDataList& masks, RenderContext& context, std::int32_t width,
                                 std::int32_t height, int downsample) {
    if (masks.IsEmpty())
        return false;
    // Counted references: a mask draw may not drop the renderer's objects under us.
    const PingPongPtr pingPong = context.pingPong;
    const std::shared_ptr<ShaderManager> shaders = context.shaderManager;
    const std::shared_ptr<MaskRenderer> maskRenderer = context.maskRenderer;
    const std::shared_ptr<ResourceCacheManager> caches = context.resourceCaches;
    // Tested after the empty-list return, so a context without these objects is accepted as long
    // as there is nothing to mask.
    if (!pingPong || !shaders || !maskRenderer || !caches)
        throw std::logic_error("MaterialHelper::RenderMasks needs the context's ping-pong, shaders, mask "
                               "context and caches");

    const CanvasPtr target = pingPong->Target();
    pingPong->Clear(*shaders);
    target->SetDimensions(width, height, downsample);

    const kcore::gl::KtVertexBufferObjectPtr streamBuffer = context.services.StreamBuffer();

    // The step keeps a reference to this flag and sets it once a mask takes part, so the flag must
    // outlive the step.
    bool drawn = false;
    const MaskRenderStep step(streamBuffer, drawn, *shaders, *pingPong, downsample, *maskRenderer, *caches);
    for (const MaskDataPtr& mask : masks)
        step(mask);
    // Returning before the swap keeps the unmasked picture as the source, although the target has
    // been cleared by now.
    if (!drawn)
        return false;

    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    float projection[16];
    SetOrthographicViewport(static_cast<std::uint32_t>(std::max(target->RequestedWidth(), 0)),
                            static_cast<std::uint32_t>(std::max(target->RequestedHeight(), 0)),
                            static_cast<std::int32_t>(target->RenderedWidth()),
                            static_cast<std::int32_t>(target->RenderedHeight()), 1.0f, projection);
    shaders->UseTableProgram(3, projection, GL_TEXTURE0, 0.0f, 0.0f);
    {
        // The image is multiplied by the coverage the masks left in the target's alpha.
        const kcore::gl::ScopedBlend byCoverage(kcore::gl::GlBlend::Of(GL_DST_ALPHA, GL_ZERO));
        const Canvas& source = *pingPong->Source();
        gl.ActiveTexture(GL_TEXTURE0);
        source.BindTexture();
        const float u0 = source.TexCoordMin()[0];
        const float v0 = source.TexCoordMin()[1];
        const float u1 = source.MaxS();
        const float v1 = source.MaxT();
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // The quad spans the requested size while its texture coordinates stop at the used part of
        // the source texture, which may be larger than the picture.
        DrawTexturedQuad(TexturedQuad{0, 0, w, h, u0, v0, u1, v1});
    }
    shaders->Unbind();
    pingPong->Swap();
    gl.Flush();
    return true;
}

} // namespace oxel::glaro::lib
