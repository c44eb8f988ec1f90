// The FreeType font: the fallback choice and the font file table over a stand-in font cache, face
// loading with its fallbacks, the outline callbacks, and glyph outlines of a real DejaVu face,
// whose expected metrics are read with FreeType here rather than written down.

#include "TextTestSupport.h"

#include <text/FreeTypeFont.h>

#include <project/FontCache.h>

#include <gtest/gtest.h>

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace oxel::glaro::lib;
using oxel::project::FontCache;
using texttest::SignedArea;
using texttest::StandInFontCache;
using texttest::TriangleArea;
namespace fs = std::filesystem;

namespace {

using Font = FontCache::Font;

// The same records serve as the family list, which the fallback choice reads, and as the style
// records, which path lookups read. A test that needs the two to differ assigns `styles`
// afterwards. A relative file name in a record is joined to `folder`; an absolute one is used as
// it stands.
std::shared_ptr<StandInFontCache> Cache(const std::vector<Font>& families,
                                        const std::wstring& folder = L"/fonts") {
    kcore::KtList<Font> list;
    for (const Font& font : families)
        list.Append(font);
    auto cache = std::make_shared<StandInFontCache>(folder, list);
    cache->styles = families;
    return cache;
}

// The real fonts of the machine, shared by the suite.
class RealFont : public ::testing::Test {
protected:
    // Runs once for the suite. The full name must match exactly, so a bold or oblique style of the
    // family is not picked by mistake. If none matches, `sans_` stays empty and SetUp skips the
    // tests.
    static void SetUpTestSuite() {
        cache_ = std::make_shared<FontCache>();
        for (const Font& font : cache_->FontStyles(L"DejaVu Sans"))
            if (font.fullName == L"DejaVu Sans")
                sans_ = cache_->FontFilePath(font);
    }
    static void TearDownTestSuite() { cache_.reset(); }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test meets a null `font_` or an
        // empty path.
        if (sans_.empty())
            GTEST_SKIP() << "DejaVu Sans is not installed";
        // The font object is new for each test while the font cache is shared: the tests that
        // count cached outlines rely on starting from an empty outline cache.
        font_ = std::make_unique<FreeTypeFont>(cache_);
    }

    static std::shared_ptr<FontCache> cache_;
    static std::wstring sans_;
    std::unique_ptr<FreeTypeFont> font_;
};
std::shared_ptr<FontCache> RealFont::cache_;
std::wstring RealFont::sans_;

// A glyph's metrics read with FreeType directly, the way the font reports them.
struct Metrics {
    float advance = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Opens a FreeType library and face of its own, so the expected numbers owe nothing to the state
// of the font under test. A code the face lacks gets glyph index 0, the missing-glyph shape, and
// its metrics are returned like those of other glyphs.
Metrics ReadMetrics(const std::wstring& path, unsigned pixels, unsigned long code) {
    Metrics m;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, fs::path(path).string().c_str(), 0, &face), 0);
    // The size must be set before the glyph is loaded, since the metrics come back scaled to the
    // size in force at that moment.
    FT_Set_Pixel_Sizes(face, pixels, pixels);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT), 0);
    const FT_Glyph_Metrics& g = face->glyph->metrics;
    // FreeType gives these in 1/64 pixel. The shift drops the fraction by rounding down, also for
    // negatives: -65 >> 6 is -2, where -65 / 64 would be -1.
    m.advance = float(face->glyph->advance.x >> 6);
    m.minX = float(g.horiBearingX >> 6);
    // Subtract first, then shift. With a bearing of 640 and a height of 650 this gives -10 >> 6 =
    // -1; shifting each one first would give 10 - 10 = 0.
    m.minY = float((g.horiBearingY - g.height) >> 6);
    // The far edge is the rounded near edge plus the rounded size, not the rounded far edge. A
    // bearing of 40 and a width of 90 give 0 + 1 = 1, while (40 + 90) >> 6 would be 2.
    m.maxX = m.minX + float(g.width >> 6);
    m.maxY = m.minY + float(g.height >> 6);
    // The face goes before the library, because closing the library also destroys the faces still
    // open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return m;
}

// Exact comparison is right here: the expected values are whole pixels, which a float holds
// without rounding. An outline that kept fractions of a pixel in its metrics would fail.
void ExpectMetrics(const CharacterOutline& outline, const Metrics& m) {
    EXPECT_EQ(outline.advance.x, m.advance);
    EXPECT_EQ(outline.boxMin.x, m.minX);
    EXPECT_EQ(outline.boxMin.y, m.minY);
    EXPECT_EQ(outline.boxMax.x, m.maxX);
    EXPECT_EQ(outline.boxMax.y, m.maxY);
}

// A file of the given bytes in the test's own scratch folder.
fs::path ScratchFile(const std::string& name, const std::string& bytes) {
    // The process id in the folder name keeps test runs at the same time from writing over each
    // other's files.
    const fs::path folder = fs::temp_directory_path() / ("lorvex-fonts-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string FileBytes(const std::wstring& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Each row gives the listed families, the system's best matches and the path expected. A listed
// Arial or Courier New beats a best match, and a best match beats the first listed family.
TEST(FreeTypeFontFallback, ArialThenCourierNewThenFontconfigThenTheFirstListedFont) {
    const Font arial{L"Arial", L"Arial", L"arial.ttf"};
    const Font courier{L"Courier New", L"Courier New", L"cour.ttf"};
    const Font lowerArial{L"arial", L"arial", L"lower.ttf"};
    const Font zed{L"Zed", L"Zed", L"zed.ttf"};
    const Font absolute{L"Yak", L"Yak", L"/elsewhere/yak.ttf"};
    struct Case {
        const char* name;
        std::vector<Font> families;
        std::map<std::wstring, std::wstring> bestMatches;
        std::wstring expected;
    } cases[] = {
        {"only Arial", {arial}, {}, L"/fonts/arial.ttf"},
        {"Arial wins over Courier New in any order",
         {courier, arial},
         {{L"Arial", L"/m/a.ttf"}},
         L"/fonts/arial.ttf"},
        {"Courier New", {zed, courier}, {{L"Arial", L"/m/a.ttf"}}, L"/fonts/cour.ttf"},
        {"names match case-sensitively", {lowerArial, zed}, {{L"Arial", L"/m/a.ttf"}}, L"/m/a.ttf"},
        {"sans-serif", {zed}, {{L"sans-serif", L"/m/s.ttf"}}, L"/m/s.ttf"},
        {"first listed, joined to the folder", {zed, absolute}, {}, L"/fonts/zed.ttf"},
        {"first listed, an absolute file", {absolute, zed}, {}, L"/elsewhere/yak.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = Cache(c.families);
        // Set before the font is constructed, so that construction can already see the matches.
        cache->bestMatches = c.bestMatches;
        const FreeTypeFont font(cache);
        EXPECT_EQ(font.FallbackFontPath(), c.expected);
        // Choosing a fallback opens nothing: there is no face and no current path until one is
        // loaded.
        EXPECT_EQ(font.Face(), nullptr);
        EXPECT_TRUE(font.CurrentFontPath().empty());
        EXPECT_EQ(font.CharacterCache().Capacity(), 1000);
    }

    // A null cache and a cache that lists no family must end in the same error.
    for (const std::shared_ptr<FontCache>& none :
         {std::shared_ptr<FontCache>(), std::shared_ptr<FontCache>(Cache({}))}) {
        // Caught by hand rather than with EXPECT_THROW, because the message is checked as well as
        // the type.
        try {
            FreeTypeFont font(none);
            ADD_FAILURE() << "no font, yet a font object";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "FreeTypeFont ctor - availableFonts is empty");
        }
    }
}

TEST(FreeTypeFontFiles, StylesAreLookedUpOnceUntilTheFontSetChanges) {
    auto cache = Cache({{L"Zed", L"Zed", L"zed.ttf"}});
    // Replaces the one record the cache was built with. Two of the records share the full name
    // "Zed Bold" and differ in their file only.
    cache->styles = {{L"Zed", L"Zed", L"zed.ttf"},
                     {L"Zed", L"Zed Bold", L"zed-bold.ttf"},
                     {L"Zed", L"Zed Bold", L"zed-bold-2.ttf"},
                     {L"Yak", L"Yak", L"/elsewhere/yak.ttf"}};
    FreeTypeFont font(cache);
    const std::wstring fallback = font.FallbackFontPath();

    EXPECT_EQ(font.FontFilePath(L"Zed", L"Zed Bold"), L"/fonts/zed-bold.ttf") << "the first record wins";
    EXPECT_EQ(font.FontFilePath(L"Zed", L"Zed Bold"), L"/fonts/zed-bold.ttf");
    // One call after two lookups: construction asked for no styles, and the second lookup was
    // answered from the table.
    EXPECT_EQ(cache->styleCalls, 1);
    EXPECT_EQ(font.FontFilePath(L"Zed", L"Zed"), L"/fonts/zed.ttf");
    // The table is keyed by family and then by full name. The three Zed records have two distinct
    // names, so there are two entries.
    EXPECT_EQ(font.FontPaths().size(), 1u);
    EXPECT_EQ(font.FontPaths().at(L"Zed").size(), 2u);
    EXPECT_EQ(font.FontFilePath(L"Yak", L"Yak"), L"/elsewhere/yak.ttf");

    // Misses (other letter case, an unknown family) fall back, and are asked for once as well:
    // text in a font this machine lacks asks the system once, not for every character.
    int before = cache->styleCalls;
    EXPECT_EQ(font.FontFilePath(L"Zed", L"zed bold"), fallback);
    EXPECT_EQ(font.FontFilePath(L"Nope", L"Nope"), fallback);
    EXPECT_EQ(font.FontFilePath(L"Nope", L"Nope"), fallback);
    EXPECT_EQ(font.FontFilePath(L"Zed", L"zed bold"), fallback);
    // Four lookups but two calls, one for each distinct miss.
    EXPECT_EQ(cache->styleCalls, before + 2);
    // The miss "zed bold" is kept as a third name beside the two that were found.
    EXPECT_EQ(font.FontPaths().at(L"Zed").size(), 3u);

    // Fonts installed or removed: everything is asked for afresh.
    cache->styles.push_back({L"Nope", L"Nope", L"nope.ttf"});
    // Removes zed-bold.ttf, which leaves zed-bold-2.ttf as the first record of that name. A stale
    // table would still answer with the old file.
    cache->styles.erase(cache->styles.begin() + 1);
    // The changed revision number is what tells the font that its table is out of date.
    cache->revision = 7;
    before = cache->styleCalls;
    EXPECT_EQ(font.FontFilePath(L"Nope", L"Nope"), L"/fonts/nope.ttf");
    EXPECT_EQ(font.FontFilePath(L"Zed", L"Zed Bold"), L"/fonts/zed-bold-2.ttf");
    EXPECT_EQ(font.FontFilePath(L"Nope", L"Nope"), L"/fonts/nope.ttf");
    // Three lookups, two calls: one for Nope and one for Zed. The last lookup finds the refilled
    // table.
    EXPECT_EQ(cache->styleCalls, before + 2);
}

TEST(FreeTypeFontCallbacks, The26Dot6WalkBuildsContoursOfSegments) {
    FreeTypeFont font(Cache({{L"Zed", L"Zed", L"zed.ttf"}}));
    // Coordinates are in 1/64 pixel: 640 is 10, 64 * 5 is 5 and 32 is 0.5. The odd -65 becomes
    // -1.015625, which shows that outline points keep the fraction that the metrics drop.
    const FT_Vector a{-65, 128}, b{640, 0}, c{64, 64}, d{0, 64 * 5}, e{32, 32};
    // The callbacks are called directly, with the font as the user pointer, so this test needs no
    // face. A move opens a contour and sets the pen but adds no segment.
    FreeTypeFont::MoveTo(&a, &font);
    EXPECT_TRUE(font.ContourOpen());
    EXPECT_FLOAT_EQ(font.PenPosition().x, -1.015625f);
    EXPECT_FLOAT_EQ(font.PenPosition().y, 2.0f);
    // Zero tells FreeType to go on with the outline; any other value would stop the walk.
    EXPECT_EQ(FreeTypeFont::LineTo(&b, &font), 0);
    EXPECT_EQ(FreeTypeFont::ConicTo(&c, &d, &font), 0);
    // Ends at `a`, where the contour began. Even so, the contour stays the current one until the
    // next move.
    EXPECT_EQ(FreeTypeFont::CubicTo(&e, &c, &a, &font), 0);
    ASSERT_EQ(font.CurrentContour().size(), 3u);
    // The cast gives null for a segment of another kind, and the assertion below stops the test
    // before such a pointer is used.
    const auto* line = dynamic_cast<const LinearCurve*>(font.CurrentContour()[0].get());
    const auto* conic = dynamic_cast<const QuadraticCurve*>(font.CurrentContour()[1].get());
    const auto* cubic = dynamic_cast<const CubicCurve*>(font.CurrentContour()[2].get());
    ASSERT_TRUE(line && conic && cubic);
    EXPECT_TRUE(line->end.Identical(GlyphPoint(10, 0)));
    // FreeType passes only the control and end points, so a curve's start has to come from the
    // pen, here the end of the line before it.
    EXPECT_TRUE(conic->p0.Identical(GlyphPoint(10, 0)));
    EXPECT_TRUE(conic->p2.Identical(GlyphPoint(0, 5)));
    EXPECT_TRUE(cubic->p1.Identical(GlyphPoint(0.5f, 0.5f)));
    EXPECT_TRUE(cubic->p3.Identical(GlyphPoint(-1.015625f, 2.0f)));
    EXPECT_TRUE(font.Contours().empty());
    // The second move closes the first contour.
    FreeTypeFont::MoveTo(&b, &font);
    EXPECT_EQ(font.Contours().size(), 1u);
    EXPECT_TRUE(font.CurrentContour().empty());
}

TEST_F(RealFont, ConstructionPicksAnInstalledFallback) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(font_->FallbackFontPath())));
    EXPECT_EQ(font_->FallbackFontPath(), cache_->BestMatchFile(L"Arial"));
}

TEST_F(RealFont, GlyphsGiveSoundTrianglesAndTheFontsMetrics) {
    // The shapes range from no hole (K) through one (O) and two (B, 8) to separate pieces (%).
    for (const std::uint16_t c : {u'O', u'B', u'8', u'g', u'K', u'%'}) {
        SCOPED_TRACE(char(c));
        CharacterOutlinePtr outline;
        ASSERT_TRUE(font_->GetCharacterOutline(c, sans_, 40.0f, 0.0f, outline));
        ExpectMetrics(*outline, ReadMetrics(sans_, 40, c));
        ASSERT_FALSE(outline->polygons.empty());
        for (const GlyphPolygon& polygon : outline->polygons) {
            // The conversion to an unsigned type makes a negative index huge, so this one
            // comparison catches both ends of the range.
            for (const std::int32_t i : polygon.triangleIndices)
                ASSERT_LT(std::size_t(i), polygon.vertices.size());
            // The outer ring occupies the first vertices of the polygon; the holes are index rings
            // into the same vertex array.
            double area =
                SignedArea(GlyphPoints(polygon.vertices.begin(),
                                       polygon.vertices.begin() + std::ptrdiff_t(polygon.outerRing.size())));
            for (const IndexRing& hole : polygon.holes) {
                GlyphPoints ring;
                for (const std::int32_t i : hole)
                    ring.push_back(polygon.vertices[std::size_t(i)]);
                // Holes wind against the outer ring, so their signed area is negative and adding
                // it takes them away: 100 and -36 leave 64.
                area += SignedArea(ring);
            }
            EXPECT_GT(area, 0.0);
            // Overlapping triangles or a filled hole would push the sum above the polygon's area,
            // and gaps would leave it below.
            EXPECT_NEAR(TriangleArea(polygon.triangleVertices), area, 0.01 * area);
        }
    }
    // 'o' has two loops, each of segments; 'O' keeps one fill polygon with its hole.
    CharacterOutlinePtr o;
    ASSERT_TRUE(font_->GetCharacterOutline(u'O', sans_, 40.0f, 0.0f, o));
    EXPECT_EQ(o->polyLines.size(), 2u);
    EXPECT_EQ(o->polygons.size(), 1u);
    EXPECT_EQ(o->polygons[0].holes.size(), 1u);
}

TEST_F(RealFont, SpacesAndMissingCodes) {
    CharacterOutlinePtr space;
    ASSERT_TRUE(font_->GetCharacterOutline(u' ', sans_, 30.0f, 0.0f, space));
    EXPECT_EQ(space->advance.x, ReadMetrics(sans_, 30, ' ').advance);
    EXPECT_GT(space->advance.x, 0.0f);
    EXPECT_TRUE(space->polyLines.empty());
    EXPECT_TRUE(space->polygons.empty());

    GlyphPoint advance, boxMin, boxMax;
    // Depends on the call above, which left the face loaded at 30 pixels. False here means that
    // the glyph has no outline, which GetCharacterOutline still counts as success.
    EXPECT_FALSE(font_->LoadGlyphOutline(font_->Face(), u' ', advance, boxMin, boxMax));
    EXPECT_EQ(advance.x, space->advance.x) << "metrics are written all the same";

    // A private-use code and a lone surrogate are not in the face: its missing-glyph shape.
    for (const std::uint16_t code : {std::uint16_t(0xE000), std::uint16_t(0xD800)}) {
        CharacterOutlinePtr missing;
        ASSERT_TRUE(font_->GetCharacterOutline(code, sans_, 30.0f, 0.0f, missing));
        // Both codes are compared with 0xE000, since each maps to the same missing glyph.
        EXPECT_EQ(missing->advance.x, ReadMetrics(sans_, 30, 0xE000).advance);
        EXPECT_FALSE(missing->polygons.empty());
    }
}

TEST_F(RealFont, TheCacheAnswersExactSizesAndRebuildsStrokesOnlyForANewWidth) {
    CharacterOutlinePtr first, again, stroked, same;
    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0f, 0.0f, first));
    // The item is shared with the cache, so the counts read from it further down reflect later
    // lookups.
    CharacterCacheItemPtr item = font_->CachedOutlines(sans_);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->outlines.size(), 1u);

    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0f, 0.0f, again));
    EXPECT_EQ(again, first);
    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0f, 3.0f, stroked));
    // The same object comes back: the stroke is rebuilt inside the cached outline, so `first` now
    // has the new width too.
    EXPECT_EQ(stroked, first);
    EXPECT_EQ(stroked->strokeWidth, 3.0f);
    ASSERT_FALSE(stroked->polyLines.empty());
    EXPECT_EQ(stroked->polyLines[0].strokeWidth, 3.0f);
    EXPECT_GT(stroked->polyLines[0].strokeFloatCount, 0);
    // A copy, so that a rebuild of the stroke could not change both sides of the comparison below.
    const std::vector<float> band = stroked->polyLines[0].strokeTriangles;
    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0f, 3.0f, same));
    EXPECT_EQ(same->polyLines[0].strokeTriangles, band);
    EXPECT_EQ(item->outlines.size(), 1u);

    // Another size misses; a size within the pixel-size tolerance is loaded again but then found.
    CharacterOutlinePtr near1, near2;
    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0001f, 0.0f, near1));
    EXPECT_NE(near1, first);
    ASSERT_TRUE(font_->GetCharacterOutline(u'a', sans_, 20.0001f, 0.0f, near2));
    EXPECT_EQ(near2, near1);
    EXPECT_EQ(item->outlines.size(), 2u);
}

TEST_F(RealFont, AStyledTextKeepsEveryOutlineFromOneLayoutToTheNext) {
    // The printable set at three sizes in one file and at one size in another: more outlines than
    // one font at one size has, which a layout asks for again at every text change. Each one is
    // built once and found after that, whichever file was asked for in between.
    const std::wstring other = L"/no/such/font.ttf";
    // Holding the pointers keeps the outlines alive, so a rebuilt one cannot land at an old
    // address and pass for the same.
    std::map<std::pair<std::wstring, std::pair<std::uint16_t, float>>, CharacterOutlinePtr> first;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint16_t c = 32; c < 127; ++c) {
            for (const float size : {20.0f, 30.0f, 40.0f}) {
                CharacterOutlinePtr outline;
                ASSERT_TRUE(font_->GetCharacterOutline(c, sans_, size, 0.0f, outline));
                CharacterOutlinePtr& known = first[{sans_, {c, size}}];
                if (pass == 0)
                    known = outline;
                // Trivially true in the first pass, which has just stored the pointer; the second
                // pass is the real check.
                EXPECT_EQ(outline, known) << "pass " << pass << ", " << c << " at " << size;
            }
            CharacterOutlinePtr outline;
            ASSERT_TRUE(font_->GetCharacterOutline(c, other, 24.0f, 0.0f, outline));
            CharacterOutlinePtr& known = first[{other, {c, 24.0f}}];
            if (pass == 0)
                known = outline;
            EXPECT_EQ(outline, known) << "pass " << pass << ", " << c << " in the other file";
        }
    }
    // Codes 32 to 126 are 95 characters, at three sizes in one file and one in the other: 380
    // outlines, below the capacity of 1000.
    EXPECT_EQ(font_->CharacterCache().Size(), 4 * 95);

    // A file's outlines forgotten are built again.
    font_->ForgetOutlines(sans_);
    EXPECT_FALSE(font_->CachedOutlines(sans_));
    CharacterOutlinePtr again;
    ASSERT_TRUE(font_->GetCharacterOutline(u'A', sans_, 30.0f, 0.0f, again));
    EXPECT_NE(again, (first[{sans_, {u'A', 30.0f}}]));
    EXPECT_EQ(font_->CachedOutlines(sans_)->outlines.size(), 1u);
}

TEST_F(RealFont, TheCacheStaysWithinItsCapacity) {
    // More outlines of one file than the cache holds: the oldest make room, the cache never holds
    // more than its capacity, and what it still holds is found.
    const std::size_t capacity = std::size_t(font_->CharacterCache().Capacity());
    std::vector<CharacterOutlinePtr> made;
    // Each size yields 94 characters, codes 33 to 126. With a capacity of 1000, eleven sizes give
    // 1034 outlines and the twelfth stops after 16, at exactly 1050.
    for (float size = 13.0f; made.size() < capacity + 50; size += 1.0f)
        for (std::uint16_t c = 33; c < 127 && made.size() < capacity + 50; ++c) {
            CharacterOutlinePtr outline;
            ASSERT_TRUE(font_->GetCharacterOutline(c, sans_, size, 0.0f, outline));
            made.push_back(outline);
            ASSERT_LE(std::size_t(font_->CharacterCache().Size()), capacity);
        }
    const CharacterCacheItemPtr item = font_->CachedOutlines(sans_);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->outlines.size(), capacity);
    // Outlines are kept in the order they were made, so with 50 dropped the front one is number
    // 50.
    EXPECT_EQ(item->outlines.front(), made[50]) << "the 50 oldest went first";
    CharacterOutlinePtr newest, oldest;
    ASSERT_TRUE(font_->GetCharacterOutline(made.back()->character, sans_, made.back()->size, 0.0f, newest));
    EXPECT_EQ(newest, made.back());
    ASSERT_TRUE(font_->GetCharacterOutline(made.front()->character, sans_, made.front()->size, 0.0f, oldest));
    EXPECT_NE(oldest, made.front()) << "built again";
}

TEST_F(RealFont, SmallSizesLoadAt13PixelsAndDrawScaled) {
    struct Case {
        float size;
        // The size in pixels the face is expected to be loaded at: the fraction is dropped, and
        // anything below 13 is raised to 13.
        unsigned pixels;
        // Requested size over loaded size when the size was raised, as 6 / 13; otherwise 1. So
        // 20.9 loads at 20 and is not stretched to make up the difference.
        float scale;
    } cases[] = {{12.5f, 13, 12.5f / 13.0f}, {13.0f, 13, 1.0f}, {20.9f, 20, 1.0f}, {6.0f, 13, 6.0f / 13.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CharacterOutlinePtr outline;
        ASSERT_TRUE(font_->GetCharacterOutline(u'H', sans_, c.size, 0.0f, outline));
        // The metrics stay those of the loaded size: at size 6 they are the 13-pixel ones, and
        // `loadScale` carries the reduction.
        ExpectMetrics(*outline, ReadMetrics(sans_, c.pixels, 'H'));
        ASSERT_FALSE(outline->polygons.empty());
        EXPECT_FLOAT_EQ(outline->polygons[0].loadScale, c.scale);
        EXPECT_FLOAT_EQ(outline->polyLines[0].loadScale, c.scale);
        EXPECT_EQ(font_->CurrentSize(), c.size);
    }
}

TEST_F(RealFont, FacesFallBackWhenTheirFileCannotBeUsed) {
    const std::wstring missing = L"/no/such/font.ttf";
    ASSERT_TRUE(font_->LoadFace(missing));
    EXPECT_NE(font_->Face(), nullptr);
    EXPECT_EQ(font_->CurrentFontPath(), missing);
    // The current path names the file asked for, not the one in use, so the data length is what
    // shows that the fallback was read.
    EXPECT_EQ(font_->FontDataLength(), std::int32_t(fs::file_size(fs::path(font_->FallbackFontPath()))));

    // A readable file that is no font: the fallback font once.
    const fs::path text = ScratchFile("not-a-font.ttf", "this is not a font");
    ASSERT_TRUE(font_->LoadFace(text.wstring()));
    EXPECT_EQ(font_->CurrentFontPath(), text.wstring());

    // Glyphs of the missing file come from the fallback face, cached under the missing path.
    CharacterOutlinePtr outline;
    ASSERT_TRUE(font_->GetCharacterOutline(u'x', missing, 24.0f, 0.0f, outline));
    EXPECT_TRUE(font_->CachedOutlines(missing));
}

TEST(FreeTypeFontFaces, UnusableFallbacksAndShortReads) {
    const fs::path notAFont = ScratchFile("fallback-not-a-font.ttf", "still not a font");
    std::wstring sans;
    {
        FontCache real;
        for (const Font& font : real.FontStyles(L"DejaVu Sans"))
            if (font.fullName == L"DejaVu Sans")
                sans = real.FontFilePath(font);
    }
    if (sans.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed";

    // The fallback itself readable but no font: false, without a second try.
    FreeTypeFont broken(Cache({{L"Zed", L"Zed", notAFont.wstring()}}));
    // The checks below mean something only if the unusable file really is the fallback.
    ASSERT_EQ(broken.FallbackFontPath(), notAFont.wstring());
    EXPECT_FALSE(broken.LoadFace(notAFont.wstring()));
    EXPECT_EQ(broken.Face(), nullptr);
    CharacterOutlinePtr outline;
    EXPECT_FALSE(broken.GetCharacterOutline(u'x', L"/no/such/font.ttf", 20.0f, 0.0f, outline));
    EXPECT_FALSE(outline);
    EXPECT_EQ(broken.CharacterCache().Count(), 0u) << "a failed glyph stores nothing";

    // Fallback missing too: the data of the last face serve again.
    FreeTypeFont orphan(Cache({{L"Zed", L"Zed", L"/no/such/fallback.ttf"}}));
    // Loads a good font first, so that there are data to fall back on when neither the requested
    // file nor the fallback can be read.
    ASSERT_TRUE(orphan.LoadFace(sans));
    EXPECT_TRUE(orphan.LoadFace(L"/no/such/font.ttf"));
    EXPECT_EQ(orphan.FontDataLength(), std::int32_t(FileBytes(sans).size()));

    // Refused before the held data are touched, so the length stays that of the last good font.
    EXPECT_FALSE(orphan.ReadFontFile(L"/tmp")) << "a folder is no font file";
    EXPECT_EQ(orphan.FontDataLength(), std::int32_t(FileBytes(sans).size()));

    // A file that reports more bytes than it gives: false and no data left.
    const char* const shortFile = "/sys/devices/system/cpu/online";
    if (!fs::exists(shortFile))
        GTEST_SKIP() << "no sysfs file to read short";
    EXPECT_FALSE(orphan.ReadFontFile(QString(shortFile).toStdWString()));
    EXPECT_EQ(orphan.FontDataLength(), 0);
    // The face has to go with the data: FreeType does not copy a font opened from memory, so a
    // face kept longer would read a buffer that is gone.
    EXPECT_EQ(orphan.Face(), nullptr);
}
