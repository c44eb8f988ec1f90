#pragma once

#include <array>
// The render engine's state behind the facade.

#include <core/Renderer.h>
#include <geometry/PrimitiveTree.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlStateRecord.h>

#include <kcore/matl/KtMatrix.h>
#include <project/PanelRenderState.h>

#include <glcontext/GlContext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace oxel::project {
class EditorSequence;
}

namespace oxel::glaro {

class GlaroView;

namespace lib {
class TriangleList;
class CompositionLayerMaterial;
} // namespace lib

class GlaroImpl {
public:
    GlaroImpl(const glcontext::ContextHandle& own, std::shared_ptr<project::Project> project,
              std::shared_ptr<project::FontCache> fontCache, const std::wstring& registryKey, int batchLimit,
              bool log, int texturePoolLimit, int renderBufferPoolLimit, int textureCacheBudget,
              int pixelCacheBudget);

    // The context and drawables every bracketed entry point makes current.
    glcontext::ContextHandle ownContext;
    // The caller's, saved by the latest bracketed entry point.
    glcontext::ContextHandle savedContext;
    std::shared_ptr<project::Project> project;
    std::shared_ptr<lib::Renderer> renderer;
    std::int32_t width = 1920;
    std::int32_t height = 1088;
    // Ping-pong mode: 0 the preview size, 1 the last frame request's size (at least the preview's).
    std::int32_t renderMode = 0;
    std::int32_t currentFrame = 0;
    // The sequence the last sequence frame belonged to; a change stops the prefetcher.
    std::weak_ptr<project::EditorSequence> currentSequence;
    // Set while a bracketed entry point runs: the saved context has one slot, so nesting would lose
    // the outer caller's context.
    bool inBracket = false;
    // A viewer render that fails fails again on every repaint: it is logged once.
    bool renderFailureLogged = false;
    // The groups of the last region selection, kept alive until the next one.
    lib::PrimitiveGroups selectionCache;

    // The sequence render's hook: a change of sequence stops the prefetcher, and in playback mode
    // the frame is reported to it before the frame is built.
    void NoteSequenceFrame(const std::shared_ptr<project::EditorSequence>& sequence, std::int32_t frame);
    // In an export, starts each clip first shown within the next second after frame in the lane its
    // render will take, so that its file is opened and its first pictures decoded off the render's
    // path: without it every clip's first frame waits for its decoder, and so does the encoder.
    void PrimeExportClips(const project::EditorSequence& sequence, std::int32_t frame);

    // Fills the renderer's settings for a viewer render (mode 0, from the view's options and camera)
    // or a frame render (mode 1, every switch on); any other mode changes no field. The ping-pong is
    // made to fit width x height first; the GL clear colour is transparent black afterwards.
    void PrepareRenderSettings(std::int32_t mode, const project::PanelRenderState::RenderOptions& options,
                               const GlaroCameraPtr& camera, std::int32_t width, std::int32_t height);
    // Rebuilds the ping-pong when the mode, the project's colour depth or a texture of another size
    // asks for it: in frame mode at width x height but never smaller than the preview size, in viewer
    // mode (0) at width x height, which its callers give as the preview size or ViewSize's; so that
    // the canvases never depend on what was rendered before.
    void EnsurePingPong(std::int32_t mode, std::int32_t width, std::int32_t height);
    // The ping-pong's size for a viewer render into the view: the preview size, or the view's canvas
    // texture where the view asks for its scene at that size and it is smaller.
    std::array<std::int32_t, 2> ViewSize(const GlaroView* view) const;
    // 0 to 5 for an axis heading (-z, +z, +x, -x, -y, +y), 6 for any other.
    static std::int32_t ViewKindFromHeading(float x, float y, float z);
    std::int32_t ColourDepth() const;

    struct Scene {
        bool rebuild = true;
        bool second = true;
        std::vector<std::vector<std::shared_ptr<lib::TriangleList>>> lists;
        kcore::matl::KtMatrix44_32f matrix;
    } scene;
};

// Makes the engine's context current for an entry point and, on every exit (exceptions included),
// undoes a composition camera override it was asked to make and makes the caller's context current
// again. Not re-entrant: the saved context is one slot of the engine, so nesting is a programming
// error that debug builds assert on.
class ContextBracket {
public:
    explicit ContextBracket(GlaroImpl& impl);
    ~ContextBracket();
    ContextBracket(const ContextBracket&) = delete;
    ContextBracket& operator=(const ContextBracket&) = delete;

    // Shows the composition through the camera at width x height until the bracket ends; the
    // material's own camera and size come back then.
    void OverrideCamera(const std::shared_ptr<lib::CompositionLayerMaterial>& material,
                        const GlaroCameraPtr& camera, std::int32_t width, std::int32_t height);
    // Gives the composition its own camera and size back now.
    void RestoreCamera();

private:
    GlaroImpl& impl_;
    // What the material had before the override, kept here so that a nested override by a render
    // step cannot change what is given back.
    std::shared_ptr<lib::CompositionLayerMaterial> overridden_;
    GlaroCameraPtr overriddenCamera_;
    std::int32_t overriddenWidth_ = 0;
    std::int32_t overriddenHeight_ = 0;
    // Let go before the caller's context is made current again.
    std::optional<kcore::gl::ContextPin> pin_;
};

} // namespace oxel::glaro
