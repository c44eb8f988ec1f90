#pragma once
// The sixteen basic programs, addressed by number: textured or coloured quads with a channel
// selection (the viewer's channel display, copies between canvases, depth copies, solid fills).

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtShaderProgram.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kcore::gl {

class GLARO_API KtShaderProgramTable {
public:
    enum Program : int {
        Default = 0,
        TextureRGBStraight = 1,
        TextureRGBStraightA = 2,
        TextureRGBA = 3,
        TextureRGBAPreMult = 4,
        TextureRRR1 = 5,
        TextureGGG1 = 6,
        TextureBBB1 = 7,
        TextureRRRA = 8,
        TextureGGGA = 9,
        TextureBlueA = 10,
        TextureAAAA = 11,
        ColorRGBA = 12,
        TextureColorRGBA = 13,
        FragCoord = 14,
        DepthMapCopy = 15,
        Count = 16,
    };

    // Uniform locations of a table program; entries a program does not have stay 0.
    struct Locations {
        std::int32_t clipEyeMatrix = 0;
        std::int32_t textureMap = 0;
        std::int32_t baseTextureDim = 0;
    };

    // Builds, binds, links and looks up all sixteen; with log on, writes a heading before each and
    // a closing line after the last. Throws KtGLSLexception when one fails.
    explicit KtShaderProgramTable(bool log);

    const KtShaderProgramPtr& ProgramAt(int n) const { return programs_.at(n); }
    // Makes program n current with its clip-eye matrix uploaded as given (row by row: transpose
    // first for GL's column order), its sampler on the texture unit (GL_TEXTURE0 + i) unless the
    // program has none, and for program 14 its vec2 (a, b).
    void Use(int n, const float clipEyeMatrix[16], std::uint32_t textureUnit, float a, float b) const;
    // Leaves no program current.
    void Unuse(int n) const;
    const Locations& LocationsAt(int n) const { return locations_.at(n); }

    static const char* Name(int n);
    static const std::string& VertexSource(int n);
    static const std::string& FragmentSource(int n);

private:
    std::array<KtShaderProgramPtr, Count> programs_;
    std::array<Locations, Count> locations_;
};

using KtShaderProgramTablePtr = std::shared_ptr<KtShaderProgramTable>;

} // namespace kcore::gl
