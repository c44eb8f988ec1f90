/*
 * Builds sixteen GL shader programs once, in the constructor, and afterwards switches between them
 * by index. One static table pairs each index with a name and two GLSL sources, and the same index
 * selects the linked program and its cached uniform locations. Drawing calls Use, which binds the
 * program and sets its uniforms, then issues the draw, then calls Unuse. A GL context must be
 * current throughout.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <kcore/gl/ShaderSources.h>

#include <iostream>

namespace kcore::gl {

namespace {

// Holds addresses of the source strings, not copies, so those strings must outlive the table.
struct TableEntry {
    const char* name;
    const std::string* vertex;
    const std::string* fragment;
};

// A row's position is its program index, so rows must stay in step with the constants compared
// against n, such as FragCoord for row 14.
const std::array<TableEntry, KtShaderProgramTable::Count>& Entries() {
    using namespace kcore::glsl;
    static const std::array<TableEntry, KtShaderProgramTable::Count> entries = {{
        {"Default", &PositionVertexShader, &WhiteFragmentShader},
        {"TextureRGBStraight", &TexCoordVertexShader, &TextureRGBStraightFragmentShader},
        {"TextureRGBStraightA", &TexCoordVertexShader, &TextureRGBStraightAFragmentShader},
        {"TextureRGBA", &TexCoordVertexShader, &TextureRGBAFragmentShader},
        {"TextureRGBAPreMult", &TexCoordVertexShader, &TextureRGBAPreMultFragmentShader},
        {"TextureRRR1", &TexCoordVertexShader, &TextureRRR1FragmentShader},
        {"TextureGGG1", &TexCoordVertexShader, &TextureGGG1FragmentShader},
        {"TextureBBB1", &TexCoordVertexShader, &TextureBBB1FragmentShader},
        {"TextureRRRA", &TexCoordVertexShader, &TextureRRRAFragmentShader},
        {"TextureGGGA", &TexCoordVertexShader, &TextureGGGAFragmentShader},
        {"TextureBlueA", &TexCoordVertexShader, &TextureBlueAFragmentShader},
        {"TextureAAAA", &TexCoordVertexShader, &TextureAAAAFragmentShader},
        {"ColorRGBA", &ColorTexCoordVertexShader, &ColorRGBAFragmentShader},
        {"TextureColorRGBA", &ColorTexCoordVertexShader, &TextureColorRGBAFragmentShader},
        {"FragCoord", &PositionVertexShader, &FragCoordFragmentShader},
        {"DepthMapCopy", &TexCoordVertexShader, &DepthMapCopyFragmentShader},
    }};
    return entries;
}

// The order in which the table is built (and its log written).
constexpr int kBuildOrder[KtShaderProgramTable::Count] = {0, 14, 3, 4,  1,  2,  5,  6,
                                                          7, 8,  9, 10, 11, 13, 12, 15};

} // namespace

// A negative index or one past 15 throws std::out_of_range through at(), as in the two source
// getters.
const char* KtShaderProgramTable::Name(int n) {
    return Entries().at(n).name;
}
const std::string& KtShaderProgramTable::VertexSource(int n) {
    return *Entries().at(n).vertex;
}
const std::string& KtShaderProgramTable::FragmentSource(int n) {
    return *Entries().at(n).fragment;
}

KtShaderProgramTable::KtShaderProgramTable(bool log) {
    const GlApi& gl = Gl();
    for (const int n : kBuildOrder) {
        if (log)
            std::cout << " ShaderProgramTable-" << Name(n) << " Log " << std::endl;
        auto program = std::make_shared<KtShaderProgram>(VertexSource(n), FragmentSource(n), log);
        // Attribute locations take effect only at linking, so every binding comes before Link.
        // Vertex setup must use the same slots: 0 position, 3 colour, 8 texture coordinates.
        program->BindAttribLocation(0, "in_Position");
        if (n != Default && n != FragCoord)
            program->BindAttribLocation(8, "in_TexCoord");
        if (n == ColorRGBA || n == TextureColorRGBA)
            program->BindAttribLocation(3, "in_Color");
        program->Link(log);
        program->Use();
        // Uniform locations exist only once the program is linked; looking them up here spares Use
        // a query by name per draw.
        Locations& locations = locations_[n];
        locations.clipEyeMatrix = program->GetUniformLocation("clipEyeMatrix");
        if (n != Default && n != ColorRGBA)
            locations.textureMap = program->GetUniformLocation("textureMap");
        if (n == FragCoord)
            locations.baseTextureDim = program->GetUniformLocation("baseTextureDim");
        gl.UseProgram(0);
        programs_[n] = std::move(program);
    }
    if (log)
        std::cout << " End ShaderProgramTable Log " << std::endl;
    gl.Flush();
}

// Uniforms go to the current program, so it is bound before they are set. The matrix is passed
// untransposed, so GL reads its 16 floats column by column. The values a and b matter only for
// FragCoord.
void KtShaderProgramTable::Use(int n, const float clipEyeMatrix[16], std::uint32_t textureUnit, float a,
                               float b) const {
    const auto& gl = Gl();
    const Locations& locations = locations_.at(n);
    programs_.at(n)->Use();
    gl.UniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, clipEyeMatrix);
    // A sampler takes a unit's number, not its enum: GL_TEXTURE3 becomes 3.
    if (n != Default && n != ColorRGBA)
        gl.Uniform1i(locations.textureMap, GLint(textureUnit - GL_TEXTURE0));
    if (n == FragCoord)
        gl.Uniform2f(locations.baseTextureDim, a, b);
}

// Leaves no program bound, whichever index was in use.
void KtShaderProgramTable::Unuse(int) const {
    Gl().UseProgram(0);
}

} // namespace kcore::gl
