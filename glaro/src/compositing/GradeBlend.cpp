/*
 * Writes the GLSL of the program that lays a graded picture over the picture beneath it through a
 * mask, and drives that program around a draw. The two source functions produce the text a
 * GradeBlend is built with; Use picks the program form for the draw's filter, uploads the uniforms
 * and switches the textures to nearest filtering. Draw relies on that state, so it belongs between
 * Use and End. Filtering is state of the bound textures, so the same textures have to stay on
 * units 0 to 2 until End has put them back to linear.
 */
#include <compositing/GradeBlend.h>
#include <compositing/LayerPrograms.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>

#include <kcore/gl/ShaderSources.h>

#include <iostream>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

const char* const GradeDeclarations = "uniform sampler2D blendMap, baseMap, maskMap;\n"
                                      "uniform vec2 baseMapDim, maskMapDim;\n"
                                      "uniform vec2 blendMapDim, blendContentDim;\n"
                                      "varying vec4 ex_TexCoordTexFuncFilter;\n"
                                      "varying vec4 ex_TexEnvColor;\n";

// The base and the mask are looked up by window position, not by the layer's texture coordinate,
// so both must line up with the render target pixel for pixel. Of the mask just the alpha counts.
const char* const GradeMainHead =
    "void main()\n"
    "{\n"
    "\tvec4 base = NearestInterpPreMult(gl_FragCoord.xy, baseMapDim, baseMap);\n"
    "\tfloat mask = NearestInterpPreMult(gl_FragCoord.xy, maskMapDim, maskMap).a;\n";

// The mode formulas work on colour without its alpha: a premultiplied blend of (0.2, 0.1, 0.0,
// 0.5) becomes (0.4, 0.2, 0.0). At zero alpha the division is skipped and the colour stays as
// read. The base colour is used undivided.
const char* const StraightBlend = "\tvec3 baseRGB = base.rgb;\n"
                                  "\tvec3 blendRGB = blend.rgb;\n"
                                  "\tif (blend.a > 0.0)\n"
                                  "\t\tblendRGB = blend.rgb / blend.a;\n";

// The clamp comes before the mask mix, so an out-of-range mode result cannot leak past the mask.
// With result 0.8, base 0.4 and mask 0.25 the pixel is 0.8 * 0.25 + 0.4 * 0.75 = 0.5; a mask of 0
// leaves the base unchanged.
const char* const GradeMainEnd = "\t gl_FragColor = clamp(result,0.0,1.0)*mask + base*(1.0-mask);\n}\n";

// The loop ends with unit 2 active, which a caller that needs another unit has to undo.
void SetFilters(GLint filter) {
    const GlApi& gl = Gl();
    for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
        gl.ActiveTexture(unit);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
}

} // namespace

// The function and filter pair travels in the last two components of the texture coordinate
// varying; the sampling statements of the fragment text read the filter from its alpha.
std::string GradeVertexSource() {
    return "in vec4 in_Position;\n"
           "in vec2 in_TexCoord;\n"
           "in vec2 in_TexFuncFilter;\n"
           "in vec4 in_TexEnvColor;\n"
           "varying vec4 ex_TexCoordTexFuncFilter;\n"
           "varying vec4 ex_TexEnvColor;\n"
           "uniform mat4 clipEyeMatrix;\n"
           "void main()\n"
           "{\n"
           "\tex_TexCoordTexFuncFilter = vec4(in_TexCoord, in_TexFuncFilter);\n"
           "\tex_TexEnvColor = in_TexEnvColor;\n"
           "\tgl_Position = clipEyeMatrix * in_Position;\n"
           "}\n";
}

// The order of the pieces matters: the sampling statements declare `blend`, which the
// straight-colour lines divide, and the mode's lines then read blendRGB and baseRGB and must
// declare `result` for the closing line.
std::string GradeFragmentSource(std::int32_t mode) {
    if (mode < 0 || mode > 19)
        throw std::out_of_range("No grade program for mode " + std::to_string(mode));
    std::string text =
        std::string(GradeDeclarations) + kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource;
    // Of the mode formulas, the one for mode 4 alone reads `white`.
    if (mode == 4)
        text += "vec3 white = vec3(1.0,1.0,1.0);\n";
    text += kcore::glsl::BilinearInterpPreMultSource + kcore::glsl::NearestInterpPreMultSource +
            GradeMainHead + glsl::LayerSampleStatements() + StraightBlend;
    switch (mode) {
    case 0:
        text += "\tvec4 result = blend;\n";
        break;
    case 1:
        // The noise is a hash of the texture coordinate, so a pixel gets the same value each time
        // the same geometry is drawn. An alpha of 0.5 keeps the layer's colour where the noise is
        // below 0.5; from 0.9 upwards the noise no longer matters.
        text += "\tfloat noise = fract(sin(dot(ex_TexCoordTexFuncFilter.xy, vec2(12.9898,78.233))) * "
                "43758.5453);\n"
                "\tvec4 result = vec4(0.0,0.0,0.0,1.0);\n"
                "\tif (noise < blend.a)\n"
                "\t\tresult = vec4(blendRGB, 1.0);\n"
                "\tif (blend.a <= 0.1)\n"
                "\t\tresult = vec4(0.0,0.0,0.0,1.0);\n"
                "\tif (blend.a >= 0.9)\n"
                "\t\tresult = vec4(blendRGB, 1.0);\n";
        break;
    case 2:
        // The sum can pass 1, as 0.7 + 0.6 = 1.3 does; the clamp in the closing line brings it
        // back to 1.0.
        text += "\tvec4 result = vec4(blend.rgb + base.rgb, blend.a);\n";
        break;
    default:
        // X is a straight colour, so it is multiplied by the alpha again here. The base enters
        // afterwards through the mask mix.
        text += glsl::BlendModeColour(mode) + "\tvec4 result = vec4(X * blend.a, blend.a);\n";
        break;
    }
    return text + GradeMainEnd;
}

GradeBlend::GradeBlend(std::string vertexSource, std::string fragmentSource)
    : programs_(std::move(vertexSource), std::move(fragmentSource), " GradeBlend Log ",
                " End grade blend Log ") {}

void GradeBlend::Use(ShaderManager& manager, const float clipEyeMatrix[16], const float blendContentDim[2],
                     const float blendMapDim[2], std::uint32_t blendUnit, const float baseMapDim[2],
                     std::uint32_t baseUnit, const float maskMapDim[2], std::uint32_t maskUnit,
                     DrawSelectors selectors) {
    // The grade program reads the filter alone, so only the filter tells its forms apart.
    selectors = DrawSelectors{selectors.filter};
    // The attribute numbers must be those of the flat layer layout that Draw passes; a differing
    // number would feed an input from the wrong floats.
    const bool built = programs_.Select(selectors, [](KtShaderProgram& program) {
        program.BindAttribLocation(0, "in_Position");
        program.BindAttribLocation(8, "in_TexCoord");
        program.BindAttribLocation(TexFuncFilterAttribute, "in_TexFuncFilter");
        program.BindAttribLocation(3, "in_TexEnvColor");
    });
    Form& form = programs_.Current();
    manager.UseProgram(form.program);
    // Locations are looked up once per built form and kept with it. The order of the names is the
    // index order of the uploads below, so a name moved here must move there too. A uniform the
    // linked form does not use has location -1, and GL ignores uploads to it.
    if (built) {
        const char* const names[] = {"clipEyeMatrix", "blendMapDim", "blendContentDim", "blendMap",
                                     "baseMap",       "baseMapDim",  "maskMap",         "maskMapDim"};
        for (std::size_t i = 0; i < form.locations.size(); ++i)
            form.locations[i] = form.program->GetUniformLocation(names[i]);
    }
    const std::array<std::int32_t, 8>& locations = form.locations;
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(locations[0], 1, GL_FALSE, clipEyeMatrix);
    gl.Uniform2fv(locations[1], 1, blendMapDim);
    gl.Uniform2fv(locations[2], 1, blendContentDim);
    // A sampler uniform takes the unit's index, not its enum: GL_TEXTURE2 becomes 2.
    gl.Uniform1i(locations[3], GLint(blendUnit - GL_TEXTURE0));
    gl.Uniform1i(locations[4], GLint(baseUnit - GL_TEXTURE0));
    gl.Uniform2fv(locations[5], 1, baseMapDim);
    gl.Uniform1i(locations[6], GLint(maskUnit - GL_TEXTURE0));
    gl.Uniform2fv(locations[7], 1, maskMapDim);
    // This sets units 0, 1 and 2 whatever units were passed in, so the three textures have to be
    // bound before the call.
    SetFilters(GL_NEAREST);
}

void GradeBlend::Draw(std::int32_t count, const float* vertices) const {
    DrawVertices(nullptr, FlatLayerLayout(), vertices, count);
}

void GradeBlend::End(ShaderManager& manager) const {
    // SetFilters leaves unit 2 active, which is why unit 0 is selected again after it.
    SetFilters(GL_LINEAR);
    Gl().ActiveTexture(GL_TEXTURE0);
    manager.Unbind();
}

void GradeBlend::SetUniform(std::int32_t location, std::int32_t value) {
    Gl().Uniform1i(location, value);
}

void GradeBlend::SetMatrixUniform(std::int32_t location, std::int32_t size, const float* values) {
    const GlApi& gl = Gl();
    if (size == 2)
        gl.UniformMatrix2fv(location, 1, GL_FALSE, values);
    else if (size == 3)
        gl.UniformMatrix3fv(location, 1, GL_FALSE, values);
    else if (size == 4)
        gl.UniformMatrix4fv(location, 1, GL_FALSE, values);
}

void GradeBlend::SetVectorUniform(std::int32_t location, std::int32_t components, const float* values) {
    const GlApi& gl = Gl();
    switch (components) {
    case 1:
        gl.Uniform1fv(location, 1, values);
        break;
    case 2:
        gl.Uniform2fv(location, 1, values);
        break;
    case 3:
        gl.Uniform3fv(location, 1, values);
        break;
    case 4:
        gl.Uniform4fv(location, 1, values);
        break;
    default:
        break;
    }
}

void GradeBlend::BindFrameBuffer(std::uint32_t name) {
    Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, name);
}

} // namespace oxel::glaro::lib
