/*
 * Blurs a picture along the motion of its layers between two motion samples. AccumulateSample runs
 * the whole chain: the velocity pass draws enlarged layer quads into a scratch map of directions
 * and lengths, the blur pass averages the picture along them in several additive passes, and the
 * ping-pong target is replaced if its texture is too small. The velocity pass leaves the largest
 * motion and the box of the moving area in members that the blur pass reads, so it must run first.
 * Cameras 0 and 1 belong to the two motion samples, and camera 2 projects the map.
 */
#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/CameraFacing.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <records/LayerSurface.h>

#include <kcore/gl/ShaderSources.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>

namespace oxel::glaro::lib {

using namespace kcore::gl;

// Rounds up, so that the last, partly filled pass is still run: a motion of 2.5 times
// SamplesPerPass takes 3 passes. The result stays between 1 and 10.
std::int32_t MotionBlurRenderer::PassCount(float largestVelocity) {
    const float passes = std::ceil(largestVelocity / SamplesPerPass);
    // Written as a negated comparison so that NaN ends here as well as zero; at least one pass is
    // needed because the first one also copies the still pixels.
    if (!(passes >= 1.0f))
        return 1;
    // The limit is tested before the cast, since converting a float too large for the integer type
    // is undefined.
    return passes >= 10.0f ? 10 : static_cast<std::int32_t>(passes);
}

// Hands the position on untransformed in ecPos, because the fragment stage has to project both the
// point and its moved copy itself.
const std::string& MotionBlurRenderer::VelocityVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord;\n"
                                    "in vec4 in_Color;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "varying vec4 ex_Color;\n"
                                    "varying vec4 ecPos;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "void main()\n{\n"
                                    "\tex_TexCoord = in_TexCoord;\n"
                                    "\tex_Color = in_Color;\n"
                                    "\tecPos = in_Position;\n"
                                    "\tgl_Position = clipMatrix * in_Position;\n"
                                    "}\n";
    return text;
}

// Unpacks the motion vector from the vertex colour, projects the point with and without it, and
// stores the difference in pixels: direction in red and green, length over the maximum in blue. A
// screen motion of (30, 40) has length 50 and direction (0.6, 0.8), stored as (0.8, 0.9); with a
// maximum of 100, blue is 0.5.
const std::string& MotionBlurRenderer::VelocityFragmentSource() {
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "varying vec4 ex_Color;\n"
        "varying vec4 ecPos;\n"
        "uniform mat4 clipMatrix;\n"
        "uniform sampler2D textureMap;\n"
        "uniform int useTexture;\n"
        "uniform float maxVelocityVectorLength;\n"
        "uniform vec2 viewportDims;\n"
        "vec4 Window(vec4 p)\n{\n"
        "\tvec4 q = clipMatrix * p;\n"
        "\tq /= q.w;\n"
        "\treturn (q + vec4(1.0, 1.0, 1.0, 0.0)) * vec4(viewportDims.x * 0.5, viewportDims.y * 0.5, 0.5, "
        "1.0);\n"
        "}\n"
        "void main()\n{\n"
        "\tvec3 v = (ex_Color.rgb * 2.0 - vec3(1.0)) * ex_Color.a * maxVelocityVectorLength;\n"
        "\tvec2 s = Window(ecPos + vec4(v, 0.0)).xy - Window(ecPos).xy;\n"
        "\tfloat len = clamp(length(s), 0.0, maxVelocityVectorLength);\n"
        // A still pixel has no direction; it gets the neutral one rather than an undefined one.
        "\tvec2 direction = len > 0.0 ? normalize(s) : vec2(0.0);\n"
        "\tfloat alpha = useTexture == 1 ? texture2D(textureMap, ex_TexCoord).a : 1.0;\n"
        "\tgl_FragColor = vec4((direction + vec2(1.0)) * 0.5, len / maxVelocityVectorLength, alpha);\n"
        "}\n";
    return text;
}

// Walks from -L to L along the direction, L being half the motion, and each pass takes one stretch
// of that walk. A pass returns the mean of its taps times its share of the walk, so the passes add
// up to one average. With L = 25 and 20 samples a pass, the stretches are -25 to -5, -5 to 15 and
// 15 to 25, weighted 0.4, 0.4 and 0.2.
const std::string& MotionBlurRenderer::BlurFragmentSource() {
    // A pixel without motion is copied in pass 0 and discarded in later passes; otherwise the
    // additive blend would brighten it once per pass. In the averaging branch the steps 0.8 and
    // 0.6 give 3 times 4 positions, hence the division by 12, and neighbours without motion or
    // coverage are left out of the mean direction. Changing a step means changing that divisor.
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "uniform sampler2D textureMap;\n"
        "uniform sampler2D velocityMap;\n"
        "uniform vec4 textureBounds;\n"
        "uniform vec4 velocityBounds;\n"
        "uniform vec2 textureMapDim;\n"
        "uniform vec2 velocityMapDim;\n"
        "uniform vec2 textureMapTopRight;\n"
        "uniform vec2 velocityMapTopRight;\n"
        "uniform float maxVelocityVectorLength;\n"
        "uniform float maxNumOfSamplesPerPass;\n"
        "uniform float passIndex;\n"
        "uniform float useAverageVelocity;\n"
        "vec4 Tap(vec2 p)\n{\n"
        "\treturn texture2D(textureMap, clamp(p, textureBounds.xy + textureMapDim, textureBounds.zw - "
        "textureMapDim));\n"
        "}\n"
        "void main()\n{\n"
        "\tvec4 vel = texture2D(velocityMap, ex_TexCoord * velocityMapTopRight);\n"
        "\tvec2 direction = vel.rg * 2.0 - vec2(1.0);\n"
        "\tfloat L = vel.b * maxVelocityVectorLength * 0.5;\n"
        "\tbool average = useAverageVelocity >= 1.0;\n"
        "\tif (average) {\n"
        "\t\tvec2 directions = vec2(0.0);\n"
        "\t\tfloat lengths = 0.0;\n"
        "\t\tfloat counted = 0.0;\n"
        "\t\tfor (float i = -1.0; i <= 1.0; i += 0.8) {\n"
        "\t\t\tfor (float j = -1.0; j <= 1.0; j += 0.6) {\n"
        "\t\t\t\tvec2 c = ex_TexCoord * velocityMapTopRight + vec2(i, j) * velocityMapDim;\n"
        "\t\t\t\tif (c.x >= velocityBounds.x && c.x <= velocityBounds.z && c.y >= velocityBounds.y && c.y <= "
        "velocityBounds.w) {\n"
        "\t\t\t\t\tvec4 n = texture2D(velocityMap, c);\n"
        "\t\t\t\t\tif (n.b > 0.0 && n.a > 0.0) {\n"
        "\t\t\t\t\t\tdirections += n.rg * 2.0 - vec2(1.0);\n"
        "\t\t\t\t\t\tlengths += n.b * maxVelocityVectorLength * 0.5;\n"
        "\t\t\t\t\t\tcounted += 1.0;\n"
        "\t\t\t\t\t}\n"
        "\t\t\t\t}\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t\tif (counted > 0.0) {\n"
        "\t\t\tdirection = directions / counted;\n"
        "\t\t\tL = lengths / counted;\n"
        "\t\t}\n"
        "\t}\n"
        "\tfloat start = clamp(-L + maxNumOfSamplesPerPass * passIndex, -L, L);\n"
        "\tfloat end = clamp(-L + maxNumOfSamplesPerPass * (passIndex + 1.0), -L, L);\n"
        "\tif ((start >= end && L > 0.0) || (passIndex > 0.0 && L <= 0.0))\n"
        "\t\tdiscard;\n"
        "\tvec4 sum = vec4(0.0);\n"
        "\tfloat count = 0.0;\n"
        "\tvec2 o = direction * start;\n"
        // The switch and the tap range are the same for every tap: tested and worked out once,
        // so that a plain tap is one clamp and one read.
        "\tvec2 centre = ex_TexCoord * textureMapTopRight;\n"
        "\tvec2 low = textureBounds.xy + textureMapDim;\n"
        "\tvec2 high = textureBounds.zw - textureMapDim;\n"
        "\tif (average) {\n"
        "\t\tfor (float i = start; i < end; i += 1.0) {\n"
        "\t\t\tvec2 p = clamp(centre + o * textureMapDim, low, high);\n"
        "\t\t\tvec4 mean = vec4(0.0);\n"
        "\t\t\tfor (float k = -1.0; k <= 1.0; k += 0.8)\n"
        "\t\t\t\tfor (float m = -1.0; m <= 1.0; m += 0.6)\n"
        "\t\t\t\t\tmean += Tap(p + vec2(k, m) * textureMapDim);\n"
        "\t\t\tsum += mean / 12.0;\n"
        "\t\t\tcount += 1.0;\n"
        "\t\t\to += direction;\n"
        "\t\t}\n"
        "\t} else {\n"
        "\t\tfor (float i = start; i < end; i += 1.0) {\n"
        "\t\t\tsum += texture2D(textureMap, clamp(centre + o * textureMapDim, low, high));\n"
        "\t\t\tcount += 1.0;\n"
        "\t\t\to += direction;\n"
        "\t\t}\n"
        "\t}\n"
        "\tvec4 colour = count > 0.0 ? (sum / count) * ((end - start) / (2.0 * L)) : vec4(0.0);\n"
        "\tif (L <= 0.0)\n"
        "\t\tcolour = texture2D(textureMap, centre);\n"
        "\tgl_FragColor = colour;\n"
        "}\n";
    return text;
}

// Builds both programs and looks up their uniform locations once, so the passes need no lookups by
// name. The GL context must be current.
MotionBlurRenderer::MotionBlurRenderer() {
    const bool log = LogShaders;
    const GlApi& gl = Gl();

    if (log)
        std::cout << " MotionBlurRenderer-VelocityTerm Log " << std::endl;
    auto velocity = std::make_shared<KtShaderProgram>(VelocityVertexSource(), VelocityFragmentSource(), log);
    // Attribute slots take effect at link time, so they are bound before Link. Slots 0, 8 and 3
    // must agree with velocityLayout in RenderVelocityTerm, or the vertex data reaches the wrong
    // inputs.
    velocity->BindAttribLocation(0, "in_Position");
    velocity->BindAttribLocation(8, "in_TexCoord");
    velocity->BindAttribLocation(3, "in_Color");
    velocity->Link(log);
    velocity->Use();
    velocityUniforms_.clipMatrix = velocity->GetUniformLocation("clipMatrix");
    velocityUniforms_.maxVelocityVectorLength = velocity->GetUniformLocation("maxVelocityVectorLength");
    velocityUniforms_.textureMap = velocity->GetUniformLocation("textureMap");
    velocityUniforms_.useTexture = velocity->GetUniformLocation("useTexture");
    velocityUniforms_.viewportDims = velocity->GetUniformLocation("viewportDims");
    gl.UseProgram(0);
    velocityProgram_ = std::move(velocity);

    if (log)
        std::cout << " MotionBlurRenderer-MotionBlurPass Log " << std::endl;
    auto blur =
        std::make_shared<KtShaderProgram>(kcore::glsl::TexCoordVertexShader, BlurFragmentSource(), log);
    // There is no colour input here: the blur takes its motion from the velocity map, not from the
    // vertices.
    blur->BindAttribLocation(0, "in_Position");
    blur->BindAttribLocation(8, "in_TexCoord");
    blur->Link(log);
    blur->Use();
    Uniforms& b = blurUniforms_;
    b.clipEyeMatrix = blur->GetUniformLocation("clipEyeMatrix");
    b.textureMap = blur->GetUniformLocation("textureMap");
    b.velocityMap = blur->GetUniformLocation("velocityMap");
    b.maxVelocityVectorLength = blur->GetUniformLocation("maxVelocityVectorLength");
    b.textureBounds = blur->GetUniformLocation("textureBounds");
    b.velocityBounds = blur->GetUniformLocation("velocityBounds");
    b.textureMapDim = blur->GetUniformLocation("textureMapDim");
    b.velocityMapDim = blur->GetUniformLocation("velocityMapDim");
    b.textureMapTopRight = blur->GetUniformLocation("textureMapTopRight");
    b.velocityMapTopRight = blur->GetUniformLocation("velocityMapTopRight");
    b.maxNumOfSamplesPerPass = blur->GetUniformLocation("maxNumOfSamplesPerPass");
    b.passIndex = blur->GetUniformLocation("passIndex");
    b.useAverageVelocity = blur->GetUniformLocation("useAverageVelocity");
    gl.UseProgram(0);
    blurProgram_ = std::move(blur);

    if (log)
        std::cout << " End MotionBlurRenderer Logs " << std::endl;
    gl.Flush();
}

// The motion-blur driver around the two programs of MotionBlurRenderer: the velocity pass, the
// blur pass and the growth of the ping-pong target.
using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The blur looks up the motion at the pixel it writes, so pixels beside a layer pick up its smear
// only if the map holds motion there too. Drawing the quads larger than the layers provides that
// margin.
constexpr float VelocityQuadEnlargement = 2.5f;

// The list's placement at motion sample `index`; a list with fewer samples stands still at its last.
// A "3D Plane" list is placed again for the sample's camera, so that a list turned towards the
// camera moves with it.
KtMatrix44_32f SampleTransform(const TriangleList& list, const std::vector<GlaroCameraPtr>& cameras,
                               std::size_t index) {
    // The matrices must not be empty: the size minus one below would wrap around.
    // AppendVelocityVertices returns early for such lists.
    const std::vector<KtMatrix44_32f>& matrices = list.geometry.modelMatrices;
    const std::size_t sample = std::min(index, matrices.size() - 1);
    // The camera is chosen by the requested index and not by the clamped one, so a list with a
    // single matrix is still placed once for each of the two cameras.
    if (list.mode == 1 && list.surface && index < cameras.size() && cameras[index]) {
        std::vector<KtPoint3_32f> quad;
        const std::array<KtPoint3_32f, 4> corners = list.surface->BuildLayerQuad(quad);
        KtMatrix44_32f placed;
        SampleMatrix(list, placed, cameras[index]->Frustum().get(), sample, corners);
        return placed;
    }
    return matrices.at(sample);
}

// M . p with w = 1, not divided.
std::array<float, 4> Homogeneous(const KtMatrix44_32f& m, const KtPoint3_32f& p) {
    // Leaving w in place lets the callers test it for zero or a negative sign before they divide.
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r)
        out[std::size_t(r)] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3);
    return out;
}

// Sets the viewport to the rendered size while the matrix takes coordinates in the requested size,
// so a canvas of 1920 requested and 960 rendered pixels is still drawn to in 0 to 1920. The matrix
// comes out in GL's column order, ready for upload without transposing.
void Orthographic(const Canvas& canvas, float out[16]) {
    SetOrthographicViewport(static_cast<std::uint32_t>(std::max(canvas.RequestedWidth(), 0)),
                            static_cast<std::uint32_t>(std::max(canvas.RequestedHeight(), 0)),
                            static_cast<std::int32_t>(canvas.RenderedWidth()),
                            static_cast<std::int32_t>(canvas.RenderedHeight()), 1.0f, out);
}

} // namespace

// Packs a motion into the 0 to 1 range of a colour: the unit direction in RGB, the length as a
// fraction of the maximum in alpha. The motion (3, 4, 0) with a maximum of 10 becomes (0.8, 0.9,
// 0.5, 0.5). Longer motions keep their direction and lose the excess length. maxVelocity must not
// be zero.
std::array<float, 4> MotionBlurRenderer::VelocityColour(const KtVector3_32f& d, float maxVelocity) {
    const float length = d.Length();
    const float clamped = std::min(maxVelocity, length);
    // A motion below the threshold on all axes is not normalised, which avoids dividing by a
    // length of zero; its colour stays near the neutral 0.5 and its alpha near 0.
    const bool moving = std::fabs(d.x) > 1e-5f || std::fabs(d.y) > 1e-5f || std::fabs(d.z) > 1e-5f;
    const KtVector3_32f n = moving ? KtVector3_32f(d.x / length, d.y / length, d.z / length) : d;
    return {(n.x + 1.0f) * 0.5f, (n.y + 1.0f) * 0.5f, (n.z + 1.0f) * 0.5f, clamped / maxVelocity};
}

// Each axis is capped on its own, so the aspect ratio can change: 5000 by 1000 under limits of
// 4096 by 4096 gives 4096 by 1000.
std::array<float, 2> MotionBlurRenderer::NeededTargetSize(float renderedWidth, float renderedHeight,
                                                          const RenderSettings& settings) {
    return {std::min(static_cast<float>(settings.MaxWidth()), renderedWidth),
            std::min(static_cast<float>(settings.MaxHeight()), renderedHeight)};
}

// Appends two triangles for the list, placed at motion sample 0 and coloured with the motion from
// sample 0 to sample 1, and returns the number of vertices added. `largest` is overwritten with
// this list's own longest screen motion, so a caller with several lists has to keep the maximum
// itself.
std::uint32_t MotionBlurRenderer::AppendVelocityVertices(const TriangleList& list, float renderedWidth,
                                                         float renderedHeight, float maxVelocity,
                                                         const std::vector<GlaroCameraPtr>& cameras,
                                                         const KtMatrix44_32f& projection, float enlargement,
                                                         std::vector<float>& vertices, float& largest) {
    // Set before the early return, so that a skipped list reports no motion instead of a leftover
    // value.
    largest = 0.0f;
    if (!list.surface || list.geometry.modelMatrices.empty())
        return 0;
    const LayerSurface& surface = *list.surface;
    std::vector<KtPoint3_32f> quad;
    surface.BuildLayerQuad(quad);
    const float w = static_cast<float>(surface.PostFilteredWidth());
    const float h = static_cast<float>(surface.PostFilteredHeight());
    const float cx = w * 0.5f, cy = h * 0.5f;
    const KtMatrix44_32f m0 = SampleTransform(list, cameras, 0);
    const KtMatrix44_32f m1 = SampleTransform(list, cameras, 1);

    // Corners run bottom row first, then the top row, each from left to right; the index list at
    // the end relies on this order.
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const KtPoint3_32f bare[4] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}};
    float corner[4][9];
    for (std::size_t i = 0; i < 4; ++i) {
        const KtPoint3_32f& q = quad.at(i);
        // Grown about the centre of the filtered surface: with a width of 100 and a factor of 2.5,
        // the edges at 0 and 100 move to -75 and 175.
        const KtPoint3_32f enlarged(cx + (q.x - cx) * enlargement, cy + (q.y - cy) * enlargement, q.z);
        KtPoint3_32f moved = bare[i];
        if (enlargement > 1.0f)
            moved = KtPoint3_32f(cx + (moved.x - cx) * enlargement, cy + (moved.y - cy) * enlargement, 0.0f);
        // The motion is measured on the plain surface rectangle, grown in the same way, while the
        // drawn position comes from the layer quad. Both samples move the same point, so the
        // difference is pure motion.
        const KtPoint3_32f a = kcore::matl::TransformPoint3(m0, moved);
        const KtPoint3_32f b = kcore::matl::TransformPoint3(m1, moved);
        const std::array<float, 4> colour =
            VelocityColour(KtVector3_32f(b.x - a.x, b.y - a.y, b.z - a.z), maxVelocity);
        const KtPoint3_32f placed = kcore::matl::TransformPoint3(m0, enlarged);
        const float values[9] = {placed.x,  placed.y,  placed.z,  texCoords[i][0], texCoords[i][1],
                                 colour[0], colour[1], colour[2], colour[3]};
        // Stored before the test of w, so a corner that cannot be divided still takes part in the
        // quad and is merely left out of the measurement.
        std::memcpy(corner[i], values, sizeof values);

        // The corner's motion on screen, in target pixels.
        std::array<float, 4> p0 = Homogeneous(projection, a);
        std::array<float, 4> p1 = Homogeneous(projection, b);
        if (p0[3] == 0.0f || p1[3] == 0.0f)
            continue;
        // Normalised device coordinates span 2 units, hence the half: a change of 0.1 on a target
        // 1000 pixels wide is 50 pixels.
        const float dx = (p1[0] / p1[3] - p0[0] / p0[3]) * renderedWidth * 0.5f;
        const float dy = (p1[1] / p1[3] - p0[1] / p0[3]) * renderedHeight * 0.5f;
        const float dz = (p1[2] / p1[3] - p0[2] / p0[3]) * 0.5f;
        largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // The map cannot hold more than maxVelocity either; without the cap, PassCount could ask for
    // passes in which every pixel is discarded.
    largest = std::min(maxVelocity, largest);
    // Six vertices of nine floats each.
    vertices.reserve(vertices.size() + 54);
    // The triangles share the diagonal from corner 1 to corner 2 and wind in opposite directions,
    // so face culling would drop one of them.
    for (int index : {0, 1, 2, 1, 2, 3})
        vertices.insert(vertices.end(), corner[index], corner[index] + 9);
    return 6;
}

// Draws the motion of all lists in the range into `scratch`, and leaves largestVelocity and
// movingBox behind for RenderMotionBlurPass.
void MotionBlurRenderer::RenderVelocityTerm(ShaderManager& shaders, const CanvasPtr& scratch,
                                            PingPong& pingPong, std::int32_t assetWidth,
                                            std::int32_t assetHeight, int downsample,
                                            const TriangleListVector& lists, const ListRange& range,
                                            float maxVelocity) {
    const GlApi& gl = Gl();
    const std::shared_ptr<GlaroCamera> camera = cameras_.size() >= 3 ? cameras_[2] : nullptr;
    // The first list of the range decides for all of them: one projection serves the whole draw,
    // so a range should not mix 3D lists with flat ones.
    const bool spatial = range.first >= 0 && static_cast<std::size_t>(range.first) < lists.size() &&
                         lists[std::size_t(range.first)] && lists[std::size_t(range.first)]->mode == 1 &&
                         camera;

    pingPong.AttachTarget(scratch);
    const CanvasPtr target = pingPong.Target();
    target->SetDimensions(assetWidth, assetHeight, downsample);
    pingPong.Clear(shaders);

    KtMatrix44_32f projection;
    float matrix[16];
    if (spatial) {
        gl.Viewport(0, 0, GLsizei(target->RenderedWidth()), GLsizei(target->RenderedHeight()));
        projection = camera->ClipEyeMatrix();
        // The camera matrix is row-major and the upload below passes GL_FALSE for transposing, so
        // it is transposed here; `projection` keeps the row-major form that Homogeneous reads.
        std::memcpy(matrix, projection.Transposed().Data(), sizeof matrix);
    } else {
        Orthographic(*target, matrix);
        // The GL-order matrix back into row-major form for the vertex builders.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                projection(r, c) = matrix[c * 4 + r];
    }

    shaders.UseProgram(velocityProgram_);
    gl.UniformMatrix4fv(velocityUniforms_.clipMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1f(velocityUniforms_.maxVelocityVectorLength, maxVelocity);
    gl.Uniform2f(velocityUniforms_.viewportDims, float(target->RenderedWidth()),
                 float(target->RenderedHeight()));
    // With the texture switched off, the alpha is 1 over each whole enlarged quad, so the map does
    // not follow the transparent parts of a layer.
    gl.Uniform1i(velocityUniforms_.useTexture, 0);

    largestVelocity = 0.0f;
    std::vector<float> vertices;
    std::uint32_t count = 0;
    // A negative first index marks an empty range; the last index is included. An index beyond the
    // lists throws from at().
    if (range.first >= 0)
        for (std::int32_t i = range.first; i <= range.last; ++i) {
            const TriangleListPtr& list = lists.at(std::size_t(i));
            if (!list)
                continue;
            float largest = 0.0f;
            // The vertices of all lists gather in one buffer and go out in a single draw.
            count += AppendVelocityVertices(*list, float(target->RenderedWidth()),
                                            float(target->RenderedHeight()), maxVelocity, cameras_,
                                            projection, VelocityQuadEnlargement, vertices, largest);
            largestVelocity = std::max(largestVelocity, largest);
        }
    // Cleared even when nothing is drawn, so that a box from an earlier call cannot restrict the
    // next blur.
    movingBox.reset();
    if (count != 0) {
        // The vertices' box on the map, as the rasteriser places them; none is known when one lies
        // behind the camera.
        float low[2] = {1.0f, 1.0f}, high[2] = {-1.0f, -1.0f};
        bool known = true;
        for (std::size_t v = 0; known && v + 9 <= vertices.size(); v += 9) {
            const std::array<float, 4> clip =
                Homogeneous(projection, KtPoint3_32f(vertices[v], vertices[v + 1], vertices[v + 2]));
            // With w at or below zero the divided corner no longer bounds the visible triangle, so
            // a single such vertex gives up the box and the blur then covers the whole quad.
            known = clip[3] > 0.0f && std::isfinite(clip[0] / clip[3]) && std::isfinite(clip[1] / clip[3]);
            for (std::size_t a = 0; known && a < 2; ++a) {
                low[a] = std::min(low[a], clip[a] / clip[3]);
                high[a] = std::max(high[a], clip[a] / clip[3]);
            }
        }
        if (known) {
            // The box is widened by one texel on each side. On a map 128 pixels wide, corners at
            // -0.5 and 0.5 give 0.25 to 0.75, and 0.2421875 to 0.7578125 after widening. The lower
            // bound of 1 avoids a division by zero.
            const float texelU = 1.0f / float(std::max(target->RenderedWidth(), 1u));
            const float texelV = 1.0f / float(std::max(target->RenderedHeight(), 1u));
            movingBox =
                std::array<float, 4>{(low[0] + 1.0f) * 0.5f - texelU, (low[1] + 1.0f) * 0.5f - texelV,
                                     (high[0] + 1.0f) * 0.5f + texelU, (high[1] + 1.0f) * 0.5f + texelV};
        }
        // Position, texture coordinate and the velocity colour.
        static const VertexLayout velocityLayout{9, {{0, 3, 0}, {8, 2, 3}, {3, 4, 5}}, false};
        DrawClientVertices(velocityLayout, vertices.data(), count, GL_TRIANGLES);
    }
    shaders.Unbind();
    // Repeats the attach from the start of the pass with the same canvas; from here on the blur
    // pass reads the map through `scratch`.
    pingPong.AttachTarget(scratch);
}

// Sums the blur passes into the cleared target, reading the picture on unit 0 and the velocity map
// on unit 1. maxVelocity has to be the value the map was drawn with, because the shader multiplies
// the stored fraction by it to get pixels back.
void MotionBlurRenderer::RenderMotionBlurPass(ShaderManager& shaders, const CanvasPtr& scratch,
                                              PingPong& pingPong, int downsample, float aspect,
                                              const CanvasPtr& result, float maxVelocity,
                                              bool averageVelocity) {
    const GlApi& gl = Gl();
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, scratch->Texture()->Id());
    // The map holds encoded directions that must not be interpolated: halfway between right (red
    // 1) and left (red 0) lies 0.5, which means no direction at all.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.ActiveTexture(GL_TEXTURE0);

    // Read before the exchange below, after which `result` holds another picture that may have
    // another size.
    const std::int32_t w = result->RequestedWidth();
    const std::int32_t h = result->RequestedHeight();
    pingPong.Target()->SetDimensions(w, h, downsample);
    pingPong.ExchangeSource(result);
    // The passes are added to what the target holds, so it has to start out empty.
    pingPong.Clear(shaders);

    // From here on `result` holds the caller's source, of whatever size that picture was: the
    // draw goes into the target's used area, and reads canvas A, which the exchange bound on unit 0
    // (a bound source the caller drew from is no picture of this pass).
    const Canvas& drawn = *pingPong.Target();
    const Canvas& source = *pingPong.CanvasA();
    const Canvas& velocity = *scratch;
    shaders.UseProgram(blurProgram_);
    float matrix[16];
    Orthographic(drawn, matrix);
    const std::int32_t samples = PassCount(largestVelocity);

    const Uniforms& u = blurUniforms_;
    gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(u.textureMap, 0);
    gl.Uniform1i(u.velocityMap, 1);
    gl.Uniform1f(u.maxVelocityVectorLength, maxVelocity);
    const auto canvasUniforms = [&](const Canvas& canvas, std::int32_t bounds, std::int32_t dim,
                                    std::int32_t topRight) {
        const float b[4] = {canvas.TexCoordMin()[0], canvas.TexCoordMin()[1], canvas.MaxS(), canvas.MaxT()};
        const float aw = static_cast<float>(std::max(canvas.RequestedWidth(), 1));
        const float ah = static_cast<float>(std::max(canvas.RequestedHeight(), 1));
        gl.Uniform4fv(bounds, 1, b);
        // One requested pixel as a step in texture coordinates: a used width of 0.5 for 1000
        // pixels gives 0.0005. The vertical step is also scaled by the aspect, which stretches the
        // blur to match.
        gl.Uniform2f(dim, canvas.MaxS() / aw, canvas.MaxT() / ah * aspect);
        gl.Uniform2f(topRight, canvas.MaxS(), canvas.MaxT());
    };
    canvasUniforms(source, u.textureBounds, u.textureMapDim, u.textureMapTopRight);
    canvasUniforms(velocity, u.velocityBounds, u.velocityMapDim, u.velocityMapTopRight);
    // Has to be the same constant PassCount divides by, or the passes would not cover the whole
    // walk from -L to L.
    gl.Uniform1f(u.maxNumOfSamplesPerPass, SamplesPerPass);
    gl.Uniform1f(u.useAverageVelocity, averageVelocity ? 1.0f : 0.0f);

    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Texture coordinates run from 0 to 1 because the shader scales them itself, separately for
    // the picture and for the map, whose used areas can differ.
    const TexturedQuad quad{0, 0, fw, fh, 0, 0, 1, 1};
    // The samples after the first add only where the map holds motion: they are kept to its box,
    // a pixel wider each side. The averaging reads neighbours, so it keeps the whole quad.
    std::optional<GlRect> later;
    if (movingBox && !averageVelocity && w > 0 && h > 0) {
        // Pixels per unit of the quad's texture coordinates under the viewport Orthographic set.
        const float sx = float(drawn.RenderedWidth()) * fw / float(w);
        const float sy = float(drawn.RenderedHeight()) * fh / float(h);
        const std::array<float, 4>& box = *movingBox;
        // Continuing the 128-pixel example on a target of the same width: 0.2421875 and 0.7578125
        // become 31 and 97, then 30 and 98 with the extra pixel, so the scissor is 68 pixels wide.
        const int x0 = std::max(0, int(std::floor(box[0] * sx)) - 1);
        const int y0 = std::max(0, int(std::floor(box[1] * sy)) - 1);
        // The upper edge is limited while still a float, so a box reaching far off the target does
        // not overflow the integer.
        const int x1 = int(std::min(std::ceil(box[2] * sx) + 1.0f, float(drawn.RenderedWidth())));
        const int y1 = int(std::min(std::ceil(box[3] * sy) + 1.0f, float(drawn.RenderedHeight())));
        // A box entirely outside the target gets a size of zero instead of a negative one, which
        // glScissor rejects.
        later = GlRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // The box is good for one blur only; a blur without a fresh velocity pass draws the whole quad
    // each time.
    movingBox.reset();
    {
        const ScopedBlend accumulate(GlBlend::Of(GL_ONE, GL_ONE));
        for (std::int32_t i = 0; i < samples; ++i) {
            gl.Uniform1f(u.passIndex, static_cast<float>(i));
            // Pass 0 stays unrestricted because it also copies the still pixels; the later passes
            // discard those, so cutting them off loses nothing.
            const ScopedScissor kept(i > 0 ? later : std::nullopt);
            DrawTexturedQuad(quad);
            // Hands each pass to the driver before the next one is queued; the last pass is left
            // out.
            if (i + 1 < samples)
                gl.Flush();
        }
    }
    // The velocity map is a cached texture: it goes back with the filter it was lent with, or the
    // next request it serves samples it texel for texel where a bilinear read was meant.
    gl.ActiveTexture(GL_TEXTURE1);
    // Filter settings apply to the texture bound on the active unit, so the map is bound again
    // before they are changed.
    gl.BindTexture(GL_TEXTURE_2D, scratch->Texture()->Id());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, scratch->Texture()->Filter());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, scratch->Texture()->Filter());
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    shaders.Unbind();

    // Attaching comes before the swap because it works on the target the passes have just drawn
    // into, and the swap changes which canvas is the target.
    pingPong.AttachTarget(result);
    pingPong.Swap();
    // Restores the size saved at the start, since `result` carried the caller's source in between.
    result->SetDimensions(w, h, downsample);
}

// Runs the velocity pass and the blur pass for `result`, then makes sure the ping-pong target is
// large enough for what follows. Without a result canvas nothing happens; the context's shader
// manager must be set.
void MotionBlurRenderer::AccumulateSample(RenderContext& context, PingPong& pingPong, int downsample,
                                          float aspect, ResourceCacheManager& caches,
                                          const TriangleListVector& lists, const ListRange& range,
                                          const CanvasPtr& result) {
    if (!result)
        return;
    ShaderManager& shaders = *context.shaderManager;
    const std::int32_t internalFormat = GlInternalFormatForBPC(pingPong.BitsPerChannel());
    CanvasPtr scratch;
    // The map is allocated at the rendered size, while its dimensions are then given as the
    // requested size plus downsampling, the same units the blur uses for the picture.
    DepthOfFieldRenderer::CreateScratchCanvas(static_cast<std::int32_t>(result->RenderedWidth()),
                                              static_cast<std::int32_t>(result->RenderedHeight()),
                                              internalFormat, pingPong, caches, scratch);
    scratch->SetDimensions(result->RequestedWidth(), result->RequestedHeight(), downsample);
    // Both passes receive the same maximum length, because the map stores lengths as fractions of
    // it.
    RenderVelocityTerm(shaders, scratch, pingPong, result->RequestedWidth(), result->RequestedHeight(),
                       downsample, lists, range, MaxVelocityVectorLength);
    // Averaging is off here, which is what allows the later passes to be limited to the moving
    // box.
    RenderMotionBlurPass(shaders, scratch, pingPong, downsample, aspect, result, MaxVelocityVectorLength,
                         false);

    // Supplies the size limits when the context has no settings of its own.
    const RenderSettings defaults;
    const std::array<float, 2> needed = NeededTargetSize(
        static_cast<float>(result->RenderedWidth()), static_cast<float>(result->RenderedHeight()),
        context.renderSettings ? *context.renderSettings : defaults);
    // Looked up after the blur pass, whose swap has changed which canvas is the target.
    const KtTexturePtr targetTexture = pingPong.Target()->Texture();
    // One axis that is too small is enough: a need of 1920 by 1080 against a texture of 2048 by
    // 1024 fails on the height, and the new canvas is requested at 1920 by 1080.
    if (needed[0] > static_cast<float>(targetTexture->Width()) ||
        static_cast<float>(targetTexture->Height()) < needed[1]) {
        CanvasPtr grown;
        DepthOfFieldRenderer::CreateScratchCanvas(static_cast<std::int32_t>(needed[0]),
                                                  static_cast<std::int32_t>(needed[1]), internalFormat,
                                                  pingPong, caches, grown);
        grown->SetDimensions(result->RequestedWidth(), result->RequestedHeight(), downsample);
        pingPong.AttachTarget(grown);
    } else {
        // The texture is large enough, so only its used area is set, and both branches end with a
        // target of the result's dimensions.
        pingPong.Target()->SetDimensions(result->RequestedWidth(), result->RequestedHeight(), downsample);
    }
    Gl().Flush();
}

} // namespace oxel::glaro::lib
