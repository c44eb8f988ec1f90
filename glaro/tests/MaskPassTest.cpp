// The mask renderer and the mask pass on llvmpipe: the look-up tables, the mask program's formulas,
// mask pixels on 8-bit and 16-bit float targets, combining masks, target reuse, the stream-buffer
// path and the state a mask leaves behind.

#include "GlTest.h"
#include "PassBench.h"

#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <gl/KtVertexBufferObject.h>
#include <glaro/gl/GlApi.h>
#include <passes/masks/MaskData.h>
#include <passes/masks/MaskRenderer.h>

#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtTexture;
using kcore::gl::KtTexturePtr;
using kcore::matl::KtPoint2_32f;
using oxel::project::Mask;
using oxel::project::MaskPtr;
using oxel::project::PathPoint;

namespace {

// Draws masks on a real GL context and checks the alpha that comes back, the GL calls made on the
// way and the state left behind. The usual path is MakeMask, which turns an Outline into a closed
// path, then Data, which wraps the mask for a square picture, then MakeTarget, Render, and Read or
// ReadFloat. MakeTarget has to come before Render and the readers, because they work on the
// ping-pong and the downsample value it stores. Caches, shaders and renderer are built once and
// shared by the suite, unless a test points activeCaches and activeRenderer at its own.
struct Outline {
    std::vector<KtPoint2_32f> points; // relative to the layer's centre
};

// The corners follow one another around the outline. Coordinates count from the picture's centre
// and half is half the side, so Square(0, 0, 50) in a 200 x 200 picture covers pixels 50 to 150
// both ways.
Outline Square(float cx, float cy, float half) {
    return {{{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half}, {cx - half, cy + half}}};
}

// A closed mask of straight edges; blend mode 1 (replace), opacity 1, no expansion, no feather.
MaskPtr MakeMask(const Outline& outline, oxel::project::MaskBlend mode = oxel::project::MaskBlendReplace) {
    // An outline without points is allowed and leaves the path empty; MasksThatTakeNoPart relies
    // on that for its "no curve" case.
    MaskPtr mask = Mask::Create(L"Mask");
    // Every point is created with the ID of the path it is appended to, which is read from this
    // very mask, so points cannot be prepared before the mask exists.
    for (const KtPoint2_32f& p : outline.points)
        mask->EditPath(
            [&](auto& path) { path.Points().Append(PathPoint::Create(p.x, p.y, mask->Path().ID())); });
    // Without this the renderer would be given an open path, which it is expected to skip and
    // report as not rendered.
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->SetBlendMode(mode);
    // With feathering on both sides the outline itself comes out at about half alpha, which the
    // feather case measured right on the edge counts on.
    mask->SetFeatherMode(oxel::project::MaskFeatherBoth);
    return mask;
}

// Width and height are the same, so centre and edges follow from one number. The tests here set
// static values only, so evaluating the mask at frame 0 gives the values they set.
MaskDataPtr Data(const MaskPtr& mask, int size) {
    const std::int32_t frame = 0;
    return std::make_shared<MaskData>(mask, size, size, frame);
}

constexpr double Pi = 3.14159265358979323846;

// What the replaced GL functions note down. Assigning {} resets the program too, so program must
// be set again after each reset; otherwise the filters would compare against program 0.
struct Counts {
    int genRenderbuffers = 0;
    int blendEnables = 0;
    GLuint program = 0; // Uniform1i calls are recorded only while this program is current
    std::vector<std::pair<GLint, GLint>> ints;
};
// The GL table holds plain function pointers with no room for a context argument, so the
// replacements have to reach their counters through a static.
Counts& Count() {
    static Counts counts;
    return counts;
}
// Adds the number of names asked for, not the number of calls: one call with n = 2 counts as 2.
void GLAPIENTRY CountGenRenderbuffers(GLsizei n, GLuint* names) {
    Count().genRenderbuffers += n;
    RealGl().GenRenderbuffers(n, names);
}
// Counts blending switched on while the mask program is current; other programs may blend without
// being counted. The query and the forwarded call go through RealGl, so neither comes back into
// the patched table.
void GLAPIENTRY CountEnable(GLenum what) {
    GLint current = 0;
    RealGl().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (what == GL_BLEND && GLuint(current) == Count().program)
        ++Count().blendEnables;
    RealGl().Enable(what);
}
// Keeps location and value in call order. A location has a meaning only within its own program, so
// calls made under another program are dropped rather than mistaken for the mask's uniforms.
void GLAPIENTRY RecordInt(GLint location, GLint value) {
    GLint current = 0;
    RealGl().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (GLuint(current) == Count().program)
        Count().ints.emplace_back(location, value);
    RealGl().Uniform1i(location, value);
}

// Returns null as glMapBuffer does on failure and does not call the real function, so the buffer
// keeps its old contents and stays unmapped.
void* GLAPIENTRY FailToMap(GLenum, GLenum) {
    return nullptr;
}

// The static members live as long as the suite, while the ping-pong and the two active pointers
// belong to one fixture object and so start afresh in each test.
class MaskPass : public GlTest {
protected:
    // Sharing saves building the programs for every test, but textures from one test can serve the
    // next. Tests that depend on a texture being made, or on its size, therefore bring caches of
    // their own.
    static void SetUpTestSuite() {
        caches = new ResourceCacheManager(100, 70);
        shaders = new ShaderManager(false);
        maskRenderer = new MaskRenderer();
    }
    // Released in the reverse order of creation.
    static void TearDownTestSuite() {
        delete maskRenderer;
        delete shaders;
        delete caches;
    }
    // The ping-pong is released before the base fixture tears down. It is null in a test that
    // never called MakeTarget, such as MaskProgramFormulas, hence the check.
    void TearDown() override {
        if (pingPong)
            pingPong->Unbind();
        pingPong.reset();
        GlTest::TearDown();
    }

    // A fresh ping-pong of size x size in the format, bound, its target cleared and sized.
    void MakeTarget(int size, int bpc = 1000, int downsample = 3) {
        // A test may make several targets in a row. The old one is unbound before the new one is
        // bound, and it is destroyed only when the assignment below replaces it.
        if (pingPong)
            pingPong->Unbind();
        // In these tests bpc 1000 is the 8-bit target and 1001 the 16-bit float one.
        pingPong = std::make_shared<PingPong>(size, size, bpc, *activeCaches);
        pingPong->Bind();
        pingPong->Clear(*shaders);
        // A downsample value of 3 is full size and 1 is half size, where a 200 x 200 picture fills
        // 100 x 100 texels.
        pingPong->Target()->SetDimensions(size, size, downsample);
        // Render must hand the mask step the same factor the target was sized with, so it is kept
        // here instead of being passed twice.
        downsample_ = downsample;
    }
    // Runs one mask step on the current target and returns whether the mask took part. Calling it
    // again combines the next mask with what is already there; a null buffer means drawing from
    // client arrays.
    bool Render(const MaskDataPtr& mask, const kcore::gl::KtVertexBufferObjectPtr& buffer = nullptr) {
        // The step reports through a reference to this flag. Starting from false means that a mask
        // which is skipped without touching the flag reads as not rendered.
        bool rendered = false;
        MaskRenderStep(buffer, rendered, *shaders, *pingPong, downsample_, *activeRenderer,
                       *activeCaches)(mask);
        return rendered;
    }
    // Looks the texture up at the time of the call. On a float target a mask ends up in a
    // different texture, so a texture pointer taken before Render would show the old picture.
    ImageRGBA8 Read() const { return ReadTexture(*pingPong->Target()->Texture()); }
    // Gives alpha on a 0 to 1 scale for both target formats, so one tolerance can serve them.
    ImageRGBAF ReadFloat() const { return ReadTextureFloat(*pingPong->Target()->Texture()); }

    static ResourceCacheManager* caches;
    static ShaderManager* shaders;
    static MaskRenderer* maskRenderer;
    PingPongPtr pingPong;
    int downsample_ = 3;
    // These initialisers run when a test's fixture object is built. GoogleTest calls
    // SetUpTestSuite before that, so the statics are already set and the copies are not null.
    ResourceCacheManager* activeCaches = caches;
    MaskRenderer* activeRenderer = maskRenderer;
};

ResourceCacheManager* MaskPass::caches = nullptr;
ShaderManager* MaskPass::shaders = nullptr;
MaskRenderer* MaskPass::maskRenderer = nullptr;

} // namespace

// Both tables store distance from the middle as distance / 256 * 255, held at 255 beyond 256. Half
// the reach gives 128 / 256 * 255 = 127.5, rounded to 128.
TEST(MaskLookUpTables, RadialAndLinearDistances) {
    const std::vector<std::uint8_t> radial = MaskRenderer::RadialDistancePixels();
    // The radial table is 513 texels wide with four bytes per texel and its centre at column 256,
    // row 256; the odd width gives it a true middle texel.
    const auto at = [&](int column, int row) {
        return &radial[(std::size_t(row) * 513 + std::size_t(column)) * 4];
    };
    EXPECT_EQ((std::vector<int>{at(256, 256)[0], at(256, 256)[1], at(256, 256)[2], at(256, 256)[3]}),
              (std::vector<int>{0, 0, 0, 255}))
        << "the centre";
    EXPECT_EQ(at(512, 256)[0], 255) << "distance 256 from the formula";
    // Green repeats red and blue stays 0, so a reader of the table may take the distance from
    // either of the first two channels.
    EXPECT_EQ(at(512, 256)[1], 255);
    EXPECT_EQ(at(512, 256)[2], 0);
    // The corner lies 256 times the square root of 2, about 362, from the centre, so this checks
    // the clamp and not the formula.
    EXPECT_EQ(at(0, 0)[0], 255) << "beyond the reach";
    // Column 384 is 128 texels from the centre, half of the reach.
    EXPECT_EQ(at(384, 256)[0], 128);

    const std::vector<std::uint8_t> linear = MaskRenderer::LinearDistancePixels();
    // One texel per row, so the index is just row * 4. Rows 128 and 384 both lie 128 from the
    // middle row 256 and must give the same value, as must the two ends.
    for (const auto& [row, value] : {std::pair{256, 0}, {0, 255}, {512, 255}, {384, 128}, {128, 128}})
        EXPECT_EQ(linear[std::size_t(row) * 4], value) << "row " << row;
}

// Feeds the program constant maps, so each expected alpha can be worked out by hand without the
// geometry passes that normally draw the maps.
TEST_F(MaskPass, MaskProgramFormulas) {
    // The program alone over a 4 x 4 bench: interior and distance maps of one float value each, a
    // previous map of alpha 0.2, and the uniforms of each case.
    BenchTarget target(4, 4, GL_RGBA32F_ARB);
    // One value in all four channels of 16 texels, so it does not matter which channel the program
    // reads or where it samples.
    const auto floatTexture = [](float value) {
        const std::vector<float> pixels(4 * 4 * 4, value);
        return std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA32F_ARB, 4, 4, GL_RGBA, GL_FLOAT, GL_NEAREST,
                                           pixels.data());
    };
    // 51 / 255 is 0.2, the previous alpha that the blend cases below combine with.
    const CanvasPtr previous = std::make_shared<Canvas>(SolidTexture(4, 4, {51, 51, 51, 51}));
    previous->SetDimensions(4, 4, 3);
    struct Case {
        const char* name;
        bool inside;
        float distance; // in pixels; the map holds distance / 210
        float expand, blur, invert, opacity;
        std::array<float, 2> feather;
        int blendMode;
        float alpha;
    };
    // The ramp cases fit an alpha of feather[1] on the outline, falling outside by distance / blur
    // * feather[1] and rising inside by distance / blur * feather[0]. Centred at 10 of 20 pixels
    // this gives 0.5 - 0.25 = 0.25 outside and 0.75 inside, and inverting 0.75 gives 0.25. An
    // expansion of 15 moves a point 10 outside to 5 inside. With a mask alpha of 0.5 over 0.2, the
    // modes give 0.5, 0.7, -0.3 clamped to 0, 0.1, 0.5 and 0.2.
    const Case cases[] = {
        {"inside, sharp", true, 3, 0, 0.5f, 1, 1, {0.5f, 0.5f}, 0, 1.0f},
        {"opacity scales", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 0, 0.5f},
        {"outside, centred ramp", false, 10, 0, 20, 1, 1, {0.5f, 0.5f}, 0, 0.25f},
        {"outside, ramp outside", false, 10, 0, 20, 1, 1, {0, 1}, 0, 0.5f},
        {"outside, ramp inside", false, 10, 0, 20, 1, 1, {1, 0}, 0, 0.0f},
        {"inside, ramp inside", true, 10, 0, 20, 1, 1, {1, 0}, 0, 0.5f},
        {"inside, centred ramp", true, 10, 0, 20, 1, 1, {0.5f, 0.5f}, 0, 0.75f},
        {"expanded past the point", false, 10, 15, 0.5f, 1, 1, {0.5f, 0.5f}, 0, 1.0f},
        {"beyond the map's reach", false, 209, 300, 1, 1, 1, {0.5f, 0.5f}, 0, 0.0f},
        {"inverted, inside", true, 10, 0, 20, -1, 1, {0.5f, 0.5f}, 0, 0.25f},
        {"replace", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 1, 0.5f},
        {"add", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 2, 0.7f},
        {"subtract clamps", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 3, 0.0f},
        {"intersect", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 4, 0.1f},
        {"lighten", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 5, 0.5f},
        {"darken", true, 3, 0, 0.5f, 1, 0.5f, {0.5f, 0.5f}, 6, 0.2f},
    };
    for (const Case& c : cases) {
        const CanvasPtr interior = std::make_shared<Canvas>(floatTexture(c.inside ? 1.0f : 0.0f));
        // The divisor has to equal the reach of 210 passed to SetMaskUniforms. A distance of 209
        // is so close to that limit that it counts as out of reach, which is why even an expansion
        // of 300 leaves it at 0.
        const CanvasPtr distance = std::make_shared<Canvas>(floatTexture(c.distance / 210.0f));
        interior->SetDimensions(4, 4, 3);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        float matrix[16];
        SetOrthographicViewport(4, 4, 4, 4, 1.0f, matrix);
        const float texel[2] = {0.25f, 0.25f};
        const float corner[2] = {1.0f, 1.0f};
        // The sampler units given here must match the bindings below: interior on unit 0, distance
        // on unit 1. The previous map is passed only when a blend mode above 0 needs it; the
        // program reads it from unit 2.
        maskRenderer->SetMaskUniforms(*shaders, matrix, texel, corner, c.blendMode, c.opacity, c.expand,
                                      210.0f, c.blur, c.feather, c.invert, GL_TEXTURE0, GL_TEXTURE1,
                                      c.blendMode > 0 ? previous : nullptr);
        // Bound from unit 2 down to unit 0, so that unit 0 is the active one when the quad is
        // drawn.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, previous->Texture()->Id());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, distance->Texture()->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, interior->Texture()->Id());
        // Four strip vertices, each holding x, y, s, t, which makes the stride 16 bytes and puts
        // the texture coordinates two floats in.
        const float quad[16] = {0, 0, 0, 0, 4, 0, 1, 0, 0, 4, 0, 1, 4, 4, 1, 1};
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        // These are client-memory pointers: they work only while no array buffer is bound, and
        // quad must stay alive until the draw call has returned.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        shaders->Unbind();
        // The order leaves unit 0 active again, with nothing bound on the three units for the next
        // case.
        for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        target.Unbind();
        // Every texel gets the same inputs, so one pixel stands for the whole target.
        EXPECT_NEAR(target.ReadFloat().At(2, 2)[3], c.alpha, 2e-3f) << c.name;
    }
}

// The square covers pixels 50 to 150, so y 45 is 5 pixels outside, y 50 is on the edge and y 65 is
// 15 inside. Opacity is set in percent. With feather 20, a point 15 inside gives 0.5 + 15 / 20 *
// 0.5 = 0.875, which is 223 of 255.
TEST_F(MaskPass, SquareMaskVariantsOn8Bit) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*setUp)(Mask&);
        int x, y;
        int alpha;
        int tolerance;
    };
    const Case cases[] = {
        {"inside", [](Mask&) {}, 100, 100, 255, 0},
        {"outside", [](Mask&) {}, 10, 10, 0, 0},
        {"opacity 0.5", [](Mask& m) { m.Animation().SetStaticValue(oxel::project::keys::kOpacity, 50.0f); },
         100, 100, 128, 1},
        {"inverted inside", [](Mask& m) { m.SetInverted(true); }, 100, 100, 0, 0},
        {"inverted outside", [](Mask& m) { m.SetInverted(true); }, 10, 10, 255, 0},
        {"expansion 10, 5 px out",
         [](Mask& m) { m.Animation().SetStaticValue(oxel::project::keys::kExpansion, 10.0f); }, 100, 45, 255,
         0},
        {"feather 20 on the edge",
         [](Mask& m) {
             m.Animation().SetStaticValue(oxel::project::keys::kFeather, 20.0f);
             m.SetFeatherMode(oxel::project::MaskFeatherBoth);
         },
         100, 50, 128, 8},
        {"feather 20, 15 px in",
         [](Mask& m) { m.Animation().SetStaticValue(oxel::project::keys::kFeather, 20.0f); }, 100, 65, 223,
         8},
    };
    for (const Case& c : cases) {
        MakeTarget(200);
        const MaskPtr mask = MakeMask(Square(0, 0, 50));
        // The mask is changed before its data record is built, so the test does not depend on when
        // the record reads the mask's values.
        c.setUp(*mask);
        ASSERT_TRUE(Render(Data(mask, 200))) << c.name;
        const ImageRGBA8 image = Read();
        EXPECT_NEAR(image.At(c.x, c.y)[3], c.alpha, c.tolerance) << c.name;
    }
}

// A mask that is skipped must report false and also leave the target's pixels alone.
TEST_F(MaskPass, MasksThatTakeNoPart) {
    struct Case {
        const char* name;
        MaskDataPtr data;
    };
    const MaskPtr hidden = MakeMask(Square(0, 0, 50));
    hidden->SetVisible(false);
    const MaskPtr none = MakeMask(Square(0, 0, 50), oxel::project::MaskBlendNone);
    const MaskPtr open = MakeMask(Square(0, 0, 50));
    open->EditPath([&](auto& path) { path.SetClosed(false); });
    const MaskDataPtr noPath = Data(MakeMask(Square(0, 0, 50)), 200);
    // Takes the path away from the finished record, unlike "no curve", where a path exists but has
    // no points.
    noPath->path.reset();
    const Case cases[] = {{"hidden", Data(hidden, 200)},
                          {"blend mode 0", Data(none, 200)},
                          {"open path", Data(open, 200)},
                          {"no curve", Data(MakeMask({}), 200)},
                          {"no path", noPath},
                          {"no record", nullptr}};
    for (const Case& c : cases) {
        MakeTarget(200);
        // Half alpha tells the two possible slips apart: a clear would bring it to 0, and a mask
        // drawn after all would bring it to 255.
        FillRectangle(200, 200, *shaders, 0, 0, 0, 0, 0, 0.5f);
        EXPECT_FALSE(Render(c.data)) << c.name;
        EXPECT_NEAR(Read().At(100, 100)[3], 128, 1) << c.name << ": the target is untouched";
    }
}

TEST_F(MaskPass, EvenOddInterior) {
    // A five-pointed star drawn through every second corner: its middle pentagon is covered twice
    // and stays outside; its points are inside.
    Outline star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, skipping one corner of the pentagon: 90, 234, 378 and so
        // on. Starting at 90 degrees puts the first point straight up at (0, 80).
        const double angle = Pi / 2 + double(i) * 4.0 * Pi / 5.0;
        star.points.emplace_back(float(80 * std::cos(angle)), float(80 * std::sin(angle)));
    }
    MakeTarget(200);
    ASSERT_TRUE(Render(Data(MakeMask(star), 200)));
    const ImageRGBA8 image = Read();
    EXPECT_EQ(image.At(100, 100)[3], 0) << "covered twice";
    // The tip sits at row 180 because rows count upwards here. Ten rows below it the point is
    // about 6 pixels wide, so column 100 is well inside.
    EXPECT_EQ(image.At(100, 170)[3], 255) << "the top point";
    EXPECT_EQ(image.At(10, 10)[3], 0);
}

TEST_F(MaskPass, CombiningMasksOnBothTargetFormats) {
    // Mask A covers x 20..100, mask B (opacity 0.5) x 60..140 of the same rows; the pixels at x 40,
    // 80 and 120 see A only, both, and B only.
    struct Case {
        // Expected alpha in the three zones. With A at 1 and B at 0.5, add gives 1.5 clamped to 1,
        // subtract 0.5, intersect 1 * 0.5, lighten the larger and darken the smaller. Where B is
        // absent it counts as 0, which is why replace, intersect and darken also wipe out A there.
        oxel::project::MaskBlend mode;
        float onlyA, both, onlyB;
    };
    const Case cases[] = {
        {oxel::project::MaskBlendAdd, 1, 1, 0.5f},       {oxel::project::MaskBlendSubtract, 1, 0.5f, 0},
        {oxel::project::MaskBlendIntersect, 0, 0.5f, 0}, {oxel::project::MaskBlendLighten, 1, 1, 0.5f},
        {oxel::project::MaskBlendDarken, 0, 0.5f, 0},    {oxel::project::MaskBlendReplace, 0, 0.5f, 0.5f},
    };
    // Both formats must match one table, although 8-bit targets combine through the GL blend state
    // and float targets in the program.
    for (int bpc : {1000, 1001}) {
        for (const Case& c : cases) {
            MakeTarget(160, bpc);
            ASSERT_TRUE(Render(Data(MakeMask({{{-60, -20}, {20, -20}, {20, 20}, {-60, 20}}}), 160)));
            const MaskPtr b = MakeMask({{{-20, -20}, {60, -20}, {60, 20}, {-20, 20}}}, c.mode);
            b->Animation().SetStaticValue(oxel::project::keys::kOpacity, 50.0f);
            ASSERT_TRUE(Render(Data(b, 160)));
            const ImageRGBAF image = ReadFloat();
            const std::string name = "mode " + std::to_string(int(c.mode)) + ", bpc " + std::to_string(bpc);
            EXPECT_NEAR(image.At(40, 80)[3], c.onlyA, 0.01f) << name;
            EXPECT_NEAR(image.At(80, 80)[3], c.both, 0.01f) << name;
            EXPECT_NEAR(image.At(120, 80)[3], c.onlyB, 0.01f) << name;
        }
    }

    // On 8 bits a subtracting mask over an empty target stays 0, clamped by GL.
    MakeTarget(160);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 40), oxel::project::MaskBlendSubtract), 160)));
    EXPECT_EQ(Read().At(80, 80)[3], 0);
}

// Checks which route combines the masks, by watching blend enables and the mask program's integer
// uniforms instead of pixels.
TEST_F(MaskPass, FloatTargetsCombineInTheProgram) {
    MakeTarget(64, 1001);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 20)), 64)));
    // Taken after the first mask, so the comparison below is about the second one.
    const GLuint before = pingPong->Target()->Texture()->Id();
    // Stays in place until the end of the test, so the 8-bit half further down is counted as well.
    GlApiPatch patch;
    patch.Table().Enable = CountEnable;
    patch.Table().Uniform1i = RecordInt;
    Count() = {};
    // Must follow the reset above, which clears the program. The first Render has already run, so
    // the program exists by now.
    Count().program = maskRenderer->MaskProgram()->Id();
    ASSERT_TRUE(Render(Data(MakeMask(Square(5, 0, 20), oxel::project::MaskBlendIntersect), 64)));
    EXPECT_EQ(Count().blendEnables, 0) << "no GL blending for the mask program on a float target";
    const MaskRenderer::MaskUniforms& u = maskRenderer->Uniforms();
    std::vector<GLint> prevMaps, modes;
    // Other integer uniforms are recorded too and are sorted out here by location.
    for (const auto& [location, value] : Count().ints) {
        if (location == u.prevMap)
            prevMaps.push_back(value);
        if (location == u.blendMode)
            modes.push_back(value);
    }
    // Comparing whole vectors checks the value and also that it was set exactly once for the mask.
    EXPECT_EQ(prevMaps, std::vector<GLint>{2});
    EXPECT_EQ(modes, std::vector<GLint>{oxel::project::MaskBlendIntersect});
    EXPECT_NE(pingPong->Target()->Texture()->Id(), before) << "the mask went into a new texture";

    // On 8 bits the mode goes to the blend state and the program gets 0.
    MakeTarget(64);
    // Forgets the calls of the float half; otherwise its mode would still be in the list.
    Count() = {};
    Count().program = maskRenderer->MaskProgram()->Id();
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 20), oxel::project::MaskBlendIntersect), 64)));
    EXPECT_GT(Count().blendEnables, 0);
    modes.clear();
    for (const auto& [location, value] : Count().ints)
        if (location == u.blendMode)
            modes.push_back(value);
    EXPECT_EQ(modes, std::vector<GLint>{0});
}

TEST_F(MaskPass, TargetsAreKeptUntilOutgrown) {
    // A renderer and caches of its own, so that no texture of another test stands in.
    ResourceCacheManager ownCaches(100, 70);
    MaskRenderer own;
    activeCaches = &ownCaches;
    activeRenderer = &own;
    // Hides the suite's renderer of the same name, so the checks below look at the one that really
    // draws here.
    MaskRenderer* maskRenderer = &own;
    MakeTarget(128);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 30)), 128)));
    // Holding the pointer keeps this canvas alive, so a replacement cannot land at the same
    // address and pass for the old one.
    const CanvasPtr interior = maskRenderer->InteriorCanvas();
    const auto depthStencil = maskRenderer->DepthStencilTarget();
    {
        GlApiPatch patch;
        CountTextureCalls(patch);
        patch.Table().GenRenderbuffers = CountGenRenderbuffers;
        Count() = {};
        // Another mask on the same target: the geometry differs but the size and format do not, so
        // no texture and no renderbuffer may be created.
        ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 20)), 128)));
        EXPECT_EQ(TextureCalls().made, 0);
        EXPECT_EQ(Count().genRenderbuffers, 0);
    }
    EXPECT_EQ(maskRenderer->InteriorCanvas(), interior);

    // A wider target remakes all three; so does another internal format.
    MakeTarget(192);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 30)), 192)));
    EXPECT_NE(maskRenderer->InteriorCanvas(), interior);
    EXPECT_NE(maskRenderer->DepthStencilTarget(), depthStencil);
    // At least as wide, not exactly: the cache is free to hand out a larger texture.
    EXPECT_GE(maskRenderer->InteriorCanvas()->Texture()->Width(), 192);
    const CanvasPtr wide = maskRenderer->InteriorCanvas();
    MakeTarget(192, 1001);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 30)), 192)));
    EXPECT_NE(maskRenderer->InteriorCanvas(), wide);
    EXPECT_EQ(maskRenderer->InteriorCanvas()->Texture()->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_EQ(maskRenderer->DistanceCanvas()->Texture()->InternalFormat(), GL_RGBA16F_ARB);
}

TEST_F(MaskPass, DownsampledDistanceMapReachesOneTexelBeyond) {
    // At half size a 200 x 200 picture fills 100 x 100 texels of the 200 x 200 texture; the
    // distance map is drawn one texel further, the rest keeps the fill.
    MakeTarget(200, 1000, 1);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 50)), 200)));
    const ImageRGBA8 distance = ReadTexture(*maskRenderer->DistanceCanvas()->Texture());
    // The content fills columns 0 to 99, so column 100 is the extra texel and column 101 must
    // still hold the fill value.
    EXPECT_LT(distance.At(100, 50)[0], 255) << "one texel beyond the content";
    EXPECT_EQ(distance.At(101, 50)[0], 255) << "the fill";
    // The square's lower edge at picture row 50 falls on row 25 at half size, where the distance
    // is close to 0.
    EXPECT_LE(distance.At(50, 25)[0], 2) << "on the outline";
    const ImageRGBA8 image = Read();
    EXPECT_EQ(image.At(50, 50)[3], 255);
    // Texel (5, 5) is picture pixel (10, 10), outside the square that starts at 50.
    EXPECT_EQ(image.At(5, 5)[3], 0);
}

TEST_F(MaskPass, StreamBufferChunksDrawTheSameMask) {
    // A many-sided outline through a buffer of 10 vertices: the fan and the triangle lists go in
    // chunks, and the picture equals the one drawn from client arrays.
    Outline circle;
    for (int i = 0; i < 64; ++i) {
        const double angle = 2.0 * Pi * i / 64;
        circle.points.emplace_back(float(40 * std::cos(angle)), float(40 * std::sin(angle)));
    }
    const MaskPtr mask = MakeMask(circle);
    mask->Animation().SetStaticValue(oxel::project::keys::kFeather, 6.0f);
    MakeTarget(100);
    ASSERT_TRUE(Render(Data(mask, 100)));
    // The reference for both comparisons below; drawn with no stream buffer.
    const ImageRGBA8 direct = Read();
    // 80 bytes hold ten vertices of two floats, far fewer than the 64 corners need, so the draws
    // have to be split.
    const auto buffer =
        std::make_shared<kcore::gl::KtVertexBufferObject>(GL_ARRAY_BUFFER, 80, GL_DYNAMIC_DRAW);
    MakeTarget(100);
    ASSERT_TRUE(Render(Data(mask, 100), buffer));
    const ImageRGBA8 streamed = Read();
    int different = 0;
    // Counts pixels whose alpha differs by more than 1, which leaves room for rounding but not for
    // a missing or doubled triangle.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            different += std::abs(int(streamed.At(x, y)[3]) - int(direct.At(x, y)[3])) > 1;
    EXPECT_EQ(different, 0);
    EXPECT_EQ(streamed.At(50, 50)[3], 255);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // A buffer left bound would turn later client-memory pointers into offsets into that buffer.
    EXPECT_EQ(bound, 0);

    // A buffer someone else left bound changes nothing: the client-array draws unbind it first.
    MakeTarget(100);
    GLuint foreign = 0;
    glGenBuffers(1, &foreign);
    glBindBuffer(GL_ARRAY_BUFFER, foreign);
    // Coordinates of 1000 lie far outside the picture, so vertices fetched from this buffer by
    // mistake would visibly change the mask.
    const std::vector<float> junk(256, 1000.0f);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(junk.size() * sizeof(float)), junk.data(), GL_STATIC_DRAW);
    ASSERT_TRUE(Render(Data(mask, 100)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &foreign);
    const ImageRGBA8 afterForeign = Read();
    different = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            different += std::abs(int(afterForeign.At(x, y)[3]) - int(direct.At(x, y)[3])) > 1;
    EXPECT_EQ(different, 0);

    // A stream buffer that cannot be mapped draws none of what it held before: a square of half
    // size 45 streamed, then one of half size 10 whose mappings fail covers nothing, rather than the
    // stale large square.
    MakeTarget(100);
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 45)), 100), buffer));
    // Proves that the large square really went through the buffer: it covers 5 to 95, so row 85 is
    // inside, while the later small one covers only 40 to 60.
    ASSERT_EQ(Read().At(50, 85)[3], 255);
    MakeTarget(100);
    {
        GlApiPatch patch;
        patch.Table().MapBuffer = FailToMap;
        // The mask still reports that it took part, although none of its vertices could be
        // written.
        ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 10)), 100), buffer));
    }
    EXPECT_EQ(Read().At(50, 50)[3], 0);
    EXPECT_EQ(Read().At(50, 85)[3], 0) << "inside the stale square";
}

TEST_F(MaskPass, StateAfterAMask) {
    MakeTarget(64);
    // Intersect on an 8-bit target changes the GL blend state, so the values checked below show
    // that it was put back.
    ASSERT_TRUE(Render(Data(MakeMask(Square(0, 0, 20), oxel::project::MaskBlendIntersect), 64)));
    // Captured straight after the mask, before the queries below switch units and bindings.
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_FALSE(state.blend);
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(GLuint(state.texture2DUnit0), pingPong->Source()->Texture()->Id()) << "the source bound again";
    EXPECT_EQ(state.texture2DUnit1, 0);
    GLint unit2 = -1;
    // The snapshot is read for units 0 and 1 only, so unit 2, where the previous map goes, is
    // queried by hand before unit 0 is made active again.
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit2);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(unit2, 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    for (const CanvasPtr& map : {maskRenderer->InteriorCanvas(), maskRenderer->DistanceCanvas()}) {
        // Replaces the source bound on unit 0; the source is bound again after the loop.
        glBindTexture(GL_TEXTURE_2D, map->Texture()->Id());
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, pingPong->Source()->Texture()->Id());
    // Starting from -1 means that a query which writes nothing cannot pass as "no attachment".
    GLint depthObject = -1, stencilObject = -1;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &depthObject);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &stencilObject);
    EXPECT_EQ(depthObject, 0);
    EXPECT_EQ(stencilObject, 0);
    // The framebuffer object's own record must agree with GL; a stale entry here would claim an
    // attachment that GL no longer has.
    EXPECT_FALSE(pingPong->FrameBuffer()->RenderBufferAt(GL_DEPTH_ATTACHMENT_EXT));
    EXPECT_FALSE(pingPong->FrameBuffer()->RenderBufferAt(GL_STENCIL_ATTACHMENT_EXT));
}

TEST_F(MaskPass, GoldenMaskVariants) {
    // Rounded, feathered and expanded shapes, combined and inverted, at 64 x 64. The maps are sampled
    // half a texel apart, so their texture size must not depend on the tests before: fresh caches.
    ResourceCacheManager ownCaches(100, 70);
    MaskRenderer own;
    activeCaches = &ownCaches;
    activeRenderer = &own;
    struct Case {
        const char* name;
        // Appends the masks in the order in which they are to be drawn.
        void (*build)(MaskDataList&);
    };
    const Case cases[] = {
        {"mask-rounded-feathered",
         [](MaskDataList& list) {
             const MaskPtr m = MakeMask(Square(0, 0, 20));
             m->Animation().SetStaticValue(oxel::project::keys::kRoundness, 6.0f);
             m->Animation().SetStaticValue(oxel::project::keys::kFeather, 6.0f);
             list.Append(Data(m, 64));
         }},
        {"mask-inverted-expanded-minus-square",
         [](MaskDataList& list) {
             const MaskPtr a = MakeMask({{{-17, -7}, {0, -18}, {17, -7}, {10, 15}, {-10, 15}}});
             a->SetInverted(true);
             a->Animation().SetStaticValue(oxel::project::keys::kExpansion, 3.0f);
             a->Animation().SetStaticValue(oxel::project::keys::kFeather, 2.0f);
             list.Append(Data(a, 64));
             // In the 64 x 64 picture this covers x 44 to 60 and y 4 to 20, mostly beside the
             // pentagon, where the inverted first mask is opaque and there is something to
             // subtract from.
             const MaskPtr b = MakeMask(Square(20, -20, 8), oxel::project::MaskBlendSubtract);
             b->Animation().SetStaticValue(oxel::project::keys::kFeather, 4.0f);
             b->SetFeatherMode(oxel::project::MaskFeatherOut);
             list.Append(Data(b, 64));
         }},
    };
    for (const Case& c : cases) {
        MakeTarget(64);
        MaskDataList list;
        c.build(list);
        // The masks go one after another into the same target, so each combines with the result of
        // those before it.
        for (const MaskDataPtr& data : list)
            Render(data);
        // The picture's 64 x 64 corner of the target texture, with the alpha as grey so that the
        // golden shows the mask.
        const ImageRGBA8 texture = Read();
        ImageRGBA8 image(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = image.At(x, y);
                p[0] = p[1] = p[2] = texture.At(x, y)[3];
                p[3] = 255;
            }
        EXPECT_TRUE(MatchesGolden(image, GLARO_GOLDEN_DIR, c.name, 2, 4)) << c.name;
    }
}
