// Text layers on llvmpipe, each against bare work in the same run, so the figures to read are the
// ratios:
//   TextLayer / BareTriangles: a 2,000-character text layer in DejaVu Sans at 20 pixels laid out
//     and drawn by the flat text pass into a 1920 x 1088 target with the glyph cache warm, against
//     one draw of the same number of triangles with a flat-colour program.
//   TextLayerMissingStyle / TextLayerFallbackInstalled: the same layer asking for a style that is
//     not installed (so drawn in the fallback font), against the layer asking for the fallback font
//     itself; a missing font costs nothing once its fallback is known.
//   BuildOutlines / DecomposeOnly: the outlines of DejaVu Sans's 95 printable ASCII characters at
//     40 pixels built from an empty cache (glyph load, flattening, cleaning, grouping,
//     triangulation), against loading and decomposing the same glyphs with FreeType alone.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_text

#include "GlBenchmarkMain.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtFrameBuffer.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>
#include <glaro/lib/FontRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/ShaderManager.h>

#include <project/FontCache.h>
#include <project/TextLayer.h>

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using oxel::project::TextLayer;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
constexpr int kCharacters = 2000;

std::wstring DejaVuSans(const oxel::project::FontCache& cache) {
    for (const auto& font : cache.FontStyles(L"DejaVu Sans"))
        if (font.fullName == L"DejaVu Sans")
            return cache.FontFilePath(font);
    return {};
}

struct Fixture {
    std::shared_ptr<oxel::project::FontCache> cache = std::make_shared<oxel::project::FontCache>();
    std::wstring path = DejaVuSans(*cache);
    std::shared_ptr<ShaderManager> shaders = std::make_shared<ShaderManager>(false);
    std::unique_ptr<FontRenderer> fonts = std::make_unique<FontRenderer>(cache);
    oxel::project::TextLayerPtr layer;
    // The same text in a style that is not installed, and in the font it falls back to.
    oxel::project::TextLayerPtr missingStyle;
    oxel::project::TextLayerPtr fallbackInstalled;
    KtTexturePtr target;
    KtFrameBufferPtr frameBuffer;
    KtMatrix44_32f projection;
    // The glyph triangles of the layer, placed, for the bare draw.
    std::vector<float> triangles;
    KtShaderProgramPtr flat;

    static oxel::project::TextLayerPtr MakeLayer(const std::wstring& family, const std::wstring& style) {
        auto made = TextLayer::Create(L"Text", kWidth, kHeight);
        auto format = std::make_shared<TextLayer::Format>();
        format->Family = family;
        format->Style = style;
        format->Size = 20;
        format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
        const std::string words = "The quick brown fox jumps over the lazy dog; 0123456789 (A-Z) {a-z} ";
        made->Text().Append(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
        for (int i = 0; i < kCharacters; ++i) {
            if (i % 400 == 399)
                made->Text().Append(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
            else
                made->Text().Append(TextLayer::CreateCharToken(
                    static_cast<unsigned short>(words[std::size_t(i) % words.size()]), format,
                    kcore::KtID()));
        }
        return made;
    }

    Fixture() {
        layer = MakeLayer(L"DejaVu Sans", L"DejaVu Sans");
        for (const auto& font : cache->FontFamilies())
            if (cache->FontFilePath(font) == fonts->font->FallbackFontPath()) {
                fallbackInstalled = MakeLayer(font.familyName, font.fullName);
                missingStyle = MakeLayer(font.familyName, font.familyName + L" Not Installed");
            }
        target = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA,
                                             GL_UNSIGNED_BYTE, GL_NEAREST);
        frameBuffer = std::make_shared<KtFrameBuffer>();
        frameBuffer->Bind();
        frameBuffer->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
        float columns[16];
        SetOrthographicViewport(kWidth, kHeight, kWidth, kHeight, 1.0f, columns);
        std::array<float, 16> elements;
        std::copy(columns, columns + 16, elements.begin());
        projection = KtMatrix44_32f(elements).Transposed();

        // Warm the cache, then gather the same triangles the pass draws, each glyph moved by its
        // pen position (what the cursor matrix does on the GPU).
        DrawText();
        TextLayout& layout = fonts->font->Layout();
        layout.BuildTextLayerGlyphs(layer, nullptr);
        float pen = 0.0f;
        for (const TextLayer::Token* t = layer->Text().First.get(); t; t = t->Next.get()) {
            if (t->Type != TextLayer::Character)
                continue;
            CharacterOutlinePtr glyph;
            if (!layout.LookUp(t->Character, layout.FontOf(*t), glyph))
                continue;
            for (const GlyphPolygon& polygon : glyph->polygons)
                for (std::size_t i = 0; i + 1 < polygon.triangleVertices.size(); i += 2) {
                    triangles.push_back(polygon.triangleVertices[i] + pen);
                    triangles.push_back(polygon.triangleVertices[i + 1] + 500.0f);
                }
            pen = pen > 1800.0f ? 0.0f : pen + glyph->advance.x;
        }
        flat = std::make_shared<KtShaderProgram>(
            "in vec4 in_Position;\nuniform mat4 clipEyeMatrix;\nvoid main()\n{\n\tgl_Position = "
            "clipEyeMatrix * "
            "in_Position;\n}\n",
            "uniform vec4 fontFillColor;\nvoid main()\n{\n\tgl_FragColor = fontFillColor;\n}\n", false);
        flat->BindAttribLocation(0, "in_Position");
        flat->Link(false);
    }

    void DrawText() { DrawText(layer); }
    void DrawText(const oxel::project::TextLayerPtr& text) {
        fonts->FlatTextProgram().DrawText(nullptr, *shaders, projection,
                                          KtMatrix44_32f::Translation(kWidth / 2.0f, kHeight / 2.0f, 0),
                                          text);
        glFinish();
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void TextLayer2000(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state)
        f.DrawText();
    state.counters["triangles"] = double(f.triangles.size() / 6);
}
BENCHMARK(TextLayer2000)->Name("TextLayer")->Unit(benchmark::kMillisecond)->UseRealTime();

void BareTriangles(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const KtMatrix44_32f transposed = f.projection.Transposed();
    for (auto _ : state) {
        f.flat->Use();
        glUniformMatrix4fv(f.flat->GetUniformLocation("clipEyeMatrix"), 1, GL_FALSE, transposed.Data());
        const float white[4] = {1, 1, 1, 1};
        glUniform4fv(f.flat->GetUniformLocation("fontFillColor"), 1, white);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, f.triangles.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(f.triangles.size() / 2));
        glDisableVertexAttribArray(0);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_BLEND);
        glUseProgram(0);
        glFinish();
    }
    state.counters["triangles"] = double(f.triangles.size() / 6);
}
BENCHMARK(BareTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawLayer(benchmark::State& state, const oxel::project::TextLayerPtr Fixture::*which) {
    Fixture& f = *FixtureSlot();
    const oxel::project::TextLayerPtr& text = f.*which;
    if (!text) {
        state.SkipWithError("the fallback font is not among the listed fonts");
        return;
    }
    f.DrawText(text); // warms the glyph cache
    for (auto _ : state)
        f.DrawText(text);
}
void TextLayerFallbackInstalled(benchmark::State& state) {
    DrawLayer(state, &Fixture::fallbackInstalled);
}
BENCHMARK(TextLayerFallbackInstalled)->Unit(benchmark::kMillisecond)->UseRealTime();
void TextLayerMissingStyle(benchmark::State& state) {
    DrawLayer(state, &Fixture::missingStyle);
}
BENCHMARK(TextLayerMissingStyle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BuildOutlines(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    FreeTypeFont& font = *f.fonts->font;
    CharacterOutlinePtr outline;
    font.GetCharacterOutline('A', f.path, 40.0f, 0.0f, outline);
    for (auto _ : state) {
        state.PauseTiming();
        font.CharacterCache()->Remove(f.path);
        state.ResumeTiming();
        for (std::uint16_t c = 32; c < 127; ++c)
            benchmark::DoNotOptimize(font.GetCharacterOutline(c, f.path, 40.0f, 0.0f, outline));
    }
}
BENCHMARK(BuildOutlines)->Unit(benchmark::kMicrosecond);

int Noop(const FT_Vector*, void*) {
    return 0;
}
int NoopConic(const FT_Vector*, const FT_Vector*, void*) {
    return 0;
}
int NoopCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) {
    return 0;
}

void DecomposeOnly(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, std::filesystem::path(f.path).string().c_str(), 0, &face);
    FT_Set_Pixel_Sizes(face, 40, 40);
    const FT_Outline_Funcs functions = {&Noop, &Noop, &NoopConic, &NoopCubic, 0, 0};
    for (auto _ : state) {
        for (FT_ULong c = 32; c < 127; ++c) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT);
            FT_Outline_Decompose(&face->glyph->outline, &functions, nullptr);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(DecomposeOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_text", FixtureSlot());
}
