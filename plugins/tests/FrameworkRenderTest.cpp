// The framework's GL side: the program table, the ping-pong sequence, quads and tiles, other frames
// of the layer, a render whose texture the host refused, the transition amounts and the
// blend-mode block.

#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/Transitions.h>
#include <plugintest/FakeHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace oxel::plugintest;
namespace fw = oxel::framework;
using ::glaro::testing::GlApiPatch;
using ::glaro::testing::RealGl;

namespace {

// GL calls the framework makes, counted through its table.
struct Calls {
    // The replacement functions capture nothing, so the counts have to live in static members.
    // They therefore outlast a test, and each one starts from whatever the last left unless Reset
    // runs.
    static inline int useProgram = 0, drawArrays = 0, flush = 0, bindNonZeroTexture = 0;
    static void Reset() { useProgram = drawArrays = flush = bindNonZeroTexture = 0; }
    // Counts start at zero here, and each replacement passes its call on to RealGl, so drawing
    // still happens and images can be compared. Calls made before Install are not seen; the tests
    // build their programs first to keep that work out of the counts.
    static void Install(GlApiPatch& patch) {
        Reset();
        patch.Table().UseProgram = [](GLuint p) {
            ++useProgram;
            RealGl().UseProgram(p);
        };
        patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++drawArrays;
            RealGl().DrawArrays(mode, first, count);
        };
        patch.Table().Flush = [] {
            ++flush;
            RealGl().Flush();
        };
        patch.Table().BindTexture = [](GLenum target, GLuint texture) {
            // Binding name 0 is how a unit is released, so only real textures are counted.
            bindNonZeroTexture += texture != 0 ? 1 : 0;
            RealGl().BindTexture(target, texture);
        };
    }
};

// Works on all four channels, alpha included. The value 0.5 maps to itself and other values move
// halfway towards it, so each further pass gives a different colour.
const std::string kTintFragment = "uniform sampler2D textureMap;\n"
                                  "varying vec2 ex_TexCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tgl_FragColor = texture2D(textureMap, ex_TexCoord) * 0.5 + vec4(0.25);\n"
                                  "}\n";

// Shows the interpolated coordinates as red and green and samples nothing, so quads and tiles can
// be checked from the image without a texture.
const std::string kCoordinateFragment = "varying vec2 ex_TexCoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "\tgl_FragColor = vec4(ex_TexCoord, 0.5, 1.0);\n"
                                        "}\n";

class FrameworkGl : public ::glaro::testing::GlTest {};

TEST_F(FrameworkGl, ProgramsAreFoundByNameThroughTheSortedTable) {
    fw::EffectData data;
    // Added out of sorted order on purpose: "waves" sorts last but was added first. The lookup
    // must return the order of adding, 0 for "waves" and 3 for "pingPongCopy", not the position in
    // the sorted table.
    const char* names[] = {"waves", "Box-Blur:Slow", "Box-Blur:Fast", "pingPongCopy", "layerAlignment"};
    for (const char* name : names)
        data.BuildProgram(fw::StandardVertexSource(), fw::CopyFragmentSource(), false, name);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data.FindProgram(names[i]), i) << names[i];
    EXPECT_EQ(data.FindProgram(""), -1);
    // Sorts after all five names, so the search has to notice that it ran past the end.
    EXPECT_EQ(data.FindProgram("zzz"), -1);
    EXPECT_EQ(data.ProgramNameByName("missing"), -1);
    // ProgramNameByName gives the GL program name, not the table index. An added program is above
    // 0, and -1 means not found, so the result must stay signed.
    EXPECT_GT(data.ProgramNameByName("waves"), 0);

    GlApiPatch patch;
    Calls::Install(patch);
    data.UseProgram(-1);
    // With five programs the valid indices are 0 to 4, so this is one past the end. Neither it nor
    // -1 may reach GL.
    data.UseProgram(5);
    EXPECT_EQ(Calls::useProgram, 0);
    EXPECT_EQ(data.Current(), -1);
    data.UseProgramByName("pingPongCopy");
    EXPECT_EQ(data.Current(), 3);
    data.UseProgram(5);
    EXPECT_EQ(data.Current(), 3) << "an index out of range leaves the current program";
    data.UnbindProgram();
    EXPECT_EQ(data.Current(), -1);
    // One call for index 3 and one for the unbind; the rejected 5 between them adds none.
    EXPECT_EQ(Calls::useProgram, 2);

    data.ClearPrograms();
    EXPECT_EQ(data.ProgramCount(), 0);
    EXPECT_EQ(data.FindProgram("waves"), -1);
    // The patch is still installed, so the counts are cleared to leave out anything ClearPrograms
    // called.
    Calls::Reset();
    data.UnbindProgram();
    EXPECT_EQ(Calls::useProgram, 0) << "no GL call without programs";
}

TEST_F(FrameworkGl, ACompileFailureAddsNothingAndTheCopyProgramIsBuiltOnce) {
    fw::EffectData data;
    // The exception must leave the table as it was. A half-added entry would shift the index of
    // every program added later.
    EXPECT_THROW(data.AddProgram(fw::StandardVertexSource(), "void main() { nonsense }", false, "bad"),
                 kcore::gl::KtGLSLexception);
    EXPECT_EQ(data.ProgramCount(), 0);
    fw::EnsurePingPongCopyProgram(data, false);
    // The second call has to find the program by its name and do nothing, so modules may call this
    // without checking first.
    fw::EnsurePingPongCopyProgram(data, false);
    EXPECT_EQ(data.ProgramCount(), 1);
    EXPECT_FALSE(data.LinkProgramByName("never added", false));
}

// A ping-pong sequence of tint passes (c * 0.5 + 0.25) over a 6 x 5 source.
struct PingPongRun {
    static constexpr int W = 6, H = 5;
    Target host{W, H};
    Texture source{W, H, Rgba{0.6f, 0.2f, 1.0f, 1.0f}};
    // The last argument is spare storage: A is 6 x 5 used of 8 x 7, and B below is 6 x 5 of 11 x
    // 10. Because they differ, a pass that kept the texture range of the other target would read
    // the wrong texels.
    Texture a{W, H, Rgba{0, 0, 0, 0}, GL_RGBA32F, 2};
    Texture b{W, H, Rgba{0, 0, 0, 0}, GL_RGBA32F, 5};
    // Members rather than locals, because BeginPingPong takes their addresses and later steps are
    // handed only the state. They must stay below the textures, since members are initialised in
    // order of declaration.
    tagOxelTexture src = source.Record(), ta = a.Record(), tb = b.Record();
    fw::PingPongState state;
    fw::EffectData data;
    fw::Quad quad;
    std::array<float, 16> clip = OrthoClip(W, H), eye = IdentityMatrix();

    // Both programs exist before Run: "tint" for the passes and the copy program for
    // FinishPingPong. The host's target is bound last, as the binding the sequence starts from.
    PingPongRun() {
        data.BuildProgram(fw::StandardVertexSource(), kTintFragment, false, "tint");
        fw::EnsurePingPongCopyProgram(data, false);
        host.Bind();
    }
    // The order matters. The quad first covers the source, BeginPingPong sets up the state, and
    // the program must be current before its uniforms are set, because GL writes uniforms to the
    // current program.
    void Run(int passes) {
        fw::MakeFullFrameQuad(quad, src, W, H);
        fw::BeginPingPong(state, &src, &ta, &tb);
        data.UseProgramByName("tint");
        data.SetUniformMatrix4("eyeMatrix", eye.data());
        data.SetSamplerUnit0("textureMap");
        // The height goes before the width here, while MakeFullFrameQuad and SwapPingPong are
        // given the width first.
        fw::SetPingPongClipMatrix(state, H, W, data.UniformLocation("clipMatrix"));
        for (int i = 0; i < passes; ++i) {
            fw::DrawQuad(quad);
            // Called after every draw, the last one included, so the state has always moved one
            // step beyond the passes drawn. FinishPingPong is called in that condition.
            fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), W, H);
        }
        // The tint program is let go before FinishPingPong, which receives the program table so
        // that it can select the copy program itself.
        data.UnbindProgram();
        fw::FinishPingPong(data, state, clip.data(), eye.data(), quad);
    }
    // The expected colour worked out on the CPU. Red 0.6 gives 0.55 after one pass and 0.525 after
    // two; alpha 1 gives 0.75 and then 0.625. A missing or extra pass therefore shows up in the
    // image.
    static Rgba Tint(Rgba c, int times) {
        for (int i = 0; i < times; ++i)
            for (float& v : c)
                v = v * 0.5f + 0.25f;
        return c;
    }
};

TEST_F(FrameworkGl, PingPongOnePassIsCopiedIntoBTwoPassesAreNot) {
    // The result has to end up in B either way. Pass one writes A and pass two writes B, so an odd
    // count needs a closing copy and an even one does not.
    for (int passes : {1, 2}) {
        PingPongRun run;
        GlApiPatch patch;
        Calls::Install(patch);
        run.Run(passes);
        // Two after one pass and three after two: one step for each swap on top of a starting
        // value of 1.
        EXPECT_EQ(run.state.step, passes + 1);
        EXPECT_EQ(Calls::drawArrays, passes == 1 ? 2 : 2)
            << "one pass and its copy, or two passes and no copy";
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), run.src.name) << "the sequence's source is bound on unit 0 again";
        EXPECT_TRUE(ImageNear(ReadUsedArea(run.tb),
                              Filled(run.W, run.H, PingPongRun::Tint({0.6f, 0.2f, 1.0f, 1.0f}, passes)),
                              kFloatTolerance, "ping-pong-" + std::to_string(passes)));
        // FinishPingPong leaves the source bound, and its texture goes away with run at the end of
        // this iteration, so the unit is released first.
        fw::UnbindTextureUnit(0);
    }
}

TEST_F(FrameworkGl, SwapPingPongRebuildsTheQuadOverThePreviousTargetsUsedPart) {
    PingPongRun run;
    fw::MakeFullFrameQuad(run.quad, run.src, run.W, run.H);
    fw::BeginPingPong(run.state, &run.src, &run.ta, &run.tb);
    run.data.UseProgramByName("tint");
    // No draw comes before this. The swap alone has to rebuild the quad and does not depend on
    // what the target holds.
    fw::SwapPingPong(run.state, run.quad, run.data.UniformLocation("clipMatrix"), run.W, run.H);
    const float s1 = 6.0f / 8.0f, t1 = 5.0f / 7.0f; // A holds 6 x 5 of 8 x 7
    // Corners are listed as x, y, s, t in the order near, right, far edge, opposite corner, so
    // index 3 is the far corner. With A as the previous target, s ends at 0.75 and t at about
    // 0.714 instead of 1.
    const fw::Quad expected = {{{0, 0, 0, 0}, {6, 0, s1, 0}, {0, 5, 0, t1}, {6, 5, s1, t1}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(run.quad[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(run.quad[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(run.quad[i].s, expected[i].s);
        EXPECT_FLOAT_EQ(run.quad[i].t, expected[i].t);
    }
    // This test never reaches FinishPingPong, so it releases the program and the texture unit by
    // itself.
    run.data.UnbindProgram();
    fw::UnbindTextureUnit(0);
}

// An 8 x 4 frame over the used 8 x 4 of a 16 x 8 texture, then moved, scaled, turned or mirrored.
TEST_F(FrameworkGl, ATexelForTexelReadNeedsEveryFragmentOnATexelCentre) {
    // Only a record of sizes; no GL texture is created, because the answer comes from geometry and
    // not from pixels.
    tagOxelTexture texture{};
    texture.width = 8;
    texture.height = 4;
    texture.allocatedWidth = 16;
    texture.allocatedHeight = 8;
    // Sets the used part as a share of the storage: 8 / 16 and 4 / 8, so both coordinates end at
    // 0.5. It must follow the four sizes.
    fw::SetTextureRange(texture);
    fw::Quad frame;
    fw::MakeFullFrameQuad(frame, texture, 8.0f, 4.0f);
    const auto moved = [](float x, float y) {
        auto m = IdentityMatrix();
        // Elements 12 and 13 hold the translation, so these matrices are column-major, as GL
        // expects.
        m[12] = x;
        m[13] = y;
        return m;
    };
    // The turn also puts pixel centres on pixel centres, for example (0.5, 0.5) on (3.5, 0.5), yet
    // the expected answer is false. A false answer thus means the direct read is not taken, not
    // that it would have been impossible.
    auto quarterTurn = IdentityMatrix(); // (x, y) -> (4 - y, x)
    quarterTurn[0] = 0.0f;
    quarterTurn[1] = 1.0f;
    quarterTurn[4] = -1.0f;
    quarterTurn[5] = 0.0f;
    quarterTurn[12] = 4.0f;
    auto perspective = IdentityMatrix();
    // Makes w depend on x: w = 1 + 0.01 x, which is 1.08 at the right edge. The step from pixel to
    // texel is then no longer constant.
    perspective[3] = 0.01f;
    fw::Quad mirrored = frame, wholeTexture = frame, halfTexel = frame;
    // Exchanging t between the two rows reads them in reverse. Row centre 0.5 now reads texel row
    // 3.5, which is still a centre, so the mirrored frame qualifies.
    std::swap(mirrored[0].t, mirrored[2].t);
    std::swap(mirrored[1].t, mirrored[3].t);
    // Stretches the range to 1.0, so 16 texels fall on 8 pixels. The first pixel centre, 0.5, then
    // reads position 1.0, the border between two texels.
    wholeTexture[1].s = wholeTexture[3].s = 1.0f;
    wholeTexture[2].t = wholeTexture[3].t = 1.0f;
    for (fw::QuadVertex& v : halfTexel)
        v.s += 0.5f / 16.0f;
    const struct {
        const char* name;
        fw::Quad quad;
        std::array<float, 16> eye;
        bool texelForTexel;
    } cases[] = {
        {"in place", frame, IdentityMatrix(), true},
        {"moved by whole pixels", frame, moved(-3.0f, 2.0f), true},
        {"mirrored vertically", mirrored, IdentityMatrix(), true},
        {"moved by half a pixel", frame, moved(0.5f, 0.0f), false},
        {"two texels a pixel", wholeTexture, IdentityMatrix(), false},
        {"off the texel grid", halfTexel, IdentityMatrix(), false},
        {"a quarter turn", frame, quarterTurn, false},
        {"in perspective", frame, perspective, false},
    };
    // ReadsTexelForTexel is passed no viewport size, so the viewport is set beforehand to match
    // the 8 x 4 clip box. One frame unit is then exactly one pixel.
    glViewport(0, 0, 8, 4);
    const auto clip = OrthoClip(8.0f, 4.0f);
    for (const auto& c : cases)
        EXPECT_EQ(fw::ReadsTexelForTexel(c.quad, clip.data(), c.eye.data(), texture), c.texelForTexel)
            << c.name;
}

TEST(FrameworkQuads, GrownQuadsWidenTheSourceRangeAndNeverDivideByZero) {
    tagOxelTexture source{};
    // With the full range of 0 to 1, the expected values are the growth itself, without a further
    // scale.
    source.sMax = source.tMax = 1.0f;
    tagOxelRenderContext record{};
    record.source = &source;
    struct Case {
        int w, h, left, right, top, bottom;
        float s0, s1, t0, t1;
    };
    // The frame minus its margins spans the source range. For 120 wide with 10 on both sides, 100
    // pixels cover 0 to 1, so the edges lie at -10 / 100 and 110 / 100. For 100 high with 25 and
    // 25, 50 pixels remain and the edges lie at -0.5 and 1.5. Held margins are 119 / 2 = 59.5,
    // which leaves a divisor of 1.
    const Case cases[] = {
        {120, 100, 0, 0, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f},
        {120, 100, 10, 10, 0, 0, -0.1f, 1.1f, 0.0f, 1.0f},
        {120, 100, 0, 0, 25, 25, 0.0f, 1.0f, -0.5f, 1.5f},
        // Margins past half the frame are held at (w - 1) / 2, leaving one pixel inside.
        {120, 100, 80, 80, 0, 0, -59.5f, 60.5f, 0.0f, 1.0f},
        // No frame at all: the plain quad.
        {0, 0, 5, 5, 5, 5, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        record.width = c.w;
        record.height = c.h;
        fw::Quad quad;
        fw::MakeGrownQuad(quad, record, c.left, c.right, c.top, c.bottom);
        EXPECT_FLOAT_EQ(quad[0].s, c.s0) << c.w << " " << c.left;
        EXPECT_FLOAT_EQ(quad[3].s, c.s1) << c.w << " " << c.left;
        EXPECT_FLOAT_EQ(quad[0].t, c.t0) << c.h << " " << c.top;
        EXPECT_FLOAT_EQ(quad[3].t, c.t1) << c.h << " " << c.top;
        // Margins change only the texture coordinates; the corner positions stay at the frame
        // size.
        EXPECT_FLOAT_EQ(quad[3].x, float(c.w));
        EXPECT_FLOAT_EQ(quad[3].y, float(c.h));
    }
}

TEST(FrameworkQuads, OrthoMatrixMapsTheFrameAndLeavesADegenerateBoxAlone) {
    float m[16];
    fw::Identity(m);
    // A marker. If the degenerate call reset the matrix to identity instead of leaving it alone,
    // this value would be lost and the comparison would fail.
    m[3] = 7.0f;
    float before[16];
    std::copy(m, m + 16, before);
    // Left equals right, so the scale 2 / (right - left) would divide by zero.
    fw::OrthoMatrix(m, 5.0f, 5.0f, 0.0f, 10.0f, -1.0f, 1.0f);
    EXPECT_TRUE(std::equal(m, m + 16, before));
    // Clears the marker, so the values below come from the ortho call alone.
    fw::Identity(m);
    fw::OrthoMatrix(m, 0.0f, 200.0f, 0.0f, 100.0f, -1.0f, 1.0f);
    // Row-major: x' = x / 100 - 1, y' = y / 50 - 1.
    EXPECT_FLOAT_EQ(m[0], 0.01f);
    // Translation sits in elements 3 and 7 here, but in 12 and 13 in the eye matrices of the texel
    // test. The two layouts are transposes of each other and must not be mixed.
    EXPECT_FLOAT_EQ(m[3], -1.0f);
    EXPECT_FLOAT_EQ(m[5], 0.02f);
    EXPECT_FLOAT_EQ(m[7], -1.0f);
    // The depth scale is -2 / (far - near) = -2 / 2.
    EXPECT_FLOAT_EQ(m[10], -1.0f);
}

TEST(FrameworkQuads, PixelOffsetsMapToFrameCoordinates) {
    tagOxelTexture source{};
    source.sMax = 0.5f;
    source.tMax = 0.25f;
    tagOxelRenderContext record{};
    record.source = &source;
    record.width = 200;
    record.height = 100;
    record.pixelAspect = 2.0f;
    // Offsets count from the centre of the frame: 100 / 200 + 0.5 = 1.0 and -25 / 100 + 0.5 =
    // 0.25. The pixel aspect of 2 and the smaller texture range have no effect on this first call.
    float x = 100.0f, y = -25.0f;
    fw::PixelToTexCoord(record, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    record.isGradeOrText = 1; // square-pixel units: the frame is 400 wide
    // The function overwrites both arguments, so they are set again before the second call.
    x = 100.0f;
    y = -25.0f;
    fw::PixelToTexCoord(record, x, y, true);
    // 100 / 400 + 0.5 = 0.75, then scaled by the used range of 0.5. The height is not affected by
    // the pixel aspect, so y is 0.25 as before, scaled by 0.25.
    EXPECT_FLOAT_EQ(x, 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(y, 0.25f * 0.25f);
}

TEST_F(FrameworkGl, TilesAreDrawnOneByOneAndNoneForNoColumns) {
    Target target(6, 4);
    target.Bind();
    fw::EffectData data;
    data.BuildProgram(fw::StandardVertexSource(), kCoordinateFragment, false, "coordinates");
    data.UseProgram(0);
    const auto clip = OrthoClip(6, 4), eye = IdentityMatrix();
    data.SetUniformMatrix4("clipMatrix", clip.data());
    data.SetUniformMatrix4("eyeMatrix", eye.data());
    const fw::Quad quad = {{{0, 0, 0, 0}, {6, 0, 1, 0}, {0, 4, 0, 1}, {6, 4, 1, 1}}};
    GlApiPatch patch;
    // Installed after the program and its uniforms are set, so only the work of DrawTiled is
    // counted.
    Calls::Install(patch);
    fw::DrawTiled(quad, 2, 0);
    EXPECT_EQ(Calls::drawArrays, 0);
    // Two rows of three columns divide the 6 x 4 target into six tiles of 2 x 2 pixels.
    fw::DrawTiled(quad, 2, 3);
    data.UnbindProgram();
    EXPECT_EQ(Calls::drawArrays, 6);
    // Every tile is followed by its own flush, so the work reaches the driver in small pieces.
    EXPECT_EQ(Calls::flush, 6);
    // The tiles together cover the frame with continuous coordinates.
    ImageRGBAF expected(6, 4);
    // Values are taken at pixel centres: pixel (0, 0) is 0.5 / 6 and 0.5 / 4, about 0.083 and
    // 0.125. A tile that restarted its coordinates or left a gap would differ.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(expected, x, y, {(x + 0.5f) / 6.0f, (y + 0.5f) / 4.0f, 0.5f, 1.0f});
    EXPECT_TRUE(ImageNear(target.Read(), expected, 1e-5f, "tiles"));
}

TEST_F(FrameworkGl, ASideOtherThanOneOrTwoDrawsWithZeroCoordinatesAndNoTexture) {
    const Texture a(4, 4, Rgba{1, 0, 0, 1}), b(4, 4, Rgba{0, 0, 1, 1});
    Target target(4, 4);
    TransitionRecord record(a.Record(), b.Record(), target);
    fw::EffectData data;
    data.BuildProgram(fw::StandardVertexSource(), kCoordinateFragment, false, "coordinates");
    // The unknown side runs first and the valid one second, so the second round also shows that
    // the first left nothing behind that disturbs a normal draw.
    for (int side : {3, 2}) {
        record.record.side = side;
        data.UseProgram(0);
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix.data());
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix.data());
        GlApiPatch patch;
        Calls::Install(patch);
        fw::DrawTransitionSide(record.record);
        data.UnbindProgram();
        const ImageRGBAF image = target.Read();
        if (side == 3) {
            EXPECT_EQ(Calls::bindNonZeroTexture, 0);
            // Red and green are the coordinates and must be zero; the 0.5 and 1 are constants of
            // the shader. The quad itself is still drawn.
            EXPECT_TRUE(ImageNear(image, Filled(4, 4, {0, 0, 0.5f, 1}), 1e-6f, "side-3"));
        } else {
            EXPECT_EQ(Calls::bindNonZeroTexture, 1);
            // Side 2 reads the second texture. Its 4 used texels lie in storage 7 wide, so the
            // centre of pixel 3 is at 3.5 / 7.
            EXPECT_PIXEL_NEAR(image, 3, 3, {3.5f / 7.0f, 3.5f / 7.0f, 0.5f, 1.0f}, 1e-5f);
        }
    }
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
}

// A video effect that draws frame `index` of its layer (FetchInputFrame) over its target, or,
// with allocate set, asks for a working texture first.
struct Fetcher {
    // The handlers are plain functions with no link to the fixture, so a test passes its choices
    // through these statics and must set them before the host renders.
    static inline int index = 0;
    static inline bool clamp = false;
    static inline bool allocate = false;

    static std::int32_t Setup(OxelHost*, tagOxelAPI* api) {
        // Render looks this program up by name and does not build it, so Setup has to have run
        // before.
        fw::EnsurePingPongCopyProgram(fw::DataOf(api), false);
        return OxelNotifySuccess;
    }
    static std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
        const tagOxelRenderContext& record = fw::RenderRecordOf(api);
        fw::EffectData& data = fw::DataOf(api);
        tagOxelTexture frame{};
        if (allocate)
            fw::AllocateFloatTarget(host, api, record, frame);
        // Fills the same record that the optional allocation used. Render has no failing return of
        // its own, so the failure expected by the refusal test does not come from its return
        // value.
        fw::FetchInputFrame(index, api, host, frame, clamp);
        data.UseProgramByName("pingPongCopy");
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        data.SetSamplerUnit0("textureMap");
        fw::Quad quad;
        // The quad takes its size from the output but its texture range from the fetched frame,
        // whose storage may be larger than its used part.
        fw::MakeFullFrameQuad(quad, frame, float(record.width), float(record.height));
        fw::BindTextureUnit(0, frame.name);
        fw::DrawQuad(quad);
        // Texture and program are released before returning, because the fixture checks the GL
        // state after each render.
        fw::DisableTextureUnit0();
        data.UnbindProgram();
        return OxelNotifySuccess;
    }
    static fw::ModuleDefinition Definition() {
        fw::ModuleDefinition d;
        d.identity.name = u"Fetcher";
        d.identity.requiredFeatures = OxelFeatureReadsOtherFrames;
        d.handlers.renderSetup = Setup;
        d.handlers.render = Render;
        return d;
    }
};

class FetchingFrames : public ::glaro::testing::GlTest {
protected:
    // Three distinct colours tell the outcomes apart: grey is the untouched input, red is frame 0
    // and green is frame 1.
    Texture input{4, 3, Rgba{0.5f, 0.5f, 0.5f, 1.0f}};
    Texture frame0{4, 3, Rgba{1, 0, 0, 1}};
    Texture frame1{4, 3, Rgba{0, 1, 0, 1}};
    Target target{4, 3};
    FakeHost host{Fetcher::Definition()};

    void SetUp() override {
        GlTest::SetUp();
        // The refusal test turns this on, and a static would carry it over into the next test. The
        // other two are set by every Render call.
        Fetcher::allocate = false;
        host.inputs = {frame0.Record(), frame1.Record()};
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
    }
    ImageRGBAF Render(int index, bool clamp, const Rgba& clearColour,
                      int expectedAnswer = OxelNotifySuccess) {
        Fetcher::index = index;
        Fetcher::clamp = clamp;
        EffectRecord record(input.Record(), target, 4, 3);
        record.record.layerFrameCount = 2;
        // The clear colour belongs to the host. It is set before the render, compared afterwards
        // by the state check and then put back to zero for the next call.
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        EXPECT_EQ(host.Render(record.record), expectedAnswer);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record(), clearColour));
        glClearColor(0, 0, 0, 0);
        return target.Read();
    }
};

TEST_F(FetchingFrames, ClampingHoldsTheIndexWithinTheLayer) {
    EXPECT_TRUE(
        ImageNear(Render(-3, true, {0, 0, 0, 0}), Filled(4, 3, {1, 0, 0, 1}), kFloatTolerance, "clamp-low"));
    EXPECT_TRUE(
        ImageNear(Render(9, true, {0, 0, 0, 0}), Filled(4, 3, {0, 1, 0, 1}), kFloatTolerance, "clamp-high"));
    // The host sees the held indices 0 and 1, not -3 and 9.
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{0, 1}));
}

TEST_F(FetchingFrames, AnIndexOutsideTheLayerGivesATransparentFrameWithoutAskingTheHost) {
    // A clear colour that is not zero shows two things: the empty frame must be cleared to
    // transparent and not to the current colour, and the host's colour must be restored
    // afterwards.
    const Rgba hostClear = {0.2f, 0.3f, 0.4f, 0.5f};
    EXPECT_TRUE(
        ImageNear(Render(-3, false, hostClear), Filled(4, 3, {0, 0, 0, 0}), kFloatTolerance, "outside"));
    EXPECT_TRUE(host.requestedInputs.empty());
    // Fetcher does not allocate in this test, so the one texture is the transparent frame made by
    // FetchInputFrame.
    EXPECT_EQ(host.allocations, 1);
}

TEST_F(FetchingFrames, ARefusedTextureLeavesTheInputUnchangedAndAnswers5) {
    Fetcher::allocate = true;
    host.failAllocation = 0;
    // Grey shows that the input came through; red would mean that frame 0 was drawn in spite of
    // the refusal.
    EXPECT_TRUE(ImageNear(Render(0, true, {0, 0, 0, 0}, OxelNotifyFailed),
                          Filled(4, 3, {0.5f, 0.5f, 0.5f, 1}), kFloatTolerance, "refused-texture"));
}

TEST(TransitionAmounts, RiseFromStartToEndAndNeverDivideByZero) {
    struct Case {
        int time, start, cut, end, side;
        float plain, withCut;
    };
    // The plain amount is (time - start) / (end - start) and may pass 1, as 800 / 700 does. The
    // other climbs to 1 at the cut and falls to 0 at the end: 250 / 500 = 0.5, then (1000 - 750) /
    // 500 = 0.5. With the cut at the start, the side picks the direction: at 250 side 1 has fallen
    // to 0.75 and side 2 has risen to 0.25.
    const Case cases[] = {
        {0, 0, 500, 1000, 2, 0.0f, 0.0f},
        {250, 0, 500, 1000, 2, 0.25f, 0.5f},
        {500, 0, 500, 1000, 2, 0.5f, 1.0f},
        {750, 0, 500, 1000, 2, 0.75f, 0.5f},
        {1000, 0, 500, 1000, 2, 1.0f, 0.0f},
        {0, 0, 0, 1000, 1, 0.0f, 1.0f},
        {250, 0, 0, 1000, 1, 0.25f, 0.75f},
        {250, 0, 0, 1000, 2, 0.25f, 0.25f},
        // Zero-length transitions and halves.
        {400, 400, 400, 400, 2, 1.0f, 1.0f},
        {399, 400, 400, 400, 2, 0.0f, 0.0f},
        {700, 0, 700, 700, 2, 1.0f, 1.0f},
        {800, 0, 700, 700, 2, 800.0f / 700.0f, 0.0f},
        {100, 500, 500, 200, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(fw::TransitionAmount(c.time, c.start, c.end), c.plain) << c.time << " " << c.end;
        EXPECT_FLOAT_EQ(fw::TransitionAmountWithCut(c.time, c.start, c.cut, c.end, c.side), c.withCut)
            << c.time << " " << c.cut << " " << c.end;
    }
}

// The blend modes as the block computes them, one channel at a time.
Rgba BlendModel(int mode, const Rgba& base, const Rgba& blend) {
    const float a = blend[3];
    // Modes 1 and 2 add the blend colour as it stands, so it is taken as already multiplied by its
    // alpha. The modes from 3 on weight it by alpha at the end instead.
    if (mode == 1)
        return {blend[0] + base[0] * (1 - a), blend[1] + base[1] * (1 - a), blend[2] + base[2] * (1 - a),
                blend[3] + base[3] * (1 - a)};
    if (mode == 2)
        return {blend[0] + base[0], blend[1] + base[1], blend[2] + base[2], a + base[3] * (1 - a)};
    // Mode 0 and numbers above 14 give the blend colour unchanged, alpha included, and do not mix
    // in the base.
    if (mode < 3 || mode > 14)
        return blend;
    Rgba out;
    for (int c = 0; c < 3; ++c) {
        const float b = base[c], l = blend[c];
        float x = 0;
        switch (mode) {
        case 3:
            x = std::max(l, b);
            break;
        case 4:
            x = 1 - (1 - b) * (1 - l);
            break;
        case 5:
            // A blend value of 1 would divide by zero, so it is returned directly. Otherwise base
            // 0.5 with blend 0.3 gives 0.5 / 0.7, about 0.714.
            x = l == 1 ? l : std::clamp(b / (1 - l), 0.0f, 1.0f);
            break;
        case 6:
            // The base chooses the branch here, while mode 8 uses the same two formulas but lets
            // the blend choose. Base 0.2 with blend 0.6 gives 0.24 here and 0.36 there.
            x = b < 0.5f ? 2 * b * l : 1 - 2 * (1 - l) * (1 - b);
            break;
        case 7:
            x = l < 0.5f ? 2 * b * l + b * b * (1 - 2 * l) : std::sqrt(b) * (2 * l - 1) + 2 * b * (1 - l);
            break;
        case 8:
            x = l < 0.5f ? 2 * b * l : 1 - 2 * (1 - l) * (1 - b);
            break;
        case 9:
            x = l * b;
            break;
        case 10:
            x = std::min(l, b);
            break;
        case 11:
            // The counterpart of mode 5, with the shortcut at 0. Base 0.5 with blend 0.3 gives 1 -
            // 0.5 / 0.3, about -0.67, which is held at 0.
            x = l == 0 ? l : std::clamp(1 - (1 - b) / l, 0.0f, 1.0f);
            break;
        case 12:
            x = b - l;
            break;
        case 13:
            x = std::fabs(b - l);
            break;
        case 14:
            x = l + b - 2 * l * b;
            break;
        }
        // Base 0.2 and blend 0.6 at alpha 0.5 in mode 12 give -0.4 * 0.5 + 0.2 * 0.5 = -0.1. The
        // negative value is kept.
        out[c] = x * a + base[c] * (1 - a);
    }
    out[3] = a + base[3] * (1 - a);
    return out;
}

TEST_F(FrameworkGl, TheBlendBlockComputesEveryModeAndLeavesOthersAtTheBlendColour) {
    // Column x runs mode x (0 to 15, with 101 in the last); row y one pair of colours.
    const std::string fragment = "uniform vec4 bases[3];\n"
                                 "uniform vec4 blends[3];\n"
                                 "void main()\n"
                                 "{\n"
                                 "\tint column = int(gl_FragCoord.x);\n"
                                 "\tint row = int(gl_FragCoord.y);\n"
                                 "\tint blendType = column == 15 ? 101 : column;\n"
                                 "\tvec4 inputBaseColor = bases[row];\n"
                                 "\tvec3 inputBaseColorRGB = bases[row].rgb;\n"
                                 "\tvec4 inputBlendColor = blends[row];\n"
                                 "\tvec3 inputBlendColorRGB = blends[row].rgb;\n"
                                 "\tvec4 outputColor;\n" +
                                 fw::BlendFunctionSource() +
                                 "\tgl_FragColor = outputColor;\n"
                                 "}\n";
    const Rgba bases[3] = {{0.2f, 0.5f, 0.8f, 1.0f}, {0.7f, 0.1f, 0.4f, 0.8f}, {0.9f, 0.9f, 0.3f, 1.0f}};
    // Channels of exactly 1 and 0 take the dodge and burn shortcuts; alpha 0 leaves the base.
    const Rgba blends[3] = {{0.6f, 0.3f, 0.9f, 0.5f}, {1.0f, 0.0f, 0.5f, 1.0f}, {0.9f, 0.8f, 0.7f, 0.0f}};
    fw::EffectData data;
    data.BuildProgram(fw::StandardVertexSource(), fragment, false, "blend");
    Target target(16, 3);
    target.Bind();
    data.UseProgram(0);
    const auto clip = OrthoClip(16, 3), eye = IdentityMatrix();
    data.SetUniformMatrix4("clipMatrix", clip.data());
    data.SetUniformMatrix4("eyeMatrix", eye.data());
    // Twelve floats are read starting at the first element, which relies on the three colours
    // lying back to back in memory.
    glUniform4fv(data.UniformLocation("bases"), 3, bases[0].data());
    glUniform4fv(data.UniformLocation("blends"), 3, blends[0].data());
    const fw::Quad quad = {{{0, 0, 0, 0}, {16, 0, 1, 0}, {0, 3, 0, 1}, {16, 3, 1, 1}}};
    fw::DrawQuad(quad);
    data.UnbindProgram();
    ImageRGBAF expected(16, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 16; ++column)
            SetPixel(expected, column, row, BlendModel(column == 15 ? 101 : column, bases[row], blends[row]));
    EXPECT_TRUE(ImageNear(target.Read(), expected, 1e-4f, "blend-modes"));
    // Add and Subtract are not clamped.
    EXPECT_GT(target.Read().At(2, 2)[0], 1.0f);
    EXPECT_LT(target.Read().At(12, 0)[0], 0.0f);
}

} // namespace
