// Text layers on llvmpipe, each against bare work in the same run, so the figures to read are the
// ratios:
//   TextLayer / BareTriangles: a 2,000-character text layer in DejaVu Sans at 20 pixels laid out
//     and drawn by the flat text pass into a 1920 x 1088 target with the glyph cache warm, against
//     one draw of the same number of triangles with a flat-colour program.
//   TextLayerMissingStyle / TextLayerFallbackInstalled: the same layer asking for a style that is
//     not installed (so drawn in the fallback font), against the layer asking for the fallback font
//     itself; a missing font costs nothing once its fallback is known.
//   BuildOutlines / BareOutlines: one character typed into a text of 20 or 2,000 characters: the
//     typed glyph's outline built and every other character's outline found, against FreeType and
//     GLU's tessellator building the one glyph and a hash table finding the rest (see below).
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_text

#include "GlBenchmarkMain.h"
#include "Machine.h"

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>
#include <text/FontRenderer.h>

#include <project/FontCache.h>
#include <project/TextLayer.h>

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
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
        made->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
        for (int i = 0; i < kCharacters; ++i) {
            if (i % 400 == 399)
                made->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
            else
                made->AppendToken(TextLayer::CreateCharToken(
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
        for (const TextLayer::Token* t = layer->Text().First().get(); t; t = t->Next().get()) {
            if (t->Type() != TextLayer::Character)
                continue;
            CharacterOutlinePtr glyph;
            if (!layout.LookUp(t->Character(), layout.FontOf(*t), glyph))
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

// ---- a text change: the outlines a layer's walk asks for after one character is typed ----
//
// The text holds n characters: 20 in one size (a title), or 2,000 in the printable ASCII set at 20,
// 30 and 40 pixels (a styled text: body, subheadings, headings). The last character is the one just
// typed, an e-acute found nowhere else in the text. What the change must do: build that glyph's
// outline (glyph load, curves flattened, loops sorted into fills and holes, triangulated) and find
// the outline of every other character, all built before, each handed out shared (the layout holds
// one while it asks for more, and a later request may evict it from the cache). Both sides do
// exactly that and no more:
//   BuildOutlines: the font's cache holds the outlines of the text before the change; the outline of
//     every character of the changed text is asked for in text order, as the layout's walk does.
//   BareOutlines: FreeType loads and decomposes the typed glyph with its curves flattened in ten
//     steps (the case's own step count, points within a pixel of the last dropped as the case drops
//     them), GLU's tessellator cuts its loops (non-zero winding) into triangles, and every other
//     character's outline is found in a hash table by character and size as a shared pointer.
constexpr std::uint16_t kTyped = 0xE9;

struct Glyph {
    std::uint16_t character;
    float size;
};

std::vector<Glyph> ChangedText(int characters) {
    std::vector<Glyph> text;
    for (int i = 0; i + 1 < characters; ++i) {
        if (characters <= 20)
            text.push_back({std::uint16_t(33 + (i * 7) % 94), 40.0f});
        else
            text.push_back({std::uint16_t(32 + i % 95), 20.0f + 10.0f * float((i / 95) % 3)});
    }
    text.push_back({kTyped, text.empty() ? 40.0f : text.back().size});
    return text;
}

void BuildOutlines(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    FreeTypeFont& font = *f.fonts->font;
    const std::vector<Glyph> text = ChangedText(int(state.range(0)));
    CharacterOutlinePtr outline;
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        font.ForgetOutlines(f.path);
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            font.GetCharacterOutline(text[i].character, f.path, text[i].size, 0.0f, outline);
        state.ResumeTiming();
        triangles = 0;
        for (const Glyph& g : text) {
            if (!font.GetCharacterOutline(g.character, f.path, g.size, 0.0f, outline)) {
                state.SkipWithError("a glyph of the text has no outline");
                return;
            }
            for (const GlyphPolygon& polygon : outline->polygons)
                triangles += polygon.triangleVertices.size() / 6;
        }
    }
    state.counters["triangles"] = double(triangles);
    state.counters["load"] = benchsupport::LoadAverage();
}
BENCHMARK(BuildOutlines)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A glyph as the bare side keeps it: its advance and its fill triangles.
struct BareOutline {
    float advance = 0.0f;
    std::vector<double> triangles;
};

struct BareBuilder {
    std::vector<std::vector<std::array<double, 3>>> loops;
    std::array<double, 2> pen{};
    std::vector<double>* out = nullptr;
    std::vector<std::unique_ptr<std::array<double, 3>>> combined;

    static BareBuilder& Of(void* user) { return *static_cast<BareBuilder*>(user); }
    static std::array<double, 2> Point(const FT_Vector* v) {
        return {double(v->x) / 64.0, double(v->y) / 64.0};
    }
    // A flattened point is kept once it lies more than a pixel from the last kept one, in x or y, as
    // the case keeps them.
    void Add(double x, double y) {
        auto& loop = loops.back();
        if (loop.empty() || std::fabs(x - loop.back()[0]) > 1.0 || std::fabs(y - loop.back()[1]) > 1.0)
            loop.push_back({x, y, 0.0});
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        BareBuilder& b = Of(user);
        b.loops.emplace_back();
        b.pen = Point(to);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        BareBuilder& b = Of(user);
        b.Add(b.pen[0], b.pen[1]);
        b.pen = Point(to);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        BareBuilder& b = Of(user);
        const auto c = Point(control), e = Point(to);
        for (int k = 0; k < 10; ++k) {
            const double t = k / 10.0, u = 1.0 - t;
            b.Add(u * u * b.pen[0] + 2 * u * t * c[0] + t * t * e[0],
                  u * u * b.pen[1] + 2 * u * t * c[1] + t * t * e[1]);
        }
        b.pen = e;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        BareBuilder& b = Of(user);
        const auto p1 = Point(c1), p2 = Point(c2), e = Point(to);
        for (int k = 0; k < 10; ++k) {
            const double t = k / 10.0, u = 1.0 - t;
            const double a = u * u * u, bb = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            b.Add(a * b.pen[0] + bb * p1[0] + c * p2[0] + d * e[0],
                  a * b.pen[1] + bb * p1[1] + c * p2[1] + d * e[1]);
        }
        b.pen = e;
        return 0;
    }
};

void GLAPIENTRY BareBegin(GLenum) {}
void GLAPIENTRY BareEnd() {}
void GLAPIENTRY BareEdgeFlag(GLboolean) {}
void GLAPIENTRY BareVertex(void* vertex, void* user) {
    const double* v = static_cast<const double*>(vertex);
    BareBuilder& b = BareBuilder::Of(user);
    b.out->push_back(v[0]);
    b.out->push_back(v[1]);
}
void GLAPIENTRY BareCombine(GLdouble coordinates[3], void* [4], GLfloat[4], void** out, void* user) {
    BareBuilder& b = BareBuilder::Of(user);
    b.combined.push_back(
        std::make_unique<std::array<double, 3>>(std::array<double, 3>{coordinates[0], coordinates[1], 0.0}));
    *out = b.combined.back()->data();
}

bool BareBuild(FT_Face face, GLUtesselator* tess, BareBuilder& builder, std::uint16_t character, float size,
               BareOutline& outline) {
    const FT_UInt pixels = FT_UInt(size);
    if (face->size->metrics.x_ppem != pixels && FT_Set_Pixel_Sizes(face, pixels, pixels) != 0)
        return false;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) != 0)
        return false;
    static const FT_Outline_Funcs functions = {
        &BareBuilder::MoveTo, &BareBuilder::LineTo, &BareBuilder::ConicTo, &BareBuilder::CubicTo, 0, 0};
    builder.loops.clear();
    builder.combined.clear();
    outline.triangles.clear();
    outline.advance = float(face->glyph->advance.x >> 6);
    builder.out = &outline.triangles;
    if (FT_Outline_Decompose(&face->glyph->outline, &functions, &builder) != 0)
        return false;
    gluTessBeginPolygon(tess, &builder);
    for (auto& loop : builder.loops) {
        gluTessBeginContour(tess);
        for (auto& point : loop)
            gluTessVertex(tess, point.data(), point.data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    return !outline.triangles.empty();
}

std::uint64_t BareKey(std::uint16_t character, float size) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &size, sizeof bits);
    return (std::uint64_t(bits) << 16) | character;
}

void BareOutlines(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const std::vector<Glyph> text = ChangedText(int(state.range(0)));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, std::filesystem::path(f.path).string().c_str(), 0, &face);
    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(&BareBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(&BareEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<void(GLAPIENTRY*)()>(&BareEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&BareVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&BareCombine));
    BareBuilder builder;
    std::unordered_map<std::uint64_t, std::shared_ptr<BareOutline>> outlines;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        std::shared_ptr<BareOutline>& made = outlines[BareKey(text[i].character, text[i].size)];
        if (!made) {
            made = std::make_shared<BareOutline>();
            if (text[i].character != 32)
                BareBuild(face, tess, builder, text[i].character, text[i].size, *made);
        }
    }
    std::shared_ptr<BareOutline> held;
    const std::uint64_t typed = BareKey(text.back().character, text.back().size);
    std::size_t triangles = 0;
    float width = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        outlines.erase(typed);
        state.ResumeTiming();
        triangles = 0;
        width = 0.0f;
        for (const Glyph& g : text) {
            const std::uint64_t key = BareKey(g.character, g.size);
            auto found = outlines.find(key);
            if (found == outlines.end()) {
                auto made = std::make_shared<BareOutline>();
                if (!BareBuild(face, tess, builder, g.character, g.size, *made)) {
                    state.SkipWithError("the typed glyph has no outline");
                    break;
                }
                found = outlines.emplace(key, std::move(made)).first;
            }
            held = found->second;
            triangles += held->triangles.size() / 6;
            width += held->advance;
        }
        benchmark::DoNotOptimize(width);
    }
    state.counters["triangles"] = double(triangles);
    state.counters["load"] = benchsupport::LoadAverage();
    gluDeleteTess(tess);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BareOutlines)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_text", FixtureSlot());
}
