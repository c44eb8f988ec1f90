// Drawing the records of an editor-sequence frame: one clip composited over the frame so far, or a
// transition whose two clips are drawn into canvases of their own and mixed by the transition's
// plug-in.
//
// Every composite ends with the picture in the ping-pong's target (see CompositePicture.h); one
// AttachTarget of the destination then hands that texture to the destination canvas, whichever
// way the blend drew it.

#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/DepthMap.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/VisualObjectTransition.h>

#include <project/AbstractPlugin.h>
#include <project/Transition.h>

#include <algorithm>
#include <cstring>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

constexpr std::int32_t kTransitionKind = 2;

// Puts the material's mode word back however the draw ends.
class ModeWordGuard {
public:
    ModeWordGuard(AbstractMaterial& material, std::int32_t value)
        : material_(material), saved_(material.geometryWord) {
        material_.geometryWord = value;
    }
    ~ModeWordGuard() { material_.geometryWord = saved_; }
    ModeWordGuard(const ModeWordGuard&) = delete;
    ModeWordGuard& operator=(const ModeWordGuard&) = delete;

private:
    AbstractMaterial& material_;
    std::int32_t saved_;
};

// A multisample render buffer of the destination texture's size and format that starts with the
// destination's picture, so that blending inside it sees what lies below. The ping-pong framebuffer
// is bound again afterwards with its own colour attachment.
KtRenderBufferPtr SeededRenderBuffer(Renderer& renderer, const Canvas& destination) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *renderer.pingPong;
    const KtTexturePtr texture = destination.Texture();
    const KtFrameBufferPtr& draw = pingPong.FrameBuffer();
    const KtFrameBufferPtr& read = pingPong.MultisampleFrameBuffer();
    const KtRenderBufferPtr buffer = renderer.resourceCaches->CreateRenderBuffer(
        renderer.renderSettings->SampleCount(), texture->InternalFormat(), texture->Width(),
        texture->Height());

    draw->Bind();
    const KtTexturePtr attached = draw->TextureAt(GL_COLOR_ATTACHMENT0_EXT);
    if (attached)
        draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    draw->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    read->Bind();
    read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    read->AttachRenderBuffer(buffer, GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, read->Id());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, draw->Id());
    gl.BlitFramebuffer(0, 0, texture->Width(), texture->Height(), 0, 0, texture->Width(), texture->Height(),
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
    read->Bind();
    read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    draw->Bind();
    draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    if (attached)
        draw->AttachTexture(attached, GL_COLOR_ATTACHMENT0_EXT);
    return buffer;
}

// Whether a clip drawn alone at this quality is multisampled: only at full quality, and into a
// half-float picture only when the renderer allows it.
bool UsesMultisample(const Renderer& renderer, int downsample, const Canvas& scratch) {
    if (downsample != 3 || renderer.renderSettings->SampleCount() == 0)
        return false;
    if (renderer.floatMultisampleSupported)
        return true;
    return renderer.pingPong->BitsPerChannel() != 1001 &&
           scratch.Texture()->InternalFormat() != GL_RGBA16F_ARB;
}

// Composites one clip's list over the destination's picture, which holds the result afterwards. A
// transition side is drawn with the normal blend into a destination cleared first; an empty side
// leaves it transparent at the scratch canvas's size.
void RenderTransitionSource(Renderer& renderer, int downsample, const TriangleListPtr& list,
                            const CanvasPtr& scratch, const CanvasPtr& destination, bool transitionSide) {
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    if (transitionSide)
        pingPong.ClearCanvas(destination, shaders);
    if (!list || !list->material) {
        destination->SetDimensions(scratch->RequestedWidth(), scratch->RequestedHeight(), downsample);
        return;
    }
    AbstractMaterial& material = *list->material;
    const TriangleListVector lists{list};
    static const LightList noLights;
    const ModeWordGuard mode(material, transitionSide ? 0 : material.geometryWord);
    if (material.Render(scratch, lists, 0, nullptr, renderer, downsample, 1.0f, noLights, nullptr) != 0) {
        // Nothing to show at this frame: the destination keeps its picture.
        return;
    }
    KtRenderBufferPtr multisample;
    if (!transitionSide && UsesMultisample(renderer, downsample, *scratch))
        multisample = SeededRenderBuffer(renderer, *destination);
    std::shared_ptr<DepthMap> noDepth;
    material.Composite(destination, noDepth, lists, ListRange{0, 0}, nullptr, renderer, downsample, 1.0f,
                       noLights, nullptr, multisample, 0);
    pingPong.AttachTarget(destination);
}

// The mixed picture of a transition into the output canvas (the ping-pong's target), through the
// transition's plug-in; transparent when its module is gone.
void CallTransitionPlugin(Renderer& renderer, const VisualObjectTransition& item, int downsample,
                          float pixelAspect, const CanvasPtr& from, const CanvasPtr& to, Canvas& output) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    pingPong.ClearTarget(shaders);
    std::shared_ptr<project::AbstractPlugin> plugin = item.transition ? item.transition->Plugin() : nullptr;
    auto* video = dynamic_cast<project::AbstractPluginVideoTransition*>(plugin.get());
    if (!video)
        return;
    shaders.ReleaseProgram();
    const tagOxelTexture outputRecord = TextureDescription(output);
    const tagOxelTexture fromRecord = TextureDescription(*from);
    const tagOxelTexture toRecord = TextureDescription(*to);
    float clip[16];
    SetOrthographicViewport(static_cast<std::uint32_t>(std::max(output.RequestedWidth(), 0)),
                            static_cast<std::uint32_t>(std::max(output.RequestedHeight(), 0)),
                            static_cast<std::int32_t>(output.RenderedWidth()),
                            static_cast<std::int32_t>(output.RenderedHeight()), 1.0f, clip);
    float eye[16];
    std::memcpy(eye, KtMatrix44_32f().Data(), sizeof eye);
    PluginRenderServices services(renderer);
    try {
        video->Render(item.transition.get(), &services, pingPong.FrameBuffer()->Id(), item.direction,
                      item.layersPresent, fromRecord, toRecord, outputRecord, output.RequestedWidth(),
                      output.RequestedHeight(), DownsampleFactor(downsample), pixelAspect, clip, eye,
                      item.transitionTime, 0, item.leadIn, item.transitionLength);
    } catch (...) {
        // The module may have left its own framebuffer or program in use.
        shaders.ReleaseProgram();
        pingPong.Bind();
        throw;
    }
    gl.ActiveTexture(GL_TEXTURE0);
    pingPong.Source()->BindTexture();
    gl.Flush();
}

} // namespace

std::int32_t VisualObjectTransition::Render(Renderer& renderer, int downsample, float pixelAspect,
                                            std::int32_t width, std::int32_t height, const CanvasPtr& first,
                                            const CanvasPtr& second,
                                            const std::pair<CanvasPtr, CanvasPtr>& sources,
                                            const CanvasPtr& target) const {
    if (layerCount != kTransitionKind) {
        RenderTransitionSource(renderer, downsample, firstLayer, first, second, false);
        return 0;
    }
    PingPong& pingPong = *renderer.pingPong;
    const std::int32_t w0 = first->RequestedWidth();
    const std::int32_t h0 = first->RequestedHeight();
    RenderTransitionSource(renderer, downsample, firstLayer, first, sources.first, true);
    first->SetDimensions(w0, h0, downsample);
    RenderTransitionSource(renderer, downsample, secondLayer, first, sources.second, true);

    target->SetDimensions(width, height, downsample);
    CallTransitionPlugin(renderer, *this, downsample, pixelAspect, sources.first, sources.second, *target);
    pingPong.Swap();

    std::int32_t mode = 0;
    if (firstLayer && firstLayer->material)
        mode = firstLayer->material->geometryWord;
    else if (secondLayer && secondLayer->material)
        mode = secondLayer->material->geometryWord;
    const auto quad =
        std::make_shared<TriangleList>(TriangleList::LayerKind, LayerGeometry{}, 0, nullptr, nullptr,
                                       kcore::KtID(), std::make_shared<MaterialProperties>(), false, true,
                                       false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{});
    second->SetDimensions(width, height, downsample);
    CompositePictureIntoCanvas(second, *quad,
                               std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), mode,
                               renderer, downsample, 1.0f, nullptr, false);
    pingPong.AttachTarget(second);
    return 0;
}

std::int32_t Renderer::RenderSequenceItem(const std::shared_ptr<VisualObjectTransition>& item, int downsample,
                                          float pixelAspect, std::int32_t width, std::int32_t height,
                                          const CanvasPtr& scratch, const CanvasPtr& accumulation,
                                          const std::pair<CanvasPtr, CanvasPtr>& transitionCanvases,
                                          const CanvasPtr& target) {
    if (!item)
        return 0;
    return item->Render(*this, downsample, pixelAspect, width, height, scratch, accumulation,
                        transitionCanvases, target);
}

} // namespace oxel::glaro::lib
