#pragma once
// The render engine: made once per document on the host's GL context, which it takes as its own.
// Every entry point that works on the engine's GL objects makes that context current on entry and
// gives the caller's back on exit.

#include <glaro/AbstractGlaroContext.h>
#include <glaro/GlaroApi.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {
class Project;
class FontCache;
} // namespace oxel::project

namespace oxel::glaro {

class GlaroImpl;

class GLARO_API Glaro {
public:
    // Takes the context current on the calling thread (with its drawables) as the engine's own and
    // builds the renderer on it with the project's colour depth: batch limit, shader log switch,
    // texture and render-buffer cache budgets (MiB), texture and pixel-data cache capacities. The
    // context argument is not kept. Throws what the renderer's construction throws, and
    // std::runtime_error when no context is current or GL cannot be initialised on it.
    static std::shared_ptr<Glaro> Create(const std::shared_ptr<AbstractGlaroContext>& context,
                                         const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::FontCache>& fontCache,
                                         const std::wstring& registryKey, int batchLimit, bool log,
                                         int texturePoolLimit, int renderBufferPoolLimit,
                                         int textureCacheBudget, int pixelCacheBudget);

    // Makes the engine's context current, releases the engine's state and GL objects, flushes and
    // finishes, and makes the context that was current before current again (none when none was).
    ~Glaro();
    Glaro(const Glaro&) = delete;
    Glaro& operator=(const Glaro&) = delete;

    // Drops the scene shown (under the engine's context).
    void Clear();
    // The table of basic programs, for drawing canvases.
    const kcore::gl::KtShaderProgramTablePtr& Shaders() const;
    // The renderer's buffer probe; the caller has a context sharing the engine's objects current.
    bool IsBufferSupported(int width, int height, std::int32_t bpc);
    // The size of the renderer's working targets in viewer use: 1920 x 1088.
    void PreviewBufferSize(int& width, int& height) const;
    // While on, the sequence frames the engine renders are reported to the prefetcher, which reads
    // upcoming clips ahead; on reports the last sequence frame at once, off stops the prefetcher.
    void SetPlaybackMode(bool on);

private:
    friend struct GlaroTestAccess;
    explicit Glaro(std::unique_ptr<GlaroImpl> impl);

    std::unique_ptr<GlaroImpl> impl_;
};

using GlaroPtr = std::shared_ptr<Glaro>;

} // namespace oxel::glaro
