/*
 * Assembles the GLSL text of two line-drawing programs, builds them and stores their uniform
 * locations. One vertex source feeds both fragment sources, which splice in the shared varyings,
 * line function and distance fade as text, so a name changed in one piece has to change in the
 * others. Index 0 means the plane grid and 1 the axis line in programs, uniforms and programOfKind
 * alike.
 */
#include <glaro/gl/GlApi.h>
#include <materials/WorldGrid.h>

#include <iostream>
#include <memory>

namespace oxel::glaro::lib {

using kcore::gl::KtShaderProgram;

namespace {

// 0 on a line and towards 1 between lines, for lines gridSize times across the coordinate's unit
// range, smoothed over five screen-space derivatives of the coordinate.
const char* const kGridLineParam = R"(
float ComputeGridLineParam(float gridSize, vec2 coord, vec2 offset)
{
    vec2 sawtooth = fract(coord * gridSize + offset);
    vec2 triangle = abs(2.0 * sawtooth - vec2(1.0, 1.0));
    float dpX = length(vec2(dFdx(coord.x), dFdy(coord.x)));
    float dpY = length(vec2(dFdx(coord.y), dFdy(coord.y)));
    vec2 edge = vec2(dpX * gridSize * 5.0, dpY * gridSize * 5.0);
    vec2 square = smoothstep(-edge, edge, triangle);
    return min(square.x, square.y);
}
)";

// Full strength up to the fade start, nothing past the fade end; useDistAtten 0 turns it off.
const char* const kDistanceFade = R"(
    float depthScale = clamp((fogDistance.y - length(worldPos - cameraPosOnGrid)) /
                             (fogDistance.y - fogDistance.x), 0.0, 1.0);
    depthScale = depthScale * useDistAtten + (1.0 - useDistAtten);
)";

// Names and types must match those in VertexSource, or the programs fail to link.
const char* const kFragmentVaryings = R"(
varying vec3 worldPos;
varying vec2 ex_TexCoord;
varying vec2 fogDistance;
varying vec3 cameraPosOnGrid;
)";

// Attribute locations take effect only at the next link, so this has to run before Link.
void BindAttributes(KtShaderProgram& program) {
    program.BindAttribLocation(0, "in_Position");
    program.BindAttribLocation(8, "in_TexCoord");
    program.BindAttribLocation(2, "in_Normal");
}

} // namespace

// Vertices must arrive already in world space, as in_Position becomes worldPos unchanged. d is the
// camera's signed distance from the plane through the origin; subtracting d * planeNormal projects
// the camera onto that plane, which needs a unit normal. At d = 5000 heightScale is 2 and the fade
// runs from 6000 to 14000. The clamps keep its end beyond its start, so the fade's divisor stays
// positive.
std::string WorldGrid::VertexSource() {
    return R"(
in vec3 in_Position;
in vec2 in_TexCoord;
in vec3 in_Normal;
uniform mat4 clipEyeMatrix;
uniform vec3 cameraPos;
uniform vec3 planeNormal;
varying vec3 worldPos;
varying vec2 ex_TexCoord;
varying vec2 fogDistance;
varying vec3 cameraPosOnGrid;
void main()
{
    float d = dot(planeNormal, cameraPos - vec3(0.0, 0.0, 0.0));
    cameraPosOnGrid = cameraPos - d * planeNormal;
    float heightScale = 1.0 + abs(d / 5000.0);
    fogDistance.x = clamp(3000.0 * heightScale, 3000.0, 90000.0);
    fogDistance.y = clamp(7000.0 * heightScale, 7000.0, 100000.0);
    ex_TexCoord = in_TexCoord;
    worldPos = in_Position;
    gl_Position = clipEyeMatrix * vec4(in_Position, 1.0);
}
)";
}

// A line lies where fract gives 0.5. With 125 major divisions the centre coordinate 0.5 gives
// 62.5, and with 1250 minor ones the added 0.5 offset gives 625.5, so both grids have a line
// there. On a line smoothstep returns 0.5, so an unfaded major line gets alpha 0.5 / 0.6, about
// 0.83. Minor lines fade with the square of depthScale. Colours are premultiplied, so max compares
// like with like.
std::string WorldGrid::GridFragmentSource() {
    return std::string(kFragmentVaryings) + R"(
uniform float useDistAtten;
uniform vec3 horizLineColor;
uniform vec3 vertLineColor;
uniform float MajorGridSize;
uniform float MinorGridSize;
)" + kGridLineParam +
           R"(
void main()
{
)" + kDistanceFade +
           R"(
    float MajorGridLineAlpha = 1.0 * depthScale;
    float MinorGridLineAlpha = 0.5 * depthScale * depthScale;
    float BackgroundAlpha = 0.0;
    vec3 lineColor = vec3(1.0, 1.0, 1.0);
    if (abs(ex_TexCoord.y - 0.5) < 1.5 * length(vec2(dFdx(ex_TexCoord.y), dFdy(ex_TexCoord.y))))
        lineColor = horizLineColor;
    if (abs(ex_TexCoord.x - 0.5) < 1.5 * length(vec2(dFdx(ex_TexCoord.x), dFdy(ex_TexCoord.x))))
        lineColor = vertLineColor;
    float majorGridT = ComputeGridLineParam(MajorGridSize, ex_TexCoord, vec2(0.0, 0.0));
    float minorGridT = ComputeGridLineParam(MinorGridSize, ex_TexCoord, vec2(0.5, 0.5));
    float alpha = mix(MajorGridLineAlpha, BackgroundAlpha, majorGridT);
    alpha = alpha > 0.6 ? 1.0 : alpha / 0.6;
    vec4 major = vec4(lineColor * alpha, alpha);
    alpha = mix(MinorGridLineAlpha, BackgroundAlpha, minorGridT);
    vec4 minor = vec4(vec3(1.0, 1.0, 1.0) * alpha, alpha);
    vec4 combined = max(major, minor);
    if (combined.a == 0.0)
        discard;
    gl_FragColor = combined;
}
)";
}

// Grid size 3 puts a line on the strip's centre, since 0.5 * 3 = 1.5. Fragments beside the centre
// band are not discarded but written with alpha 0.
std::string WorldGrid::AxisLineFragmentSource() {
    return std::string(kFragmentVaryings) + R"(
uniform vec3 lineColor;
uniform float useDistAtten;
)" + kGridLineParam +
           R"(
void main()
{
    vec4 colour = vec4(lineColor * 0.00001, 0.0);
    if (abs(ex_TexCoord.x - 0.5) < 1.5 * length(vec2(dFdx(ex_TexCoord.x), dFdy(ex_TexCoord.x))))
    {
)" + kDistanceFade +
           R"(
        float alpha = mix(depthScale, 0.0, ComputeGridLineParam(3.0, ex_TexCoord, vec2(0.0, 0.0)));
        alpha = alpha > 0.6 ? 1.0 : alpha / 0.6;
        colour = vec4(lineColor * alpha, alpha);
        if (alpha == 0.0)
            discard;
    }
    gl_FragColor = colour;
}
)";
}

WorldGrid::WorldGrid(bool logShaders) {
    if (logShaders)
        std::cout << " WorldGrid Log " << std::endl;
    const std::string sources[2] = {GridFragmentSource(), AxisLineFragmentSource()};
    for (int i = 0; i < 2; ++i) {
        auto program = std::make_shared<KtShaderProgram>(VertexSource(), sources[i], logShaders);
        BindAttributes(*program);
        program->Link(logShaders);
        programs[static_cast<std::size_t>(i)] = program;
    }
    if (logShaders)
        std::cout << " End World Grid Log " << std::endl;

    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    for (int i = 0; i < 2; ++i) {
        const KtShaderProgram& program = *programs[static_cast<std::size_t>(i)];
        GridUniforms& u = uniforms[static_cast<std::size_t>(i)];
        gl.UseProgram(program.Id());
        u.clipEyeMatrix = program.GetUniformLocation("clipEyeMatrix");
        u.cameraPos = program.GetUniformLocation("cameraPos");
        u.useDistAtten = program.GetUniformLocation("useDistAtten");
        u.planeNormal = program.GetUniformLocation("planeNormal");
        // lineColor is a uniform in the axis source but a local variable in the grid source.
        // Locations left at -1 are ignored by glUniform calls.
        if (i == 0) {
            u.majorGridSize = program.GetUniformLocation("MajorGridSize");
            u.minorGridSize = program.GetUniformLocation("MinorGridSize");
            u.horizLineColor = program.GetUniformLocation("horizLineColor");
            u.vertLineColor = program.GetUniformLocation("vertLineColor");
        } else {
            u.lineColor = program.GetUniformLocation("lineColor");
        }
    }
    gl.UseProgram(0);
}

} // namespace oxel::glaro::lib
