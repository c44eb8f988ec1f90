#pragma once
// The operations of the engine that a material, a pass or a compositor calls back into while it
// draws: scene look-ups, nested renders of one layer, one composition's scene or one sequence
// record, the light map of a lit text's content, the shared vertex stream and render buffers, and
// the resting GL state. The renderer implements them; the pieces see only this.

#include <core/Canvas.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <gl/KtVertexBufferObject.h>
#include <glaro/gl/KtTexture.h>
#include <records/Lights.h>
#include <records/ListRange.h>

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace oxel::project {
class CompositionRenderSettings;
} // namespace oxel::project

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

class AbstractCompositor;
class AlphaShadowMapCache;
class CompositionLayerMaterial;
class TextLayerMaterial;
struct RenderContext;
struct VisualObjectTransition;

// The framebuffer the resting GL state binds: the ping-pong's between passes, the default one (0)
// after an entry point.
enum class RestingFramebuffer { PingPong, Default };

class RenderServices {
public:
    // Each contract is written at the renderer's own declaration.
    virtual std::int32_t RenderLayerStages(const kcore::KtID& layer, std::uint8_t groupFlag,
                                           const TriangleListPtr& list, const TriangleListPtr& parentList,
                                           const std::shared_ptr<oxel::glaro::GlaroCamera>& camera,
                                           int downsample, std::uint32_t stages, const kcore::KtID& stopID,
                                           tagOxelTexture& result) = 0;
    virtual void RenderComposition(CompositionLayerMaterial& composition, const kcore::KtID& stopLayer,
                                   std::uint8_t groupFlag, RenderContext& context, int downsample) = 0;
    virtual bool FindLayerInScene(const kcore::KtID& key, TriangleListPtr& found, std::int32_t& width,
                                  std::int32_t& height, TriangleListPtr& containing,
                                  std::shared_ptr<oxel::glaro::GlaroCamera>& camera) = 0;
    virtual bool PrepareObjectScene(const kcore::KtID& key, const std::int32_t& frame, TriangleListPtr& list,
                                    std::int32_t& width, std::int32_t& height, std::int32_t& globalFrame,
                                    double& frameRate, TriangleListPtr& compositionList,
                                    std::shared_ptr<oxel::glaro::GlaroCamera>& camera) = 0;
    virtual std::int32_t RenderSequenceItem(const std::shared_ptr<VisualObjectTransition>& item,
                                            int downsample, float pixelAspect, std::int32_t width,
                                            std::int32_t height, const CanvasPtr& scratch,
                                            const CanvasPtr& accumulation,
                                            const std::pair<CanvasPtr, CanvasPtr>& transitionCanvases,
                                            const CanvasPtr& target, bool overEmptyFrame,
                                            bool* clearPending) = 0;
    virtual kcore::gl::KtRenderBufferPtr& MultisampleRenderBuffer(std::int32_t samples,
                                                                  std::int32_t internalFormat,
                                                                  std::int32_t width,
                                                                  std::int32_t height) = 0;
    virtual const kcore::gl::KtTexturePtr& PlaceholderPicture(int picture) = 0;
    virtual kcore::gl::KtVertexBufferObjectPtr StreamBuffer() = 0;
    virtual void ReturnToRestingState(RestingFramebuffer framebuffer) = 0;
    virtual void UpdateMotionBlurAndFog(const project::CompositionRenderSettings& settings) = 0;
    virtual AbstractCompositor* CompositorForKind(std::int32_t kind) = 0;
    virtual void AccumulateTextLights(TextLayerMaterial& text, std::int32_t capacity,
                                      const CanvasPtr& picture, const TriangleListVector& lists,
                                      const ListRange& range,
                                      const std::shared_ptr<oxel::glaro::GlaroCamera>& camera,
                                      RenderContext& context, int downsample, const LightList& lights,
                                      AlphaShadowMapCache* shadowMaps, CanvasPtr& lightMap,
                                      std::int32_t& firstLight) = 0;

protected:
    ~RenderServices() = default;
};

} // namespace oxel::glaro::lib
