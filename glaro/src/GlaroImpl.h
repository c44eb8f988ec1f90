#pragma once
// The render engine's state behind the facade.

#include <glaro/lib/Renderer.h>

#include <kcore/matl/KtMatrix.h>

#include <glcontext/GlContext.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class EditorSequence;
}

namespace oxel::glaro {

namespace lib {
class TriangleList;
}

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
    std::int32_t renderMode = 0; // 0 preview, 1 export
    std::int32_t currentFrame = 0;
    // The sequence the last sequence frame belonged to; a change stops the prefetcher.
    std::weak_ptr<project::EditorSequence> currentSequence;

    // The sequence render's hook: a change of sequence stops the prefetcher, and in playback mode
    // the frame is reported to it before the frame is built.
    void NoteSequenceFrame(const std::shared_ptr<project::EditorSequence>& sequence, std::int32_t frame);
    struct Scene {
        bool rebuild = true;
        bool second = true;
        std::vector<std::vector<std::shared_ptr<lib::TriangleList>>> lists;
        kcore::matl::KtMatrix44_32f matrix;
    } scene;
};

// Makes the engine's context current for an entry point and the caller's current again when it
// ends, on an exception too. Not re-entrant: the saved context is one slot of the engine.
class ContextBracket {
public:
    explicit ContextBracket(GlaroImpl& impl);
    ~ContextBracket();
    ContextBracket(const ContextBracket&) = delete;
    ContextBracket& operator=(const ContextBracket&) = delete;

private:
    GlaroImpl& impl_;
};

} // namespace oxel::glaro
