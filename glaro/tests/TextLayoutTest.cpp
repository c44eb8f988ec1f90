// The line layout and the selection highlight over the stand-in font: every glyph advances 10 with
// the box (0, 0)-(8, 12), and the format's size is 14, so every number below is exact.

#include "TextTestSupport.h"

#include <text/TextLayout.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using oxel::project::TextLayer;
using texttest::Format;
using texttest::MakeLayer;
using texttest::StandInGlyphs;
using texttest::TokenAt;

namespace {

using Metric = TextLayout::LineMetric;
using Extent = TextLayout::LineExtent;

std::vector<std::pair<float, float>> Metrics(const TextLayout& layout) {
    std::vector<std::pair<float, float>> out;
    for (const Metric& m : layout.lineMetrics)
        out.emplace_back(m.x, m.height);
    return out;
}

std::vector<std::pair<float, float>> Extents(const TextLayout& layout) {
    std::vector<std::pair<float, float>> out;
    for (const Extent& e : layout.lineExtents)
        out.emplace_back(e.bottom, e.top);
    return out;
}

// The rectangles of a highlight as (x0, x1, bottom, top), checking that each is the six points of
// two triangles.
std::vector<std::array<float, 4>> Rectangles(const TextPointList& points) {
    std::vector<std::array<float, 4>> out;
    EXPECT_EQ(points.Count() % 6, 0u);
    for (std::size_t i = 0; i + 5 < points.Count(); i += 6) {
        const float x0 = points[i].x, x1 = points[i + 1].x, yb = points[i].y, yt = points[i + 2].y;
        EXPECT_EQ(points[i + 1].y, yb);
        EXPECT_EQ(points[i + 2].x, x0);
        EXPECT_EQ(points[i + 3].x, x1);
        EXPECT_EQ(points[i + 3].y, yb);
        EXPECT_EQ(points[i + 4].x, x1);
        EXPECT_EQ(points[i + 4].y, yt);
        EXPECT_EQ(points[i + 5].x, x0);
        EXPECT_EQ(points[i + 5].y, yt);
        out.push_back({x0, x1, yb, yt});
    }
    return out;
}

class Layout : public ::testing::Test {
protected:
    StandInGlyphs glyphs;
    TextLayout layout{glyphs};
};

} // namespace

TEST_F(Layout, EmptyTextAndALoneParagraph) {
    auto empty = TextLayer::Create(L"Text", 100, 50);
    EXPECT_EQ(layout.BuildTextLayerGlyphs(empty, nullptr), -1);
    EXPECT_TRUE(layout.lineMetrics.empty());
    EXPECT_TRUE(layout.charContinuesLine.empty());
    EXPECT_TRUE(layout.lineExtents.empty());
    EXPECT_TRUE(layout.lineTokenRanges.empty());

    auto lone = MakeLayer(100, 50, u"");
    const auto paragraph = TokenAt(lone, 0);
    EXPECT_EQ(layout.BuildTextLayerGlyphs(lone, paragraph), 0);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0.0f, 12.0f}}));
    EXPECT_EQ(Extents(layout), (std::vector<std::pair<float, float>>{{0.0f, 12.0f}}));
    ASSERT_EQ(layout.lineTokenRanges.size(), 1u);
    EXPECT_EQ(layout.lineTokenRanges[0].first, paragraph);
    EXPECT_EQ(layout.lineTokenRanges[0].second, paragraph);
}

TEST_F(Layout, WrappingTable) {
    struct Case {
        const char* name;
        float width;
        std::u16string text;
        std::vector<std::int32_t> continues;
        std::vector<std::pair<float, float>> metrics;
    } cases[] = {
        // "cd" does not fit after "ab " and moves down as a whole; the space stays up.
        {"a word wraps whole", 45, u"ab cd", {1, 1, 1, 0, 1}, {{0, 14}, {0, 14}}},
        {"everything fits", 51, u"ab cd", {1, 1, 1, 1, 1}, {{0, 14}}},
        // A word wider than the box stays at the start of its line and breaks where a character
        // no longer fits.
        {"a long word breaks", 25, u"abcd", {1, 1, 0, 1}, {{0, 14}, {0, 14}}},
        {"a space that does not fit wraps", 25, u"ab c", {1, 1, 0, 1}, {{0, 14}, {0, 14}}},
        {"justified",
         100,
         u"^abcd|abcd>abcd",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {{30, 14}, {0, 14}, {60, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = MakeLayer(c.width, 100, c.text);
        layout.BuildTextLayerGlyphs(layer, nullptr);
        EXPECT_EQ(layout.charContinuesLine, c.continues);
        EXPECT_EQ(Metrics(layout), c.metrics);
        for (const Extent& e : layout.lineExtents)
            EXPECT_EQ(std::make_pair(e.bottom, e.top), std::make_pair(0.0f, 12.0f));
    }
}

TEST_F(Layout, LinesSpanTheirTokensAndLocateTheTokensLine) {
    auto layer = MakeLayer(45, 100, u"ab cd|ef");
    // Tokens: 0 paragraph, 1 a, 2 b, 3 space, 4 c, 5 d, 6 paragraph, 7 e, 8 f.
    EXPECT_EQ(layout.BuildTextLayerGlyphs(layer, TokenAt(layer, 5)), 1);
    ASSERT_EQ(layout.lineTokenRanges.size(), 3u);
    const std::pair<int, int> expected[] = {{0, 3}, {4, 5}, {6, 8}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.lineTokenRanges[i].first, TokenAt(layer, expected[i].first)) << i;
        EXPECT_EQ(layout.lineTokenRanges[i].second, TokenAt(layer, expected[i].second)) << i;
    }
    EXPECT_EQ(layout.BuildTextLayerGlyphs(layer, TokenAt(layer, 6)), 2)
        << "a paragraph is on the line it opens";
    EXPECT_EQ(layout.BuildTextLayerGlyphs(layer, TokenAt(layer, 3)), 0);
    EXPECT_EQ(layout.BuildTextLayerGlyphs(layer, TokenAt(MakeLayer(45, 100, u"x"), 1)), -1)
        << "another text's token";
}

TEST_F(Layout, HeightsComeFromSizesLeadingAndGlyphSpans) {
    // A wrapping character has enlarged the line it leaves, and the new line starts as tall.
    auto layer = MakeLayer(15, 100, u"a");
    layer->AppendToken(TextLayer::CreateCharToken(u'B', Format(30), kcore::KtID()));
    layout.BuildTextLayerGlyphs(layer, nullptr);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 30}, {0, 30}}));

    // Leading is a minimum line height.
    layout.BuildTextLayerGlyphs(MakeLayer(100, 100, u"ab", Format(14, 0.0f, 40.0f)), nullptr);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 40}}));

    // A glyph span taller than the size becomes the height and the size of what follows.
    glyphs.boxBottom = -20.0f;
    auto tall = MakeLayer(100, 100, u"a");
    tall->AppendToken(TextLayer::CreateCharToken(u'b', nullptr, kcore::KtID()));
    layout.BuildTextLayerGlyphs(tall, nullptr);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 32}}));
    EXPECT_EQ(glyphs.lastSize, 32.0f) << "a character without a format takes the size before it";
    EXPECT_EQ(Extents(layout), (std::vector<std::pair<float, float>>{{-20, 12}}));
    glyphs.boxBottom = 0.0f;

    // Only spaces: an empty box, so the top becomes 12.
    layout.BuildTextLayerGlyphs(MakeLayer(100, 100, u"   "), nullptr);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 14}}));
    EXPECT_EQ(Extents(layout), (std::vector<std::pair<float, float>>{{0, 12}}));

    // Tracking widens every step.
    layout.BuildTextLayerGlyphs(MakeLayer(100, 100, u"^abcd", Format(14, 5.0f)), nullptr);
    EXPECT_EQ(layout.lineMetrics[0].x, 20.0f);
}

TEST_F(Layout, CharactersWithoutOutlineOrParagraph) {
    // No font has 'q': it takes no room but keeps its entry.
    glyphs.missing = {u'q'};
    layout.BuildTextLayerGlyphs(MakeLayer(25, 100, u"aqb"), nullptr);
    EXPECT_EQ(layout.charContinuesLine, (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 14}}));

    // The format's font fails: the fallback font is asked at the same size.
    glyphs.missing.clear();
    glyphs.brokenFonts = {L"/stand-in/Stand In/Stand In Book"};
    layout.BuildTextLayerGlyphs(MakeLayer(100, 100, u"^ab", Format(20)), nullptr);
    EXPECT_EQ(glyphs.lastSize, 20.0f);
    EXPECT_EQ(layout.lineMetrics[0].x, 40.0f);
    glyphs.brokenFonts.clear();

    // A text that does not open with a paragraph: its first character opens a left line.
    auto bare = MakeLayer(100, 100, u"ab", Format(), true);
    EXPECT_EQ(layout.BuildTextLayerGlyphs(bare, TokenAt(bare, 1)), 0);
    EXPECT_EQ(Metrics(layout), (std::vector<std::pair<float, float>>{{0, 14}}));
    EXPECT_EQ(layout.lineTokenRanges[0].first, TokenAt(bare, 0));
    EXPECT_EQ(layout.lineTokenRanges[0].second, TokenAt(bare, 1));
}

TEST_F(Layout, MeasureWordStopsAtSpacesAndParagraphs) {
    auto layer = MakeLayer(100, 100, u"abc de|fg", Format(14, 2.0f));
    EXPECT_EQ(layout.MeasureWord(TokenAt(layer, 1)), 36.0f);
    EXPECT_EQ(layout.MeasureWord(TokenAt(layer, 5)), 24.0f);
    EXPECT_EQ(layout.MeasureWord(TokenAt(layer, 4)), 0.0f) << "a space ends the word at once";
    EXPECT_EQ(layout.MeasureWord(TokenAt(layer, 0)), 0.0f);
    glyphs.missing = {u'b'};
    EXPECT_EQ(layout.MeasureWord(TokenAt(layer, 1)), 24.0f);
}

TEST_F(Layout, SelectionOfOneCharacter) {
    // The text ab cd in a layer that keeps "ab " on the first line and wraps cd; glyphs 14 tall at
    // size 20, so the line is 20 high and its glyphs span 0 to 14 above the baseline.
    glyphs.boxTop = 14.0f;
    auto layer = MakeLayer(45, 100, u"ab cd", Format(20));
    layer->SetSelectionStart(TokenAt(layer, 2));
    layer->SetSelectionEnd(TokenAt(layer, 2));
    layout.drawColour = {1, 1, 1, 1};
    TextPointList points;
    points.Append(kcore::matl::KtPoint2_32f(-1, -1));
    layout.GetSelectedTriangleData(layer, points);
    ASSERT_EQ(points.Count(), 7u) << "appended after what the list held";
    EXPECT_EQ(points[0].x, -1.0f);
    EXPECT_EQ(points[0].y, -1.0f);
    const float expected[6][2] = {{10, 80}, {20, 80}, {10, 94}, {20, 80}, {20, 94}, {10, 94}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(points[i + 1].x, expected[i][0]) << i;
        EXPECT_EQ(points[i + 1].y, expected[i][1]) << i;
    }
    EXPECT_EQ(layout.drawColour, (std::array<float, 4>{-1, 0, 0, 0}));
    EXPECT_EQ(layout.charContinuesLine, (std::vector<std::int32_t>{1, 1, 1, 0, 1}));

    // An empty end: nothing, and no layout run.
    layer->SetSelectionEnd(nullptr);
    const int lookups = glyphs.lookups;
    layout.drawColour = {1, 1, 1, 1};
    layout.GetSelectedTriangleData(layer, points);
    EXPECT_EQ(points.Count(), 7u);
    EXPECT_EQ(glyphs.lookups, lookups);
    EXPECT_EQ(layout.drawColour[0], 1.0f);
}

TEST_F(Layout, SelectionAcrossLines) {
    // Three paragraphs of two characters; from b to e.
    auto layer = MakeLayer(100, 100, u"ab|cd|ef");
    layer->SetSelectionStart(TokenAt(layer, 2));
    layer->SetSelectionEnd(TokenAt(layer, 7));
    TextPointList points;
    layout.GetSelectedTriangleData(layer, points);
    EXPECT_EQ(Rectangles(points),
              (std::vector<std::array<float, 4>>{{10, 20, 86, 98}, {0, 20, 72, 84}, {0, 10, 58, 70}}));

    // Across a wrap: the rectangle of the first line ends at the pen where the wrap happened.
    auto wrapped = MakeLayer(45, 100, u"ab cd");
    wrapped->SetSelectionStart(TokenAt(wrapped, 1));
    wrapped->SetSelectionEnd(TokenAt(wrapped, 5));
    TextPointList wrappedPoints;
    layout.GetSelectedTriangleData(wrapped, wrappedPoints);
    EXPECT_EQ(Rectangles(wrappedPoints),
              (std::vector<std::array<float, 4>>{{0, 30, 86, 98}, {0, 20, 72, 84}}));

    // Lines that reach the box's bottom get nothing; an open rectangle is dropped.
    auto low = MakeLayer(100, 20, u"ab|cd");
    low->SetSelectionStart(TokenAt(low, 1));
    low->SetSelectionEnd(TokenAt(low, 5));
    TextPointList lowPoints;
    layout.GetSelectedTriangleData(low, lowPoints);
    EXPECT_EQ(Rectangles(lowPoints), (std::vector<std::array<float, 4>>{{0, 20, 6, 18}}));
}

TEST_F(Layout, SelectionStartingAtAnEmptyLineIsABlockByTheNextParagraphsJustification) {
    const std::pair<char16_t, std::array<float, 2>> cases[] = {
        {u'|', {0, 12}}, {u'^', {44, 56}}, {u'>', {88, 100}}};
    for (const auto& [mark, span] : cases) {
        // The empty first line takes the justification of its own paragraph (here the same mark),
        // so it starts at 0, 50 or 100.
        std::u16string text{mark, mark, u'a'};
        auto layer = MakeLayer(100, 100, text);
        layer->SetSelectionStart(TokenAt(layer, 0));
        layer->SetSelectionEnd(TokenAt(layer, 2));
        TextPointList points;
        layout.GetSelectedTriangleData(layer, points);
        const auto rectangles = Rectangles(points);
        ASSERT_EQ(rectangles.size(), 2u);
        EXPECT_EQ(rectangles[0][0], span[0]);
        EXPECT_EQ(rectangles[0][1], span[1]);
        EXPECT_EQ(rectangles[0][2], 88.0f);
        EXPECT_EQ(rectangles[0][3], 100.0f);
    }

    // A text without a paragraph token: the selection starts on the line its first character opens.
    {
        auto bare = MakeLayer(100, 100, u"ab", Format(), true);
        bare->SetSelectionStart(TokenAt(bare, 0));
        bare->SetSelectionEnd(TokenAt(bare, 1));
        TextPointList points;
        layout.GetSelectedTriangleData(bare, points);
        EXPECT_EQ(Rectangles(points), (std::vector<std::array<float, 4>>{{0, 20, 86, 98}}));
    }

    // A character that no font has does not widen the highlight.
    glyphs.missing = {u'q'};
    auto layer = MakeLayer(100, 100, u"aqb");
    layer->SetSelectionStart(TokenAt(layer, 2));
    layer->SetSelectionEnd(TokenAt(layer, 2));
    TextPointList points;
    layout.GetSelectedTriangleData(layer, points);
    EXPECT_EQ(Rectangles(points), (std::vector<std::array<float, 4>>{{10, 10, 86, 98}}));
}
