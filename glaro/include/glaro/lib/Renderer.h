#pragma once
// The renderer core: owns every render pass, compositor, cache and shared GL resource of one engine
// for the engine's whole life. It is built once, with the host's GL context current; every program
// of the engine is compiled and linked while it is built, so a driver that cannot build one makes
// construction fail.
//
// Its members are the record the render Parts read, in their order of construction. The pass
// objects that later parts of the engine bring are kept in their place and stay empty until then.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/gl/KtTexture.h>
#include <glaro/gl/KtVertexBufferObject.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/ImageCaches.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/RenderSettings.h>
#include <glaro/lib/ResourceCacheManager.h>
#include <glaro/lib/ShaderManager.h>

#include <kcore/KtID.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {
class Project;
class FontCache;
class CompositionRenderSettings;
} // namespace oxel::project

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

class AbstractMaterial;
class FontRenderer;
class MaskRenderer;
class GradeCompositor;
class DepthOfFieldRenderer;
class MotionBlurRenderer;
class AbstractCompositor;
class PlanarCompositor;
class PlanarParticleCompositor;
class AlphaShadowMapRenderer;
class WorldGrid;
class SequencePrefetcher;
class TriangleList;

// Canvases kept between renders: the depth-of-field working canvases and the auxiliary canvas.
struct CanvasCache {
    std::vector<CanvasPtr> working;
    std::vector<CanvasPtr> auxiliary;
};

// The work canvases and multisample render buffers of the batch being composited: filled for one
// batch by the batch paths and emptied after it; the compositing code reads them by index.
struct WorkResources {
    std::vector<CanvasPtr> canvases;
    std::vector<kcore::gl::KtRenderBufferPtr> renderBuffers;
};

// A byte buffer with its size, in the form the document's decoders fill.
struct ByteBuffer {
    std::uint32_t size = 0;
    boost::shared_array<std::uint8_t> bytes;
};

// Whether the GL vendor or renderer text names Intel, in any case.
GLARO_API bool IsIntelGraphics();

class GLARO_API Renderer {
public:
    // 1920 x 1088 x 4: the size of one picture of the preview size.
    static constexpr std::uint32_t StagingBufferSize = 8355840;

    // Builds every member in order (see the member list); the size arguments size the first
    // ping-pong and the float-buffer probe. Exceptions of the program builds (KtGLSLexception), of
    // GL resource creation (KtGLexception) and "Unsupported BPC" propagate, and what was built is
    // released.
    Renderer(std::int32_t batchLimit, std::shared_ptr<project::Project> project, std::int32_t width,
             std::int32_t height, std::int32_t colourDepth, std::shared_ptr<project::FontCache> fontCache,
             const std::wstring& registryKey, bool logShaders, std::int32_t textureBudget,
             std::int32_t renderBufferBudget, std::int32_t textureCacheCapacity,
             std::int32_t pixelDataCacheCapacity);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Whether a colour texture and a multisample render buffer of that size in the bit depth's
    // format can be made, and a framebuffer on them is complete and can be drawn into. Every failure
    // of the probe answers false after cleaning up; an unsupported bit depth throws
    // std::runtime_error "Unsupported BPC". Leaves framebuffer 0, no program and texture 0 bound.
    bool IsBufferSupported(std::int32_t width, std::int32_t height, std::int32_t bpc);

    // The kept multisample render buffer, replaced from the render-buffer cache when there is none
    // or it has other samples or format or is smaller than asked.
    kcore::gl::KtRenderBufferPtr& MultisampleRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                          std::int32_t width, std::int32_t height);

    // The 32 x 32 soft dot (the particle sprite): every channel of texel (row r, column c) is 255
    // when its distance d from (16, 16) is below 14.25, 0 beyond 15, else
    // trunc((1 - (d - 14.25) / 0.75) x 255 + 0.5); premultiplied white. Wrap GL_CLAMP, filter
    // GL_LINEAR. Replaces dotTexture; a GL failure throws KtGLexception and leaves it as it was.
    void CreateDotTexture();

    // Placeholder picture 0 (the offline card) or 1 (the transparent square), each
    // ImageAsset::OfflineWidth x OfflineHeight, built on first use and then kept. Any other number
    // is taken as 1.
    const kcore::gl::KtTexturePtr& PlaceholderPicture(int picture);
    // The builders of the two placeholder pictures; they render small compositions of their own.
    void CreateOfflineTexture();
    void CreateEmptyTexture();

    // glFlush and glFinish, a new ping-pong of that size and bit depth in place of the old one,
    // glFlush and glFinish.
    void RecreatePingPong(std::int32_t width, std::int32_t height, std::int32_t bpc);

    // The motion-blur renderer follows the render settings' switch and the composition's own; the
    // fog follows the composition's settings.
    void UpdateMotionBlurAndFog(const project::CompositionRenderSettings& settings);

    // Renders the composition that holds the grade layer (the parent list's material, or the
    // top-level composition material when parent is empty) up to, not including, the grade layer
    // into the grade canvas. The ping-pong's source and target are as before afterwards; only a
    // composition material (kind 0) draws, any other leaves the grade canvas transparent.
    void RenderGradeBackdrop(const kcore::KtID& gradeLayer, std::uint8_t groupFlag,
                             const std::shared_ptr<TriangleList>& parent, int downsample,
                             const CanvasPtr& gradeCanvas);

    // The compositor of a triangle list's kind: the particle compositor for kind 1, the layer
    // compositor for every other value.
    AbstractCompositor* CompositorForKind(std::int32_t kind);

    // 1. the material of the composition or sequence shown
    std::shared_ptr<AbstractMaterial> rootMaterial;
    // 2.
    std::shared_ptr<project::Project> project;
    // 3.
    std::shared_ptr<ShaderManager> shaderManager;
    // 4 to 10: the pass objects and compositors.
    std::shared_ptr<FontRenderer> fontRenderer;
    std::shared_ptr<MaskRenderer> maskRenderer;
    std::shared_ptr<GradeCompositor> gradeCompositor;
    std::shared_ptr<DepthOfFieldRenderer> depthOfFieldRenderer;
    std::shared_ptr<MotionBlurRenderer> motionBlurRenderer;
    std::shared_ptr<PlanarCompositor> planarCompositor;
    std::shared_ptr<PlanarParticleCompositor> particleCompositor;
    // 11.
    PingPongPtr pingPong;
    // 12. kept for reuse by MultisampleRenderBuffer
    kcore::gl::KtRenderBufferPtr multisampleBuffer;
    // 13.
    std::shared_ptr<ResourceCacheManager> resourceCaches;
    // 14, 15.
    std::shared_ptr<ImageTextureCache> textureCache;
    std::shared_ptr<PixelDataCache> pixelDataCache;
    // 16.
    std::shared_ptr<AlphaShadowMapRenderer> alphaShadowMapRenderer;
    // 17.
    kcore::gl::KtTexturePtr dotTexture;
    // 18.
    std::shared_ptr<RenderSettings> renderSettings;
    // 19.
    std::shared_ptr<CanvasCache> canvasCache;
    // The batch being composited.
    WorkResources workResources;
    // 20. the work buffer of media frame reads, grown on demand
    ByteBuffer frameWorkBuffer;
    // 21.
    ByteBuffer stagingBuffer;
    // 22.
    std::shared_ptr<Fog> fog;
    // 23.
    std::shared_ptr<WorldGrid> worldGrid;
    // 24. whether 4-sample 16-bit float targets of the preview size work
    bool floatMultisampleSupported = false;
    // 25.
    bool playbackMode = false;
    // 26. reads the first pictures of upcoming sequence clips while playback mode is on
    std::shared_ptr<SequencePrefetcher> prefetcher;
    // 27. made on first use by the compositors
    kcore::gl::KtVertexBufferObjectPtr streamVertexBuffer;
    // 28. stream vertices through streamVertexBuffer instead of client arrays
    bool intelGraphics = false;
    // The camera of each transformation sample of the scene being drawn, in sample order; the lit
    // batch places a "3D Plane" list's instances with them. Set by the scene render.
    std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>> cameraSamples;
    // The placeholder pictures, empty until first used.
    kcore::gl::KtTexturePtr offlineTexture;
    kcore::gl::KtTexturePtr emptyTexture;
};

} // namespace oxel::glaro::lib
