// Framebuffer attachment bookkeeping, the read-back buffer, and a texture released in one context
// while another context's draw of it is still in the rasteriser.

#include "GlTest.h"
#include "GlTestContext.h"

#include <gl/KtFrameBuffer.h>
#include <gl/KtPixelBufferRead.h>
#include <glaro/gl/GlInitialise.h>
#include <glaro/gl/KtGLexception.h>

#include <glcontext/GlContext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kcore::gl;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::RealGl;

namespace {

// One counter for both kinds of attachment call, so a test can tell how many times a slot
// operation reached GL.
int& AttachmentCalls() {
    static int calls = 0;
    return calls;
}
// Counts and then forwards, so the attachment really takes place and later GL queries see it.
void GLAPIENTRY CountingFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                             GLuint texture, GLint level) {
    ++AttachmentCalls();
    RealGl().FramebufferTexture2D(target, attachment, textarget, texture, level);
}
void GLAPIENTRY CountingFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbtarget,
                                                GLuint rb) {
    ++AttachmentCalls();
    RealGl().FramebufferRenderbuffer(target, attachment, rbtarget, rb);
}

// Adds nothing to GlTest; it gives the table test near the end of the file its own suite name.
class GlTableTest : public GlTest {};

class FrameBufferSlots : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        frameBuffer = std::make_unique<KtFrameBuffer>();
        // Stays bound for the whole test, because AttachedName and the attachment queries act on
        // the bound framebuffer.
        frameBuffer->Bind();
        patch.emplace();
        patch->Table().FramebufferTexture2D = CountingFramebufferTexture2D;
        patch->Table().FramebufferRenderbuffer = CountingFramebufferRenderbuffer;
        // The counter is static and keeps its value between tests, so each test starts it again
        // from zero.
        AttachmentCalls() = 0;
    }
    // Undoes SetUp in reverse: the counting entries go first, then the binding, then the
    // framebuffer with whatever it still holds, all before the base fixture is torn down.
    void TearDown() override {
        patch.reset();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        frameBuffer.reset();
        GlTest::TearDown();
    }
    static KtTexturePtr NewTexture() {
        return std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE,
                                           GL_LINEAR);
    }
    GLint AttachedName(GLenum attachment) {
        GLint name = -1;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
        return name;
    }

    std::unique_ptr<KtFrameBuffer> frameBuffer;
    // Optional so that it can be made in SetUp after the base fixture is ready and dropped in
    // TearDown before the base goes.
    std::optional<GlApiPatch> patch;
};

TEST_F(FrameBufferSlots, AnAttachedTextureLivesUntilItIsDetached) {
    KtTexturePtr texture = NewTexture();
    const GLuint name = texture->Id();
    // The move hands over the test's only reference. From here the slot alone keeps the texture
    // alive, which the glIsTexture checks before and after the detach rely on.
    frameBuffer->AttachTexture(std::move(texture), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(AttachedName(GL_COLOR_ATTACHMENT0_EXT), GLint(name));
    ASSERT_TRUE(frameBuffer->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_EQ(frameBuffer->TextureAt(GL_COLOR_ATTACHMENT0_EXT)->Id(), name);

    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_FALSE(frameBuffer->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_FALSE(glIsTexture(name)) << "the slot held the last reference";
    GLint type = -1;
    // Asks for the type and not the name, because the EXT framebuffer extension allows no other
    // query on an attachment point that holds nothing.
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    EXPECT_EQ(type, GL_NONE);
    // One call for the attach and one for the detach.
    EXPECT_EQ(AttachmentCalls(), 2);
}

TEST_F(FrameBufferSlots, DetachingAnEmptyPointMakesNoGlCall) {
    // One colour point and the depth point, so that both kinds of slot are tried while empty.
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT3_EXT);
    frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
    EXPECT_EQ(AttachmentCalls(), 0);
}

TEST_F(FrameBufferSlots, ATextureReplacesARenderBufferAtTheSamePoint) {
    const KtRenderBufferPtr buffer = CreateRenderBuffer({0, GL_RGBA, 8, 8});
    frameBuffer->AttachRenderBuffer(buffer, GL_COLOR_ATTACHMENT0_EXT);
    // One reference is the test's own and the other is the slot's; the count must fall back to 1
    // once the texture takes the point.
    EXPECT_EQ(buffer.use_count(), 2);
    frameBuffer->AttachTexture(NewTexture(), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_FALSE(frameBuffer->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_EQ(buffer.use_count(), 1) << "the render buffer slot must let go";
    // Restarts the count after the two attaches, so that the next expectation covers the detach
    // alone.
    AttachmentCalls() = 0;
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(AttachmentCalls(), 1);
}

TEST_F(FrameBufferSlots, ARenderBufferReplacesATextureAtTheSamePoint) {
    KtTexturePtr texture = NewTexture();
    const GLuint name = texture->Id();
    frameBuffer->AttachTexture(std::move(texture), GL_COLOR_ATTACHMENT1_EXT);
    frameBuffer->AttachRenderBuffer(CreateRenderBuffer({0, GL_RGBA, 8, 8}), GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_FALSE(frameBuffer->TextureAt(GL_COLOR_ATTACHMENT1_EXT));
    // The slot held the only reference, so the texture is deleted as soon as the render buffer
    // takes its place.
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(frameBuffer->RenderBufferAt(GL_COLOR_ATTACHMENT1_EXT));
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT1_EXT);
}

TEST_F(FrameBufferSlots, AttachmentPointsMapToTheirSlots) {
    EXPECT_EQ(KtFrameBuffer::SlotIndex(GL_COLOR_ATTACHMENT0_EXT), 0);
    EXPECT_EQ(KtFrameBuffer::SlotIndex(GL_COLOR_ATTACHMENT15_EXT), 15);
    EXPECT_EQ(KtFrameBuffer::SlotIndex(GL_DEPTH_ATTACHMENT_EXT), 16);
    EXPECT_EQ(KtFrameBuffer::SlotIndex(GL_STENCIL_ATTACHMENT_EXT), 17);
    // Colours take slots 0 to 15, depth 16 and stencil 17. A plain subtraction from attachment 0
    // would turn this point into 16 and so hit the depth slot; it has to be refused instead.
    EXPECT_THROW(KtFrameBuffer::SlotIndex(GL_COLOR_ATTACHMENT0_EXT + 16), std::invalid_argument);
    EXPECT_THROW(KtFrameBuffer::SlotIndex(GL_DEPTH_STENCIL_ATTACHMENT), std::invalid_argument);

    const auto depth = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_DEPTH_COMPONENT24, 8, 8,
                                                   GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_LINEAR);
    frameBuffer->AttachTexture(depth, GL_DEPTH_ATTACHMENT_EXT);
    // Compares shared pointers, so the slot must return the very same object. The stencil slot is
    // separate and stays empty when depth is filled.
    EXPECT_EQ(frameBuffer->TextureAt(GL_DEPTH_ATTACHMENT_EXT), depth);
    EXPECT_FALSE(frameBuffer->TextureAt(GL_STENCIL_ATTACHMENT_EXT));
    frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
}

TEST_F(FrameBufferSlots, EmptyPointersAreRefusedBeforeAnyGlCall) {
    EXPECT_THROW(frameBuffer->AttachTexture(nullptr, GL_COLOR_ATTACHMENT0_EXT), std::invalid_argument);
    EXPECT_THROW(frameBuffer->AttachRenderBuffer(nullptr, GL_COLOR_ATTACHMENT0_EXT), std::invalid_argument);
    // A count of zero shows that the argument is checked before GL is touched, not after a failed
    // call.
    EXPECT_EQ(AttachmentCalls(), 0);
}

TEST_F(FrameBufferSlots, DestroyingTheFramebufferReleasesWhatItKept) {
    KtTexturePtr texture = NewTexture();
    const GLuint name = texture->Id();
    frameBuffer->AttachTexture(std::move(texture), GL_COLOR_ATTACHMENT0_EXT);
    const GLuint fb = frameBuffer->Id();
    // Unbound first, so that the framebuffer is not the current one when its owner deletes it.
    // TearDown later resets the pointer again, which does nothing on an empty one.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    frameBuffer.reset();
    EXPECT_FALSE(glIsFramebufferEXT(fb));
    EXPECT_FALSE(glIsTexture(name));
}

class PixelBufferRead : public GlTest {};

TEST_F(PixelBufferRead, SizesFollowThePixelType) {
    // 1920 * 1088 pixels * 4 channels * 1 byte is 8355840. With GL_FLOAT each channel takes 4
    // bytes, giving 33423360, even though the internal format is a 16-bit one.
    EXPECT_EQ(KtPixelBufferRead(1920, 1088, GL_RGBA, GL_UNSIGNED_BYTE).ByteSize(), 8355840u);
    EXPECT_EQ(KtPixelBufferRead(1920, 1088, GL_RGBA16F_ARB, GL_FLOAT).ByteSize(), 33423360u);
    // 64-bit: a large float picture does not wrap.
    EXPECT_EQ(KtPixelBufferRead(32768, 32768, GL_RGBA16F_ARB, GL_FLOAT).ByteSize(), 17179869184u);
    EXPECT_THROW(KtPixelBufferRead(4, 4, GL_RGBA, GL_HALF_FLOAT_ARB).ByteSize(), std::invalid_argument);
}

TEST_F(PixelBufferRead, CreateAllocatesThePackBufferAndUnbindsIt) {
    KtPixelBufferRead buffer(16, 8, GL_RGBA, GL_FLOAT);
    const std::uint32_t name = buffer.Create();
    EXPECT_EQ(buffer.Buffer(), name);
    EXPECT_TRUE(glIsBuffer(name));
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // Create leaves the pack binding at 0, so the buffer has to be bound again before its size and
    // usage can be read.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
    GLint size = 0;
    glGetBufferParameteriv(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
    GLint usage = 0;
    glGetBufferParameteriv(GL_PIXEL_PACK_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Width * height * 4 channels * 4 bytes per float, 2048 bytes in all.
    EXPECT_EQ(size, 16 * 8 * 4 * 4);
    EXPECT_EQ(usage, GL_STREAM_READ);
}

GLenum GLAPIENTRY OutOfMemoryAfterAllocation() {
    // The count is static and works by parity. One Create makes two reads, the odd one ending the
    // drain and the even one failing the check, so an extra read in Create would shift the
    // pattern.
    static int reads = 0;
    return (++reads % 2 == 0) ? GL_OUT_OF_MEMORY : GL_NO_ERROR; // drain reads nothing, check reads 1285
}

TEST_F(PixelBufferRead, AFailedAllocationDeletesTheBufferAndUnbinds) {
    GLuint highest = 0;
    // After a failure Buffer() is 0, so the name that was used cannot be asked for. Generating and
    // deleting one here shows where the driver is handing out names, and the loop at the end
    // checks four names from there.
    glGenBuffers(1, &highest);
    glDeleteBuffers(1, &highest);
    KtPixelBufferRead buffer(16, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    {
        // The inner scope ends the patch before the state checks that follow.
        GlApiPatch patch;
        patch.Table().GetError = OutOfMemoryAfterAllocation;
        try {
            buffer.Create();
            ADD_FAILURE() << "no exception";
        } catch (const KtGLexception& e) {
            EXPECT_EQ(e.ErrorCode(), 1285);
        }
    }
    EXPECT_EQ(buffer.Buffer(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    for (GLuint name = highest; name < highest + 4; ++name)
        EXPECT_FALSE(glIsBuffer(name));
}

int& Finishes() {
    static int calls = 0;
    return calls;
}
// Counts and still finishes, so that a release which did wait would behave as usual and show up
// only in the count.
void GLAPIENTRY CountingFinish() {
    ++Finishes();
    RealGl().Finish();
}

// The engine's contexts share their textures and drop them mid-frame; a lane's draw may still be
// reading one in the rasteriser when another context lets its last reference go. The release waits
// for nothing, and the draw still reads the texture's pixels.
class SharedTexture : public GlTest {};

TEST_F(SharedTexture, ReleasedWhileAnotherContextStillDrawsItWaitsForNothing) {
    const glcontext::ContextHandle own = glcontext::Current();
    // The second handle starts as a copy of the current one and differs only in its context.
    glcontext::ContextHandle second = own;
    second.context = glaro::testing::SharedSecondContext();
    if (!second.context)
        GTEST_SKIP() << "no second context";
    constexpr int kSize = 1024;
    // With one colour throughout, the expected read-back is the uploaded data itself, and a single
    // vector comparison covers all 1024 * 1024 pixels.
    const std::vector<std::uint8_t> orange = [] {
        std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 4);
        for (std::size_t p = 0; p < pixels.size(); p += 4) {
            pixels[p] = 255;
            pixels[p + 1] = 128;
            pixels[p + 2] = 0;
            pixels[p + 3] = 255;
        }
        return pixels;
    }();
    auto picture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kSize, kSize, GL_RGBA,
                                               GL_UNSIGNED_BYTE, GL_LINEAR, orange.data());
    const auto target = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kSize, kSize, GL_RGBA,
                                                    GL_UNSIGNED_BYTE, GL_NEAREST);
    // Completes the uploads before another context uses the shared textures.
    glFinish();

    // The second context draws the picture many times over into its own framebuffer, unbinds it, so
    // that only the queued draws refer to it, and does not wait.
    ASSERT_TRUE(glcontext::MakeCurrent(second));
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target->Id(), 0);
    glViewport(0, 0, kSize, kSize);
    // With both matrices at identity, the corners at -1 and 1 map to the edges of the viewport, so
    // each quad covers the whole target.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, picture->Id());
    // Repeating the full-size quad queues enough work for the release to overlap it. Each pass
    // writes the same opaque colour, so the number of passes does not affect the result.
    for (int pass = 0; pass < 16; ++pass) {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // Submits the draws without waiting for them. A glFinish here would complete them and remove
    // the overlap under test.
    glFlush();

    // The first context lets the last reference go at once.
    ASSERT_TRUE(glcontext::MakeCurrent(own));
    {
        GlApiPatch patch;
        patch.Table().Finish = CountingFinish;
        Finishes() = 0;
        // This is the only shared pointer to the picture, so the reset destroys the texture here,
        // with this context current and the counter just zeroed.
        picture.reset();
        EXPECT_EQ(Finishes(), 0) << "the release waited for the rasteriser";
    }

    ASSERT_TRUE(glcontext::MakeCurrent(second));
    std::vector<std::uint8_t> drawn(std::size_t(kSize) * kSize * 4);
    // Reading into client memory returns only once the queued draws are done, so it shows what
    // they sampled after the release. The framebuffer is still bound in this context from before.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &frameBuffer);
    glFinish();
    ASSERT_TRUE(glcontext::MakeCurrent(own));
    glaro::testing::MakeTestContextCurrent();
    // The pixels are compared once the test's own context is current again, so a mismatch does not
    // leave the second one in place.
    EXPECT_EQ(drawn, orange);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

namespace {

// The software rasteriser's threads of this process, by the names each gives itself once running.
int RasteriserThreadCount() {
    int count = 0;
    // Linux lists one directory per thread here, with the thread's name in its comm file. A thread
    // that ends between the listing and the read makes getline fail and is not counted.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("llvmpipe", 0) == 0)
            ++count;
    }
    return count;
}

// The count once it reaches `expected`, or after two seconds: a thread made names itself only once
// it runs.
int RasteriserThreadCountReaching(int expected) {
    int count = RasteriserThreadCount();
    // At most 200 sleeps of 10 ms, which is two seconds, ending early once enough threads are
    // named. The last count is returned either way, so the caller's expectation prints the real
    // number.
    for (int i = 0; i < 200 && count < expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = RasteriserThreadCount();
    }
    return count;
}

} // namespace

// A context on a connection of its own gets a rasteriser of its own, with the threads asked for,
// whatever the process's setting; the setting is the caller's again afterwards, and so is the
// current context.
namespace {

int& Flushes() {
    static int flushes = 0;
    return flushes;
}
void GLAPIENTRY CountingFlush() {
    ++Flushes();
    RealGl().Flush();
}

} // namespace

// Each engine made initialises GL again (an export makes one per lane): what a caller put over an
// entry of the table since (a benchmark's census of calls) still answers afterwards, and the state
// record still stands over the entries it tracks.
TEST_F(GlTableTest, AnEntryPutOverTheTableStaysWhenGlIsInitialisedAgain) {
    const GlApiPatch patch;
    // Enable stands for the entries the state record tracks; the same pointer after InitialiseGl
    // means that its entry was neither replaced nor wrapped again.
    const auto tracked = Gl().Enable;
    Gl().Flush = CountingFlush;
    Flushes() = 0;
    InitialiseGl();
    EXPECT_EQ(Gl().Flush, &CountingFlush);
    EXPECT_EQ(Gl().Enable, tracked);
    // The pointer comparison shows that the entry stayed; this call shows that it still answers,
    // and exactly once.
    Gl().Flush();
    EXPECT_EQ(Flushes(), 1);
}

TEST(OwnConnectionContext, HasARasteriserOfTheThreadsAskedForAndLeavesTheCallerAsItWas) {
    ::glaro::testing::MakeTestContextCurrent();
    if (RasteriserThreadCount() == 0)
        GTEST_SKIP() << "not Mesa's software rasteriser";
    const glcontext::ContextHandle caller = glcontext::Current();
    const char* setting = std::getenv("LP_NUM_THREADS");
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment is changed.
    const std::string before = setting ? setting : "";
    const int threadsBefore = RasteriserThreadCount();
    const glcontext::ContextHandle own = glcontext::MakeContextOnOwnConnection(3);
    ASSERT_FALSE(own.IsNull());
    // Measured against the count taken before, since other contexts may already have threads: with
    // 8 running, 3 more must bring it to 11.
    EXPECT_EQ(RasteriserThreadCountReaching(threadsBefore + 3), threadsBefore + 3);
    EXPECT_NE(own.display, caller.display);
    setting = std::getenv("LP_NUM_THREADS");
    EXPECT_EQ(setting ? setting : "", before);
    // Checked before the test makes any context current itself, so it shows that creating the new
    // one left the caller's in place.
    EXPECT_EQ(glcontext::Current(), caller);

    // It draws: a clear read back.
    ASSERT_TRUE(glcontext::MakeCurrent(own));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The bytes come in RGBA order, so the green clear gives 255 at index 1 and 0 at index 0.
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    // Releases the context on its own display before it is destroyed, because a context that is
    // still current is not really freed until it is released. The caller's context is made current
    // again last.
    ASSERT_TRUE(glcontext::MakeCurrent({}, own.display));
    glcontext::DestroyContextOnOwnConnection(own);
    ASSERT_TRUE(glcontext::MakeCurrent(caller));
}
