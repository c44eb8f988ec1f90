// The content of the materials that draw their picture with the engine's own table programs: a
// solid's colour, a grade layer's backdrop, a nested composition's layers.

#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/GradeLayerMaterial.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/SolidLayerMaterial.h>
#include <glaro/lib/VertexStream.h>

#include <array>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// Position 2, texture coordinate 2, colour 4: the colour program reads only position and colour.
const VertexLayout& SolidQuadLayout() {
    // Eight floats per vertex. The last two numbers of each triple are the component count and the
    // float offset: 2 at 0, 2 at 2, 4 at 4. The quad in SolidLayerMaterial::RenderContent must
    // keep this order.
    static const VertexLayout layout{8, {{0, 2, 0}, {8, 2, 2}, {3, 4, 4}}, false};
    return layout;
}

// A column-major GL matrix as the engine's row-major one.
KtMatrix44_32f FromColumnMajor(const float m[16]) {
    // The values are read in as rows and then transposed. GL's x translation, m[12], first lands
    // in row 3, column 0 and ends in row 0, column 3.
    std::array<float, 16> elements{};
    for (int i = 0; i < 16; ++i)
        elements[std::size_t(i)] = m[i];
    return KtMatrix44_32f(elements).Transposed();
}

} // namespace

std::int32_t SolidLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                               const GlaroCameraPtr&, Renderer& renderer, int downsample,
                                               float, const LightList&, AlphaShadowMapCache*) {
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    const CanvasPtr target = pingPong.Target();
    // The dimensions are set first, because the clear, the viewport and the texture ratios below
    // all depend on the target's used size.
    target->SetDimensions(width, height, downsample);
    // The colour covers the used area, drawn over whatever it held; a reader takes at most the
    // margin beyond it.
    pingPong.ClearTargetAroundUsed(shaders, width, height, downsample, false);

    float projection[16];
    // A negative size becomes 0 before the cast; unsigned, -1 would turn into a width of over four
    // billion.
    SetOrthographicViewport(std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0)),
                            std::int32_t(target->RenderedWidth()), std::int32_t(target->RenderedHeight()),
                            1.0f, projection);
    // The share of the requested size that is really rendered: 960 of 1920 gives 0.5. An empty
    // request gives 0 instead of a division by zero.
    const float rx = target->RequestedWidth() > 0
                         ? float(target->RenderedWidth()) / float(target->RequestedWidth())
                         : 0.0f;
    const float ry = target->RequestedHeight() > 0
                         ? float(target->RenderedHeight()) / float(target->RequestedHeight())
                         : 0.0f;
    const kcore::KtColorRGBA_32f& c = Color();
    const float w = float(width), h = float(height);
    // Corners in strip order: (0,0), (w,0), (0,h), (w,h). Alpha is fixed at 1, so the solid is
    // opaque whatever its colour.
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

// Copies the backdrop canvas into the ping-pong's target as this layer's own picture, after
// placing the masks, and takes over the backdrop's size and the given scale as its own.
std::int32_t GradeLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                               const GlaroCameraPtr& camera, Renderer& renderer,
                                               int downsample, float scale, const LightList&,
                                               AlphaShadowMapCache*) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    const Canvas& backdrop = *sizeCanvas;
    const std::int32_t w = backdrop.RequestedWidth(), h = backdrop.RequestedHeight();
    const std::uint32_t uw = std::uint32_t(std::max(w, 0)), uh = std::uint32_t(std::max(h, 0));
    const CanvasPtr target = pingPong.Target();

    // Without a camera even a mode 1 list is placed flat. With a camera, a list of some other mode
    // gets no mask placement.
    const bool flat = list->mode == 0 || !camera;
    if (flat || list->mode == 1) {
        target->SetDimensions(w, h, downsample);
        KtMatrix44_32f placement;
        if (flat) {
            float projection[16];
            SetOrthographicViewport(uw, uh, std::int32_t(target->RenderedWidth()),
                                    std::int32_t(target->RenderedHeight()), scale, projection);
            placement = FromColumnMajor(projection);
        } else {
            // Reached only for a mode 1 list with a camera, so the pointer is not null here.
            placement = camera->ClipMatrix() * camera->EyeMatrixView();
        }
        // The model matrix stands on the right, so it applies before the projection. Only the
        // first one counts; a list without matrices is placed by the projection alone.
        if (!list->geometry.modelMatrices.empty())
            placement = placement * list->geometry.modelMatrices.front();
        const float factor = DownsampleFactor(downsample);
        // The engine's matrix is turned back to column-major for the masks. The size handed over
        // is the used size with the downsampling undone, cut to whole pixels: 540 rows at a factor
        // of 0.5 give 1080.
        const KtMatrix44_32f columns = placement.Transposed();
        PlaceMasks(float(std::uint32_t(float(target->RenderedWidth()) / factor)),
                   float(std::uint32_t(float(target->RenderedHeight()) / factor)), columns.Data());
    }

    float projection[16];
    SetOrthographicViewport(uw, uh, std::int32_t(target->RenderedWidth()),
                            std::int32_t(target->RenderedHeight()), 1.0f, projection);
    const CanvasPtr source = pingPong.Source();
    gl.ActiveTexture(GL_TEXTURE0);
    // The source's texture gives up unit 0 for the backdrop during the draw and is bound again
    // afterwards, so the ping-pong's source is still the bound texture when the swap comes.
    gl.BindTexture(source->Texture()->Target(), 0);
    backdrop.BindTexture();
    // The picture may fill only part of its texture, so the coordinates end at the backdrop's used
    // share and not at 1.
    const float fw = float(w), fh = float(h), s = backdrop.MaxS(), t = backdrop.MaxT();
    const float quad[16] = {0, 0, 0, 0, fw, 0, s, 0, 0, fh, 0, t, fw, fh, s, t};
    shaders.UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0, 0);
    DrawClientVertices(TexturedQuadLayout(), quad, 4, GL_TRIANGLE_STRIP);
    shaders.Unbind(KtShaderProgramTable::TextureRGBA);
    gl.BindTexture(backdrop.Texture()->Target(), 0);
    source->BindTexture();

    width = w;
    height = h;
    source->SetDimensions(w, h, downsample);
    target->SetDimensions(w, h, downsample);
    gl.Flush();
    pingPong.Swap();

    // InitPostFilterDimensions takes no arguments, so the new width, height and pixel aspect must
    // be in the members before it is called.
    pixelAspect = scale;
    InitPostFilterDimensions();
    return 0;
}

std::int32_t CompositionLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                                     const GlaroCameraPtr&, Renderer& renderer,
                                                     int downsample, float, const LightList& lights,
                                                     AlphaShadowMapCache* shadowMapSet) {
    // The outer camera and the scale are not passed on; the nested composition gets the list, the
    // lights and the shadow maps.
    RenderComposition(kcore::KtID(), 0, renderer, downsample, sizeCanvas, list, &lights, shadowMapSet);
    Gl().Flush();
    renderer.pingPong->Swap();
    return 0;
}

} // namespace oxel::glaro::lib
