#pragma once
// What text drawing needs on the GPU: the two glyph programs (flat colour, unlit and lit by the
// scene's lights), their uniform locations, the light code of the lit one and the font that
// supplies the glyph outlines. Text layers are drawn glyph by glyph: each glyph's fill triangles,
// and the band of its stroke when its format has one, placed by the layout's lines and the
// advances of the glyphs before it.
//
// Made once by the renderer with its context current; every draw runs on the engine's GL thread.

#include <compositing/LightShaderSource.h>
#include <compositing/LightUniforms.h>
#include <core/Canvas.h>
#include <core/RenderSettings.h>
#include <geometry/ScreenBox.h>
#include <gl/KtVertexBufferObject.h>
#include <glaro/gl/KtShaderProgram.h>
#include <records/LightData.h>
#include <records/MaterialProperties.h>
#include <text/CharacterOutline.h>
#include <text/FreeTypeFont.h>
#include <text/TextLayout.h>

#include <kcore/matl/KtMatrix.h>
#include <project/TextLayer.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {
class FontCache;
}

namespace oxel::glaro::lib {

class ShaderManager;
class FontRenderer;

// The uniform locations of one glyph program; -1 where the program has no such uniform.
struct GlyphProgramLocations {
    std::int32_t clipEyeMatrix = -1;
    std::int32_t eyeMatrix = -1;
    std::int32_t normalMatrix = -1;
    std::int32_t fontFillColor = -1;
    std::int32_t cursorMatrix = -1;
};

// The GLSL of the glyph programs; with a light source, the lit variant with its light code for the
// glyph budget (57, 17, 3, 1).
std::string GlyphVertexSource(const LightShaderSource* source);
std::string GlyphFragmentSource(const LightShaderSource* source);

// Emits a glyph's fill triangles (each fill list of at least three vertices) and the triangles of its
// stroke bands (a flush after each band of a stroke wider than 300), two floats per vertex on
// attribute 0: through the stream buffer when one is given, else from client memory.
void DrawGlyphFill(const CharacterOutline& glyph, const kcore::gl::KtVertexBufferObject* stream);
void DrawGlyphStroke(const CharacterOutline& glyph, const kcore::gl::KtVertexBufferObject* stream);

// Where a draw's glyphs land: the pixels of `viewport` that every fill and stroke vertex drawn
// reaches through `clip` (the draw's clip matrix, for column vectors) and the glyph's placement.
struct GlyphInk {
    kcore::matl::KtMatrix44_32f clip;
    PixelRect viewport;
    ScreenBox box{viewport};
};

// Lays the layer out and draws every glyph that lies above the bottom of its box with the program
// in use: cursorMatrix = base x the line's and the pen's placement x glyphTransform, fontFillColor
// only when it changes (the layout's remembered colour is reset first). A character without a
// format is drawn in the fallback font; one that no font has is skipped without moving the pen.
// With `ink`, the vertices drawn are added to its box as well; without `draw`, they only go into
// the ink (nothing reaches GL).
void DrawTextLayer(TextLayout& layout, const kcore::gl::KtVertexBufferObject* stream,
                   std::int32_t matrixLocation, std::int32_t colourLocation,
                   const kcore::matl::KtMatrix44_32f& glyphTransform,
                   const kcore::matl::KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer,
                   GlyphInk* ink = nullptr, bool draw = true);

// The translation by the text box's smallest x and y: glyphs are laid out from the box's corner.
kcore::matl::KtMatrix44_32f TextOffsetMatrix(const oxel::project::TextLayer& layer);

// The flat text pass: the font renderer's unlit program with a projection and no eye transform or
// fog, glyphs alpha-blended over the target.
class TextProgram {
public:
    explicit TextProgram(FontRenderer& renderer) : renderer_(renderer) {}

    // Program current, clipEyeMatrix = the clip matrix, eyeMatrix = identity, fog cleared, blending
    // (source alpha, one minus source alpha) while the layer is drawn from its box's corner placed
    // by the base matrix; then blending off with (one, one) and no program. With `ink` (its clip
    // matrix the draw's), the glyphs' pixels go into its box.
    void DrawText(const kcore::gl::KtVertexBufferObjectPtr& stream, ShaderManager& shaders,
                  const kcore::matl::KtMatrix44_32f& clipMatrix,
                  const kcore::matl::KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer,
                  GlyphInk* ink = nullptr);
    // The pixels DrawText with `ink` would put into its box, without drawing.
    void MeasureInk(const kcore::matl::KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer,
                    GlyphInk& ink);
    // The same glyphs with only the caller's program and uniforms (the shadow casters' pass).
    void DrawTextPlain(const kcore::gl::KtVertexBufferObjectPtr& stream, std::int32_t matrixLocation,
                       std::int32_t colourLocation, const kcore::matl::KtMatrix44_32f& baseMatrix,
                       const oxel::project::TextLayerPtr& layer);

private:
    FontRenderer& renderer_;
};

class FontRenderer {
public:
    // Builds the unlit then the lit glyph program (" FontRenderer Log " and their logs when the
    // shader log switch is on), then the font. Throws KtGLSLexception when a program fails and what
    // the FreeTypeFont constructor throws.
    explicit FontRenderer(std::shared_ptr<oxel::project::FontCache> fontCache);
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // How many lights one lit draw takes: LightCapacity of the light source.
    std::int32_t LightCapacity() const;

    // The layer's glyphs with the unlit program (empty range) or the lit one, blended by mode 0
    // (source alpha, one minus source alpha) or 2 (one, one; any other mode keeps the blend function
    // set before). clipEyeMatrix = clip x eye, eyeMatrix = eye, normalMatrix from eye. With lights
    // and a lit or shadowed material: the range's lights, their shadow maps (bound with edge
    // clamping for the draw) and the material; the previous light map is read only when the list
    // has more lights than one draw takes. Afterwards blending is off with (one, one), unit 0
    // active, no program current. A range outside the light list throws std::out_of_range.
    void DrawLitGlyphs(const kcore::gl::KtVertexBufferObjectPtr& stream, ShaderManager& shaders,
                       std::int32_t blendMode, const float targetSize[2],
                       const kcore::matl::KtMatrix44_32f& clipMatrix,
                       const kcore::matl::KtMatrix44_32f& eyeMatrix,
                       const kcore::matl::KtMatrix44_32f& modelMatrix,
                       const oxel::project::TextLayerPtr& layer, const LightList& lights,
                       const LightRange& range, const ShadowMapLookup* shadowMaps,
                       const MaterialProperties& properties, const CanvasPtr& previousLightMap,
                       std::uint32_t previousLightMapUnit, const Fog& fog, bool lightsOn, bool shadowsOn);

    // DrawTextLayer with this renderer's layout.
    void DrawTextLayer(const kcore::gl::KtVertexBufferObjectPtr& stream, std::int32_t matrixLocation,
                       std::int32_t colourLocation, const kcore::matl::KtMatrix44_32f& glyphTransform,
                       const kcore::matl::KtMatrix44_32f& baseMatrix,
                       const oxel::project::TextLayerPtr& layer, GlyphInk* ink = nullptr);

    TextProgram FlatTextProgram() { return TextProgram(*this); }

    // 0 unlit, 1 lit.
    std::array<kcore::gl::KtShaderProgramPtr, 2> programs;
    std::array<GlyphProgramLocations, 2> locations;
    FreeTypeFontPtr font;
    // The lit program's light uniforms (entries 4 to 15 and the shadow entries).
    LightUniformTable lightUniforms;
    // AmbientDiffuse, SpecularShininess, EmissiveColor, IsIllumIsShadowReceiver of the lit program.
    std::array<std::int32_t, 4> materialUniforms{-1, -1, -1, -1};
    std::array<FogLocations, 2> fogUniforms{FogLocations{-1, -1}, FogLocations{-1, -1}};
    LightShaderSourcePtr lightSource;
    // The layout the draws lay text out with: the font's own.
    std::shared_ptr<TextLayout> layout;

private:
    void BuildProgram(int variant, const LightShaderSource* source);
};

using FontRendererPtr = std::shared_ptr<FontRenderer>;

} // namespace oxel::glaro::lib
