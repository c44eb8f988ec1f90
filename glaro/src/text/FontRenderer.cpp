/*
 * Draws the glyphs of a text layer as plain triangles, or measures the box their ink covers. The
 * free DrawTextLayer walks the tokens for both uses, so measured and drawn positions agree.
 * FontRenderer builds two shader programs at construction, slot 0 without lights and slot 1 with
 * them, and uses one text layout for its draws. TextProgram draws with slot 0 or with a caller's
 * program, while DrawLitGlyphs picks the slot by whether its light range is empty. Stroke bands
 * live in the shared outlines and are set to the wanted width during the walk.
 */
#include <compositing/Blend.h>
#include <compositing/Compositor.h>
#include <compositing/LayerPrograms.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <text/FontRenderer.h>

#include <kcore/gl/ShaderSources.h>
#include <project/FontCache.h>

#include <array>
#include <cmath>
#include <iostream>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using oxel::project::TextLayer;

namespace {

// Glyph vertices: x, y on attribute 0 (z 0 and w 1 from the attribute's defaults).
const VertexLayout& GlyphVertexLayout() {
    static const VertexLayout layout{2, {{0, 2, 0}}, false};
    return layout;
}

void UploadMatrix(std::int32_t location, const KtMatrix44_32f& matrix) {
    const KtMatrix44_32f transposed = matrix.Transposed();
    Gl().UniformMatrix4fv(location, 1, GL_FALSE, transposed.Data());
}

// Sends the colour when it differs from the one last sent in any component (a NaN always differs).
void SendColourIfChanged(std::int32_t location, const kcore::KtColorRGBA_32f& colour,
                         std::array<float, 4>& last) {
    const std::array<float, 4> value{colour.R, colour.G, colour.B, colour.A};
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i)
        same = same && value[i] == last[i];
    if (same)
        return;
    last = value;
    Gl().Uniform4fv(location, 1, value.data());
}

void DrawFloats(const std::vector<float>& floats, std::size_t count, const KtVertexBufferObject* stream) {
    // The count is cut to what the array holds and to whole x, y pairs: 13 floats become 12, which
    // is six vertices or two triangles. Below 6 floats there is no triangle to draw.
    const std::size_t n = std::min(count, floats.size()) & ~std::size_t(1);
    if (n < 6)
        return;
    DrawVertices(stream, GlyphVertexLayout(), floats.data(), std::int64_t(n / 2));
}

} // namespace

std::string GlyphVertexSource(const LightShaderSource* source) {
    std::string text;
    if (source)
        text += "uniform vec2 AmbientDiffuse;\nuniform vec2 SpecularShininess;\nuniform vec4 EmissiveColor;\n"
                "uniform vec2 IsIllumIsShadowReceiver;\n" +
                glsl::LayerNormalDeclarations();
    text +=
        "in vec4 in_Position;\nvarying vec3 ecPos;\nuniform mat4 clipEyeMatrix, eyeMatrix, cursorMatrix;\n";
    if (source)
        text += "uniform mat3 normalMatrix;\n";
    // cursorMatrix places the single glyph and changes with each one, while the other two stay for
    // the layer. ecPos is the eye-space position that the fog and light code read.
    text += "void main()\n{\n"
            "\tmat4 eyeCursorMat = eyeMatrix * cursorMatrix;\n"
            "\tecPos = (eyeCursorMat * in_Position).xyz;\n"
            "\tgl_Position = clipEyeMatrix * cursorMatrix * in_Position;\n";
    // Every glyph faces +z in its own space; the material is constant over a text layer.
    if (source)
        text += "\tComputeLayerNormal(normalMatrix, vec3(0.0, 0.0, 1.0));\n"
                "\tex_ADSS.xy = AmbientDiffuse;\n"
                "\tex_ADSS.zw = SpecularShininess;\n"
                "\tex_EmissiveColor = EmissiveColor.rgb;\n"
                "\tex_IsIllumIsShadowReceiver = IsIllumIsShadowReceiver;\n";
    return text + "}\n";
}

std::string GlyphFragmentSource(const LightShaderSource* source) {
    std::string text;
    if (source)
        text += source->FragmentLightCode(GlyphLightBudget);
    text += FogFunctionSource() + kcore::glsl::NearestInterpPreMultSource +
            "uniform sampler2D previousLightMap;\n"
            "uniform vec2 prevLightMapDim;\n"
            "uniform int usePrevLightMap, isFinalPass;\n"
            "uniform vec4 fontFillColor;\n"
            "varying vec3 ecPos;\n"
            "void main()\n{\n"
            "\tvec4 outputColor = fontFillColor;\n";
    // Earlier light is added with its alpha zeroed and the sum is clamped to 1. In the final pass,
    // with lightType[0] above 0 and isIllum below 0.1, the sum is inverted and scaled by the fill:
    // a sum of 0.25 on a fill of 0.8 gives 0.8 x 0.75 = 0.6. With isIllum above 0.1 the emissive
    // colour is added instead, scaled by the fill's alpha. Just rgb is copied out, so the alpha
    // stays that of the fill.
    if (source)
        text +=
            "\tvec4 previousLight = vec4(0.0, 0.0, 0.0, 0.0);\n"
            "\tif (usePrevLightMap > 0)\n"
            "\t\tpreviousLight = NearestInterpPreMult(gl_FragCoord.xy, prevLightMapDim, previousLightMap);\n"
            "\tpreviousLight.a = 0.0;\n"
            "\tvec4 illuminant = clamp(Illuminant(fontFillColor, ecPos) + previousLight, 0.0, 1.0);\n"
            "\tif (lightType[0] > 0.0 && isIllum < 0.1 && isFinalPass == 1)\n"
            "\t{\n"
            "\t\tilluminant.rgb = vec3(1.0, 1.0, 1.0) - illuminant.rgb;\n"
            "\t\tilluminant = fontFillColor * illuminant;\n"
            "\t}\n"
            "\toutputColor.rgb = illuminant.rgb;\n"
            "\tif (lightType[0] > 0.0 && isIllum > 0.1 && isFinalPass == 1)\n"
            "\t\toutputColor.rgb += ex_EmissiveColor * fontFillColor.a;\n";
    return text + "\tgl_FragColor = ComputeFoggedFragment(outputColor, ecPos);\n}\n";
}

void DrawGlyphFill(const CharacterOutline& glyph, const KtVertexBufferObject* stream) {
    for (const GlyphPolygon& polygon : glyph.polygons)
        DrawFloats(polygon.triangleVertices, polygon.triangleVertices.size(), stream);
}

void DrawGlyphStroke(const CharacterOutline& glyph, const KtVertexBufferObject* stream) {
    for (const PolyLine& line : glyph.polyLines) {
        if (line.strokeFloatCount < 6)
            continue;
        DrawFloats(line.strokeTriangles, std::size_t(line.strokeFloatCount), stream);
        // Very wide bands make many large triangles: let the driver start on them.
        if (line.strokeWidth > 300.0f)
            Gl().Flush();
    }
}

KtMatrix44_32f TextOffsetMatrix(const TextLayer& layer) {
    return KtMatrix44_32f::Translation(layer.MinX(), layer.MinY(), 0.0f);
}

void DrawTextLayer(TextLayout& layout, const KtVertexBufferObject* stream, std::int32_t matrixLocation,
                   std::int32_t colourLocation, const KtMatrix44_32f& glyphTransform,
                   const KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer, GlyphInk* ink,
                   bool draw) {
    if (!layer)
        return;
    // The walk below reads the line metrics and wrap flags of the layout, so they are built for
    // this layer first.
    layout.BuildTextLayerGlyphs(layer, layer->CursorPosition());
    // A red of -1 matches no ordinary colour, so the first glyph sends its own even if the layer
    // before was drawn with another program.
    layout.drawColour = {-1.0f, 0.0f, 0.0f, 0.0f};
    const float H = layer->Height();
    const std::size_t lines = layout.lineMetrics.size();
    std::size_t line = 0;
    bool lineOpen = false;
    float accumulated = 0.0f;
    std::size_t character = 0;
    KtMatrix44_32f current = baseMatrix;

    // Moves to the next line; false when there is none or it reaches the bottom of the box.
    auto nextLine = [&]() {
        const std::size_t next = lineOpen ? line + 1 : 0;
        if (next >= lines)
            return false;
        line = next;
        lineOpen = true;
        const TextLayout::LineMetric& metric = layout.lineMetrics[line];
        current = baseMatrix * KtMatrix44_32f::Translation(metric.x, H - accumulated - metric.height, 0.0f);
        accumulated += metric.height;
        return H > accumulated;
    };

    for (const TextLayer::Token* t = layer->Text().First().get(); t; t = t->Next().get()) {
        // A paragraph token opens a line itself; text that starts without one opens its first line
        // at the first character.
        if (t->Type() == TextLayer::Paragraph) {
            if (!nextLine())
                return;
            continue;
        }
        if (t->Type() != TextLayer::Character)
            continue;
        // A flag of 0 means that the character starts a new line. The first character after a
        // paragraph token mustn't carry it, or a second line would be opened.
        const bool wraps =
            character < layout.charContinuesLine.size() && layout.charContinuesLine[character] == 0;
        // Counted before a possible skip, so that a character without a glyph still uses up its
        // flag.
        ++character;
        if ((!lineOpen || wraps) && !nextLine())
            return;
        const CharacterFont font = layout.FontOf(*t);
        CharacterOutlinePtr glyph;
        // A failed lookup draws nothing and leaves the pen where it is.
        if (!layout.LookUp(t->Character(), font, glyph))
            continue;
        // Read from the right, a glyph point is offset by glyphTransform, moved along the line and
        // then taken through baseMatrix. current stays free of glyphTransform, or the offset would
        // add up from glyph to glyph.
        const KtMatrix44_32f placement = current * glyphTransform;
        std::array<float, 16> inkMatrix{};
        if (ink)
            inkMatrix = (ink->clip * placement).Transposed().Elements();
        const kcore::KtColorRGBA_32f none{0.0f, 0.0f, 0.0f, 0.0f};
        if (draw) {
            UploadMatrix(matrixLocation, placement);
            SendColourIfChanged(colourLocation, t->Format() ? t->Format()->FillColor : none,
                                layout.drawColour);
            DrawGlyphFill(*glyph, stream);
        }
        if (ink)
            for (const GlyphPolygon& polygon : glyph->polygons)
                ink->box.AddPoints(polygon.triangleVertices.data(), polygon.triangleVertices.size() / 2, 2, 2,
                                   inkMatrix.data(), ink->viewport);
        if (font.strokeWidth != 0.0f) {
            // The outline is shared through the cache, so the band is set to this text's width
            // just before it is used; another text may have left a different one.
            glyph->strokeWidth = font.strokeWidth;
            for (PolyLine& polyLine : glyph->polyLines)
                polyLine.SetStrokeWidth(font.strokeWidth);
            if (draw) {
                SendColourIfChanged(colourLocation, t->Format() ? t->Format()->StrokeColor : none,
                                    layout.drawColour);
                DrawGlyphStroke(*glyph, stream);
            }
            if (ink)
                for (const PolyLine& polyLine : glyph->polyLines)
                    if (polyLine.strokeFloatCount >= 6)
                        ink->box.AddPoints(polyLine.strokeTriangles.data(),
                                           std::size_t(polyLine.strokeFloatCount) / 2, 2, 2, inkMatrix.data(),
                                           ink->viewport);
        }
        // The pen moves by advance plus tracking in the line's own space: 20 and 2 put the next
        // glyph 22 further on.
        current =
            current * KtMatrix44_32f::Translation(glyph->advance.x + font.tracking, glyph->advance.y, 0.0f);
    }
}

void TextProgram::DrawText(const KtVertexBufferObjectPtr& stream, ShaderManager& shaders,
                           const KtMatrix44_32f& clipMatrix, const KtMatrix44_32f& baseMatrix,
                           const oxel::project::TextLayerPtr& layer, GlyphInk* ink) {
    const GlApi& gl = Gl();
    const KtShaderProgramPtr program = renderer_.programs[0];
    const GlyphProgramLocations& at = renderer_.locations[0];
    shaders.UseProgram(program);
    UploadMatrix(at.clipEyeMatrix, clipMatrix);
    UploadMatrix(at.eyeMatrix, KtMatrix44_32f());
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A program keeps its uniforms between draws, and DrawLitGlyphs may have left the values of a
    // Fog in this same slot 0, so both fog uniforms are zeroed.
    gl.Uniform4fv(renderer_.fogUniforms[0][0], 1, zero);
    gl.Uniform4fv(renderer_.fogUniforms[0][1], 1, zero);
    {
        const ScopedBlend over(GlBlend::Of(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
        if (layer)
            renderer_.DrawTextLayer(stream, at.cursorMatrix, at.fontFillColor, TextOffsetMatrix(*layer),
                                    baseMatrix, layer, ink);
    }
    shaders.ReleaseProgram();
}

void TextProgram::MeasureInk(const KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer,
                             GlyphInk& ink) {
    // With draw false the walk skips its drawing calls, so the stream is null and the locations go
    // unused. It still sets stroke widths on the shared outlines.
    if (layer && renderer_.layout)
        lib::DrawTextLayer(*renderer_.layout, nullptr, -1, -1, TextOffsetMatrix(*layer), baseMatrix, layer,
                           &ink, false);
}

void TextProgram::DrawTextPlain(const KtVertexBufferObjectPtr& stream, std::int32_t matrixLocation,
                                std::int32_t colourLocation, const KtMatrix44_32f& baseMatrix,
                                const oxel::project::TextLayerPtr& layer) {
    // The caller's program must be current, as the two locations belong to it, and blending is
    // left as the caller set it.
    if (layer)
        renderer_.DrawTextLayer(stream, matrixLocation, colourLocation, TextOffsetMatrix(*layer), baseMatrix,
                                layer);
}

FontRenderer::FontRenderer(std::shared_ptr<oxel::project::FontCache> fontCache) {
    // The lit build fills lightUniforms and reads the light source, so both must exist before
    // BuildProgram is called. A GL context has to be current from here on.
    lightUniforms = std::make_shared<std::vector<std::int32_t>>();
    lightSource = std::make_shared<LightShadowMapShaderSource>();
    if (LogShaders)
        std::cout << " FontRenderer Log " << std::endl;
    BuildProgram(0, nullptr);
    BuildProgram(1, lightSource.get());
    font = std::make_shared<FreeTypeFont>(std::move(fontCache));
    // This pointer shares ownership of the font while pointing at the layout inside it, so holding
    // the layout keeps the font alive.
    layout = std::shared_ptr<TextLayout>(font, &font->Layout());
    Gl().Flush();
}

void FontRenderer::BuildProgram(int variant, const LightShaderSource* source) {
    auto program =
        std::make_shared<KtShaderProgram>(GlyphVertexSource(source), GlyphFragmentSource(source), LogShaders);
    // Attribute bindings take effect at linking, so they come before Link. Index 0 is the one
    // GlyphVertexLayout uses.
    program->BindAttribLocation(0, "in_Position");
    if (source)
        BindLightingAttributes(*program);
    program->Link(LogShaders);
    if (LogShaders)
        std::cout << " End FontRenderer Log " << std::endl;
    program->Use();
    GlyphProgramLocations& at = locations[std::size_t(variant)];
    at.clipEyeMatrix = program->GetUniformLocation("clipEyeMatrix");
    at.eyeMatrix = program->GetUniformLocation("eyeMatrix");
    if (source)
        at.normalMatrix = program->GetUniformLocation("normalMatrix");
    at.fontFillColor = program->GetUniformLocation("fontFillColor");
    at.cursorMatrix = program->GetUniformLocation("cursorMatrix");
    // Light and material locations are held once, for the lit program, so the unlit build leaves
    // them alone.
    if (source) {
        source->GetLightUniformLocations(GlyphLightBudget, *program, lightUniforms);
        materialUniforms = {program->GetUniformLocation("AmbientDiffuse"),
                            program->GetUniformLocation("SpecularShininess"),
                            program->GetUniformLocation("EmissiveColor"),
                            program->GetUniformLocation("IsIllumIsShadowReceiver")};
    }
    GetFogUniformLocations(*program, fogUniforms[std::size_t(variant)]);
    Gl().UseProgram(0);
    programs[std::size_t(variant)] = std::move(program);
}

std::int32_t FontRenderer::LightCapacity() const {
    return lib::LightCapacity(lightSource);
}

void FontRenderer::DrawTextLayer(const KtVertexBufferObjectPtr& stream, std::int32_t matrixLocation,
                                 std::int32_t colourLocation, const KtMatrix44_32f& glyphTransform,
                                 const KtMatrix44_32f& baseMatrix, const oxel::project::TextLayerPtr& layer,
                                 GlyphInk* ink) {
    lib::DrawTextLayer(*layout, stream.get(), matrixLocation, colourLocation, glyphTransform, baseMatrix,
                       layer, ink);
}

void FontRenderer::DrawLitGlyphs(const KtVertexBufferObjectPtr& stream, ShaderManager& shaders,
                                 std::int32_t blendMode, const float targetSize[2],
                                 const KtMatrix44_32f& clipMatrix, const KtMatrix44_32f& eyeMatrix,
                                 const KtMatrix44_32f& modelMatrix, const oxel::project::TextLayerPtr& layer,
                                 const LightList& lights, const LightRange& range,
                                 const ShadowMapLookup* shadowMaps, const MaterialProperties& properties,
                                 const CanvasPtr& previousLightMap, std::uint32_t previousLightMapUnit,
                                 const Fog& fog, bool lightsOn, bool shadowsOn) {
    const GlApi& gl = Gl();
    const bool lit = !range.IsEmpty();
    const std::size_t variant = lit ? 1 : 0;
    const KtShaderProgramPtr program = programs[variant];
    const GlyphProgramLocations& at = locations[variant];
    shaders.UseProgram(program);
    UploadMatrix(at.clipEyeMatrix, clipMatrix * eyeMatrix);
    UploadMatrix(at.eyeMatrix, eyeMatrix);
    if (lit) {
        const KtMatrix44_32f normal = NormalMatrix(eyeMatrix);
        // GL takes the 3x3 matrix column by column: row 2 of column 1 goes to index 5.
        float columns[9];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                columns[3 * c + r] = normal(r, c);
        gl.UniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, columns);
        // The lights are first cleared with an empty list and range, because uniforms of an
        // earlier draw would persist. If the material doesn't use lighting, this cleared state is
        // what the glyphs are drawn with.
        SetLightUniforms(LightCapacity(), *lightUniforms, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE0,
                         LightList(), LightRange{0, -1});
    }
    // Mode 1 blends with the factors the caller has set.
    GlBlend factors = GlStateRecord::Blending().blend;
    // Mode 0 covers by alpha and mode 2 adds, so 0.3 drawn on 0.5 gives 0.8. Other values keep the
    // factors read above, like mode 1.
    if (blendMode == 0)
        factors = GlBlend::Of(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (blendMode == 2)
        factors = GlBlend::Of(GL_ONE, GL_ONE);
    std::vector<TextureBinding> textures;
    if (lit && properties.UsesLighting()) {
        textures =
            SetLightAndShadowUniforms(LightCapacity(), *lightUniforms, eyeMatrix, targetSize,
                                      previousLightMap, previousLightMapUnit, lights, range, shadowMaps);
        properties.SetUniforms(materialUniforms.data(), lightsOn, shadowsOn);
        // GL applies the bind and the wrap settings to the active unit, so the unit is chosen
        // first. Clamping to the edge makes lookups beyond the map return its edge texels.
        for (const TextureBinding& binding : textures) {
            gl.ActiveTexture(GLenum(GL_TEXTURE0 + binding.unit));
            gl.BindTexture(binding.texture->Target(), binding.texture->Id());
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl.ActiveTexture(GL_TEXTURE0);
    }
    fog.SetUniforms(fogUniforms[variant].data());
    if (layer) {
        const ScopedBlend over(factors);
        DrawTextLayer(stream, at.cursorMatrix, at.fontFillColor, TextOffsetMatrix(*layer), modelMatrix,
                      layer);
    }
    // Wrap modes belong to the texture object and would otherwise stay with later users of the
    // map. The list is empty when no lighting was set up, and then there is nothing to undo.
    if (!textures.empty()) {
        for (const TextureBinding& binding : textures) {
            // The shadow map gets its wrap mode back before it is unbound.
            gl.ActiveTexture(GLenum(GL_TEXTURE0 + binding.unit));
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            gl.BindTexture(binding.texture->Target(), 0);
        }
        gl.ActiveTexture(GL_TEXTURE0);
    }
    shaders.Unbind();
    gl.Flush();
}

} // namespace oxel::glaro::lib
