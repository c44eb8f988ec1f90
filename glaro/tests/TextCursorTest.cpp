// The text tool's queries over the stand-in font (advance 10, box (0, 0)-(8, 12), size 14) in a
// 100 x 100 box that spans -50 ... 50: layer coordinates are layout coordinates minus 50.

#include "TextTestSupport.h"

#include <text/TextCursor.h>

#include <gtest/gtest.h>

using namespace oxel::glaro::lib;
using oxel::project::TextLayer;
using texttest::MakeLayer;
using texttest::StandInGlyphs;
using texttest::TokenAt;
using Point = TextCursor::Point;

namespace {

class Cursor : public ::testing::Test {
protected:
    // A point given in layout coordinates, as the tool passes it in layer coordinates.
    static Point L(float x, float y) { return Point(x - 50.0f, y - 50.0f); }

    StandInGlyphs glyphs;
    TextLayout layout{glyphs};
    TextCursor cursor{layout};
};

} // namespace

TEST_F(Cursor, CaretPositions) {
    // 0 P, 1 a, 2 b, 3 P, 4 c, 5 d: baselines at 86 and 72.
    auto layer = MakeLayer(100, 100, u"ab|cd");
    struct Case {
        int token;
        TextLayer::CursorPositionType type;
        float x, bottom;
    } cases[] = {
        {2, TextLayer::AfterToken, 20, 86},      {0, TextLayer::AfterToken, 0, 86},
        {3, TextLayer::AfterToken, 0, 72},       {2, TextLayer::StartOfNextLine, 0, 72},
        {4, TextLayer::StartOfNextLine, 10, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        layer->SetCursorPosition(TokenAt(layer, c.token), c.type);
        Point bottom, top;
        ASSERT_TRUE(cursor.GetCursorPosition(layer, TokenAt(layer, c.token), bottom, top));
        EXPECT_EQ(bottom.x, c.x - 50.0f);
        EXPECT_EQ(top.x, c.x - 50.0f);
        EXPECT_EQ(bottom.y, c.bottom - 50.0f);
        EXPECT_EQ(top.y, c.bottom + 12.0f - 50.0f);
    }
    layer->SetCursorPosition(TokenAt(layer, 5), TextLayer::StartOfNextLine);
    Point bottom(7, 7), top(7, 7);
    EXPECT_FALSE(cursor.GetCursorPosition(layer, TokenAt(layer, 5), bottom, top)) << "nothing follows it";
    EXPECT_EQ(bottom, Point(7, 7));
    EXPECT_FALSE(cursor.GetCursorPosition(layer, TokenAt(MakeLayer(100, 100, u"x"), 1), bottom, top));
}

TEST_F(Cursor, CaretsAtTheBottomOfTheBox) {
    // The second line's bottom lies below a box of 20.
    auto low = MakeLayer(100, 20, u"ab|cd");
    Point bottom, top;
    low->SetCursorPosition(TokenAt(low, 4), TextLayer::AfterToken);
    EXPECT_FALSE(cursor.GetCursorPosition(low, TokenAt(low, 4), bottom, top));
    // After a paragraph's last token the caret still goes to the next paragraph's start.
    low->SetCursorPosition(TokenAt(low, 2), TextLayer::StartOfNextLine);
    ASSERT_TRUE(cursor.GetCursorPosition(low, TokenAt(low, 2), bottom, top));
    EXPECT_EQ(bottom.y, 20.0f - 28.0f - 10.0f);

    // After a wrap it does not: 0 P, 1 a, 2 b, 3 space, 4 c, 5 d with "cd" on a second line.
    auto wrapped = MakeLayer(45, 20, u"ab cd");
    wrapped->SetCursorPosition(TokenAt(wrapped, 3), TextLayer::StartOfNextLine);
    EXPECT_FALSE(cursor.GetCursorPosition(wrapped, TokenAt(wrapped, 3), bottom, top));
    auto tall = MakeLayer(45, 100, u"ab cd");
    tall->SetCursorPosition(TokenAt(tall, 3), TextLayer::StartOfNextLine);
    ASSERT_TRUE(cursor.GetCursorPosition(tall, TokenAt(tall, 3), bottom, top));
    EXPECT_EQ(bottom.x, 0.0f - 22.5f);

    // A first line as tall as the box: no caret at all.
    auto flat = MakeLayer(100, 14, u"ab");
    flat->SetCursorPosition(TokenAt(flat, 1), TextLayer::AfterToken);
    EXPECT_FALSE(cursor.GetCursorPosition(flat, TokenAt(flat, 1), bottom, top));
}

TEST_F(Cursor, HomeAndEnd) {
    auto layer = MakeLayer(100, 100, u"ab|cd");
    auto wrapped = MakeLayer(45, 100, u"ab cd");
    struct Case {
        const char* name;
        oxel::project::TextLayerPtr layer;
        int cursorToken;
        TextLayer::CursorPositionType cursorType;
        TextLayer::CursorDestinationType destination;
        int expectedToken;
        TextLayer::CursorPositionType expectedType;
    } cases[] = {
        {"home on a paragraph line", layer, 4, TextLayer::AfterToken, TextLayer::LineStart, 3,
         TextLayer::AfterToken},
        {"home on a wrapped line", wrapped, 5, TextLayer::AfterToken, TextLayer::LineStart, 3,
         TextLayer::StartOfNextLine},
        {"home from a caret drawn on the next line stays on its token's line", wrapped, 3,
         TextLayer::StartOfNextLine, TextLayer::LineStart, 0, TextLayer::AfterToken},
        {"end from a caret drawn on the next line", wrapped, 3, TextLayer::StartOfNextLine,
         TextLayer::LineEnd, 5, TextLayer::AfterToken},
        {"end keeps the type", layer, 1, TextLayer::AfterToken, TextLayer::LineEnd, 2,
         TextLayer::StartOfNextLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.layer->SetCursorPosition(TokenAt(c.layer, c.cursorToken), c.cursorType);
        TextTokenPtr token;
        TextLayer::CursorPositionType type = TextLayer::StartOfNextLine;
        ASSERT_TRUE(cursor.GetCursor(c.layer, c.destination, token, type));
        EXPECT_EQ(token, TokenAt(c.layer, c.expectedToken));
        EXPECT_EQ(type, c.expectedType);
    }
}

TEST_F(Cursor, UpAndDownKeepTheCaretsX) {
    auto layer = MakeLayer(100, 100, u"ab|cd^cd");
    // 0 P, 1 a, 2 b, 3 P, 4 c, 5 d, 6 P(centre), 7 c, 8 d; line 2 starts at x = 40.
    struct Case {
        int cursorToken;
        TextLayer::CursorDestinationType destination;
        int expected; // -1: no destination
    } cases[] = {
        {1, TextLayer::LineDown, 4}, // caret x 10: c's centre 4 is left of it, d's 14 right
        {2, TextLayer::LineDown, 5}, // caret x 20: past d's centre
        {0, TextLayer::LineDown, 3}, // caret x 0: every glyph right of it
        {5, TextLayer::LineDown, 6}, // line 2's glyphs all lie right of x 20
        {5, TextLayer::LineUp, 2},   {1, TextLayer::LineUp, -1}, {8, TextLayer::LineDown, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorToken);
        layer->SetCursorPosition(TokenAt(layer, c.cursorToken), TextLayer::AfterToken);
        TextTokenPtr token;
        TextLayer::CursorPositionType type = TextLayer::StartOfNextLine;
        const bool found = cursor.GetCursor(layer, c.destination, token, type);
        EXPECT_EQ(found, c.expected >= 0);
        if (found) {
            EXPECT_EQ(token, TokenAt(layer, c.expected));
            EXPECT_EQ(type, TextLayer::AfterToken);
        }
    }
    // A cursor the layout cannot place: false, with the starting token.
    auto other = MakeLayer(100, 100, u"x");
    layer->SetCursorPosition(TokenAt(other, 1), TextLayer::AfterToken);
    TextTokenPtr token;
    TextLayer::CursorPositionType type = TextLayer::AfterToken;
    EXPECT_FALSE(cursor.GetCursor(layer, TextLayer::LineEnd, token, type));
    EXPECT_EQ(token, TokenAt(other, 1));
}

TEST_F(Cursor, ClicksLandBeforeOrAfterTheNearestGlyph) {
    auto layer = MakeLayer(100, 100, u"ab|cd");
    struct Case {
        const char* name;
        Point click; // layout coordinates
        int expected;
    } cases[] = {
        {"on b's centre: in front of b", {14, 92}, 1},
        {"right of b's centre", {16, 92}, 2},
        {"between a and b at equal distance: the earlier wins", {9, 92}, 1},
        {"left of the first line: the first paragraph", {-5, 92}, 0},
        {"left of a later paragraph, nearer its start: no index, the first token", {-5, 80}, 0},
        {"far right of the second line", {90, 78}, 5},
        {"above the box: the first line", {30, 150}, 2},
        {"below the text", {5, 10}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextTokenPtr token;
        cursor.GetCursorToken(layer, L(c.click.x, c.click.y), token);
        EXPECT_EQ(token, TokenAt(layer, c.expected));
    }
    auto empty = MakeLayer(100, 100, u"");
    TextTokenPtr token;
    cursor.GetCursorToken(empty, L(5, 95), token);
    EXPECT_EQ(token, TokenAt(empty, 0));
}

TEST_F(Cursor, DragsSelectRunsInEitherDirection) {
    auto layer = MakeLayer(100, 100, u"abc|de");
    layer->SetCursorPosition(TokenAt(layer, 5), TextLayer::AfterToken);
    struct Case {
        const char* name;
        Point from, to;
        int cursor, start, end; // -1: empty
    } cases[] = {
        {"forwards from left of a to right of b", {1, 92}, {19, 92}, 2, 1, 2},
        {"backwards", {19, 92}, {1, 92}, 0, 1, 2},
        {"from the middle of a to left of c's centre", {5, 92}, {22, 92}, 2, 2, 2},
        {"within one glyph", {5, 92}, {7, 92}, 1, -1, -1},
        {"near no glyph", {-5, 80}, {19, 92}, 5, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextTokenPtr caret, start, end;
        start = end = TokenAt(layer, 3);
        cursor.SelectText(layer, L(c.from.x, c.from.y), L(c.to.x, c.to.y), caret, start, end);
        EXPECT_EQ(caret, TokenAt(layer, c.cursor));
        EXPECT_EQ(start, c.start < 0 ? nullptr : TokenAt(layer, c.start));
        EXPECT_EQ(end, c.end < 0 ? nullptr : TokenAt(layer, c.end));
    }
}

TEST_F(Cursor, TheHighlightComesInLayerCoordinates) {
    auto layer = MakeLayer(100, 100, u"ab");
    TextPointList points;
    points.Append(Point(0, 0));
    cursor.GetSelectedTriangleData(layer, points);
    ASSERT_EQ(points.Count(), 1u) << "no selection: nothing added";
    EXPECT_EQ(points[0], Point(0, 0)) << "the points already there stay";

    layer->SetSelectionStart(TokenAt(layer, 1));
    layer->SetSelectionEnd(TokenAt(layer, 1));
    cursor.GetSelectedTriangleData(layer, points);
    ASSERT_EQ(points.Count(), 7u);
    EXPECT_EQ(points[0], Point(0, 0));
    // (x0, yb), (x1, yb), (x0, yt), (x1, yb), (x1, yt), (x0, yt) of the box 0 ... 10 x 86 ... 98.
    const Point expected[6] = {{-50, 36}, {-40, 36}, {-50, 48}, {-40, 36}, {-40, 48}, {-50, 48}};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(points[i + 1], expected[i]) << i;

    // A second highlight leaves the first one where it was.
    cursor.GetSelectedTriangleData(layer, points);
    ASSERT_EQ(points.Count(), 13u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(points[i + 1], expected[i]) << i;
        EXPECT_EQ(points[i + 7], expected[i]) << i;
    }
}
