#pragma once
// The GPU side of the 3D views' reference grid and axis lines: the grid's extent and line spacing,
// the two programs (a grid plane with major, minor and coloured centre lines; a single axis line),
// their uniform locations and the program each of the six grid kinds draws with. Both programs
// fade the lines with the distance from the camera. The renderer builds one with its other
// programs; the world-grid material draws with it.

#include <glaro/gl/KtShaderProgram.h>

#include <array>
#include <cstdint>
#include <string>

namespace oxel::glaro::lib {

// The uniform locations of one grid program; entries a program does not use are -1.
struct GridUniforms {
    std::int32_t clipEyeMatrix = -1;
    std::int32_t cameraPos = -1;
    std::int32_t useDistAtten = -1;
    std::int32_t planeNormal = -1;
    std::int32_t majorGridSize = -1;
    std::int32_t minorGridSize = -1;
    std::int32_t horizLineColor = -1;
    std::int32_t vertLineColor = -1;
    std::int32_t lineColor = -1;
};

class WorldGrid {
public:
    // Builds both programs (attributes in_Position 0, in_TexCoord 8, in_Normal 2) with the GL context
    // current; a compile or link failure throws KtGLSLexception. With logShaders the build is
    // framed by " WorldGrid Log " and " End World Grid Log " on standard output.
    explicit WorldGrid(bool logShaders);

    // Grid kinds 0 to 2 (planes) draw with program 0, kinds 3 to 5 (axis lines) with program 1.
    int ProgramOfKind(std::int32_t kind) const { return programOfKind[static_cast<std::size_t>(kind)]; }

    float extent = 50000.0f;
    float majorSpacing = 400.0f;
    float minorSpacing = 40.0f;
    std::array<std::int32_t, 6> programOfKind{0, 0, 0, 1, 1, 1};
    std::array<kcore::gl::KtShaderProgramPtr, 2> programs;
    std::array<GridUniforms, 2> uniforms;

    // The sources, for the build and for tests.
    static std::string VertexSource();
    static std::string GridFragmentSource();
    static std::string AxisLineFragmentSource();
};

} // namespace oxel::glaro::lib
