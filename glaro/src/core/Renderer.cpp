/*
 * Builds the engine's passes, tables, caches and frame target against the current GL context, and
 * finds out what the driver supports by trying it. The constructor runs in dependency order:
 * settings, shader manager and caches come first, then the ping-pong, and last the float-buffer
 * probe, which draws with all of them. That probe first tests bare storage for a texture and a
 * render buffer, then draws through the ping-pong's framebuffer into the shared multisample
 * buffer. The remaining functions make or replace single shared resources, either during
 * construction or when they are first asked for.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/lib/AlphaShadowMapRenderer.h>
#include <glaro/lib/Compositor.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/FontRenderer.h>
#include <glaro/lib/GradeCompositor.h>
#include <glaro/lib/MaskRenderer.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/SequencePrefetcher.h>
#include <glaro/lib/VertexStream.h>
#include <glaro/lib/WorldGrid.h>

#include <project/Project.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Gives an empty string when the driver returns no text, so a search in it finds nothing instead
// of reading through null.
std::string LowerCaseGlString(GLenum name) {
    const GLubyte* text = Gl().GetString(name);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    // The character passes through unsigned char because std::tolower is undefined for negative
    // values, which a plain char above 127 may be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

bool IsIntelGraphics() {
    return LowerCaseGlString(GL_VENDOR).find("intel") != std::string::npos ||
           LowerCaseGlString(GL_RENDERER).find("intel") != std::string::npos;
}

Renderer::Renderer(std::int32_t batchLimit, std::shared_ptr<project::Project> project_, std::int32_t width,
                   std::int32_t height, std::int32_t colourDepth,
                   std::shared_ptr<project::FontCache> fontCache, const std::wstring& registryKey,
                   bool logShaders, std::int32_t textureBudget, std::int32_t renderBufferBudget,
                   std::int32_t textureCacheCapacity, std::int32_t pixelDataCacheCapacity)
    : project(std::move(project_)) {
    // The trailing parentheses zero the buffer; without them its bytes would start indeterminate.
    stagingBuffer.bytes = boost::shared_array<std::uint8_t>(new std::uint8_t[StagingBufferSize]());
    stagingBuffer.size = StagingBufferSize;
    playbackMode = false;
    LogShaders = logShaders;
    shaderManager = std::make_shared<ShaderManager>(logShaders);
    // Without a font cache the renderer draws no text (suites that need none).
    if (fontCache)
        fontRenderer = std::make_shared<FontRenderer>(std::move(fontCache));
    maskRenderer = std::make_shared<MaskRenderer>();
    gradeCompositor = std::make_shared<GradeCompositor>();
    depthOfFieldRenderer = std::make_shared<DepthOfFieldRenderer>();
    motionBlurRenderer = std::make_shared<MotionBlurRenderer>();
    planarCompositor = std::make_shared<PlanarCompositor>();
    FillPlanarBlendTable(planarCompositor->Table(), 0, 0);
    FillPlanarBlendTable(planarCompositor->Table(), 1, 1);
    Gl().Flush();
    particleCompositor = std::make_shared<PlanarParticleCompositor>();
    // Each pair is a table index and its light count. The two part ways after 2: index 3 is filled
    // for 4 lights and index 6 for 15.
    for (const auto& [index, lights] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 12}, {6, 15}})
        FillParticleBlendTable(particleCompositor->Table(), index, lights);
    Gl().Flush();
    resourceCaches = std::make_shared<ResourceCacheManager>(static_cast<std::uint32_t>(textureBudget),
                                                            static_cast<std::uint32_t>(renderBufferBudget));
    textureCache = std::make_shared<ImageTextureCache>(textureCacheCapacity);
    pixelDataCache = std::make_shared<PixelDataCache>(pixelDataCacheCapacity);
    alphaShadowMapRenderer = std::make_shared<AlphaShadowMapRenderer>();

    renderSettings = std::make_shared<RenderSettings>();
    // Stays 0 if the query fails, and IsBufferSupported then refuses any larger sample count.
    GLint maxSamples = 0;
    Gl().GetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    renderSettings->maxSamples = maxSamples;
    renderSettings->batchLimit = batchLimit;

    canvasCache = std::make_shared<CanvasCache>();
    fog = std::make_shared<Fog>();
    worldGrid = std::make_shared<WorldGrid>(logShaders);
    intelGraphics = IsIntelGraphics();
    CreateDotTexture();
    // Must come before the probe on the next line, which borrows this ping-pong's framebuffer, and
    // after resourceCaches, which the ping-pong is built on.
    RecreatePingPong(width, height, colourDepth);
    floatMultisampleSupported = IsBufferSupported(width, height, project::BPC_16BitFloat);
    // Made last, since the destructor that stops it does not run when a constructor throws. The
    // callback reads the member at each call, so it returns whichever project is set at that time.
    prefetcher = std::make_shared<SequencePrefetcher>([this] { return project; }, registryKey);
}

Renderer::~Renderer() {
    // The prefetch worker reads the project and its media: it ends first.
    if (prefetcher)
        prefetcher->Stop();
    // The prefetcher's callback holds a bare pointer to this renderer, so the reference is dropped
    // while all the members still exist.
    prefetcher.reset();
}

void Renderer::CreateDotTexture() {
    constexpr int size = 32;
    std::vector<std::uint8_t> pixels(size * size * 4, 255);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const int squared = (r - 16) * (r - 16) + (c - 16) * (c - 16);
            // Distances are measured from (16, 16), not from the middle of the grid at 15.5. Row 0
            // and column 0 lie at least 16 away and row 31 and column 31 at least 15, so the whole
            // outer ring is 0 and linear filtering fades out at the edge.
            const float d = static_cast<float>(std::sqrt(static_cast<double>(squared)));
            std::uint8_t v = 0;
            if (d < 14.25f)
                v = 255;
            else if (!(d > 15.0f))
                v = static_cast<std::uint8_t>((1.0f - (d - 14.25f) / 0.75f) * 255.0f + 0.5f);
            // Worked example: row 28, column 24 gives 144 + 64 = 208, so d is about 14.422 and v
            // is 196. At row 25, column 28, d is exactly 15, which still takes the ramp and
            // truncates 0.5 to 0.
            std::uint8_t* p = &pixels[std::size_t(r) * size * 4 + std::size_t(c) * 4];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    dotTexture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                                             GL_LINEAR, pixels.data());
}

// Returns a reference to the member itself, so a caller who keeps the picture beyond the
// renderer's life needs its own copy of the pointer.
const KtTexturePtr& Renderer::PlaceholderPicture(int picture) {
    if (picture == 0) {
        if (!offlineTexture)
            CreateOfflineTexture();
        return offlineTexture;
    }
    if (!emptyTexture)
        CreateEmptyTexture();
    return emptyTexture;
}

void Renderer::RecreatePingPong(std::int32_t width, std::int32_t height, std::int32_t bpc) {
    const GlApi& gl = Gl();
    gl.Flush();
    gl.Finish();
    // The new ping-pong is complete before the assignment releases the old one. A throwing
    // constructor therefore leaves the old one in place, and for a moment both exist.
    pingPong = std::make_shared<PingPong>(width, height, bpc, *resourceCaches);
    gl.Flush();
    gl.Finish();
}

KtRenderBufferPtr& Renderer::MultisampleRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                     std::int32_t width, std::int32_t height) {
    // Size only has to be large enough: a kept 1920 x 1088 buffer also serves a 1280 x 720
    // request, so callers must not take its dimensions for the ones they asked for. Samples and
    // format must match exactly.
    if (!multisampleBuffer || multisampleBuffer->Samples() != samples ||
        multisampleBuffer->InternalFormat() != internalFormat || multisampleBuffer->Width() < width ||
        multisampleBuffer->Height() < height) {
        // Let go first, so the old buffer is not held while the new one is made. If creation
        // throws, the member stays empty and the next call tries again.
        multisampleBuffer.reset();
        multisampleBuffer = resourceCaches->CreateRenderBuffer(samples, internalFormat, width, height);
    }
    return multisampleBuffer;
}

namespace {

// The storage probes of IsBufferSupported: a GL error at any step fails the probe; the object is
// deleted and unbound whatever happened.
bool TextureStorageWorks(std::int32_t internalFormat, std::int32_t width, std::int32_t height) {
    const GlApi& gl = Gl();
    // Errors left by earlier calls are cleared first, or they would be read below as a failure of
    // this probe.
    DrainGLErrors("probing a texture");
    GLuint name = 0;
    gl.GenTextures(1, &name);
    if (gl.GetError() != GL_NO_ERROR)
        return false;
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Read before the cleanup, so the answer covers only the bind and the storage call.
    const GLenum error = gl.GetError();
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &name);
    return error == GL_NO_ERROR;
}

bool RenderBufferStorageWorks(std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                              std::int32_t height) {
    const GlApi& gl = Gl();
    DrainGLErrors("probing a render buffer");
    GLuint name = 0;
    gl.GenRenderbuffers(1, &name);
    if (gl.GetError() != GL_NO_ERROR)
        return false;
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, name);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER_EXT, samples, internalFormat, width, height);
    const GLenum error = gl.GetError();
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    gl.DeleteRenderbuffers(1, &name);
    return error == GL_NO_ERROR;
}

} // namespace

bool Renderer::IsBufferSupported(std::int32_t width, std::int32_t height, std::int32_t bpc) {
    // Stands outside the try block below, so an unsupported bit depth reaches the caller as an
    // exception instead of a false.
    const std::int32_t internalFormat = GlInternalFormatForBPC(bpc);
    const std::int32_t samples = renderSettings->SampleCount();
    const bool textureWorks = TextureStorageWorks(internalFormat, width, height);
    // The sample count is compared first, so the storage call is skipped when it exceeds the
    // driver's reported maximum.
    const bool renderBufferWorks = renderSettings->maxSamples >= samples &&
                                   RenderBufferStorageWorks(samples, internalFormat, width, height);
    if (!textureWorks || !renderBufferWorks)
        return false;

    const GlApi& gl = Gl();
    KtFrameBuffer& frameBuffer = *pingPong->FrameBuffer();
    // The probe's buffer goes back to the render-buffer cache as a free entry: kept here it would
    // hold most of the cache's budget in a format the frames may never ask for.
    struct ReleaseProbeBuffer {
        KtRenderBufferPtr& buffer;
        // Runs on every way out, after the detach calls below, so the buffer is no longer attached
        // to the framebuffer when it is released.
        ~ReleaseProbeBuffer() { buffer.reset(); }
    } releaseProbeBuffer{multisampleBuffer};
    try {
        const KtTexture texture(GL_TEXTURE_2D, internalFormat, 1920, 1088, GL_RGBA, GL_UNSIGNED_BYTE,
                                GL_LINEAR);
        frameBuffer.Bind();
        frameBuffer.AttachRenderBuffer(MultisampleRenderBuffer(samples, internalFormat, width, height),
                                       GL_COLOR_ATTACHMENT0_EXT);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            // Attaching texture 0 empties the attachment point whatever it held, so this removes
            // the render buffer too.
            frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
            return false;
        }
        float projection[16];
        SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), width,
                                height, 1.0f, projection);
        shaderManager->UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0.0f,
                                       0.0f);
        gl.BindTexture(GL_TEXTURE_2D, texture.Id());
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // Four vertices of x, y, u, v in strip order: two corners at y = 0, then two at y =
        // height. The two triangles cover the full width by height area.
        const float strip[16] = {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1};
        DrawClientVertices(TexturedQuadLayout(), strip, 4, GL_TRIANGLE_STRIP);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        shaderManager->Unbind();
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        // Checked inside the try, so an error thrown for the draw ends in the handler and answers
        // false.
        CheckGLError();
        return true;
    } catch (const std::exception&) {
        // The draw may have been cut short with its vertex attribute still enabled.
        gl.DisableVertexAttribArray(0);
        shaderManager->Unbind();
        gl.BindTexture(GL_TEXTURE_2D, 0);
        // Bound again because the exception may have come before the first bind, for instance from
        // creating the texture, and the detach needs this framebuffer to be the current one.
        frameBuffer.Bind();
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        return false;
    }
}

} // namespace oxel::glaro::lib
