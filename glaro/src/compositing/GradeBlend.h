#pragma once
// The program with which a grade layer's graded picture is blended over the picture beneath it
// through the layer's mask: per pixel clamp(mode(base, graded), 0, 1) x mask + base x (1 - mask).
// One per blend mode, built at its first use.

#include <compositing/LayerPrograms.h>
#include <compositing/SpecialisedPrograms.h>
#include <glaro/gl/KtShaderProgram.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::glaro::lib {

class ShaderManager;

// The grade vertex program: position, texture coordinate, texture function and filter, tint.
std::string GradeVertexSource();
// The grade fragment program of blend mode 0 to 19 (Screen declares `white`); any other mode
// throws std::out_of_range.
std::string GradeFragmentSource(std::int32_t mode);

class GradeBlend {
public:
    GradeBlend(std::string vertexSource, std::string fragmentSource);
    GradeBlend(const GradeBlend&) = delete;
    GradeBlend& operator=(const GradeBlend&) = delete;

    // Builds the program at the first use (between " GradeBlend Log " and " End grade blend Log "
    // when LogShaders is on), makes it current, sets the eight uniforms (the matrix as 16 floats in
    // GL order) and nearest filtering on units 0, 1 and 2, leaving unit 2 active. With the filter
    // every vertex of the coming draw shares, the program is a form specialised on it, built at its
    // first use the same way. A build failure throws KtGLSLexception and leaves no program, so the
    // next use builds and throws again.
    void Use(ShaderManager& manager, const float clipEyeMatrix[16], const float blendContentDim[2],
             const float blendMapDim[2], std::uint32_t blendUnit, const float baseMapDim[2],
             std::uint32_t baseUnit, const float maskMapDim[2], std::uint32_t maskUnit,
             DrawSelectors selectors = {});
    // `count` vertices of 10 floats (position 2, texture coordinate 2, function and filter 2,
    // tint 4) from client memory as GL_TRIANGLES.
    void Draw(std::int32_t count, const float* vertices) const;
    void Draw(const float* vertices, std::int32_t count) const { Draw(count, vertices); }
    // Linear filtering on units 0, 1 and 2, unit 0 active, the program released.
    void End(ShaderManager& manager) const;

    // Uniform uploads to the program in use: an integer; a size x size matrix of 2, 3 or 4 (16
    // floats given as GL takes them); a vector of 1 to 4 floats. Any other size sets nothing.
    static void SetUniform(std::int32_t location, std::int32_t value);
    static void SetMatrixUniform(std::int32_t location, std::int32_t size, const float* values);
    static void SetVectorUniform(std::int32_t location, std::int32_t components, const float* values);
    // glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name).
    static void BindFrameBuffer(std::uint32_t name);

    // The program of the last use (the general one before any).
    const kcore::gl::KtShaderProgramPtr& Program() const { return programs_.Current().program; }
    const std::string& VertexSource() const { return programs_.VertexSource(); }
    const std::string& FragmentSource() const { return programs_.FragmentSource(); }

private:
    struct Form {
        kcore::gl::KtShaderProgramPtr program;
        // clipEyeMatrix, blendMapDim, blendContentDim, blendMap, baseMap, baseMapDim, maskMap, maskMapDim.
        std::array<std::int32_t, 8> locations{-1, -1, -1, -1, -1, -1, -1, -1};
    };

    SpecialisedPrograms<Form> programs_;
};

using GradeBlendPtr = std::shared_ptr<GradeBlend>;

} // namespace oxel::glaro::lib
