// The texture cache, the texture table, the pixel upload and the render-buffer cache on GL.

#include "GlTest.h"

#include <caches/ResourceCacheManager.h>
#include <glaro/gl/KtGLexception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using glaro::testing::GlTest;

namespace {

// Supplies a new manager for each test, so the slots start empty and can be counted. Tests free a
// texture by letting its pointer go at the end of a block and carry its GL name out instead, since
// a pointer kept would leave the texture in use.
class TextureCacheOnGl : public GlTest {
protected:
    ResourceCacheManager manager{100, 70};
};

TEST_F(TextureCacheOnGl, AFreeLargerTextureServesUnlessTheExactSizeIsAsked) {
    GLuint nameA = 0;
    {
        const KtTexturePtr a =
            manager.CreateTexture(1920, 1088, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        nameA = a->Id();
    }
    // The fourth argument is 0 here, which lets a larger free texture serve. The caller gets 1920
    // x 1088 for its 1280 x 720, so it must go by the texture's own size and not by the one it
    // asked for.
    const KtTexturePtr reused =
        manager.CreateTexture(1280, 720, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    EXPECT_EQ(reused->Id(), nameA);
    EXPECT_EQ(reused->Width(), 1920);
}

TEST_F(TextureCacheOnGl, AnExactRequestRefillsTheSlotAndDeletesTheOldTexture) {
    GLuint nameA = 0;
    {
        const KtTexturePtr a =
            manager.CreateTexture(1920, 1088, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        nameA = a->Id();
    }
    // With 1 as the fourth argument the 1920 x 1088 texture will not do. Its slot is filled with a
    // new texture rather than a second slot being added, so the old texture must be deleted from
    // GL.
    const KtTexturePtr exact =
        manager.CreateTexture(1280, 720, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    EXPECT_EQ(exact->Width(), 1280);
    EXPECT_EQ(exact->Height(), 720);
    EXPECT_FALSE(glIsTexture(nameA));
    ASSERT_EQ(manager.Textures().Entries().size(), 1u);
    EXPECT_EQ(manager.Textures().Entries()[0].resource, exact);
}

void ExpectCleanAfterFailure() {
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // The failed call has to collect its own error; left pending, it would be reported by a later,
    // unrelated check.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureCacheOnGl, ANegativeSizeFailsWithTheInvalidValueTextAndLeavesTheSlots) {
    {
        const KtTexturePtr kept =
            manager.CreateTexture(64, 64, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    }
    // The bare address serves for comparison; a shared pointer here would keep the slot in use.
    const void* before = manager.Textures().Entries()[0].resource.get();
    try {
        manager.CreateTexture(-1, 4, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        ADD_FAILURE() << "no exception";
    } catch (const KtGLexception& e) {
        EXPECT_EQ(e.ErrorCode(), 1281);
        EXPECT_STREQ(e.what(),
                     "GL_INVALID_VALUE - A numeric argument is out of range.\nThe offending command is "
                     "ignored and has no other side effect than to set the error flag.");
    }
    ASSERT_EQ(manager.Textures().Entries().size(), 1u);
    // A bad size leaves the free texture in its slot, unlike the bad format in the next test,
    // which costs the slot its texture.
    EXPECT_EQ(manager.Textures().Entries()[0].resource.get(), before);
    ExpectCleanAfterFailure();
}

TEST_F(TextureCacheOnGl, AnUnsupportedFormatEmptiesTheSlotItChoseAndThrows) {
    GLuint old = 0;
    {
        const KtTexturePtr kept =
            manager.CreateTexture(64, 64, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        old = kept->Id();
    }
    EXPECT_THROW(manager.CreateTexture(64, 64, 0x1234, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1),
                 KtGLexception);
    // The 64 x 64 request picked the free slot and let its texture go, and then failed. The slot
    // stays with no resource in it, so code that walks the entries must allow for null.
    ASSERT_EQ(manager.Textures().Entries().size(), 1u);
    EXPECT_FALSE(manager.Textures().Entries()[0].resource);
    EXPECT_FALSE(glIsTexture(old));
    ExpectCleanAfterFailure();
}

TEST_F(TextureCacheOnGl, PixelsLandInTheLowerLeftCornerOfALargerTexture) {
    // An 8 x 8 RGBA16F texture filled with a known value, then freed for reuse.
    {
        const KtTexturePtr big =
            manager.CreateTexture(8, 8, GL_RGBA16F_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        glaro::testing::WriteTexture(*big, glaro::testing::ImageRGBA8(8, 8, 64));
    }
    // Two rows of BGRA pixels; the first data row lands on texture row 0.
    const std::array<std::uint8_t, 16> bgra = {10, 20, 30, 255, 40, 50, 60,  255,
                                               70, 80, 90, 255, 0,  0,  255, 128};
    // The caller's framebuffer and viewport, as in the middle of a pass.
    const kcore::gl::KtFrameBuffer callers;
    callers.Bind();
    // Values that fit no texture in this test, so a viewport left behind by the upload cannot be
    // taken for the caller's.
    glViewport(1, 2, 3, 4);
    const KtTexturePtr texture =
        manager.CreateTexture(2, 2, GL_RGBA16F_ARB, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data(), 1);
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{1, 2, 3, 4})) << "the caller's viewport";
    EXPECT_EQ(GLuint(state.framebuffer), callers.Id()) << "the caller's framebuffer";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    ASSERT_EQ(texture->Width(), 8) << "the free 8 x 8 texture serves the 2 x 2 request";

    const auto image = glaro::testing::ReadTextureFloat(*texture);
    const float k = 1.0f / 255.0f;
    // The data bytes are in blue, green, red, alpha order: 10, 20, 30, 255 has to read back as red
    // 30/255, green 20/255, blue 10/255, alpha 1. The last pixel, 0, 0, 255, 128, comes back as
    // full red at alpha 128/255, so colour is not multiplied by alpha on the way.
    EXPECT_PIXEL_NEAR(image, 0, 0, {30 * k, 20 * k, 10 * k, 1.0f});
    EXPECT_PIXEL_NEAR(image, 1, 0, {60 * k, 50 * k, 40 * k, 1.0f});
    EXPECT_PIXEL_NEAR(image, 0, 1, {90 * k, 80 * k, 70 * k, 1.0f});
    EXPECT_PIXEL_NEAR(image, 1, 1, {1.0f, 0.0f, 0.0f, 128 * k});
    // The other 60 texels must keep their 64/255: the upload may write to the 2 x 2 corner alone.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x > 1 || y > 1) {
                EXPECT_PIXEL_NEAR(image, x, y, {64 * k, 64 * k, 64 * k, 64 * k}, 2e-3f);
            }
}

// A frame texture that is only read is allocated in the order of the pixels it is given, so that
// the upload copies them as they are; it serves only frame requests of its kind, and an ordinary
// request (which may be drawn into) never gets it, nor does an only-read frame get an ordinary one.
TEST_F(TextureCacheOnGl, AnOnlyReadFrameTextureIsStoredInItsPixelsOrderAndServesOnlyItsKind) {
    // Static so that the lambda can reach it without a capture; cleared because it would keep
    // entries from an earlier run.
    static std::vector<GLenum> allocations;
    allocations.clear();
    glaro::testing::GlApiPatch patch;
    patch.Table().TexImage2D = [](GLenum target, GLint level, GLint format, GLsizei w, GLsizei h,
                                  GLint border, GLenum order, GLenum type, const void* pixels) {
        allocations.push_back(order);
        glaro::testing::RealGl().TexImage2D(target, level, format, w, h, border, order, type, pixels);
    };
    const std::array<std::uint8_t, 16> bgra = {10, 20, 30, 255, 40, 50, 60,  255,
                                               70, 80, 90, 255, 0,  0,  255, 128};
    GLuint frameName = 0;
    {
        const KtTexturePtr frame =
            manager.CreateFrameTexture(2, 2, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data(), 1, true);
        frameName = frame->Id();
        EXPECT_TRUE(frame->StoredInPixelOrder());
        ASSERT_EQ(allocations, std::vector<GLenum>{GL_BGRA}) << "allocated in the frame's own order";
        const auto image = glaro::testing::ReadTexture(*frame);
        EXPECT_EQ(std::vector<int>(image.At(0, 0), image.At(0, 0) + 4), (std::vector<int>{30, 20, 10, 255}));
        EXPECT_EQ(std::vector<int>(image.At(1, 1), image.At(1, 1) + 4), (std::vector<int>{255, 0, 0, 128}));
    }
    GLuint ordinaryName = 0;
    {
        // The frame's texture is free again and matches in size and format, so its kind is what
        // keeps it from serving. The order passed is GL_BGRA, yet with no pixels the storage is
        // GL_RGBA.
        const KtTexturePtr ordinary =
            manager.CreateTexture(2, 2, GL_RGBA, 1, GL_BGRA, GL_UNSIGNED_BYTE, nullptr, 1);
        ordinaryName = ordinary->Id();
        EXPECT_NE(ordinaryName, frameName) << "an ordinary request does not get the frame's texture";
        EXPECT_FALSE(ordinary->StoredInPixelOrder());
        EXPECT_EQ(allocations.back(), GLenum(GL_RGBA)) << "an empty ordinary texture is stored in RGB order";
    }
    // By now both textures are free, and the frame request has to pass over the ordinary one.
    const KtTexturePtr again =
        manager.CreateFrameTexture(2, 2, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data(), 1, true);
    EXPECT_NE(again->Id(), ordinaryName) << "an only-read frame does not get the ordinary texture";
    EXPECT_TRUE(again->StoredInPixelOrder());
}

// The budget given holds a 1920 x 1088 frame's textures; a larger frame's budget grows with its
// pixels, so that its frame textures are kept and the next picture is written into the last one's.
TEST_F(TextureCacheOnGl, TheBudgetGrowsWithTheFrameAndKeepsALargeFramesTextures) {
    const struct {
        std::int32_t width, height;
        std::uint32_t budget;
    } sizes[] = {{0, 0, 100},       {-3840, 2160, 100}, {1920, 1080, 100}, {1920, 1088, 100},
                 {2880, 1620, 224}, {3840, 2160, 398},  {1280, 720, 100}};
    // The budget scales with the pixels relative to 1920 * 1088 = 2088960 and rounds up: 2880 *
    // 1620 = 4665600 is 2.2335 times that, giving 223.35 and so 224. It does not fall below the
    // 100 given, which also answers sizes of zero or less. 1280 x 720 comes after the largest size
    // and is back at 100, so the last budget has no say in the next.
    for (const auto& size : sizes) {
        manager.FitTextureBudgetTo(size.width, size.height);
        EXPECT_EQ(manager.Textures().Budget(), size.budget) << size.width << " x " << size.height;
    }

    // Five canvases of a 2880 x 1620 frame (17 MiB each) in use, as a frame's are, past the budget
    // given: the frame's picture comes after them.
    constexpr int w = 2880, h = 1620;
    manager.FitTextureBudgetTo(w, h);
    std::vector<KtTexturePtr> canvases;
    for (int i = 0; i < 5; ++i)
        canvases.push_back(manager.CreateTexture(w, h, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    // Byte i is i * 7 + seed + i / 4096, modulo 256; the last term breaks the repeat after 256
    // bytes. Seeds 1 and 90 differ by 89 at each byte, so a texel left over from the first picture
    // cannot pass for the second's.
    const auto picture = [&](std::uint8_t seed) {
        std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < bgra.size(); ++i)
            bgra[i] = std::uint8_t(i * 7 + seed + (i >> 12));
        return bgra;
    };
    // A weak pointer does not count as a holder: the texture is free for reuse, and expired()
    // tells whether it was destroyed meanwhile.
    std::weak_ptr<KtTexture> last;
    {
        const std::vector<std::uint8_t> first = picture(1);
        const KtTexturePtr frame =
            manager.CreateFrameTexture(w, h, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, first.data(), 1, true);
        last = frame;
    }
    const std::vector<std::uint8_t> second = picture(90);
    const KtTexturePtr frame =
        manager.CreateFrameTexture(w, h, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, second.data(), 1, true);
    ASSERT_FALSE(last.expired()) << "the first picture's texture was kept";
    EXPECT_EQ(frame, last.lock()) << "and written again";
    // Every texel is the second picture's (read back as RGBA).
    const auto image = glaro::testing::ReadTexture(*frame);
    std::size_t wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* bgra = second.data() + (std::size_t(y) * w + x) * 4;
            const std::uint8_t* rgba = image.At(x, y);
            wrong += rgba[0] != bgra[2] || rgba[1] != bgra[1] || rgba[2] != bgra[0] || rgba[3] != bgra[3];
        }
    EXPECT_EQ(wrong, 0u);
}

// A kept frame texture serves only the very picture it was made of; the frame comes in the same
// buffer each time, as a reader's does.
TEST_F(TextureCacheOnGl, AKeptFrameTextureServesOnlyTheSamePictureOfItsOwner) {
    std::vector<std::uint8_t> frame(2 * 2 * 4, 0);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = std::uint8_t(10 + i);
    // Goes up when the manager calls the function it was handed, so an unchanged count means that
    // a kept texture answered.
    int uploads = 0;
    const auto take = [&](const kcore::KtID& owner, int w, int h, GLint format, bool reversed) {
        return manager.KeptFrameTexture(owner, w, h, format, reversed, frame.data(), [&] {
            ++uploads;
            return manager.CreateFrameTexture(w, h, format, GL_BGRA, GL_UNSIGNED_BYTE, frame.data(), 1, true);
        });
    };
    const kcore::KtID layer = kcore::KtID::Generate();
    const KtTexturePtr first = take(layer, 2, 2, GL_RGBA, true);
    ASSERT_EQ(uploads, 1);
    EXPECT_EQ(take(layer, 2, 2, GL_RGBA, true), first) << "the same picture again";
    EXPECT_EQ(uploads, 1);

    struct Case {
        const char* what;
        std::function<void()> change;
        int w, h;
        GLint format;
        bool reversed;
    };
    // The rows run in order and build on each other: each differs from the request before it in
    // one thing, so that thing alone must cause the upload. The first flips byte 13 from 23 to 22
    // while the buffer's address stays the same, so the address cannot stand for the picture.
    const Case cases[] = {
        {"one byte of the picture changed in its buffer", [&] { frame[13] ^= 1; }, 2, 2, GL_RGBA, true},
        {"fewer rows of the same bytes", [] {}, 2, 1, GL_RGBA, true},
        {"another texture format", [] {}, 2, 1, GL_RGBA16F_ARB, true},
        {"rows in the other order", [] {}, 2, 1, GL_RGBA16F_ARB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = uploads;
        c.change();
        const KtTexturePtr changed = take(layer, c.w, c.h, c.format, c.reversed);
        EXPECT_EQ(uploads, before + 1);
        EXPECT_EQ(changed->Width(), c.w);
        EXPECT_EQ(take(layer, c.w, c.h, c.format, c.reversed), changed) << "and that one is kept";
        EXPECT_EQ(uploads, before + 1);
    }
    // The owner has moved on to the last row's picture by now and asks for the 2 x 2 one again.
    // Byte 13 is the green of pixel (1, 1), and green sits second in BGRA and RGBA alike.
    const auto image = glaro::testing::ReadTexture(*take(layer, 2, 2, GL_RGBA, true));
    EXPECT_EQ(image.At(1, 1)[1], frame[13]) << "the changed picture, uploaded";
}

// A shot of many layers over a few files, rendered again and again as a value is dragged: each
// picture goes to GL once, whatever the number of layers showing it.
TEST_F(TextureCacheOnGl, OwnersOfTheSamePictureShareOneKeptTexture) {
    constexpr int kPictures = 3;
    constexpr int kOwners = 30;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int p = 0; p < kPictures; ++p)
        pictures.emplace_back(4 * 4 * 4, std::uint8_t(40 * (p + 1)));
    // The frame comes in one buffer whoever the owner, as the engine's staging buffer does.
    std::vector<std::uint8_t> buffer(4 * 4 * 4);
    int uploads = 0;
    const auto take = [&](const kcore::KtID& owner, int picture) {
        // The sizes match, so the assignment overwrites the buffer in place: the pictures arrive
        // at one address and have to be told apart by their bytes.
        buffer = pictures[std::size_t(picture)];
        return manager.KeptFrameTexture(owner, 4, 4, GL_RGBA, true, buffer.data(), [&] {
            ++uploads;
            return manager.CreateFrameTexture(4, 4, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data(), 1,
                                              true);
        });
    };
    std::vector<kcore::KtID> owners;
    for (int o = 0; o < kOwners; ++o)
        owners.push_back(kcore::KtID::Generate());
    std::vector<GLuint> names(kPictures, 0);
    // 90 requests in all. Owner o shows picture o % 3, so ten owners share each one: the first
    // three requests upload and the other 87 are answered from kept textures.
    for (int render = 0; render < 3; ++render)
        for (int o = 0; o < kOwners; ++o) {
            const KtTexturePtr texture = take(owners[std::size_t(o)], o % kPictures);
            GLuint& name = names[std::size_t(o % kPictures)];
            if (name == 0)
                name = texture->Id();
            EXPECT_EQ(texture->Id(), name) << "owner " << o << " in render " << render;
        }
    EXPECT_EQ(uploads, kPictures) << "once a picture, not once an owner nor once a render";
    EXPECT_EQ(manager.KeptFrameCount(), std::size_t(kPictures));

    // One owner's picture changes: the others keep showing theirs, which is not written over.
    const KtTexturePtr moved = take(owners[0], 1);
    EXPECT_EQ(moved->Id(), names[1]) << "a picture another owner keeps already";
    EXPECT_EQ(uploads, kPictures);
    // Flips one byte, from 40 to 215, and so makes a fourth picture for owner 3. Owners 6, 9 and
    // onwards still hold the first, so the new bytes need a texture of their own. The second flip
    // below restores the first picture exactly.
    pictures[0][5] ^= 0xff;
    const KtTexturePtr changed = take(owners[3], 0);
    EXPECT_EQ(uploads, kPictures + 1) << "changed bytes go to GL";
    EXPECT_NE(changed->Id(), names[0]);
    pictures[0][5] ^= 0xff;
    const KtTexturePtr unchanged = take(owners[6], 0);
    EXPECT_EQ(unchanged->Id(), names[0]) << "the other owners of the first picture still share it";
    EXPECT_EQ(glaro::testing::ReadTexture(*unchanged).At(0, 0)[0], 40);
    EXPECT_EQ(uploads, kPictures + 1);
}

TEST_F(TextureCacheOnGl, APictureGoesWithItsLastOwnerAndPastTheBudgetAndWithAPurge) {
    // Four pictures this large fill the budget.
    const int w = 1920;
    // Each picture takes w * h * 4 bytes, a quarter of the budget. The sum is later compared with
    // the budget for equality, so the division has to come out even.
    const int h = int(ResourceCacheManager::kKeptFrameBytes / (4 * 4 * std::size_t(w)));
    std::vector<std::uint8_t> frame(std::size_t(w) * std::size_t(h) * 4);
    int uploads = 0;
    const auto take = [&](const kcore::KtID& owner, std::uint8_t value) {
        std::fill(frame.begin(), frame.end(), value);
        return manager.KeptFrameTexture(owner, w, h, GL_RGBA, true, frame.data(), [&] {
            ++uploads;
            return manager.CreateFrameTexture(w, h, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, frame.data(), 1,
                                              true);
        });
    };
    std::vector<kcore::KtID> owners;
    for (int o = 0; o < 6; ++o)
        owners.push_back(kcore::KtID::Generate());

    // Owners 0 and 1 share picture 1. Owner 0 moves to picture 2, so two are kept; once owner 1
    // follows, nobody holds picture 1 and it is let go.
    take(owners[0], 1);
    take(owners[1], 1);
    take(owners[0], 2);
    EXPECT_EQ(manager.KeptFrameCount(), 2u) << "the first picture stays while an owner holds it";
    take(owners[1], 2);
    EXPECT_EQ(manager.KeptFrameCount(), 1u) << "and goes with its last owner";

    for (int o = 2; o < 5; ++o)
        take(owners[std::size_t(o)], std::uint8_t(o + 1));
    EXPECT_EQ(manager.KeptFrameCount(), 4u);
    EXPECT_EQ(manager.KeptFrameBytes(), ResourceCacheManager::kKeptFrameBytes);
    // Asking for picture 3 again marks it as used, which leaves picture 2, last asked for by owner
    // 1, as the oldest when the next one arrives.
    take(owners[2], 3);
    // Five uploads so far, for values 1 to 5. Value 9 makes the sixth, value 2 on its return the
    // seventh, and value 2 after the purge the eighth.
    const int before = uploads;
    // One more picture: the one used longest ago gives way, its two owners upload it again.
    take(owners[5], 9);
    EXPECT_EQ(manager.KeptFrameCount(), 4u);
    EXPECT_LE(manager.KeptFrameBytes(), ResourceCacheManager::kKeptFrameBytes);
    take(owners[2], 3);
    EXPECT_EQ(uploads, before + 1) << "a picture used lately stays";
    take(owners[0], 2);
    EXPECT_EQ(uploads, before + 2) << "the oldest gave way";
    take(owners[1], 2);
    EXPECT_EQ(uploads, before + 2) << "and its other owner shares the new upload";

    // The pointer is gone at the end of this statement, so the test no longer holds the texture
    // and the purge can delete it.
    const GLuint name = take(owners[1], 2)->Id();
    manager.Purge();
    EXPECT_FALSE(glIsTexture(name)) << "the purge deletes the kept texture";
    EXPECT_EQ(manager.KeptFrameCount(), 0u);
    EXPECT_EQ(manager.KeptFrameBytes(), 0u);
    take(owners[1], 2);
    EXPECT_EQ(uploads, before + 3);
}

TEST_F(TextureCacheOnGl, TheTableKeepsRegisteredTexturesUntilReleasedByName) {
    GLuint name = 0;
    {
        // The last argument is 0 here and 1 in the other CreateTexture calls: with 0 the manager
        // also enters the texture in its table, which keeps it alive after the block.
        const KtTexturePtr t =
            manager.CreateTexture(16, 16, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
        name = t->Id();
    }
    ASSERT_TRUE(manager.RegisteredTexture(name));
    EXPECT_TRUE(glIsTexture(name));
    // Registered means held: the cache will not hand it to another request.
    const KtTexturePtr other =
        manager.CreateTexture(16, 16, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    EXPECT_NE(other->Id(), name);

    manager.RegisterTexture(manager.RegisteredTexture(name)); // a second registration changes nothing
    // One release is enough after two registrations, so they are not counted; the second release
    // finds nothing and answers 0.
    EXPECT_EQ(manager.ReleaseTexture(name), 1);
    EXPECT_EQ(manager.ReleaseTexture(name), 0);
    EXPECT_FALSE(manager.RegisteredTexture(name));
}

// The same set-up for render buffers: a new manager for each test, so the number of slots starts
// at zero.
class RenderBufferCacheOnGl : public GlTest {
protected:
    ResourceCacheManager manager{100, 70};
};

TEST_F(RenderBufferCacheOnGl, AFreeLargerBufferServesALaterRequest) {
    GLuint first = 0;
    {
        const KtRenderBufferPtr b = manager.CreateRenderBuffer(4, GL_RGBA, 256, 128);
        first = b->Id();
    }
    // 256 x 128 is large enough for 100 x 100, and the sample count and format agree, so the free
    // buffer is handed out again.
    const KtRenderBufferPtr again = manager.CreateRenderBuffer(4, GL_RGBA, 100, 100);
    EXPECT_EQ(again->Id(), first);
    const KtRenderBufferPtr otherSamples = manager.CreateRenderBuffer(0, GL_RGBA, 100, 100);
    EXPECT_NE(otherSamples->Id(), first);
}

TEST_F(RenderBufferCacheOnGl, PreallocationAppendsBuffersFromTheCache) {
    std::vector<KtRenderBufferPtr> work;
    // The vector holds the first buffer while the second is requested, which keeps it from being
    // free, so the two are distinct. The next call, with a count of 0, adds nothing.
    PreallocateRenderBuffers(work, manager.RenderBuffers(), 0, GL_DEPTH24_STENCIL8_EXT, 32, 32, 2);
    PreallocateRenderBuffers(work, manager.RenderBuffers(), 0, GL_DEPTH24_STENCIL8_EXT, 32, 32, 0);
    ASSERT_EQ(work.size(), 2u);
    EXPECT_NE(work[0], work[1]);
    EXPECT_EQ(manager.RenderBuffers().Entries().size(), 2u);
    EXPECT_EQ(work[0]->InternalFormat(), GL_DEPTH24_STENCIL8_EXT);
}

} // namespace
