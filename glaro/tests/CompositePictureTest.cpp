// Compositing the ping-pong's picture into a canvas: the planar vertex emission and its filter
// decision, the two ways of preparing the destination (in place, or a copy read on unit 1), the
// composite for a GL blend and a shader blend, multisampled, and with the post-filter quad.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <frame/LayerPictures.h>

#include <gtest/gtest.h>

#include <array>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The picture and the usual destination share this edge length, so a quad with the identity model
// covers the canvas pixel for pixel, and the expected colours come from the blend with no
// resampling in them.
constexpr int Size = 16;

// glOrtho(0, w, 0, h, -1, 1) in upload (column-major) order.
std::array<float, 16> Ortho(float w, float h) {
    // The last four entries are the translation column. With w = 16, x = 0 lands on -1 and x = 16
    // on 16 * 2 / 16 - 1 = 1, so one unit of the quad's corners is one canvas pixel.
    return {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
}

// Builds a one-quad list. The corners are in strip order, bottom left, bottom right, top left, top
// right, and consecutive triples form the triangles. Listing them around the outline instead would
// give two overlapping triangles and leave part of the quad uncovered.
TriangleList QuadList(const AbstractMaterialPtr& material, float w, float h, const KtMatrix44_32f& model,
                      const TextureEnvModePtr& environment = nullptr) {
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(0, 0, 0), KtPoint3_32f(w, 0, 0),
                                            KtPoint3_32f(0, h, 0), KtPoint3_32f(w, h, 0)};
    return TriangleList(0, BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0), 0, environment,
                        material, kcore::KtID(), std::make_shared<MaterialProperties>(), false, true, false,
                        0, 0, false, nullptr, {});
}

// Checks the vertices as raw floats, so a change to the order or number of floats per vertex has
// to be carried into the offsets used here.
TEST(PlanarEmission, TrianglesOfTheStripWithTheFilterOfTheirPlacement) {
    const auto material = std::make_shared<materialtest::TestMaterial>(7, Size, Size);
    const auto ortho = Ortho(Size, Size);
    struct Row {
        const char* what;
        KtMatrix44_32f model;
        std::uint32_t canvas;
        float filter;
    };
    // Filter 0 is expected where the quad sits centred on the canvas at its own size, otherwise 1,
    // even for a shift by a whole pixel. On the 32-pixel canvas the centred position of a 16-pixel
    // quad is (32 - 16) / 2 = 8, which is why that row moves by Size / 2, while the unmoved quad
    // there sits in the corner and is filtered.
    const Row rows[] = {
        {"at its own pixels", KtMatrix44_32f(), Size, 0.0f},
        {"moved by a pixel", KtMatrix44_32f::Translation(1, 0, 0), Size, 1.0f},
        {"not centred on a larger canvas", KtMatrix44_32f(), 2 * Size, 1.0f},
        {"centred on a larger canvas", KtMatrix44_32f::Translation(Size / 2, Size / 2, 0), 2 * Size, 0.0f},
        {"within the tolerance", KtMatrix44_32f::Translation(1e-6f, 0, 0), Size, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The projection has to match the row's canvas size. The outer one spans 16 pixels and
        // would place the quad wrongly on the 32-pixel rows.
        const auto canvasOrtho = Ortho(float(row.canvas), float(row.canvas));
        std::vector<float> out;
        EXPECT_EQ(EmitPlanarVertices(QuadList(material, Size, Size, row.model), canvasOrtho.data(),
                                     row.canvas, row.canvas, true, 0.5f, 0.25f, out),
                  6);
        // Two triangles of three vertices, ten floats each: x and y, the two texture coordinates,
        // the environment's function at 4, the filter at 5 and the four tint values at 6 to 9.
        ASSERT_EQ(out.size(), 60u);
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ(out[std::size_t(v) * 10 + 5], row.filter);
    }

    // Positions, coordinates scaled by maxS and maxT, and the environment's function and tint.
    const auto environment = std::make_shared<TextureEnvMode>(3, 1.0f, 0.5f, 0.25f, 0.75f, 0.0f);
    std::vector<float> out;
    ASSERT_EQ(EmitPlanarVertices(QuadList(material, Size, Size, KtMatrix44_32f(), environment), ortho.data(),
                                 Size, Size, true, 0.5f, 0.25f, out),
              6);
    // The third vertex is the strip's top left corner (0, 16). Its texture coordinates (0, 1) are
    // scaled by 0.5 and 0.25 to (0, 0.25); then come function 3, filter 0 for the unmoved quad,
    // and the tint in the order the environment was given it.
    const std::vector<float> third(out.begin() + 20, out.begin() + 30);
    EXPECT_EQ(third, (std::vector<float>{0, Size, 0, 0.25f, 3, 0, 1, 0.5f, 0.25f, 0.75f}));
    // Emptied before the vector is reused, so that the offsets and sizes checked next count this
    // call's vertices alone.
    out.clear();
    EmitPlanarVertices(QuadList(material, Size, Size, KtMatrix44_32f(), environment), ortho.data(), Size,
                       Size, false, 0.5f, 0.25f, out);
    // Floats 4 to 9 of the third vertex. The environment is still in the list and it is the false
    // flag that suppresses it; the filter among these zeros comes from the placement, as before.
    EXPECT_EQ(std::vector<float>(out.begin() + 24, out.begin() + 30), (std::vector<float>{0, 0, 0, 0, 0, 0}))
        << "without the environment: function 0 and no tint";

    // A quad much larger than the subdivision limit is split; a strip of three corners gives one
    // triangle and one of two corners nothing.
    const auto large = Ortho(1000, 1000);
    out.clear();
    // The exact number of pieces is left open, so the subdivision limit can change without
    // breaking the test. What must hold is more than the plain two triangles, whole triangles, and
    // ten floats per vertex.
    const int split = EmitPlanarVertices(QuadList(material, 1000, 1000, KtMatrix44_32f()), large.data(), 1000,
                                         1000, true, 1, 1, out);
    EXPECT_GT(split, 6);
    EXPECT_EQ(split % 3, 0);
    EXPECT_EQ(out.size(), std::size_t(split) * 10);
    TriangleList line = QuadList(material, Size, Size, KtMatrix44_32f());
    // A strip of n corners yields n - 2 triangles, so dropping the fourth corner leaves one
    // triangle and dropping the third as well leaves none.
    line.geometry.corners.resize(3);
    out.clear();
    EXPECT_EQ(EmitPlanarVertices(line, ortho.data(), Size, Size, true, 1, 1, out), 3);
    line.geometry.corners.resize(2);
    out.clear();
    EXPECT_EQ(EmitPlanarVertices(line, ortho.data(), Size, Size, true, 1, 1, out), 0);
    EXPECT_TRUE(out.empty());
}

// The rows bracket the tolerance on both sides. Near zero a difference of 9e-6 passes and 2e-5
// does not, so the bound has an absolute floor. At 1000 a difference of 0.009 passes and 0.02 does
// not, so it grows with the size of the values. The pair at -3 differs by about 3e-5, more than is
// allowed near zero, and passes because the magnitude counts and not the sign.
TEST(PlanarEmission, MatricesCompareWithinTheLargerRelativeTolerance) {
    struct Row {
        float a, b;
        bool equal;
    };
    const Row rows[] = {{0, 0, true},
                        {0, 9e-6f, true},
                        {0, 2e-5f, false},
                        {1000, 1000.009f, true},
                        {1000, 1000.02f, false},
                        {-3, -3.00003f, true}};
    for (const Row& row : rows) {
        KtMatrix44_32f a, b;
        // Both matrices start as the identity and differ in this one off-diagonal element, so the
        // verdict of each row rests on that pair alone.
        a(1, 3) = row.a;
        b(1, 3) = row.b;
        EXPECT_EQ(MatricesApproxEqual(a, b), row.equal) << row.a << " vs " << row.b;
    }
}

// The draws and blits of a composite: the primitive mode of each draw, and each blit's source
// rectangle and filter.
struct CompositeLog {
    std::vector<GLenum> draws;
    std::vector<std::array<GLint, 5>> blits; // x0, y0, x1, y1, filter
};
// The GL hooks are plain function pointers with no room for a context argument, so the log they
// write to has to be reachable without one. It outlives the single test, which is why it is reset
// when the hooks are installed.
CompositeLog& Logged() {
    static CompositeLog log;
    return log;
}
// Records the draw and then performs it, so tests can check pixels as well as calls. It forwards
// through RealGl() because the patched table's entry is this very function and would recurse.
void GLAPIENTRY LogDraw(GLenum mode, GLint first, GLsizei count) {
    Logged().draws.push_back(mode);
    RealGl().DrawArrays(mode, first, count);
}
// Keeps the source rectangle and the filter, and drops the destination rectangle and the mask,
// which are passed on unchanged but can't be checked from the log.
void GLAPIENTRY LogBlit(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                        GLbitfield mask, GLenum filter) {
    Logged().blits.push_back({x0, y0, x1, y1, GLint(filter)});
    RealGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}
// Call this right before the code under test: it empties the log, and draws made by later helper
// calls while the hooks are in place are counted too.
void LogComposites(GlApiPatch& patch) {
    Logged() = {};
    patch.Table().DrawArrays = LogDraw;
    patch.Table().BlitFramebuffer = LogBlit;
}

// Leaves the given unit active, so a caller that reads per-unit state or expects unit 0 must mind
// the order of its calls. The name starts at -1 so that a query that writes nothing isn't taken
// for "no texture", which is 0.
GLuint BoundOn(GLenum unit) {
    glActiveTexture(unit);
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return GLuint(name);
}

// Sets up a half-transparent red picture on the ping-pong's source, an empty target and an opaque
// blue destination. The renderer is shared by the suite's tests while the destination and the
// material are made anew for each, so whatever a test changes in the renderer's canvases has to be
// put back by SetUp.
class CompositeIntoCanvas : public GlTest {
protected:
    // The suite takes ownership through a raw pointer; TearDownTestSuite deletes it.
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        PingPong& pingPong = *renderer->pingPong;
        // The ping-pong is bound before its canvases are sized and filled, and stays bound for the
        // whole test until TearDown.
        pingPong.Bind();
        pingPong.CanvasA()->SetDimensions(Size, Size, 3);
        pingPong.Target()->SetDimensions(Size, Size, 3);
        // The colour is premultiplied: full red at alpha 128 is stored as 128. The results
        // expected for the blends rely on this.
        materialtest::FillCanvas(*pingPong.CanvasA(), {128, 0, 0, 128});
        materialtest::FillCanvas(*pingPong.Target(), {0, 0, 0, 0});
        destination = Canvas::Create(Size, Size, 1000);
        destination->SetDimensions(Size, Size, 3);
        materialtest::FillCanvas(*destination, {0, 0, 255, 255});
        // Kept separately because a composite in place hands this texture to the ping-pong's
        // target, after which the destination canvas is no longer the way to reach the pixels.
        destinationTexture = destination->Texture();
        // Making a texture unbinds unit 0: the picture goes back on it, as during a render.
        glActiveTexture(GL_TEXTURE0);
        pingPong.Source()->BindTexture();
    }
    // The renderer lives on into the next test, so its program and frame buffer are let go here,
    // before the base class finishes.
    void TearDown() override {
        renderer->shaderManager->ReleaseProgram();
        renderer->pingPong->Unbind();
        GlTest::TearDown();
    }
    // The environment has function 0 and a tint of ones, which leaves the picture's colours as
    // they are. The material is shared with the fixture, so a test can set its post-filtered
    // dimensions before this list is built.
    TriangleList PictureList() const {
        return QuadList(material, Size, Size, KtMatrix44_32f(),
                        std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f));
    }
    // Key 0 is a blend done by GL straight into the destination's texture; key 4 is the screen,
    // done by a program that reads the destination and writes the target.
    void Composite(int key, const kcore::gl::KtRenderBufferPtr& multisample = nullptr,
                   bool postFilterQuad = false) {
        const TriangleList list = PictureList();
        CompositePictureIntoCanvas(destination, list, list.textureEnv, key, *renderer, 3, 1.0f, multisample,
                                   postFilterQuad);
    }
    static void ExpectRestingUnits() {
        // The state is captured before unit 1 is made active below, so the checks see the units as
        // the composite left them.
        const GlStateSnapshot state = GlStateSnapshot::Capture();
        ExpectPassEndState(state);
        EXPECT_EQ(state.currentProgram, 0);
        EXPECT_EQ(state.texture2DUnit1, 0);
        glActiveTexture(GL_TEXTURE1);
        // Whether 2D texturing is enabled is kept per texture unit, so unit 1 has to be active for
        // the question, and unit 0 is selected again for the caller.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glActiveTexture(GL_TEXTURE0);
    }

    static Renderer* renderer;
    std::shared_ptr<materialtest::TestMaterial> material =
        std::make_shared<materialtest::TestMaterial>(7, Size, Size);
    CanvasPtr destination;
    kcore::gl::KtTexturePtr destinationTexture;
};

Renderer* CompositeIntoCanvas::renderer = nullptr;

TEST_F(CompositeIntoCanvas, AGlBlendDrawsStraightIntoTheDestinationTexture) {
    Composite(0);
    PingPong& pingPong = *renderer->pingPong;
    EXPECT_EQ(pingPong.Target()->Texture(), destinationTexture) << "the destination became the target";
    // Premultiplied source over destination: red 128 + 0, blue 0 + 255 * (1 - 128 / 255) = 127,
    // alpha 128 + 127 = 255.
    EXPECT_TRUE(materialtest::Uniform(*destinationTexture, {128, 0, 127, 255}));
    ExpectRestingUnits();
}

TEST_F(CompositeIntoCanvas, AShaderBlendReadsTheDestinationAndWritesTheTarget) {
    // Remembered before the composite to show that a blend program keeps the target's own texture,
    // where the blend in place swaps in the destination's.
    const kcore::gl::KtTexturePtr target = renderer->pingPong->Target()->Texture();
    // Screen of half-transparent red over blue: (1, 0, 1) x 0.5 + blue x 0.5. An array buffer left
    // bound by someone else changes nothing: the copy and the quad come from client memory.
    {
        StrayArrayBuffer stray;
        Composite(4);
        EXPECT_EQ(stray.Misses(), 0);
    }
    EXPECT_EQ(renderer->pingPong->Target()->Texture(), target);
    EXPECT_TRUE(materialtest::Uniform(*target, {128, 0, 255, 255}));
    EXPECT_TRUE(materialtest::Uniform(*destinationTexture, {0, 0, 255, 255}))
        << "the destination is only read";
    ExpectRestingUnits();
}

TEST_F(CompositeIntoCanvas, TheCopyAndTheExtraTextureTakeTheirUnits) {
    PingPong& pingPong = *renderer->pingPong;
    ShaderManager& manager = *renderer->shaderManager;
    const AbstractCompositor& compositor = *renderer->planarCompositor;
    const kcore::gl::KtTexturePtr extra = SolidTexture(4, 4, {1, 2, 3, 4});
    // Leaves the queried unit active, which the filter check further down makes use of.
    const auto bound = [](GLenum unit) {
        glActiveTexture(unit);
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return GLuint(name);
    };
    struct Row {
        int key;
        GLenum destinationUnit, extraUnit;
    };
    // With the copy on unit 1 the extra texture goes to unit 2; without a copy it moves down to
    // unit 1. A destination unit of 0 means that there is no copy, not texture unit 0.
    for (const Row& row : {Row{4, GL_TEXTURE1, GL_TEXTURE2}, Row{0, 0, GL_TEXTURE1}}) {
        SCOPED_TRACE(row.key);
        materialtest::FillCanvas(*pingPong.Target(), {0, 0, 0, 0});
        const kcore::gl::KtTexturePtr target = pingPong.Target()->Texture();
        {
            // The hooks are confined to this block, so the log holds the draws of the preparation
            // alone.
            GlApiPatch patch;
            LogComposites(patch);
            DrawLayerQuadIntoTarget(pingPong, row.key, destination, Size, Size, 3, manager,
                                    kcore::gl::KtShaderProgramTable::TextureRGBA, compositor, false, extra);
            // A blend in place copies nothing; a blend program's target is cleared (a plain clear,
            // no draw), then the copy is drawn.
            EXPECT_EQ(Logged().draws.size(), row.destinationUnit != 0 ? 1u : 0u);
        }
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(GLenum(active), GL_TEXTURE0);
        if (row.destinationUnit != 0) {
            // The target was filled with transparent black at the start of the pass, so blue here
            // can only have come from the copy.
            EXPECT_TRUE(materialtest::Uniform(*target, {0, 0, 255, 255})) << "the target starts as the copy";
            EXPECT_EQ(bound(row.destinationUnit), destinationTexture->Id());
        } else {
            EXPECT_EQ(pingPong.Target()->Texture(), destinationTexture);
        }
        EXPECT_EQ(bound(row.extraUnit), extra->Id());
        GLint filter = 0;
        // Reads the extra texture's filter, because the lookup just above left its unit active.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_NEAREST);
        EXPECT_EQ(bound(GL_TEXTURE0), pingPong.Source()->Texture()->Id());

        // Called without drawing the layer's quad in between: the test looks at how the units are
        // taken and given back, not at the blend.
        FinishLayerQuadDraw(pingPong, row.key, compositor, destination, false, extra, false);
        EXPECT_EQ(bound(row.extraUnit), 0u);
        if (row.destinationUnit != 0) {
            EXPECT_EQ(bound(row.destinationUnit), 0u);
        }
        // The lookups left unit 1 active. Unit 0 is selected so that the state check isn't upset
        // by the test's own queries.
        glActiveTexture(GL_TEXTURE0);
        ExpectRestingUnits();
        if (row.key == 0)
            pingPong.AttachTarget(destination); // give the destination its texture back
    }
}

TEST_F(CompositeIntoCanvas, WithoutACopyOrAnExtraTextureUnitOneStaysActive) {
    PingPong& pingPong = *renderer->pingPong;
    // An odd value that neither a clear nor a copy of the blue destination would leave, so finding
    // it again at the end shows that the target was not written.
    materialtest::FillCanvas(*pingPong.Target(), {7, 7, 7, 7});
    GlApiPatch patch;
    LogComposites(patch);
    DrawLayerQuadIntoTarget(pingPong, 4, destination, Size, Size, 3, *renderer->shaderManager,
                            kcore::gl::KtShaderProgramTable::TextureRGBA, *renderer->planarCompositor, true,
                            nullptr);
    EXPECT_TRUE(Logged().draws.empty()) << "skipCopy: the target is neither cleared nor copied into";
    GLint active = 0;
    // The active unit and its enable flag are read before BoundOn, which would change the active
    // unit itself.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GLenum(active), GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(BoundOn(GL_TEXTURE1), destinationTexture->Id());
    EXPECT_EQ(BoundOn(GL_TEXTURE2), 0u) << "no unit beyond 1 is touched";
    FinishLayerQuadDraw(pingPong, 4, *renderer->planarCompositor, destination, false, nullptr, false);
    ExpectRestingUnits();
    EXPECT_TRUE(materialtest::Uniform(*pingPong.Target()->Texture(), {7, 7, 7, 7}));
}

// Three finishes in a row: the bound source kept, the bound source dropped, then a multisampled
// draw resolved. Each builds on the state the one before it left.
TEST_F(CompositeIntoCanvas, FinishDropsTheBoundSourceUnlessKeptAndResolvesWithOneBlit) {
    PingPong& pingPong = *renderer->pingPong;
    const AbstractCompositor& compositor = *renderer->planarCompositor;
    const CanvasPtr outside = Canvas::Create(Size, Size, 1000);
    // A bound source takes the place of the ping-pong's own canvas on unit 0. Once it is dropped,
    // canvas A's texture must be back there, or later passes would sample the outside picture.
    pingPong.BindTexture(outside);
    FinishLayerQuadDraw(pingPong, 0, compositor, destination, false, nullptr, true);
    EXPECT_TRUE(pingPong.HasBoundSource()) << "kept";
    EXPECT_EQ(BoundOn(GL_TEXTURE0), outside->Texture()->Id());
    FinishLayerQuadDraw(pingPong, 0, compositor, destination, false, nullptr, false);
    EXPECT_FALSE(pingPong.HasBoundSource());
    EXPECT_EQ(BoundOn(GL_TEXTURE0), pingPong.CanvasA()->Texture()->Id());
    ExpectRestingUnits();

    const kcore::gl::KtRenderBufferPtr buffer =
        renderer->MultisampleRenderBuffer(renderer->renderSettings->SampleCount(), GL_RGBA, Size, Size);
    pingPong.AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
    GlApiPatch patch;
    LogComposites(patch);
    FinishLayerQuadDraw(pingPong, 0, compositor, destination, true, nullptr, false);
    const kcore::gl::KtTexturePtr& target = pingPong.Target()->Texture();
    ASSERT_EQ(Logged().blits.size(), 1u);
    // The resolve covers the whole target texture at its own size, with nearest filtering. The
    // buffer must also be detached afterwards, or later draws would still go to it.
    EXPECT_EQ(Logged().blits[0],
              (std::array<GLint, 5>{0, 0, target->Width(), target->Height(), GLint(GL_NEAREST)}));
    EXPECT_EQ(pingPong.MultisampleFrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT), nullptr);
}

TEST_F(CompositeIntoCanvas, AQuadThatEmitsNothingSkipsTheDrawButStillFinishes) {
    // The picture's post-filtered quad lies thousands of pixels off the destination: every piece
    // of its subdivision is culled.
    auto far = std::make_shared<PostFilteredDimension>();
    far->width = 1000;
    far->height = 1000;
    far->left = 5000;
    far->bottom = 5000;
    material->postFilteredDimensions = {far};
    std::vector<float> vertices;
    const auto ortho = Ortho(Size, Size);
    // Places the quad by hand where the post-filter offset would put it: from (-5000, -5000) to
    // (-4000, -4000), far outside the 16-pixel canvas. This confirms that nothing is emitted
    // before the composite is asked to cope with it.
    TriangleList offside = QuadList(material, 1000, 1000, KtMatrix44_32f::Translation(-5000, -5000, 0));
    ASSERT_EQ(EmitPlanarVertices(offside, ortho.data(), Size, Size, true, 1, 1, vertices), 0);

    PingPong& pingPong = *renderer->pingPong;
    const CanvasPtr picture = Canvas::Create(Size, Size, 1000);
    picture->SetDimensions(Size, Size, 3);
    // Binding an outside picture gives the finish something to release, so the test can tell that
    // it ran although no quad was drawn.
    pingPong.BindTexture(picture);
    GlApiPatch patch;
    LogComposites(patch);
    Composite(4, nullptr, true);
    // The layer's quad is emitted as separate triangles, so a mode other than a strip in the log
    // would mean that it was drawn after all.
    for (GLenum mode : Logged().draws)
        EXPECT_EQ(mode, GLenum(GL_TRIANGLE_STRIP)) << "only the target's clear and copy";
    EXPECT_FALSE(pingPong.HasBoundSource()) << "the bound source is released";
    EXPECT_EQ(BoundOn(GL_TEXTURE0), pingPong.CanvasA()->Texture()->Id());
    ExpectRestingUnits();
}

TEST_F(CompositeIntoCanvas, AnOpaquePictureInPlaceCoversExactlyItsQuad) {
    // A red picture whose post-filtered quad is 24 x 20 at (10, 20) over a blue 64 x 64 canvas.
    PingPong& pingPong = *renderer->pingPong;
    // Larger than the fixture's destination, so that there is canvas left on each side of the quad
    // to check for stray writes.
    const CanvasPtr canvas = Canvas::Create(64, 64, 1000);
    canvas->SetDimensions(64, 64, 3);
    materialtest::FillCanvas(*canvas, {0, 0, 255, 255});
    materialtest::FillCanvas(*pingPong.CanvasA(), {255, 0, 0, 255});
    auto placed = std::make_shared<PostFilteredDimension>();
    placed->width = 24;
    placed->height = 20;
    // The offsets are subtracted, so negative values move the quad right and up: -10 and -20 put
    // its corner at (10, 20), and it ends at x = 34 and y = 40.
    placed->left = -10;
    placed->bottom = -20;
    material->postFilteredDimensions = {placed};
    glActiveTexture(GL_TEXTURE0);
    // Creating and sizing the canvas above disturbs the binding on unit 0, so the picture is bound
    // again before the composite samples it.
    pingPong.Source()->BindTexture();
    const kcore::gl::KtTexturePtr texture = canvas->Texture();
    const TriangleList list = PictureList();
    CompositePictureIntoCanvas(canvas, list, list.textureEnv, 0, *renderer, 3, 1.0f, nullptr, true);
    EXPECT_EQ(pingPong.Target()->Texture(), texture) << "drawn in place";
    pingPong.AttachTarget(canvas); // the canvas gets its texture back
    const ImageRGBA8 image = ReadTexture(*texture);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The quad covers columns 10 to 33 and rows 20 to 39. A band around the edges is left
            // unchecked, for example columns 9, 10, 33 and 34. Inside, a rounding step of 1 is
            // allowed; outside, the blue must be exact, since nothing may be written there.
            const bool inside = x > 10 && x < 33 && y > 20 && y < 39;
            const bool outside = x < 9 || x > 34 || y < 19 || y > 40;
            if (inside) {
                ASSERT_TRUE(PixelNear(image, x, y, {255, 0, 0, 255}, 1)) << x << ", " << y;
            } else if (outside) {
                ASSERT_TRUE(PixelNear(image, x, y, {0, 0, 255, 255}, 0)) << x << ", " << y;
            }
        }
    ExpectRestingUnits();
}

TEST_F(CompositeIntoCanvas, AMultisampledCompositeIsResolvedIntoTheTarget) {
    PingPong& pingPong = *renderer->pingPong;
    const kcore::gl::KtRenderBufferPtr buffer =
        renderer->MultisampleRenderBuffer(renderer->renderSettings->SampleCount(), GL_RGBA, Size, Size);
    // The buffer holds the destination's picture, as the batch path leaves it.
    pingPong.AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts the clear colour back to transparent black, since it is context state and would
    // otherwise carry over into later clears.
    glClearColor(0, 0, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // Filling the destination below goes through the ping-pong's frame buffer again, so that one
    // is bound before it.
    pingPong.FrameBuffer()->Bind();
    // With the destination emptied, the blue in the result can only come from the multisample
    // buffer. Blending over the empty texture instead would give (128, 0, 0, 128).
    materialtest::FillCanvas(*destination, {0, 0, 0, 0});
    Composite(0, buffer);
    EXPECT_TRUE(materialtest::Uniform(*destinationTexture, {128, 0, 127, 255}));
    GLint frameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frameBuffer);
    // The composite must hand back the ping-pong's ordinary frame buffer, not the multisampled one
    // it drew into.
    EXPECT_EQ(GLuint(frameBuffer), pingPong.FrameBuffer()->Id());
    ExpectRestingUnits();
}

TEST_F(CompositeIntoCanvas, ThePostFilterQuadIsShiftedBackByItsOffset) {
    // Effects grew the picture by 2 on the left and at the bottom to 12 x 12: the quad covers
    // -2 to 10 of the destination.
    auto grown = std::make_shared<PostFilteredDimension>();
    grown->width = 12;
    grown->height = 12;
    grown->left = 2;
    grown->bottom = 2;
    material->postFilteredDimensions = {grown};
    materialtest::FillCanvas(*renderer->pingPong->CanvasA(), {0, 255, 0, 255});
    materialtest::FillCanvas(*destination, {0, 0, 0, 0});
    Composite(0, nullptr, true);
    const ImageRGBA8 image = ReadTexture(*destinationTexture);
    EXPECT_PIXEL_NEAR(image, 0, 0, {0, 255, 0, 255});
    // The quad runs from 0 - 2 = -2 to -2 + 12 = 10, so pixel 9 is the last one covered and pixel
    // 10 the first left empty. Without the shift back it would reach 12 and pixel 10 would be
    // green, while pixel 0 would look the same.
    EXPECT_PIXEL_NEAR(image, 9, 9, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 10, 5, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(image, 5, 10, {0, 0, 0, 0});
}

} // namespace
