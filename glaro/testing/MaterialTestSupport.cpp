/*
 * Lets the material suites watch the renderer at work and feed it known input. DrawTargetLog puts
 * wrappers into the live GL table that note the target and then forward; RecordingPlugin copies
 * its arguments and the GL state before it draws; the helpers fill a texture and compare it texel
 * by texel. The logged entries are in one static list, so two logs alive at once would share it.
 * RendererTest wraps a renderer's life inside GlTest's set-up and tear-down.
 */
#include "MaterialTestSupport.h"

#include <core/RenderHelpers.h>
#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlStateRecord.h>

#include <cstring>
#include <stdexcept>

namespace materialtest {

namespace {

std::vector<DrawTargetLog::Entry>& LoggedTargets() {
    static std::vector<DrawTargetLog::Entry> entries;
    return entries;
}

void LogTarget(DrawTargetLog::Entry::Kind kind) {
    DrawTargetLog::Entry entry;
    entry.kind = kind;
    entry.frameBuffer = kcore::gl::GlStateRecord::DrawFramebuffer();
    // Framebuffer 0 has no colour attachment 0, and asking for it would raise a GL error that the
    // fixture reports; attached stays 0.
    if (entry.frameBuffer != 0) {
        GLint name = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
        entry.attached = GLuint(name);
    }
    LoggedTargets().push_back(entry);
}

} // namespace

DrawTargetLog::DrawTargetLog() {
    // patch_ has saved the table by now, as members are built before the body runs, so its
    // destructor takes the wrappers out again.
    LoggedTargets().clear();
    kcore::gl::GlApi& table = patch_.Table();
    table.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        LogTarget(Entry::Kind::Draw);
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    table.Clear = [](GLbitfield mask) {
        LogTarget(Entry::Kind::Clear);
        glaro::testing::RealGl().Clear(mask);
    };
    table.BlitFramebuffer = [](GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1,
                               GLint dy1, GLbitfield mask, GLenum filter) {
        LogTarget(Entry::Kind::Resolve);
        glaro::testing::RealGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
    };
    table.Flush = [] {
        // A flush has no target: frameBuffer stays 0, and StretchesInto looks at the kind first so
        // as not to take it for work into framebuffer 0.
        LoggedTargets().push_back(Entry{Entry::Kind::Flush});
        glaro::testing::RealGl().Flush();
    };
}

const std::vector<DrawTargetLog::Entry>& DrawTargetLog::Entries() const {
    return LoggedTargets();
}

// Counts an entry when the one before it went elsewhere or was a flush. Draw 3, Clear 3, Flush,
// Draw 3, Draw 5, Draw 3, with unchanged attachments, gives 3 stretches into framebuffer 3. A new
// texture attached to the same framebuffer starts a stretch too.
int DrawTargetLog::StretchesInto(GLuint frameBuffer) const {
    int stretches = 0;
    const Entry* previous = nullptr;
    for (const Entry& entry : LoggedTargets()) {
        if (entry.kind == Entry::Kind::Flush) {
            previous = nullptr;
            continue;
        }
        if (entry.frameBuffer == frameBuffer && !(previous && previous->SameTarget(entry)))
            ++stretches;
        previous = &entry;
    }
    return stretches;
}

int RecordingPlugin::Render(oxel::project::EffectInstance* instance,
                            oxel::project::PluginRenderHandle* engine, unsigned int frameBuffer,
                            const tagOxelTexture& source, const tagOxelTexture& target, int width, int height,
                            float downsample, float pixelAspect, bool isGradeOrText, float* m1, float* m2,
                            float* m3, float* m4, float* m5, int i1, int i2, int i3, int i4, int i5) {
    RenderContext* renderer =
        engine ? &oxel::glaro::PluginRenderServices::FromHandle(engine)->Engine() : nullptr;
    RenderCall call;
    call.instance = instance;
    call.renderer = renderer;
    call.frameBuffer = frameBuffer;
    call.source = source;
    call.target = target;
    call.width = width;
    call.height = height;
    call.downsample = downsample;
    call.pixelAspect = pixelAspect;
    call.isGradeOrText = isGradeOrText;
    float* matrices[5] = {m1, m2, m3, m4, m5};
    for (int i = 0; i < 5; ++i)
        std::memcpy(call.matrices[i].data(), matrices[i], 16 * sizeof(float));
    call.ints = {i1, i2, i3, i4, i5};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &call.boundFrameBuffer);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &call.attached);
    glGetIntegerv(GL_CURRENT_PROGRAM, &call.program);
    // ReadTexture puts the framebuffer binding back, so the fill below still goes where the caller
    // bound it.
    if (readTarget)
        call.targetAtCall = glaro::testing::ReadTexture(*renderer->pingPong->Target()->Texture());
    // Stored before the throw, so a call made to fail is in renders as well.
    renders.push_back(call);
    if (throwOnRender)
        throw std::runtime_error("plug-in failure");
    FillRectangle(target.width, target.height, *renderer->shaderManager, 0, 0, colour[0], colour[1],
                  colour[2], colour[3]);
    return 7;
}

TriangleListPtr ListOf(const AbstractMaterialPtr& material, const KtMatrix44_32f& matrix) {
    const std::vector<kcore::matl::KtPoint3_32f> corners = {
        kcore::matl::KtPoint3_32f(0, 0, 0), kcore::matl::KtPoint3_32f(1, 0, 0),
        kcore::matl::KtPoint3_32f(0, 1, 0), kcore::matl::KtPoint3_32f(1, 1, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, matrix, {KtMatrix44_32f()}, 0);
    return std::make_shared<TriangleList>(0, geometry, 0, nullptr, material, kcore::KtID(),
                                          std::make_shared<MaterialProperties>(), false, true, false, 0, 0,
                                          false, nullptr, std::vector<ClipPlanePtr>{});
}

void FillCanvas(const Canvas& canvas, std::array<std::uint8_t, 4> colour) {
    const kcore::gl::KtTexture& texture = *canvas.Texture();
    glaro::testing::ImageRGBA8 image(texture.Width(), texture.Height());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            std::memcpy(image.At(x, y), colour.data(), 4);
    // The upload covers the texture's full size and passes by blending, viewport and colour mask,
    // which a drawn fill would obey.
    glaro::testing::WriteTexture(texture, image);
}

::testing::AssertionResult Uniform(const kcore::gl::KtTexture& texture, glaro::testing::Rgba8 colour) {
    const glaro::testing::ImageRGBA8 image = glaro::testing::ReadTexture(texture);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Ends at the first texel that is off, going up from the bottom row. With a tolerance
            // of 1, an expected 128 accepts 127 to 129.
            const ::testing::AssertionResult near = glaro::testing::PixelNear(image, x, y, colour, 1);
            if (!near)
                return near;
        }
    return ::testing::AssertionSuccess();
}

void RendererTest::SetUp() {
    GlTest::SetUp();
    MakeRenderer(64, 32);
}

void RendererTest::MakeRenderer(int width, int height) {
    // The new renderer is built before the assignment releases the old one, so its ping-pong is
    // bound once the old renderer is gone.
    renderer = NewRenderer(width, height);
    renderer->pingPong->Bind();
}

void RendererTest::TearDown() {
    // Unbound first so that the renderer's objects are not in use when deleted; GL keeps a current
    // program until it is replaced. The base tear-down comes last and so also catches errors from
    // the release.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    renderer.reset();
    GlTest::TearDown();
}

} // namespace materialtest
