// Depth of field on llvmpipe: the cut-out array sizes, the programs' formulas on a bench, the pass
// count, the depth map and its depth writes, the per-layer and the whole-frame passes with their
// uniforms, loop counts and end state, and the 3D cut-out draw.

#include "GlTest.h"
#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <geometry/Subdivision.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtTexture;
using kcore::gl::KtTexturePtr;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using oxel::glaro::GlaroCamera;

namespace {

// Edge length of the camera view, the material's layer and the ping-pong picture. Sample positions
// below depend on it: the cut-out planes run through the middle at 32, and the probes at columns
// 10 and 54 lie on either side of it.
constexpr int Size = 64;

// A camera at (32, 32, distance) looking down -z whose view just covers a 64 x 64 quad at z = 0.
// Lens: focal length 50 mm, f-number 2, focus at 1000 mm; `blur` is the blur amount.
GlaroCameraPtr LensCamera(float blur, float distance = 1000.0f) {
    // Half the view is 32 units high at the given distance. At 1000 that makes 2 x atan(0.032) =
    // 0.064 rad, and one unit on the plane z = 0 covers one pixel, so world coordinates on that
    // plane can be read as pixel positions.
    const float fov = 2.0f * std::atan(32.0f / distance);
    GlaroCameraPtr camera = GlaroCamera::Create(KtPoint3_32f(32, 32, distance), {}, {}, 1.0f, 5000.0f, 1.0f,
                                                fov, Size, Size, 1.0f);
    // The lens is a reference into the camera, so writing its fields changes what later calls with
    // this camera see; the pass count cases rely on that to reuse one camera.
    Camera& lens = *camera->RenderCamera();
    lens.depthOfField = true;
    lens.focalLength = 50.0f;
    lens.fNumber = 2.0f;
    lens.focusDistance = 1000.0f;
    lens.blur = blur;
    return camera;
}

// The material's quad, placed by `model`, as a list of that material.
TriangleListPtr LayerList(const AbstractMaterialPtr& material, const KtMatrix44_32f& model = KtMatrix44_32f(),
                          std::vector<ClipPlanePtr> planes = {}) {
    std::vector<KtPoint3_32f> corners;
    material->BuildLayerQuad(corners);
    // The geometry gets exactly one model matrix. A list whose modelMatrices are cleared, or whose
    // coordGenerator is reset, stands for a list that draws nothing in the cases further down.
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0);
    // The planes handed over last come back as the list's attachments, which the two-list depth
    // sequence passes on to the renderer and the depth map.
    return std::make_shared<TriangleList>(1, geometry, 1, nullptr, material, kcore::KtID(),
                                          std::make_shared<MaterialProperties>(), false, true, false, 0, 0,
                                          false, nullptr, planes);
}

// Fills the whole texture, not just the canvas area in use, with one depth. The 2D binding of the
// active unit is 0 afterwards, so a caller that needs a texture there has to bind it again.
void UploadDepth(const KtTexture& texture, float value) {
    const std::vector<float> depth(std::size_t(texture.Width()) * std::size_t(texture.Height()), value);
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.Width(), texture.Height(), GL_DEPTH_COMPONENT, GL_FLOAT,
                    depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Red swings between 255 and 0, so its mean over whole periods is 127.5 and a drop in contrast
// shows at once. Blue and alpha are the same in both stripes.
ImageRGBA8 Stripes(int width, int height) {
    ImageRGBA8 image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            // Integer division groups the columns by eight: 0 to 7 give 0 and are on, 8 to 15 give
            // 1 and are off, so a full period is 16 columns.
            const bool on = (x / 8) % 2 == 0;
            p[0] = on ? 255 : 0;
            p[1] = on ? 255 : 40;
            p[2] = 60;
            p[3] = 255;
        }
    return image;
}

// Each call creates a texture of its own, exactly as large as the image, so the canvas bounds are
// the whole texture. The filter is linear, unlike that of the bench textures made by FloatTexture.
CanvasPtr PictureCanvas(const ImageRGBA8& image) {
    const auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, image.width, image.height,
                                                     GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, image.data.data());
    const CanvasPtr canvas = std::make_shared<Canvas>(texture);
    canvas->SetDimensions(image.width, image.height, 3);
    return canvas;
}

// A texture can be larger than the picture drawn into it; the picture then occupies the corner at
// (0, 0). There is no size check here: the image must be at least width x height.
ImageRGBA8 Corner(const ImageRGBA8& image, int width, int height) {
    ImageRGBA8 out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out.At(x, y)[c] = image.At(x, y)[c];
    return out;
}

// What the draws of the gathering and spreading programs saw.
struct Draws {
    std::vector<std::uint32_t> programs; // per quad draw of a depth-of-field pass program
    std::vector<float> passIndices;
    // Flushes are noted whichever program is current, draws only for the programs being observed.
    // The string joined from these events shows where flushes fall between draws.
    std::vector<std::string> events; // "d" for such a draw, "f" for a flush
    // Resetting the log with Log() = {} empties this list too, so a test sets it after the reset
    // and before the pass it wants to observe.
    std::vector<std::uint32_t> watched;
};
// The hooks are plain functions in a GL table and can't carry a captured object, so their record
// is a static they can all reach. It outlives a single test; whoever uses it resets it first.
Draws& Log() {
    static Draws draws;
    return draws;
}
// The query goes through RealGl(), the same table the hooks forward to, so that asking for the
// program does not pass through a hook again.
GLuint CurrentProgram() {
    GLint current = 0;
    RealGl().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    return GLuint(current);
}
bool Watched() {
    const GLuint current = CurrentProgram();
    for (std::uint32_t id : Log().watched)
        if (id == current)
            return true;
    return false;
}
// Notes the draw, then forwards it, so the pass still renders and its events stay in true order.
// Only strips are noted, the mode in which the full quads are drawn.
void GLAPIENTRY LogDraw(GLenum mode, GLint first, GLsizei count) {
    if (Watched() && mode == GL_TRIANGLE_STRIP) {
        Log().programs.push_back(CurrentProgram());
        Log().events.push_back("d");
    }
    RealGl().DrawArrays(mode, first, count);
}
void GLAPIENTRY LogFlush() {
    Log().events.push_back("f");
    RealGl().Flush();
}
// Uniform locations are numbered per program: the same number can mean passIndex in one program
// and another uniform in the next. The location is therefore looked up in the current program on
// each call before the value is taken for a sub-pass index.
void GLAPIENTRY LogFloat(GLint location, GLfloat value) {
    if (Watched()) {
        GLint passIndex = -1;
        passIndex = RealGl().GetUniformLocation(CurrentProgram(), "passIndex");
        if (location == passIndex)
            Log().passIndices.push_back(value);
    }
    RealGl().Uniform1f(location, value);
}

// What the draws of one program saw: the vertices of its GL_TRIANGLES draws (read through the
// pointer of attribute 0) and the 2D textures of units 1 to 4 at each of its draws.
struct Captured {
    GLuint program = 0;
    // Points into the caller's client memory and is good only as long as that array lives, so
    // CaptureDraw copies the vertices during the draw and nothing reads the pointer later.
    const float* positions = nullptr;
    GLsizei stride = 0;
    std::vector<float> vertices;
    std::vector<std::array<GLint, 4>> units;
};
// Static for the same reason as Log(). Assigning {} also clears the program id, so it has to be
// set again before the next pass; with id 0 no draw of a real program matches.
Captured& Capture() {
    static Captured captured;
    return captured;
}
void GLAPIENTRY CapturePointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer) {
    // Remembers the latest position pointer whichever program is current, since the array may be
    // set up before the program is chosen. The filter by program follows at the draw.
    if (index == 0) {
        Capture().positions = static_cast<const float*>(pointer);
        Capture().stride = stride;
    }
    RealGl().VertexAttribPointer(index, size, type, normalized, stride, pointer);
}
void GLAPIENTRY CaptureDraw(GLenum mode, GLint first, GLsizei count) {
    Captured& c = Capture();
    if (CurrentProgram() == c.program) {
        GLint buffer = 0;
        RealGl().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        // With a vertex buffer bound the pointer would be a byte offset and not an address, so it
        // is read only when the binding is 0. Whole strides are copied, texture coordinates
        // included: 6 vertices at a stride of 20 bytes give 30 floats. This needs an explicit
        // stride and draws that start at vertex 0.
        if (mode == GL_TRIANGLES && c.positions && buffer == 0)
            c.vertices.insert(c.vertices.end(), c.positions,
                              c.positions + std::size_t(count) * std::size_t(c.stride) / sizeof(float));
        // A unit's binding can be queried only while that unit is active. The active unit is saved
        // here and put back before the real draw, because the pass's next glBindTexture acts on
        // whichever unit is active.
        GLint active = 0;
        RealGl().GetIntegerv(GL_ACTIVE_TEXTURE, &active);
        std::array<GLint, 4> units{};
        for (int i = 0; i < 4; ++i) {
            RealGl().ActiveTexture(GLenum(GL_TEXTURE1 + i));
            RealGl().GetIntegerv(GL_TEXTURE_BINDING_2D, &units[std::size_t(i)]);
        }
        RealGl().ActiveTexture(GLenum(active));
        c.units.push_back(units);
        // Goes into the same event list as LogFlush, so that draws of the captured program and
        // flushes can be read in one sequence.
        Log().events.push_back("d");
    }
    RealGl().DrawArrays(mode, first, count);
}

// The same walk over the units as in CaptureDraw, for use outside a hook. Element 0 is unit 1 and
// element 3 is unit 4; the active unit is left as it was found.
std::array<GLint, 4> TexturesOnUnits1To4() {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    std::array<GLint, 4> units{};
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE1 + i));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &units[std::size_t(i)]);
    }
    glActiveTexture(GLenum(active));
    return units;
}

// The resting blend function the mask modes rely on.
void ExpectRestingBlendFunction(const GlStateSnapshot& state) {
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(state.blendSrcAlpha, GL_ONE);
    EXPECT_EQ(state.blendDstAlpha, GL_ONE);
}

// The fixture's tests share one renderer, so settings, canvases and bindings a test changes reach
// the next one. SetUp restores the ping-pong's size and clears its picture; anything else, such as
// the export flag, has to be put back by the test that changed it.
class DepthOfField : public GlTest {
protected:
    // release() hands ownership to the raw static pointer, so the delete in TearDownTestSuite is
    // what frees the renderer.
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    // The base class comes first, then the ping-pong is bound, since the clear needs its
    // framebuffer as the draw target. The dimensions are set again because an earlier test may
    // have left the target with others.
    void SetUp() override {
        GlTest::SetUp();
        renderer->pingPong->Bind();
        renderer->pingPong->Target()->SetDimensions(Size, Size, 3);
        renderer->pingPong->Clear(*renderer->shaderManager);
    }
    void TearDown() override {
        // The program is let go before the framebuffer work, and the base class's teardown comes
        // last, the reverse of SetUp.
        renderer->shaderManager->ReleaseProgram();
        // Benches bind framebuffers of their own: the ping-pong's is bound again before it lets go.
        renderer->pingPong->Bind();
        renderer->pingPong->Unbind();
        GlTest::TearDown();
    }
    DepthOfFieldRenderer& Dof() { return *renderer->depthOfFieldRenderer; }
    PingPong& Pp() { return *renderer->pingPong; }
    // Looks up the target on each call, so it reads whichever canvas is the target once a pass has
    // finished, and crops it to the 64 x 64 picture.
    ImageRGBA8 ReadTarget() { return Corner(ReadTexture(*Pp().Target()->Texture()), Size, Size); }

    static Renderer* renderer;
    std::shared_ptr<materialtest::TestMaterial> material =
        std::make_shared<materialtest::TestMaterial>(ImageMaterialKind, Size, Size);
};

Renderer* DepthOfField::renderer = nullptr;

// Draws the full quad of a size x size bench with the current program.
void BenchQuad(int size) {
    const float s = float(size);
    // Four vertices of x, y, u, v in strip order. The positions run from 0 to size and rely on the
    // current program's matrix to bring them into the clip volume.
    const float quad[16] = {0, 0, 0, 0, s, 0, 1, 0, 0, s, 0, 1, s, s, 1, 1};
    // The attribute pointers below are addresses in client memory. With a buffer still bound, GL
    // would take them as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
    // Attribute 8 carries the texture coordinates: the same 16-byte stride, starting two floats
    // into each vertex.
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
}

// Float storage holds values such as 0.5 that fall between two 8-bit steps, and nearest filtering
// returns a texel unmixed, which is what permits the tight tolerances of the bench checks.
KtTexturePtr FloatTexture(int width, int height, std::array<float, 4> value) {
    std::vector<float> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            pixels[i + c] = value[c];
    return std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA32F_ARB, width, height, GL_RGBA, GL_FLOAT,
                                       GL_NEAREST, pixels.data());
}

} // namespace

TEST(DepthOfFieldArrays, CutOutCapacityFollowsTheUniformBudget) {
    // The pairs fit (budget - 16) / 6 in integer division, capped at 60: 256 gives 240 / 6 = 40,
    // 71 gives 55 / 6 = 9, and 512 would give 82. Nothing is raised to zero: -1 gives -17 / 6,
    // which C++ truncates to -2.
    for (const auto& [budget, size] : {std::pair{1024, 60},
                                       {512, 60},
                                       {256, 40},
                                       {64, 8},
                                       {70, 9},
                                       {71, 9},
                                       {22, 1},
                                       {21, 0},
                                       {16, 0},
                                       {-1, -2}})
        EXPECT_EQ(DepthOfFieldRenderer::ClipArraySize(budget), size) << budget;
}

TEST_F(DepthOfField, ConstructionRecordsAndBudget) {
    // The sub-pass width that the other numbers build on: a 62 px blur circle takes three
    // sub-passes of 25, and the largest circle for three sub-passes is 75.
    EXPECT_EQ(Dof().SamplesPerPass(), 25.0f);
    GLint budget = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &budget);
    EXPECT_EQ(Dof().FragmentUniformBudget(), budget);
    // GL reports -1 for a uniform that a linked program does not use, so a location of 0 or more
    // shows both that the program linked and that the uniform has an effect in it.
    for (const auto& [program, name] : {std::pair{Dof().BlurProgram(), "passIndex"},
                                        {Dof().DepthBlurProgram(), "prevDepthMap"},
                                        {Dof().SpreadProgram(), "maxCoC"},
                                        {Dof().BlurTermProgram(), "lensDiameter"},
                                        {Dof().CutOut3DProgram(), "cutOutType"},
                                        {Dof().CutOut2DProgram(), "numOfClipLines"}})
        EXPECT_GE(program->GetUniformLocation(name), 0) << name;
    EXPECT_EQ(Dof().DepthBlurLocations().passIndex,
              Dof().DepthBlurProgram()->GetUniformLocation("passIndex"));
    EXPECT_EQ(Dof().CutOut3DLocations().clipPlaneNormal,
              Dof().CutOut3DProgram()->GetUniformLocation("clipPlaneNormal"));

    // A budget that leaves the cut-out arrays no element cannot build them; one of 64 can.
    EXPECT_THROW(DepthOfFieldRenderer(21), kcore::gl::KtGLSLexception);
    // By the capacity formula 64 leaves (64 - 16) / 6 = 8 elements, whereas 21 leaves 5 / 6 = 0.
    EXPECT_NO_THROW(DepthOfFieldRenderer(64));
    glUseProgram(0);
}

TEST_F(DepthOfField, BuildLogsInProgramOrder) {
    for (const bool log : {true, false}) {
        // LogShaders is read while the programs are built, so it is set before the construction
        // and set back right after it; otherwise renderers built by later tests would print as
        // well.
        LogShaders = log;
        testing::internal::CaptureStdout();
        { DepthOfFieldRenderer logged; }
        const std::string out = testing::internal::GetCapturedStdout();
        LogShaders = false;
        // With logging off the output has to be empty, not merely without the headings.
        if (!log) {
            EXPECT_EQ(out, "");
            continue;
        }
        std::size_t at = 0;
        for (const char* line :
             {" DepthOfFieldRenderer-GenerateBlurTerm Log ", " DepthOfFieldRenderer-BlurPass Log ",
              " DepthOfFieldRenderer-DepthBlurPass Log ", " DepthOfFieldRenderer-box-blurPass Log ",
              " DepthOfFieldRenderer-CutOut3D Log ", " DepthOfFieldRenderer-CutOut2D Log ",
              " End DepthOfFieldRenderer shader Logs "}) {
            // Each search starts behind the previous hit, so finding all the headings also proves
            // their order; a heading that came too early would be missed here.
            const std::size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            at = found + 1;
        }
    }
    glUseProgram(0);
}

TEST_F(DepthOfField, PassCountFromTheLens) {
    // The quad lies 1000 px (352.7 mm) in front of the camera; with focal length 50 mm, f/2 and focus
    // at 1000 mm the blur circle is 2.18577 mm, times blur amount x 2.8352 px/mm.
    const auto camera = LensCamera(1.0f);
    // Guards the numbers below: they hold only if the origin, and with it the quad's plane, really
    // lies at -1000 in eye space.
    ASSERT_NEAR(kcore::matl::TransformPoint3(camera->EyeMatrixView(), KtPoint3_32f(0, 0, 0)).z, -1000.0f,
                1e-2f);
    // The 2.18577 mm come from the distance 1000 / 2.8352 + 50.25 = 402.96 mm and the focus at
    // 1052.63 mm: 25 x 50 x (1052.63 - 402.96) / (1052.63 x (402.96 - 50)). Here 25 is the lens
    // diameter, 50 mm over f-number 2.
    const TriangleListVector lists{LayerList(material)};
    struct Case {
        const char* name;
        float blur, fNumber, focus, focal;
        int passes;
    };
    // The count is the circle over 25 px, rounded up and held within 1 .. 10: 27.9 / 25 gives 2,
    // 62 / 25 gives 3, 620 / 25 would give 25. At 1e10 the circle is 6.2e10 px, so the cap has to
    // act before the value becomes an int. The last three cases would divide by zero: 50 / 0, 1 /
    // (1 / 50 - 1 / 50) and 1 / 0.
    const Case cases[] = {
        {"6.2 px", 1, 2, 1000, 50, 1},
        {"27.9 px", 4.5f, 2, 1000, 50, 2},
        {"62 px", 10, 2, 1000, 50, 3},
        {"620 px, capped", 100, 2, 1000, 50, 10},
        {"a blur circle beyond an int's range, capped", 1e10f, 2, 1000, 50, 10},
        {"no blur amount", 0, 2, 1000, 50, 1},
        {"no aperture", 100, 0, 1000, 50, 1},
        {"focused at the focal length", 100, 2, 50, 50, 1},
        {"no focal length", 100, 2, 1000, 0, 1},
    };
    for (const Case& c : cases) {
        Camera& lens = *camera->RenderCamera();
        lens.blur = c.blur;
        lens.fNumber = c.fNumber;
        lens.focusDistance = c.focus;
        lens.focalLength = c.focal;
        EXPECT_EQ(Dof().PassCount(lists, camera), c.passes) << c.name;
    }

    // The largest count over the lists: a quad 200 px from the camera blurs by 44.3 px, two passes.
    // A list without a model matrix adds nothing.
    camera->RenderCamera()->focalLength = 50;
    camera->RenderCamera()->focusDistance = 1000;
    camera->RenderCamera()->fNumber = 2;
    camera->RenderCamera()->blur = 1;
    // Moved 800 towards the camera, the quad is 200 px away: 200 / 2.8352 + 50.25 = 120.79 mm, a
    // circle of 15.63 mm or 44.3 px. The list at 1000 px needs one pass, so the result of 2 comes
    // from the larger of the two, wherever it stands in the vector.
    const TriangleListPtr close = LayerList(material, KtMatrix44_32f::Translation(0, 0, 800));
    EXPECT_EQ(Dof().PassCount({LayerList(material), close}, camera), 2);
    // Without a matrix the near list no longer counts and the result falls back to the 6.2 px of
    // the other one. The null entry has to be skipped too, and an empty vector still gives one
    // pass.
    close->geometry.modelMatrices.clear();
    EXPECT_EQ(Dof().PassCount({LayerList(material), close, nullptr}, camera), 1);
    EXPECT_EQ(Dof().PassCount({}, camera), 1);
}

TEST_F(DepthOfField, BlurTermProgram) {
    // The program on a 4 x 4 bench: an eye matrix that puts every fragment z_eye in front of the
    // camera and a clip matrix that keeps it in the clip volume.
    BenchTarget target(4, 4, GL_RGBA32F_ARB);
    const auto& u = Dof().BlurTermLocations();
    // Draws one full quad and returns the centre pixel as four floats: blur term over maxCoC,
    // depth over the scene range, an unused-here blue, and alpha. Each call sets the whole uniform
    // set again, so the order of the checks below does not matter.
    const auto blurAt = [&](float zEye, float blurAmount, float maxCoC, bool texture,
                            float focalLength = 50.0f) {
        target.Bind();
        target.Clear(0, 0, 0, 0);
        // glUniform calls write to the program in use, so it has to be current before the first of
        // them.
        renderer->shaderManager->UseProgram(Dof().BlurTermProgram());
        // x and y from 0 .. 8 onto -1 .. 1, z flattened into the clip volume.
        const KtMatrix44_32f clip(
            std::array<float, 16>{0.25f, 0, 0, -1, 0, 0.25f, 0, -1, 0, 0, 0, 0, 0, 0, 0, 1});
        // The quad lies at z = 0, so this translation puts each fragment at -zEye in eye space.
        // The clip matrix ignores z, which lets distances of 0 or 2842 be drawn without clipping.
        KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -zEye);
        // The matrix class stores rows first, while GL without its transpose flag reads columns
        // first; passed untransposed, the translation would land in the wrong elements.
        glUniformMatrix4fv(u.clipMatrix, 1, GL_FALSE, clip.Transposed().Data());
        glUniformMatrix4fv(u.eyeMatrix, 1, GL_FALSE, eye.Transposed().Data());
        glUniform1f(u.focalLength, focalLength);
        glUniform1f(u.lensDiameter, 25.0f);
        glUniform1f(u.sceneRange, 4000.0f);
        glUniform1f(u.focusDistance, 1000.0f);
        glUniform1f(u.blurAmount, blurAmount);
        glUniform1f(u.mmToPixelScale, 2.8352f);
        glUniform1f(u.maxCoC, maxCoC);
        glUniform1i(u.textureMap, 0);
        glUniform1i(u.useTexture, texture ? 1 : 0);
        // Bound on each call but sampled only if useTexture is set, so the checks without a
        // texture expect alpha 1 in spite of the 128 stored here.
        const KtTexturePtr half = SolidTexture(4, 4, {0, 0, 0, 128});
        glBindTexture(GL_TEXTURE_2D, half->Id());
        BenchQuad(8);
        glBindTexture(GL_TEXTURE_2D, 0);
        renderer->shaderManager->Unbind();
        target.Unbind();
        const auto picture = target.ReadFloat();
        const float* p = picture.At(2, 2);
        return std::array<float, 4>{p[0], p[1], p[2], p[3]};
    };
    // 1000 px is 352.7 mm; with the lens of PassCount the blur circle is 2.18577 mm, 6.197 px.
    const auto out = blurAt(1000.0f, 1.0f, 25.0f, false);
    EXPECT_NEAR(out[0], 6.197f / 25.0f, 1e-3f);
    EXPECT_NEAR(out[1], 1000.0f / 4000.0f, 1e-5f) << "depth over the scene range";
    EXPECT_EQ(out[3], 1.0f);
    // The circle is now 619.7 px, almost 25 times maxCoC, and the stored term has to stop at 1.
    EXPECT_NEAR(blurAt(1000.0f, 100.0f, 25.0f, false)[0], 1.0f, 1e-5f) << "clamped to maxCoC";
    EXPECT_EQ(blurAt(1000.0f, 0.0f, 25.0f, false)[0], 0.0f) << "no blur amount";
    // At the focus plane: z = Zfocus = 1052.63 mm, so z_eye = (Zfocus - 50.25) x 2.8352.
    const float zFocus = 1.0f / (1.0f / 50.0f - 1.0f / 1000.0f) + 1000.0f;
    EXPECT_NEAR(blurAt((zFocus - 50.25f) * 2.8352f, 5.0f, 25.0f, false)[0], 0.0f, 1e-3f);
    EXPECT_NEAR(blurAt(1000.0f, 1.0f, 25.0f, true)[3], 128.0f / 255.0f, 1e-3f) << "alpha of the texture";
    // A fragment at the focal length (z = 0 + 50.25 mm with a 50.25 mm lens): the denominator is 0,
    // and so is the blur, not the largest circle an infinite quotient would clamp to.
    EXPECT_EQ(blurAt(0.0f, 1.0f, 25.0f, false, 50.25f)[0], 0.0f) << "zero denominator";
    // One pixel further the denominator is only 1 / 2.8352 = 0.35 mm, so the circle is thousands
    // of millimetres wide and clamps to 1. The zero above is therefore a case of its own and not a
    // gradual fall to nothing.
    EXPECT_GT(blurAt(1.0f, 1.0f, 25.0f, false, 50.25f)[0], 0.9f) << "just behind it";
}

TEST_F(DepthOfField, GatheringAndSpreadingPrograms) {
    // Uniform maps on an 8 x 8 bench, one full quad per sub-pass; the sub-pass results sum to the
    // gathered colour.
    BenchTarget target(8, 8, GL_RGBA32F_ARB);
    ShaderManager& shaders = *renderer->shaderManager;
    const auto canvasOf = [](const KtTexturePtr& texture) {
        const CanvasPtr canvas = std::make_shared<Canvas>(texture);
        canvas->SetDimensions(8, 8, 3);
        return canvas;
    };
    const CanvasPtr colour = canvasOf(FloatTexture(8, 8, {0.8f, 0.4f, 0.2f, 1.0f}));
    // Filled by the orthographic set-up below with a matrix that maps 0 .. 8 to the whole
    // viewport, in the order GL expects; it goes up as it is, without the transposing the camera
    // matrices need.
    float matrix[16];
    SetOrthographicViewport(8, 8, 8, 8, 1.0f, matrix);

    // BlurPass: r = 0.8 x maxCoC / 2 = 30 with three sub-passes of 25: weights 25/60, 25/60, 10/60.
    // The mean blur term comes from the mean program drawn over the same bench first.
    const CanvasPtr blur = canvasOf(FloatTexture(8, 8, {0.8f, 0, 0, 1}));
    BenchTarget mean(8, 8, GL_RGBA32F_ARB);
    // Runs one sub-pass on its own and returns its share of red. It first draws the mean of the
    // blur map into a second target, then gathers with the colour on unit 0, the blur map on unit
    // 1 and that mean on BlurMeanUnit.
    const auto blurSubPass = [&](const CanvasPtr& map, float passIndex, float maxCoC) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, map->Texture()->Id());
        mean.Bind();
        shaders.UseProgram(Dof().BlurMeanProgram());
        Dof().SetBlurMeanUniforms(matrix, Dof().BlurMeanLocations(), 1.0f, GL_TEXTURE1, *map);
        BenchQuad(8);
        // The mean target has to be released before its texture is sampled: reading a texture that
        // is attached to the bound framebuffer is undefined in GL.
        mean.Unbind();
        target.Bind();
        // A discarded fragment leaves the target untouched, so clearing to 0 is what makes a
        // discard readable as 0.
        target.Clear(0, 0, 0, 0);
        shaders.UseProgram(Dof().BlurProgram());
        Dof().SetBlurPassUniforms(matrix, Dof().BlurLocations(), 1.0f, GL_TEXTURE0, *colour, GL_TEXTURE1,
                                  *map, 0, 25.0f, maxCoC);
        // SetBlurPassUniforms takes no sub-pass index; it is set separately, since it is the one
        // value that changes between the sub-passes of a direction.
        glUniform1f(Dof().BlurLocations().passIndex, passIndex);
        glActiveTexture(DepthOfFieldRenderer::BlurMeanUnit);
        glBindTexture(GL_TEXTURE_2D, mean.texture->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colour->Texture()->Id());
        BenchQuad(8);
        // Each unit is emptied again, ending with unit 0 active, because the next call and the
        // other lambdas bind their textures relative to that state.
        glActiveTexture(DepthOfFieldRenderer::BlurMeanUnit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        shaders.Unbind();
        target.Unbind();
        return target.ReadFloat().At(4, 4)[0];
    };
    // A radius of 30 makes a circle 60 texels across, dealt out in strides of 25: 25, 25 and the
    // remaining 10. The shares 0.333, 0.333 and 0.133 add up to 0.8. Sub-pass 3 would begin at 75,
    // beyond the circle. The radius reaches far outside the 8 x 8 maps, yet the weights are the
    // full ones.
    EXPECT_NEAR(blurSubPass(blur, 0, 75), 0.8f * 25 / 60, 1e-4f);
    EXPECT_NEAR(blurSubPass(blur, 1, 75), 0.8f * 25 / 60, 1e-4f);
    EXPECT_NEAR(blurSubPass(blur, 2, 75), 0.8f * 10 / 60, 1e-4f);
    EXPECT_EQ(blurSubPass(blur, 3, 75), 0.0f) << "nothing left: discarded";
    // An in-focus pixel passes through in sub-pass 0 and is discarded afterwards.
    const CanvasPtr sharp = canvasOf(FloatTexture(8, 8, {0, 0, 0, 1}));
    EXPECT_NEAR(blurSubPass(sharp, 0, 75), 0.8f, 1e-5f);
    EXPECT_EQ(blurSubPass(sharp, 1, 75), 0.0f);
    EXPECT_EQ(blurSubPass(sharp, 2, 75), 0.0f);

    // DepthBlurPass: the previous layer's colour wins where it lies in front.
    const auto depthBlur = [&](float prevDepth, float prevAlpha) {
        const CanvasPtr prevColour = canvasOf(FloatTexture(8, 8, {0, 1, 0, prevAlpha}));
        const CanvasPtr prevDepthMap = canvasOf(FloatTexture(8, 8, {prevDepth, 0, 0, 1}));
        const CanvasPtr depthMap = canvasOf(FloatTexture(8, 8, {0.5f, 0, 0, 1}));
        const auto& u = Dof().DepthBlurLocations();
        target.Bind();
        target.Clear(0, 0, 0, 0);
        shaders.UseProgram(Dof().DepthBlurProgram());
        glUniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
        // The index in this table serves as texture unit and sampler value at once, so a row's
        // position decides where its map is bound. The order is local to this bench.
        const struct {
            std::int32_t sampler, bounds, dim, topRight;
            CanvasPtr canvas;
        } maps[] = {
            {u.colorMap, u.textureBounds, u.colorMapDim, u.colorTopRight, colour},
            {u.blurMap, u.blurMapBounds, u.blurMapDim, u.blurTopRight, blur},
            {u.prevColorMap, u.prevColorMapBounds, u.prevColorMapDim, u.prevColorTopRight, prevColour},
            {u.prevDepthMap, u.prevDepthMapBounds, u.prevDepthMapDim, u.prevDepthMapTopRight, prevDepthMap},
            {u.depthMap, u.depthMapBounds, u.depthMapDim, u.depthMapTopRight, depthMap}};
        for (int i = 0; i < 5; ++i) {
            // The maps fill their textures, hence bounds of 0 .. 1 in both directions, and one
            // texel is 1 / 8 = 0.125.
            const float bounds[4] = {0, 0, 1, 1}, dim[2] = {0.125f, 0.125f}, topRight[2] = {1, 1};
            glUniform1i(maps[i].sampler, i);
            glUniform4fv(maps[i].bounds, 1, bounds);
            glUniform2fv(maps[i].dim, 1, dim);
            glUniform2fv(maps[i].topRight, 1, topRight);
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, maps[i].canvas->Texture()->Id());
        }
        glUniform1f(u.pass, 0);
        glUniform1f(u.maxNumOfSamplesPerPass, 25);
        glUniform1f(u.maxCoC, 25);
        glUniform1f(u.passIndex, 0);
        BenchQuad(8);
        // Counting down leaves unit 0 active, the state the code after this lambda binds textures
        // in.
        for (int i = 4; i >= 0; --i) {
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        shaders.Unbind();
        target.Unbind();
        const auto picture = target.ReadFloat();
        const float* p = picture.At(4, 4);
        return std::array<float, 2>{p[0], p[1]};
    };
    // r = 0.8 x 25 / 2 = 10: one sub-pass covers -10 .. 10, so the sum is the whole colour.
    EXPECT_NEAR(depthBlur(0.2f, 1.0f)[1], 1.0f, 1e-4f) << "the previous layer in front";
    EXPECT_NEAR(depthBlur(0.2f, 1.0f)[0], 0.0f, 1e-4f);
    // At 0.8 the previous layer is farther than 0.5 and loses. At 0.2 with alpha 0 it is nearer
    // but has no coverage to hide the layer with, so the result is the same 0.8.
    EXPECT_NEAR(depthBlur(0.8f, 1.0f)[0], 0.8f, 1e-4f) << "the previous layer behind";
    EXPECT_NEAR(depthBlur(0.2f, 0.0f)[0], 0.8f, 1e-4f) << "a transparent previous layer";

    // box-blurPass: the largest blur term within r of the pixel, along the pass's axis.
    std::vector<float> pixels(8 * 8 * 4, 0.0f);
    // Four floats per texel: (4 x 8 + 1) x 4 = 132 is the red of row 4, column 1. Everything else
    // stays 0, so a 0.6 elsewhere in the result can come only from here.
    pixels[(std::size_t(4) * 8 + 1) * 4] = 0.6f; // row 4, column 1
    const CanvasPtr spike = canvasOf(std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA32F_ARB, 8, 8, GL_RGBA,
                                                                 GL_FLOAT, GL_NEAREST, pixels.data()));
    // The reach is maxCoC / 2 for each pixel, whatever its own term: pixel (4, 4) holds 0 and
    // still takes the 0.6 from three texels away. Since the program takes a maximum and does not
    // average, the values can be compared exactly.
    const auto spread = [&](int pass, float maxCoC) {
        target.Bind();
        target.Clear(0, 0, 0, 0);
        shaders.UseProgram(Dof().SpreadProgram());
        Dof().SetBoxPassUniforms(matrix, Dof().SpreadLocations(), 1.0f, GL_TEXTURE0, *spike, pass, 25.0f,
                                 maxCoC);
        glUniform1f(Dof().SpreadLocations().passIndex, 0);
        glBindTexture(GL_TEXTURE_2D, spike->Texture()->Id());
        BenchQuad(8);
        glBindTexture(GL_TEXTURE_2D, 0);
        shaders.Unbind();
        target.Unbind();
        return target.ReadFloat();
    };
    const ImageRGBAF alongX = spread(0, 6.0f); // r = 3 texels
    EXPECT_EQ(alongX.At(4, 4)[0], 0.6f) << "3 texels away along x";
    EXPECT_EQ(alongX.At(5, 4)[0], 0.0f) << "4 texels away";
    EXPECT_EQ(alongX.At(1, 5)[0], 0.0f) << "not along y in pass 0";
    EXPECT_EQ(spread(1, 6.0f).At(1, 7)[0], 0.6f) << "along y in pass 1";
}

TEST_F(DepthOfField, MeanProgramAveragesTheBlurMapWithinItsBounds) {
    // The 25 points within one texel of the pixel, half a texel apart, read with the linear
    // filtering of the gathering.
    ShaderManager& shaders = *renderer->shaderManager;
    // Builds a map whose texture may be larger than the canvas area in use. The reds are given for
    // the whole texture, row by row, and texels not given stay 0.
    const auto mapOf = [](int textureSize, int used, const std::vector<float>& reds) {
        std::vector<float> pixels(std::size_t(textureSize) * std::size_t(textureSize) * 4, 0.0f);
        for (std::size_t i = 0; i < reds.size(); ++i)
            pixels[i * 4] = reds[i];
        const CanvasPtr canvas = std::make_shared<Canvas>(
            std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA32F_ARB, textureSize, textureSize, GL_RGBA,
                                        GL_FLOAT, GL_LINEAR, pixels.data()));
        canvas->SetDimensions(used, used, 3);
        return canvas;
    };
    const auto meanAt = [&](const CanvasPtr& map, int x, int y) {
        // The target is as large as the used area, so target pixel (x, y) sits on map texel (x, y)
        // and the sample positions in the cases can be worked out from texel centres.
        const int used = map->RequestedWidth();
        BenchTarget target(used, used, GL_RGBA32F_ARB);
        float matrix[16];
        SetOrthographicViewport(std::uint32_t(used), std::uint32_t(used), used, used, 1.0f, matrix);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, map->Texture()->Id());
        target.Bind();
        shaders.UseProgram(Dof().BlurMeanProgram());
        Dof().SetBlurMeanUniforms(matrix, Dof().BlurMeanLocations(), 1.0f, GL_TEXTURE1, *map);
        BenchQuad(used);
        shaders.Unbind();
        target.Unbind();
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        return target.ReadFloat().At(x, y)[0];
    };
    std::vector<float> spike(64, 0.0f);
    spike[4 * 8 + 4] = 1.0f;
    const CanvasPtr spiked = mapOf(8, 8, spike);
    // The left half of an 8 x 8 texture is the canvas (0.8); the right half, outside its bounds,
    // is 0 and read only by the points on the boundary.
    std::vector<float> half(64, 0.0f);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 4; ++column)
            half[std::size_t(row * 8 + column)] = 0.8f;
    const CanvasPtr bounded = mapOf(8, 4, half);
    // Along one axis the points lie at -1, -0.5, 0, 0.5 and 1. On the spike linear filtering
    // weights them 0, 0.5, 1, 0.5, 0, a sum of 2, so 2 x 2 / 25. One texel beside it the sum along
    // x is 1 + 0.5 = 1.5. At column 3 the points run from 2.5 to 4.5: the one at 4 mixes 0.8 and 0
    // to 0.4, the one at 4.5 is dropped from both sum and count.
    const struct {
        const char* what;
        CanvasPtr map;
        int x, y;
        float expected;
    } cases[] = {
        {"on the spike: 2 x 2 of the 25 weights", spiked, 4, 4, 4.0f / 25.0f},
        {"a texel beside it: 1.5 x 2", spiked, 5, 4, 3.0f / 25.0f},
        {"two texels away", spiked, 6, 4, 0.0f},
        {"inside: the mean of 0.8", bounded, 1, 1, 0.8f},
        // Points one texel out are left out: (0.8 x 3 + 0.4) / 4, not (0.8 x 3 + 0.4 + 0) / 5.
        {"at the bounds", bounded, 3, 1, 0.7f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(meanAt(c.map, c.x, c.y), c.expected, 1e-5f) << c.what;
}

TEST_F(DepthOfField, CutOutPrograms) {
    // A 64 x 64 quad at z = 0 seen by the lens camera; one plane through x = 32 whose normal points
    // to +x. Type 0 clears what is not in front of every plane, type 1 what is.
    ShaderManager& shaders = *renderer->shaderManager;
    const auto camera = LensCamera(0);
    const TriangleListPtr list = LayerList(material);
    const auto plane = std::make_shared<ClipPlane>();
    plane->normal = KtVector3_32f(1, 0, 0);
    plane->centroid = KtPoint3_32f(32, 32, 0);
    // Fills the target with opaque white, draws the cut-out over it and returns the alpha left of
    // the plane and right of it. A kept pixel shows the fill, 255, and a cleared one 0.
    const auto cut = [&](std::vector<ClipPlanePtr> planes, int type) {
        FillRectangle(Size, Size, shaders, 0, 0, 1, 1, 1, 1);
        Dof().DrawCutOut3D(shaders, Size, Size, list, planes, camera, 1.0f, type);
        const ImageRGBA8 image = ReadTarget();
        return std::array<int, 2>{image.At(10, 32)[3], image.At(54, 32)[3]};
    };
    EXPECT_EQ(cut({plane}, 0), (std::array<int, 2>{0, 255}));
    EXPECT_EQ(cut({plane}, 1), (std::array<int, 2>{255, 0}));
    // Without planes the condition to be in front of each plane holds for any fragment, so type 0
    // finds nothing to clear and type 1 clears the whole quad.
    EXPECT_EQ(cut({}, 0), (std::array<int, 2>{255, 255})) << "no plane, type 0: nothing cleared";
    EXPECT_EQ(cut({}, 1), (std::array<int, 2>{0, 0})) << "no plane, type 1: everything cleared";
    GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{0, 0, Size, Size}));
    EXPECT_EQ(state.currentProgram, 0);

    // A list that yields no vertex draws nothing (type 1 without planes would clear it all), but the
    // viewport is still set.
    TriangleListPtr bare = LayerList(material);
    // Covers two ways to yield no vertices: a list that has lost its coordinate generator, and a
    // null list in the loop below.
    bare->geometry.coordGenerator.reset();
    for (const TriangleListPtr& empty : {bare, TriangleListPtr()}) {
        FillRectangle(Size, Size, shaders, 0, 0, 1, 1, 1, 1);
        // A deliberately wrong viewport: the 64 x 64 expected afterwards can only come from
        // DrawCutOut3D, even though it draws nothing.
        glViewport(0, 0, 1, 1);
        Dof().DrawCutOut3D(shaders, Size, Size, empty, {}, camera, 1.0f, 1);
        state = GlStateSnapshot::Capture();
        EXPECT_EQ(state.viewport, (std::array<GLint, 4>{0, 0, Size, Size}));
        EXPECT_EQ(ReadTarget().At(32, 32)[3], 255);
    }

    // A fragment exactly on a plane is inside it: a quad at z = 0.5 against planes through z = 0.5
    // (on it), 0.25 (in front) and 0.75 (behind), with identity matrices so that every fragment's
    // eye z is exactly 0.5.
    const auto& u3 = Dof().CutOut3DLocations();
    // Sets the uniforms by hand instead of calling DrawCutOut3D: camera matrices would add
    // rounding, and a fragment could no longer be placed exactly on a plane.
    const auto planeAt = [&](float z, int type) {
        FillRectangle(Size, Size, shaders, 0, 0, 1, 1, 1, 1);
        shaders.UseProgram(Dof().CutOut3DProgram());
        const KtMatrix44_32f identity;
        glUniformMatrix4fv(u3.clipMatrix, 1, GL_FALSE, identity.Data());
        glUniformMatrix4fv(u3.eyeMatrix, 1, GL_FALSE, identity.Data());
        // The normal points to +z, so the signed distance is 0.5 - z: exactly 0, 0.25 and -0.25
        // for the three planes, each representable without rounding. Zero counts as in front.
        const float normal[3] = {0, 0, 1}, centroid[3] = {0, 0, z};
        glUniform3fv(u3.clipPlaneNormal, 1, normal);
        glUniform3fv(u3.clipPlaneCentroid, 1, centroid);
        glUniform1i(u3.numOfClipPlanes, 1);
        glUniform1i(u3.cutOutType, type);
        const float quad[12] = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        shaders.Unbind();
        return int(ReadTarget().At(32, 32)[3]);
    };
    EXPECT_EQ(planeAt(0.5f, 0), 255) << "on the plane: inside, kept by type 0";
    EXPECT_EQ(planeAt(0.5f, 1), 0) << "on the plane: inside, cleared by type 1";
    EXPECT_EQ(planeAt(0.25f, 0), 255);
    EXPECT_EQ(planeAt(0.75f, 0), 0);

    // The 2D program: lines in normalised device coordinates; a fragment strictly on the negative
    // side of every line is kept, the others cleared.
    const auto& u = Dof().CutOut2DLocations();
    // Same return value as cut() above, but for the 2D program, whose lines are given directly in
    // normalised device coordinates.
    const auto lines2D = [&](int count) {
        FillRectangle(Size, Size, shaders, 0, 0, 1, 1, 1, 1);
        shaders.UseProgram(Dof().CutOut2DProgram());
        const KtMatrix44_32f identity;
        glUniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, identity.Data());
        const float starts[2] = {0, -1}, ends[2] = {0, 1}; // the vertical line x = 0, upwards
        glUniform2fv(u.clipLinesStart, 1, starts);
        glUniform2fv(u.clipLinesEnd, 1, ends);
        glUniform1i(u.numOfClipLines, count);
        const float quad[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        shaders.Unbind();
        const ImageRGBA8 image = ReadTarget();
        return std::array<int, 2>{image.At(10, 32)[3], image.At(54, 32)[3]};
    };
    // d = x (-1 - 1) - y (0 - 0) + 0 = -2x: negative right of the line.
    EXPECT_EQ(lines2D(1), (std::array<int, 2>{0, 255}));
    // A count of 0 is a case of its own here: the uploaded line is ignored and even column 10,
    // cleared a moment ago, keeps the fill.
    EXPECT_EQ(lines2D(0), (std::array<int, 2>{255, 255})) << "no line: everything discarded";

    // A fragment exactly on a line is cleared: the line x = 1 / 64 runs through the centres of
    // column 32 (d = 0 there), column 33 lies strictly on its negative side.
    const auto onLine = [&]() {
        FillRectangle(Size, Size, shaders, 0, 0, 1, 1, 1, 1);
        shaders.UseProgram(Dof().CutOut2DProgram());
        const KtMatrix44_32f identity;
        glUniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, identity.Data());
        // The centre of column 32 is 32.5 / 32 - 1 = 1 / 64, a power of two, so d = -2 (x - 1 /
        // 64) is exactly 0 there. Columns 31 and 33 give 1 / 16 and -1 / 16.
        const float x0 = 1.0f / 64.0f;
        const float starts[2] = {x0, -1}, ends[2] = {x0, 1};
        glUniform2fv(u.clipLinesStart, 1, starts);
        glUniform2fv(u.clipLinesEnd, 1, ends);
        glUniform1i(u.numOfClipLines, 1);
        const float quad[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        shaders.Unbind();
        const ImageRGBA8 image = ReadTarget();
        return std::array<int, 3>{image.At(31, 20)[3], image.At(32, 20)[3], image.At(33, 20)[3]};
    };
    EXPECT_EQ(onLine(), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(DepthOfField, CutOutPlaneUploads) {
    // Capacity from the budget, planes in list order, normals normalised in eye space.
    const auto camera = LensCamera(0);
    std::vector<ClipPlanePtr> planes;
    // Each plane differs from the others in normal length and centroid, so a value read back tells
    // which plane it came from. Twelve are more than a budget of 64 can hold and fewer than the
    // cap of 60.
    for (int i = 0; i < 12; ++i) {
        auto plane = std::make_shared<ClipPlane>();
        plane->normal = KtVector3_32f(float(i + 1), 0, 0);
        plane->centroid = KtPoint3_32f(float(i), 0, 0);
        planes.push_back(plane);
    }
    // Has to be current before count() runs, because the plane upload writes its uniforms to the
    // program in use.
    renderer->shaderManager->UseProgram(Dof().CutOut3DProgram());
    const auto& u = Dof().CutOut3DLocations();
    // The budget is an argument here, not the renderer's own, so small capacities can be tried on
    // a program built with larger arrays. The count is read back from the program itself.
    const auto count = [&](std::int32_t budget, const std::vector<ClipPlanePtr>& list) {
        Dof().SetCutOut3DClipPlanes(budget, u, camera, list, 1);
        GLint n = -1;
        glGetUniformiv(Dof().CutOut3DProgram()->Id(), u.numOfClipPlanes, &n);
        return n;
    };
    EXPECT_EQ(count(64, planes), 8) << "the first 8 of 12";
    EXPECT_EQ(count(16, planes), 0);
    EXPECT_EQ(count(1024, planes), 12);
    // The skipped record leaves no gap: plane 3 moves up to element 0. That matters for the reads
    // below, since the location of an array uniform refers to its first element.
    EXPECT_EQ(count(1024, {nullptr, planes[3]}), 1) << "an empty record is skipped";
    float normal[3] = {}, centroid[3] = {};
    glGetUniformfv(Dof().CutOut3DProgram()->Id(), u.clipPlaneNormal, normal);
    glGetUniformfv(Dof().CutOut3DProgram()->Id(), u.clipPlaneCentroid, centroid);
    // Plane 3 has the normal (4, 0, 0) and the centroid (3, 0, 0). The camera stands at x = 32 and
    // z = 1000, hence 3 - 32 = -29 and -1000 in eye space. These reads depend on the count() call
    // just before them.
    EXPECT_NEAR(normal[0], 1.0f, 1e-5f) << "normalised";
    EXPECT_NEAR(centroid[0], 3.0f - 32.0f, 1e-3f) << "in eye space";
    EXPECT_NEAR(centroid[2], -1000.0f, 1e-2f);
    GLint type = -1;
    glGetUniformiv(Dof().CutOut3DProgram()->Id(), u.cutOutType, &type);
    EXPECT_EQ(type, 1);

    // A normal that is (almost) zero in eye space goes up as it is: normalising it would make a
    // direction of rounding noise.
    const auto tiny = std::make_shared<ClipPlane>();
    // Normalised, this would become (1, 0, 0); the value read back has to stay at a millionth.
    tiny->normal = KtVector3_32f(0.000001f, 0, 0);
    tiny->centroid = KtPoint3_32f(0, 0, 0);
    EXPECT_EQ(count(1024, {tiny}), 1);
    glGetUniformfv(Dof().CutOut3DProgram()->Id(), u.clipPlaneNormal, normal);
    EXPECT_NEAR(normal[0], 0.000001f, 1e-9f);
    EXPECT_EQ(normal[1], 0.0f);
    EXPECT_EQ(normal[2], 0.0f);
    renderer->shaderManager->Unbind();
}

TEST_F(DepthOfField, DepthMapCanvasesAndClear) {
    // A float render: the colour canvas takes the target's format, the depth canvases depth.
    auto floatRenderer = materialtest::NewRenderer(Size, Size, 128, 500, false,
                                                   materialtest::NewProject(oxel::project::BPC_16BitFloat));
    // This test uses a ping-pong of its own with float canvases, not the fixture's, so bindings
    // and state calls go to this one until the Unbind at the end.
    PingPong& pp = *floatRenderer->pingPong;
    pp.Bind();
    pp.Detach();
    // The texture is 256 x 256 but only 200 x 100 of it is in use, so a mix-up of texture size and
    // canvas size would show in the checks below. As elsewhere here, the ping-pong is detached
    // while the map is created.
    DepthMap map(*floatRenderer, 256, 256, 200, 100, 3);
    pp.Reattach();
    for (const CanvasPtr& canvas : {map.colourCanvas, map.depthCanvas, map.previousDepthCanvas}) {
        EXPECT_EQ(canvas->Texture()->Width(), 256);
        EXPECT_EQ(canvas->Texture()->Height(), 256);
        EXPECT_EQ(canvas->RenderedWidth(), 200u);
        EXPECT_EQ(canvas->RenderedHeight(), 100u);
    }
    EXPECT_EQ(map.depthCanvas->Texture()->InternalFormat(), GL_DEPTH_COMPONENT24);
    EXPECT_EQ(map.previousDepthCanvas->Texture()->InternalFormat(), GL_DEPTH_COMPONENT24);
    EXPECT_EQ(map.colourCanvas->Texture()->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_EQ(map.colourCanvas->Texture()->Format(), GLenum(GL_RGBA));
    // Half-float storage is read back as floats, so the texture says GL_FLOAT.
    EXPECT_EQ(map.colourCanvas->Texture()->Type(), GLenum(GL_FLOAT));
    EXPECT_EQ(ReadDepth(*map.depthCanvas->Texture()).At(128, 128)[0], 1.0f) << "cleared to the far plane";

    // ClearDepth keeps the target attached and gives back the depth test, depth writes, clear depth
    // and colour mask it found, whatever they were.
    UploadDepth(*map.depthCanvas->Texture(), 0.25f);
    // Both canvases get the same depth, so that afterwards it is plain which one the clear
    // reached.
    UploadDepth(*map.previousDepthCanvas->Texture(), 0.25f);
    const KtTexturePtr attached = pp.FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT);
    // glClear obeys the depth mask and uses the current clear depth, so ClearDepth must change
    // both for its own work. Starting from values other than GL's defaults shows that it gives
    // back what it found and does not simply reset to GL_TRUE and 1.
    kcore::gl::Gl().DepthMask(GL_FALSE);
    kcore::gl::Gl().ClearDepth(0.5);
    map.ClearDepth(floatRenderer->pingPong);
    EXPECT_EQ(pp.FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), attached);
    EXPECT_FALSE(pp.FrameBuffer()->TextureAt(GL_DEPTH_ATTACHMENT_EXT));
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_FALSE(state.depthTest);
    EXPECT_EQ(state.depthMask, GL_FALSE);
    EXPECT_EQ(state.colorMask, (std::array<GLboolean, 4>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
    GLfloat clearDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 0.5f);
    // Undoes the two unusual values set above, so they do not affect later clears in this context.
    kcore::gl::Gl().DepthMask(GL_TRUE);
    kcore::gl::Gl().ClearDepth(1.0);
    EXPECT_EQ(ReadDepth(*map.depthCanvas->Texture()).At(5, 5)[0], 1.0f);
    EXPECT_NEAR(ReadDepth(*map.previousDepthCanvas->Texture()).At(5, 5)[0], 0.25f, 1e-6f)
        << "only the first is cleared";

    // Exchanging moves textures and sizes, not the records.
    const Canvas* depthRecord = map.depthCanvas.get();
    const KtTexturePtr depthTexture = map.depthCanvas->Texture();
    map.ExchangeDepthCanvases();
    EXPECT_EQ(map.depthCanvas.get(), depthRecord);
    EXPECT_EQ(map.previousDepthCanvas->Texture(), depthTexture);
    pp.Unbind();
}

TEST_F(DepthOfField, DepthWritesAndCopies) {
    Pp().Detach();
    DepthMap map(*renderer, Size, Size, Size, Size, 3);
    Pp().Reattach();
    const auto camera = LensCamera(0);
    // Kept to show later that a depth write, which needs the framebuffer for a depth attachment,
    // leaves the colour target attached as before.
    const KtTexturePtr target = Pp().Target()->Texture();

    // The near quad, then a farther one over it: GL_ALWAYS keeps the last, nearer or not.
    map.WriteListDepth(*renderer, LayerList(material), camera);
    const float nearDepth = ReadDepth(*map.depthCanvas->Texture()).At(32, 32)[0];
    EXPECT_LT(nearDepth, 1.0f);
    // This quad is 500 farther away, so a nearer-wins depth test would reject it. That the larger
    // depth is stored proves the last write counts, on which the two-list sequence further down
    // depends.
    map.WriteListDepth(*renderer, LayerList(material, KtMatrix44_32f::Translation(0, 0, -500)), camera);
    EXPECT_GT(ReadDepth(*map.depthCanvas->Texture()).At(32, 32)[0], nearDepth);
    EXPECT_EQ(Pp().FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), target);
    EXPECT_FALSE(Pp().FrameBuffer()->TextureAt(GL_DEPTH_ATTACHMENT_EXT));
    GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_FALSE(state.depthTest);
    EXPECT_EQ(state.depthMask, GL_TRUE) << "the depth writes found";
    EXPECT_EQ(state.colorMask[0], GL_TRUE);

    // A list without a coordinate generator writes nothing but still sets the viewport.
    UploadDepth(*map.depthCanvas->Texture(), 0.75f);
    TriangleListPtr bare = LayerList(material);
    bare->geometry.coordGenerator.reset();
    glViewport(0, 0, 1, 1);
    map.WriteListDepth(*renderer, bare, camera);
    EXPECT_EQ(ReadDepth(*map.depthCanvas->Texture()).At(32, 32)[0], 0.75f);
    state = GlStateSnapshot::Capture();
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{0, 0, Size, Size}));

    // The cut-out depth: only the part in front of the plane (x >= 32); all of it without planes.
    const auto plane = std::make_shared<ClipPlane>();
    plane->normal = KtVector3_32f(1, 0, 0);
    plane->centroid = KtPoint3_32f(32, 32, 0);
    // Only what the plane leaves is written: column 10 keeps the marker 0.75 and column 54 gets
    // the depth of the near quad.
    map.WriteCutOutDepth(*renderer, LayerList(material), {plane}, camera);
    ImageF depth = ReadDepth(*map.depthCanvas->Texture());
    EXPECT_EQ(depth.At(10, 32)[0], 0.75f);
    EXPECT_NEAR(depth.At(54, 32)[0], nearDepth, 1e-6f);
    map.WriteCutOutDepth(*renderer, LayerList(material), {}, camera);
    EXPECT_NEAR(ReadDepth(*map.depthCanvas->Texture()).At(10, 32)[0], nearDepth, 1e-6f);
    EXPECT_EQ(Pp().FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), target);

    // Copying a smaller depth texture changes only its corner.
    const auto small = std::make_shared<Canvas>(std::make_shared<KtTexture>(
        GL_TEXTURE_2D, GL_DEPTH_COMPONENT24, 16, 16, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_NEAREST));
    UploadDepth(*small->Texture(), 0.125f);
    UploadDepth(*map.depthCanvas->Texture(), 0.5f);
    // The source covers 16 x 16 of a 64 x 64 texture: (8, 8) lies in the copied corner and (40,
    // 40) outside it, where the 0.5 has to stay.
    map.CopyDepthFrom(small, *renderer);
    depth = ReadDepth(*map.depthCanvas->Texture());
    EXPECT_NEAR(depth.At(8, 8)[0], 0.125f, 1e-6f);
    EXPECT_NEAR(depth.At(40, 40)[0], 0.5f, 1e-6f);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), Pp().FrameBuffer()->Id());
    EXPECT_EQ(Pp().FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), Pp().Target()->Texture());

    // The canvas copy on its own leaves framebuffer 0 bound and the scratch framebuffer empty.
    UploadDepth(*small->Texture(), 0.375f);
    Pp().Detach();
    // The direct call borrows the multisample framebuffer as scratch. DepthMap::CopyDepthFrom
    // above ends with the ping-pong's framebuffer bound and its target attached; a caller of this
    // one has to restore both.
    map.depthCanvas->CopyDepthFrom(*renderer->resourceCaches, small, Pp().MultisampleFrameBuffer());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(Pp().MultisampleFrameBuffer()->TextureAt(GL_DEPTH_ATTACHMENT_EXT));
    EXPECT_FALSE(Pp().MultisampleFrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
    // (15, 15) is the last texel of the copied corner and (16, 16) the first beyond it, so the
    // copy is exact to the texel.
    EXPECT_NEAR(ReadDepth(*map.depthCanvas->Texture()).At(15, 15)[0], 0.375f, 1e-6f);
    EXPECT_NEAR(ReadDepth(*map.depthCanvas->Texture()).At(16, 16)[0], 0.5f, 1e-6f);
    // The copy left framebuffer 0 bound, so the ping-pong is bound again before the teardown uses
    // it.
    Pp().Bind();
}

TEST_F(DepthOfField, TwoListDepthSequenceAccumulatesTheCutOutDepth) {
    // Per list: exchange, copy, whole depth, depth-of-field pass, exchange, cut-out depth. A near
    // quad cut to x >= 32, then a farther one cut to y >= 32: the depth canvas ends with every list
    // restricted to its cut-out, the previous-depth canvas with the last list whole.
    Pp().Detach();
    DepthMap map(*renderer, Size, Size, Size, Size, 3);
    Pp().Reattach();
    // The first turn of the loop exchanges before it copies, so this clear depth ends up in
    // depthCanvas only to be overwritten by the copy. Both canvases start from the far plane.
    UploadDepth(*map.previousDepthCanvas->Texture(), 1.0f);
    const auto camera = LensCamera(1.0f);
    const auto planeX = std::make_shared<ClipPlane>();
    planeX->normal = KtVector3_32f(1, 0, 0);
    planeX->centroid = KtPoint3_32f(32, 32, 0);
    const auto planeY = std::make_shared<ClipPlane>();
    planeY->normal = KtVector3_32f(0, 1, 0);
    planeY->centroid = KtPoint3_32f(32, 32, -200);
    const TriangleListPtr lists[] = {LayerList(material, {}, {planeX}),
                                     LayerList(material, KtMatrix44_32f::Translation(0, 0, -200), {planeY})};
    const CanvasPtr prevColour = PictureCanvas(ImageRGBA8(Size, Size));
    const auto depthAt = [](const CanvasPtr& canvas, int x, int y) {
        return ReadDepth(*canvas->Texture()).At(x, y)[0];
    };
    float nearDepth = 0.0f;
    for (const TriangleListPtr& list : lists) {
        // After this exchange previousDepthCanvas holds the depth accumulated from the lists
        // before, and the copy gives depthCanvas the same content. The whole list is then written
        // over it, so the pass can compare the scene without the list against the scene with it.
        map.ExchangeDepthCanvases();
        map.CopyDepthFrom(map.previousDepthCanvas, *renderer);
        map.WriteListDepth(*renderer, list, camera);
        const CanvasPtr picture = PictureCanvas(Stripes(Size, Size));
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, prevColour,
                     map.previousDepthCanvas, picture, map.depthCanvas, list, list->attachments, camera);
        // Swaps the accumulated depth back into depthCanvas, without the whole list, and the
        // cut-out write adds only the visible part. Skipping this exchange would carry the
        // cut-away parts on: (16, 16) would end at the near depth and not at 1.
        map.ExchangeDepthCanvases();
        map.WriteCutOutDepth(*renderer, list, list->attachments, camera);
        if (list == lists[0]) {
            nearDepth = depthAt(map.previousDepthCanvas, 16, 16);
            EXPECT_LT(nearDepth, 1.0f);
            EXPECT_EQ(depthAt(map.previousDepthCanvas, 48, 16), nearDepth) << "the first list whole";
            EXPECT_EQ(depthAt(map.depthCanvas, 48, 16), nearDepth) << "in front of the plane";
            EXPECT_EQ(depthAt(map.depthCanvas, 16, 16), 1.0f) << "cut away: the far plane stays";
        }
    }
    const float farDepth = depthAt(map.previousDepthCanvas, 16, 16);
    EXPECT_GT(farDepth, nearDepth);
    // The second list was written whole over the accumulated depth. Its larger depth replaces the
    // nearer one even at (48, 16), which belongs to the first list's cut-out.
    for (const auto& [x, y] : {std::pair{16, 16}, {48, 16}, {16, 48}, {48, 48}})
        EXPECT_EQ(depthAt(map.previousDepthCanvas, x, y), farDepth)
            << "the second list whole " << x << "," << y;
    EXPECT_EQ(depthAt(map.depthCanvas, 16, 48), farDepth);
    // Both cut-outs cover (48, 48). The later list wins although it is farther, because depth
    // writes do not compare.
    EXPECT_EQ(depthAt(map.depthCanvas, 48, 48), farDepth);
    EXPECT_EQ(depthAt(map.depthCanvas, 48, 16), nearDepth) << "the first list's cut-out";
    EXPECT_EQ(depthAt(map.depthCanvas, 16, 16), 1.0f) << "neither list's cut-out";
}

TEST_F(DepthOfField, UniformsOfTheFramePasses) {
    // Canvas C: 200 x 100 requested on a 256 x 256 texture at index 3.
    const auto texture =
        std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    Canvas c(texture);
    c.SetDimensions(200, 100, 3);
    float matrix[16];
    SetOrthographicViewport(200, 100, 200, 100, 1.0f, matrix);
    // glGetUniformfv writes as many floats as the uniform has components, so the buffer is sized
    // for a vec4 and the result is trimmed to the count asked for.
    const auto read = [](const kcore::gl::KtShaderProgramPtr& program, std::int32_t location, int count) {
        std::array<float, 4> out{};
        glGetUniformfv(program->Id(), location, out.data());
        return std::vector<float>(out.begin(), out.begin() + count);
    };
    // The scale enters only the vertical texel step: 1 / 256 = 0.00390625 stays as it is for x and
    // becomes 1.5 times that for y. The bounds are 200 / 256 = 0.78125 and 100 / 256 = 0.390625.
    // These numbers are exact in binary, which is why plain equality works.
    const float scale = 1.5f;
    renderer->shaderManager->UseProgram(Dof().BlurProgram());
    Dof().SetBlurPassUniforms(matrix, Dof().BlurLocations(), scale, GL_TEXTURE0, c, GL_TEXTURE1, c, 1, 25.0f,
                              75.0f);
    const auto& b = Dof().BlurLocations();
    EXPECT_EQ(read(Dof().BlurProgram(), b.textureBounds, 4), (std::vector<float>{0, 0, 0.78125f, 0.390625f}));
    EXPECT_EQ(read(Dof().BlurProgram(), b.colorMapDim, 2),
              (std::vector<float>{0.00390625f, 0.00390625f * scale}));
    EXPECT_EQ(read(Dof().BlurProgram(), b.blurTopRight, 2), (std::vector<float>{0.78125f, 0.390625f}));
    EXPECT_EQ(read(Dof().BlurProgram(), b.maxNumOfSamplesPerPass, 1), std::vector<float>{25.0f});
    EXPECT_EQ(read(Dof().BlurProgram(), b.maxCoC, 1), std::vector<float>{75.0f});
    EXPECT_EQ(read(Dof().BlurProgram(), b.pass, 1), std::vector<float>{1.0f});
    renderer->shaderManager->UseProgram(Dof().SpreadProgram());
    Dof().SetBoxPassUniforms(matrix, Dof().SpreadLocations(), scale, GL_TEXTURE0, c, 0, 25.0f, 75.0f);
    const auto& s = Dof().SpreadLocations();
    EXPECT_EQ(read(Dof().SpreadProgram(), s.textureBounds, 4),
              (std::vector<float>{0, 0, 0.78125f, 0.390625f}));
    EXPECT_EQ(read(Dof().SpreadProgram(), s.maxCoC, 1), std::vector<float>{75.0f});
    renderer->shaderManager->Unbind();
}

TEST_F(DepthOfField, FramePassLoopsAndEndState) {
    const CanvasPtr source = PictureCanvas(Stripes(Size, Size));
    const TriangleListVector lists{LayerList(material)};
    // Blur 1 gives a 6.2 px circle and one sub-pass, blur 10 gives 62 px and three. One sub-pass
    // checks the flush between loops, three also those inside a loop.
    for (const auto& [blur, passes] : {std::pair{1.0f, 1}, {10.0f, 3}}) {
        const auto camera = LensCamera(blur);
        GlApiPatch patch;
        patch.Table().DrawArrays = LogDraw;
        patch.Table().Flush = LogFlush;
        patch.Table().Uniform1f = LogFloat;
        Log() = {};
        // Observing both programs in one log is what lets the order of spreading and gathering be
        // checked, not just their counts.
        Log().watched = {Dof().BlurProgram()->Id(), Dof().SpreadProgram()->Id()};
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, source, lists,
                     ListRange{0, 0}, camera);
        ASSERT_EQ(Log().programs.size(), std::size_t(4 * passes)) << passes;
        // Two spreading loops, then two gathering loops, each passIndex 0 .. passes - 1, with a flush
        // between two draws of a loop and none otherwise inside it.
        std::vector<float> expected;
        for (int loop = 0; loop < 4; ++loop)
            for (int i = 0; i < passes; ++i)
                expected.push_back(float(i));
        EXPECT_EQ(Log().passIndices, expected);
        // The first half of the draws belongs to spreading, the second to gathering: with three
        // sub-passes draws 0 to 5 and 6 to 11. Gathering reads the spread blur term, so the order
        // can't be turned round.
        for (std::size_t i = 0; i < Log().programs.size(); ++i)
            EXPECT_EQ(Log().programs[i],
                      i < std::size_t(2 * passes) ? Dof().SpreadProgram()->Id() : Dof().BlurProgram()->Id());
        std::string sequence;
        for (const std::string& e : Log().events)
            sequence += e;
        // For three sub-passes the search below is for dfdfd, f, dfdfd: two loops of three draws
        // with one flush between neighbouring draws and one between the loops. Two draws in a row
        // would mean a missing flush.
        const std::string loop = passes == 1 ? "d" : "dfdfd";
        EXPECT_NE(sequence.find(loop + "f" + loop), std::string::npos) << sequence;
        EXPECT_EQ(sequence.find(passes == 1 ? "dd" : "dfdfdd"), std::string::npos) << sequence;

        // The blur map's mean is drawn once, for both gathering directions and all their sub-passes.
        Log() = {};
        // A second run with a fresh log that observes only the mean program. Drawing the mean per
        // direction would give 2 draws, per sub-pass 6 for the wide circle.
        Log().watched = {Dof().BlurMeanProgram()->Id()};
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, source, lists,
                     ListRange{0, 0}, camera);
        EXPECT_EQ(Log().programs.size(), std::size_t(1)) << passes;
    }

    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    ExpectRestingBlendFunction(state);
    EXPECT_FALSE(state.alphaTest);
    EXPECT_EQ(state.clearColor, (std::array<GLfloat, 4>{0, 0, 0, 0}));
    EXPECT_EQ(state.texture2DUnit1, 0);
    EXPECT_EQ(state.currentProgram, 0);
    GLint filter = 0;
    // Returns the filter of whatever 2D texture is bound on the active unit at this point, so the
    // check belongs directly after the pass.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    // Without passes no loop draws.
    GlApiPatch patch;
    patch.Table().DrawArrays = LogDraw;
    Log() = {};
    Log().watched = {Dof().BlurProgram()->Id()};
    const CanvasPtr blurCanvas = PictureCanvas(Stripes(8, 8));
    // The observed program is made current first, so a draw issued in spite of the empty loop
    // would be logged.
    renderer->shaderManager->UseProgram(Dof().BlurProgram());
    Dof().DrawFirstBlurPass(*renderer->shaderManager, 0, GL_TEXTURE0, GL_TEXTURE1, 0, blurCanvas, Pp(), 3,
                            LensCamera(1), *source);
    renderer->shaderManager->Unbind();
    EXPECT_TRUE(Log().programs.empty());
}

TEST_F(DepthOfField, FramePassPreservesUniformColourAndBlursStripes) {
    // The sub-pass weights sum to one: a uniform picture comes back unchanged, even in 3 passes and
    // when the source is the ping-pong's own current picture.
    const TriangleListVector lists{LayerList(material)};
    ImageRGBA8 flat(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            for (int c = 0; c < 4; ++c)
                flat.At(x, y)[c] = std::uint8_t(std::array<int, 4>{200, 100, 50, 255}[std::size_t(c)]);
    // The picture goes into the ping-pong's own canvas, which is then passed as the source: the
    // pass reads from a canvas that also takes part in its swapping.
    WriteTexture(*Pp().CanvasA()->Texture(), flat);
    Pp().CanvasA()->SetDimensions(Size, Size, 3);
    Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, Pp().CanvasA(), lists,
                 ListRange{0, 0}, LensCamera(10.0f));
    const ImageRGBA8 result = ReadTarget();
    // Two of the samples are corners or edges, where most of the 62 px circle lies outside the
    // picture. If samples out there counted as black, those pixels would turn dark.
    for (const auto& [x, y] : {std::pair{0, 0}, {32, 32}, {63, 10}, {5, 63}})
        EXPECT_PIXEL_NEAR(result, x, y, {200, 100, 50, 255}, 3);

    // Stripes 8 px wide under a 12 px blur circle: the contrast drops, the mean stays.
    const CanvasPtr stripes = PictureCanvas(Stripes(Size, Size));
    Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, stripes, lists, ListRange{0, 0},
                 LensCamera(2.0f));
    const ImageRGBA8 blurred = ReadTarget();
    int lowest = 255, highest = 0;
    double sum = 0;
    // Columns 8 to 55 are 48, three whole periods of 16, so bright and dark stripes weigh the same
    // and the mean is 255 / 2. The 8 columns at each side are left out because the circle crosses
    // the border there.
    for (int x = 8; x < 56; ++x) {
        lowest = std::min(lowest, int(blurred.At(x, 32)[0]));
        highest = std::max(highest, int(blurred.At(x, 32)[0]));
        sum += blurred.At(x, 32)[0];
    }
    EXPECT_GT(lowest, 40);
    EXPECT_LT(highest, 215);
    EXPECT_NEAR(sum / 48.0, 127.5, 6.0);
    EXPECT_TRUE(MatchesGolden(blurred, GLARO_GOLDEN_DIR, "dof-frame-stripes", 2, 8));

    // A wrapped range draws no blur term: nothing is blurred.
    Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, stripes, lists,
                 ListRange{0, std::int32_t(0xFFFFFFFF)}, LensCamera(2.0f));
    // 0xFFFFFFFF becomes -1 as a signed 32-bit value, so the range from 0 ends before it starts.
    // Column 3 lies in a bright stripe and keeps its own colour.
    EXPECT_PIXEL_NEAR(ReadTarget(), 3, 32, {255, 255, 60, 255}, 1);
}

TEST_F(DepthOfField, LayerPassBlursTheDestinationAndCutsItOut) {
    Pp().Detach();
    DepthMap map(*renderer, Size, Size, Size, Size, 3);
    Pp().Reattach();
    // Taken before the first pass: a layer pass may work on other textures in between, but has to
    // hand this one back to the ping-pong.
    const KtTexturePtr sourceTexture = Pp().CanvasA()->Texture();
    // Runs one layer pass at three sub-passes and returns the destination, into which the result
    // is written back, not the ping-pong's target. The depth so far is fixed at 0.5, so prevDepth
    // alone decides whether the previous colour lies in front (0.2) or behind (1).
    const auto layerPass = [&](const ImageRGBA8& picture, const std::vector<ClipPlanePtr>& planes,
                               const CanvasPtr& prevColour, float prevDepth) {
        const CanvasPtr destination = PictureCanvas(picture);
        UploadDepth(*map.previousDepthCanvas->Texture(), prevDepth);
        UploadDepth(*map.depthCanvas->Texture(), 0.5f);
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, prevColour,
                     map.previousDepthCanvas, destination, map.depthCanvas, LayerList(material, {}, planes),
                     planes, LensCamera(10.0f));
        return Corner(ReadTexture(*destination->Texture()), Size, Size);
    };
    ImageRGBA8 flat(Size, Size);
    for (std::size_t i = 0; i < flat.data.size(); i += 4) {
        flat.data[i] = 200;
        flat.data[i + 1] = 100;
        flat.data[i + 2] = 50;
        flat.data[i + 3] = 255;
    }
    // Transparent and, at a previous depth of 1, also behind, so it should not affect the result.
    const CanvasPtr clear = PictureCanvas(ImageRGBA8(Size, Size));
    ImageRGBA8 result = layerPass(flat, {}, clear, 1.0f);
    EXPECT_PIXEL_NEAR(result, 32, 32, {200, 100, 50, 255}, 3);
    EXPECT_PIXEL_NEAR(result, 1, 62, {200, 100, 50, 255}, 3);
    EXPECT_EQ(Pp().CanvasA()->Texture(), sourceTexture) << "the ping-pong's source is back";

    // The same with a vertex buffer left bound by whoever drew before: every draw of the pass reads
    // client memory.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // If a draw took its client pointer as an offset into this buffer, its positions would be junk
    // and the picture would no longer match the first result.
    const std::vector<float> junk(256, 1000.0f);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(junk.size() * sizeof(float)), junk.data(), GL_STATIC_DRAW);
    result = layerPass(flat, {}, clear, 1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_PIXEL_NEAR(result, 32, 32, {200, 100, 50, 255}, 3);
    EXPECT_PIXEL_NEAR(result, 1, 62, {200, 100, 50, 255}, 3);

    // What lies in front (the previous depth nearer than the depth so far) shows through.
    ImageRGBA8 green(Size, Size);
    for (std::size_t i = 0; i < green.data.size(); i += 4) {
        green.data[i + 1] = 255;
        green.data[i + 3] = 255;
    }
    // 0.2 is nearer than 0.5 over the whole picture, so nothing of the flat colour is left. Red
    // and blue of the expected pixel are the zeros the image was created with.
    result = layerPass(flat, {}, PictureCanvas(green), 0.2f);
    EXPECT_PIXEL_NEAR(result, 32, 32, {0, 255, 0, 255}, 3);

    // The cut-out planes clear what is not in front of them.
    const auto plane = std::make_shared<ClipPlane>();
    plane->normal = KtVector3_32f(1, 0, 0);
    plane->centroid = KtPoint3_32f(32, 32, 0);
    // The plane is given both on the list and as an argument by the lambda. Column 10 is cut away
    // after the blur, so no blurred colour leaks across x = 32.
    result = layerPass(flat, {plane}, clear, 1.0f);
    EXPECT_EQ(result.At(10, 32)[3], 0);
    EXPECT_PIXEL_NEAR(result, 54, 32, {200, 100, 50, 255}, 3);

    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    ExpectRestingBlendFunction(state);
    EXPECT_EQ(TexturesOnUnits1To4(), (std::array<GLint, 4>{0, 0, 0, 0}));
    EXPECT_EQ(state.currentProgram, 0);
}

TEST_F(DepthOfField, LayerPassBlurTermIsTheListsPlaneAtScale1000) {
    Pp().Detach();
    DepthMap map(*renderer, Size, Size, Size, Size, 3);
    Pp().Reattach();
    const auto camera = LensCamera(10.0f); // a 62 px blur circle: three sub-passes
    const TriangleListPtr list = LayerList(material);
    {
        // The patch sits in a block of its own so that the hooks see only this one pass and not
        // the reads and draws after it.
        GlApiPatch patch;
        patch.Table().VertexAttribPointer = CapturePointer;
        patch.Table().DrawArrays = CaptureDraw;
        Capture() = {};
        Capture().program = Dof().BlurTermProgram()->Id();
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches,
                     PictureCanvas(ImageRGBA8(Size, Size)), map.previousDepthCanvas,
                     PictureCanvas(Stripes(Size, Size)), map.depthCanvas, list, {}, camera);
    }
    // The plane's triangles enlarged 1000 times, every texture coordinate 0.
    std::vector<float> expected;
    // Demanding more than 0 vertices keeps the comparison below from passing with two empty
    // arrays.
    ASSERT_GT(EmitTriangles(list->geometry, *camera->RenderCamera(), 1000.0f, expected, true, 0.0f, 0.0f), 0);
    EXPECT_EQ(Capture().vertices, expected);
    std::vector<float> quadItself;
    EmitTriangles(list->geometry, *camera->RenderCamera(), 1.0f, quadItself, true, 0.0f, 0.0f);
    // Shows that the enlargement changes the vertices at all; without it the equality above would
    // say nothing about the factor.
    EXPECT_NE(Capture().vertices, quadItself);

    const GLuint program = Dof().BlurTermProgram()->Id();
    const auto& u = Dof().BlurTermLocations();
    // Uniform values stay in the program object after it is no longer in use, so they can be read
    // once the pass is over. The start value of -1 would show a read that returned nothing.
    const auto value = [&](std::int32_t location) {
        float v = -1.0f;
        glGetUniformfv(program, location, &v);
        return v;
    };
    const auto matrix = [&](std::int32_t location) {
        std::array<float, 16> m{};
        glGetUniformfv(program, location, m.data());
        return m;
    };
    const auto columns = [](const KtMatrix44_32f& rows) {
        const KtMatrix44_32f t = rows.Transposed();
        std::array<float, 16> m{};
        std::copy(t.Data(), t.Data() + 16, m.begin());
        return m;
    };
    EXPECT_EQ(matrix(u.clipMatrix), columns(camera->ClipMatrix()));
    EXPECT_EQ(matrix(u.eyeMatrix), columns(camera->EyeMatrixView()));
    EXPECT_EQ(value(u.focalLength), 50.0f);
    EXPECT_EQ(value(u.lensDiameter), 25.0f) << "focal length over f-number";
    const ViewFrustum& frustum = *camera->Frustum();
    EXPECT_EQ(value(u.sceneRange), frustum.FarDistance() - frustum.NearDistance());
    EXPECT_EQ(value(u.focusDistance), 1000.0f);
    EXPECT_EQ(value(u.blurAmount), 10.0f);
    EXPECT_EQ(value(u.mmToPixelScale), 2.8352f);
    // maxCoC grows with the number of sub-passes, and the stored blur term is relative to it: the
    // 62 px circle is kept as 62 / 75 = 0.83.
    EXPECT_EQ(value(u.maxCoC), 75.0f) << "three passes of 25";
    GLint useTexture = -1;
    glGetUniformiv(program, u.useTexture, &useTexture);
    EXPECT_EQ(useTexture, 0);

    // With a texture canvas its alpha becomes the blur term's, read from unit 0 whatever unit the
    // caller left active (the ping-pong's own source there is opaque).
    WriteTexture(*Pp().CanvasA()->Texture(), Stripes(Size, Size));
    const KtTexturePtr half = SolidTexture(Size, Size, {0, 0, 0, 128});
    const CanvasPtr alphaCanvas = std::make_shared<Canvas>(half);
    alphaCanvas->SetDimensions(Size, Size, 3);
    CanvasPtr blurTerm;
    DepthOfFieldRenderer::CreateScratchCanvas(Size, Size, GL_RGBA, Pp(), *renderer->resourceCaches, blurTerm);
    blurTerm->SetDimensions(Size, Size, 3);
    // Leaves a unit other than 0 active on purpose: binding the canvas without selecting unit 0
    // first would put it on unit 3, where the sampler does not look.
    glActiveTexture(GL_TEXTURE3);
    Dof().GenerateBlurTerm(*renderer->shaderManager, blurTerm, 1, Pp(), {list}, ListRange{0, 0}, camera, 1.0f,
                           alphaCanvas);
    glActiveTexture(GL_TEXTURE0);
    glGetUniformiv(program, u.useTexture, &useTexture);
    EXPECT_EQ(useTexture, 1);
    EXPECT_NEAR(int(ReadTexture(*blurTerm->Texture()).At(32, 32)[3]), 128, 1);
}

TEST_F(DepthOfField, LayerPassSecondDirectionReadsTheFirst) {
    // A 16 px white block under a 62 px blur circle. Gathered along x the block's rows spread
    // sideways; only when the y direction reads that result does a pixel diagonal to the block get
    // light: (16 / 62)^2 of it.
    Pp().Detach();
    DepthMap map(*renderer, Size, Size, Size, Size, 3);
    Pp().Reattach();
    // The previous depth is behind the layer's 0.5, so the transparent previous colour takes no
    // part and the light measured below comes from the block alone.
    UploadDepth(*map.previousDepthCanvas->Texture(), 1.0f);
    UploadDepth(*map.depthCanvas->Texture(), 0.5f);
    ImageRGBA8 block(Size, Size);
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x)
            for (int c = 0; c < 4; ++c)
                block.At(x, y)[c] = 255;
    const CanvasPtr destination = PictureCanvas(block);
    const CanvasPtr prevColour = PictureCanvas(ImageRGBA8(Size, Size));
    {
        GlApiPatch patch;
        patch.Table().DrawArrays = CaptureDraw;
        patch.Table().Flush = LogFlush;
        Log() = {};
        Capture() = {};
        Capture().program = Dof().DepthBlurProgram()->Id();
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, prevColour,
                     map.previousDepthCanvas, destination, map.depthCanvas, LayerList(material), {},
                     LensCamera(10.0f));
    }
    const ImageRGBA8 result = Corner(ReadTexture(*destination->Texture()), Size, Size);
    // 255 x (16 / 62)^2 = 17. The probes lie 14 to 29 px from the block's columns and rows, inside
    // the radius of 31, so a full 16 of 62 samples hit in each direction. Had the second direction
    // read the unblurred picture, it would find only black in column 10.
    const int diagonal = int(std::lround(255.0 * (16.0 / 62.0) * (16.0 / 62.0)));
    for (const auto& [x, y] : {std::pair{10, 10}, {53, 10}, {10, 53}, {53, 53}})
        EXPECT_NEAR(int(result.At(x, y)[0]), diagonal, 6) << x << "," << y;

    // Inside the pass units 1 to 4 hold the blur term, the previous colour, the previous depth and
    // the depth; afterwards nothing.
    ASSERT_EQ(Capture().units.size(), 6u) << "three sub-passes in each direction";
    for (const std::array<GLint, 4>& units : Capture().units) {
        EXPECT_NE(units[0], 0);
        EXPECT_EQ(GLuint(units[1]), prevColour->Texture()->Id());
        EXPECT_EQ(GLuint(units[2]), map.previousDepthCanvas->Texture()->Id());
        EXPECT_EQ(GLuint(units[3]), map.depthCanvas->Texture()->Id());
    }
    EXPECT_EQ(TexturesOnUnits1To4(), (std::array<GLint, 4>{0, 0, 0, 0}));
    // Each direction flushes between its sub-passes and once after them.
    std::string sequence;
    for (const std::string& e : Log().events)
        sequence += e;
    // One direction with three sub-passes is three draws, each followed by a flush. The flush
    // after the last one also separates the two directions, so no two draws may be adjacent.
    EXPECT_NE(sequence.find("dfdfdf"), std::string::npos) << sequence;
    EXPECT_EQ(sequence.find("dd"), std::string::npos) << sequence;
}

TEST_F(DepthOfField, LayerPassGrowsTheTargetWithinTheLimits) {
    Pp().Detach();
    DepthMap map(*renderer, 64, 64, 64, 64, 3);
    Pp().Reattach();
    const auto camera = LensCamera(0.0f);
    // Without the export flag the target has to stay below the 2500 px asked for but reach 1920 x
    // 1088; with it the full 2500 x 1500 is needed.
    for (const auto& [exportFlag, width, height] : {std::tuple{0, 1920, 1088}, {1, 2500, 1500}}) {
        renderer->renderSettings->exportFlag = exportFlag;
        // Created without pixel data, so its content is undefined; only sizes are looked at here.
        // One canvas can serve as previous colour and destination for the same reason.
        const auto big = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 2500, 1500, GL_RGBA,
                                                     GL_UNSIGNED_BYTE, GL_LINEAR);
        const CanvasPtr destination = std::make_shared<Canvas>(big);
        destination->SetDimensions(2500, 1500, 3);
        Dof().Render(*renderer, renderer->pingPong, 3, *renderer->resourceCaches, destination,
                     map.previousDepthCanvas, destination, map.depthCanvas, LayerList(material), {}, camera);
        EXPECT_GE(Pp().Target()->Texture()->Width(), width) << exportFlag;
        EXPECT_GE(Pp().Target()->Texture()->Height(), height) << exportFlag;
        if (exportFlag == 0) {
            EXPECT_LT(Pp().Target()->Texture()->Width(), 2500) << "within the preview limit";
        }
        // The requested size is kept apart from the texture's: even where the preview limit makes
        // the texture smaller, the target still reports the 2500 px that were asked for.
        EXPECT_EQ(Pp().Target()->RequestedWidth(), 2500);
    }
    // Flag and ping-pong belong to the renderer shared by the fixture, so both are brought back to
    // the 64 x 64 preview state. The new ping-pong is bound because TearDown expects one it can
    // unbind.
    renderer->renderSettings->exportFlag = 0;
    renderer->RecreatePingPong(Size, Size, 1000);
    renderer->pingPong->Bind();
}
