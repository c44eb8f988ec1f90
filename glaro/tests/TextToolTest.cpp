// The text tool's questions asked of the engine, on a text layer set in an installed font: the
// caret's moves and its position, where a click puts it, and a drag's selection with its highlight.
// Expected places are taken from the engine's own carets, so the test holds for any font metrics;
// every character is the same letter, so that all advances are equal.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "TextTestSupport.h"

#include <glaro/Glaro.h>

#include <project/TextLayer.h>

#include <gtest/gtest.h>

#include <cmath>

using oxel::glaro::GlaroPtr;
using oxel::project::TextLayer;
using texttest::TokenAt;
using Point = kcore::matl::KtPoint2_32f;
using TokenPtr = TextLayer::TokenPtr;

namespace {

// 0 paragraph, 1 ... 4 "aaaa", 5 paragraph, 6 ... 9 "aaaa".
constexpr int kSecondParagraph = 5;

class TextTool : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        engine = enginetest::NewEngine();
        auto format = texttest::Format(40);
        format->Family = L"DejaVu Sans";
        format->Style = L"DejaVu Sans";
        layer = texttest::MakeLayer(400, 200, u"aaaa|aaaa", format);
    }

    // The caret after token n drawn on the token's own line.
    struct Caret {
        Point bottom, top;
        float Middle() const { return (bottom.y + top.y) * 0.5f; }
    };
    Caret CaretAfter(int n) {
        layer->SetCursorPosition(TokenAt(layer, n), TextLayer::AfterToken);
        Caret caret;
        EXPECT_TRUE(engine->GetCursorPosition(layer, TokenAt(layer, n), caret.bottom, caret.top)) << n;
        return caret;
    }

    struct Move {
        bool found = false;
        TokenPtr token;
        TextLayer::CursorPositionType type = TextLayer::StartOfNextLine;
    };
    Move MoveFrom(int n, TextLayer::CursorDestinationType destination) {
        layer->SetCursorPosition(TokenAt(layer, n), TextLayer::AfterToken);
        Move move;
        move.found = engine->GetCursor(layer, destination, move.token, move.type);
        return move;
    }

    GlaroPtr engine;
    std::shared_ptr<TextLayer> layer;
};

} // namespace

TEST_F(TextTool, HomeEndUpAndDownFindTheCaretsDestination) {
    const struct {
        int from;
        TextLayer::CursorDestinationType destination;
        int to;
    } moves[] = {
        {8, TextLayer::LineStart, kSecondParagraph}, // Home: after the line's paragraph token
        {7, TextLayer::LineEnd, 9},                  // End: after the line's last character
        {8, TextLayer::LineUp, 3},                   // three advances in stay three advances in
        {3, TextLayer::LineDown, 8},
        {kSecondParagraph, TextLayer::LineUp, 0},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " -> " << m.to);
        const Move move = MoveFrom(m.from, m.destination);
        ASSERT_TRUE(move.found);
        EXPECT_EQ(move.token, TokenAt(layer, m.to));
        if (m.destination != TextLayer::LineEnd) {
            EXPECT_EQ(move.type, TextLayer::AfterToken);
        }
    }

    // No line above the first or below the last.
    EXPECT_FALSE(MoveFrom(2, TextLayer::LineUp).found);
    EXPECT_FALSE(MoveFrom(8, TextLayer::LineDown).found);

    // A cursor of another layer cannot be placed: the answer is false and the start token comes back.
    const auto other = texttest::MakeLayer(400, 200, u"aa");
    layer->SetCursorPosition(TokenAt(other, 1), TextLayer::AfterToken);
    TokenPtr token;
    TextLayer::CursorPositionType type = TextLayer::AfterToken;
    EXPECT_FALSE(engine->GetCursor(layer, TextLayer::LineStart, token, type));
    EXPECT_EQ(token, TokenAt(other, 1));
}

TEST_F(TextTool, TheCaretStandsAfterItsTokenInLayerCoordinates) {
    const Caret start = CaretAfter(0), first = CaretAfter(1), second = CaretAfter(2);
    const Caret nextLine = CaretAfter(kSecondParagraph);
    // A left-aligned line starts at the box's left edge; each equal character moves the caret on by
    // the same advance; the bottom and top are those of the line.
    EXPECT_EQ(start.bottom.x, layer->MinX());
    EXPECT_EQ(start.top.x, start.bottom.x);
    EXPECT_GT(first.bottom.x, start.bottom.x);
    EXPECT_NEAR(second.bottom.x - first.bottom.x, first.bottom.x - start.bottom.x, 1e-3f);
    EXPECT_LT(start.bottom.y, start.top.y);
    EXPECT_EQ(second.bottom.y, start.bottom.y);
    EXPECT_EQ(nextLine.bottom.x, start.bottom.x);
    EXPECT_LT(nextLine.top.y, start.top.y);
    EXPECT_GT(start.top.y, layer->MinY());
    EXPECT_LE(start.top.y, layer->MinY() + layer->Height());

    // Moving the box moves the caret with it, laid out afresh.
    layer->SetMaxX(layer->MaxX() + 30.0f);
    layer->SetMinX(layer->MinX() + 30.0f);
    layer->SetMinY(layer->MinY() - 20.0f);
    layer->SetMaxY(layer->MaxY() - 20.0f);
    const Caret moved = CaretAfter(2);
    EXPECT_NEAR(moved.bottom.x, second.bottom.x + 30.0f, 1e-3f);
    EXPECT_NEAR(moved.bottom.y, second.bottom.y - 20.0f, 1e-3f);

    // A caret that cannot be placed leaves the caller's points as they were.
    Point bottom(7, 7), top(7, 7);
    EXPECT_FALSE(
        engine->GetCursorPosition(layer, TokenAt(texttest::MakeLayer(400, 200, u"aa"), 1), bottom, top));
    EXPECT_EQ(bottom, Point(7, 7));
    EXPECT_EQ(top, Point(7, 7));
}

TEST_F(TextTool, AClickPutsTheCaretInFrontOfOrAfterTheCharacterUnderIt) {
    const Caret before = CaretAfter(1), after = CaretAfter(2);
    const float advance = after.bottom.x - before.bottom.x;
    const float y = before.Middle();
    const struct {
        float along; // how far into the second character, in advances
        int token;
    } clicks[] = {{0.25f, 1}, {0.75f, 2}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.along);
        TokenPtr token;
        engine->GetCursorToken(layer, Point(before.bottom.x + c.along * advance, y), token);
        EXPECT_EQ(token, TokenAt(layer, c.token));
    }
    // On the second line, in the same column.
    const Caret lower = CaretAfter(7);
    TokenPtr token;
    engine->GetCursorToken(layer, Point(lower.bottom.x + 0.75f * advance, lower.Middle()), token);
    EXPECT_EQ(token, TokenAt(layer, 8));
}

TEST_F(TextTool, ADragSelectsTheCharactersItCoversAndTheirHighlight) {
    const Caret start = CaretAfter(0), afterFirst = CaretAfter(1), afterSecond = CaretAfter(2),
                afterThird = CaretAfter(3);
    const float advance = afterFirst.bottom.x - start.bottom.x;
    const float y = start.Middle();
    // From the left part of the first character to the right part of the third, both ways.
    const Point left(start.bottom.x + 0.25f * advance, y), right(afterSecond.bottom.x + 0.75f * advance, y);
    TokenPtr cursor, first, last;
    engine->SelectText(layer, left, right, cursor, first, last);
    EXPECT_EQ(first, TokenAt(layer, 1));
    EXPECT_EQ(last, TokenAt(layer, 3));
    EXPECT_EQ(cursor, TokenAt(layer, 3)) << "a forward drag leaves the caret after the selection";
    cursor = first = last = nullptr;
    engine->SelectText(layer, right, left, cursor, first, last);
    EXPECT_EQ(first, TokenAt(layer, 1));
    EXPECT_EQ(last, TokenAt(layer, 3));
    EXPECT_EQ(cursor, TokenAt(layer, 0)) << "a backward drag leaves it before the selection";

    // Within one character: no selection, the caret in front of it.
    engine->SelectText(layer, Point(afterFirst.bottom.x + 0.1f * advance, y),
                       Point(afterFirst.bottom.x + 0.3f * advance, y), cursor, first, last);
    EXPECT_EQ(cursor, TokenAt(layer, 1));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);

    // The highlight of characters 1 to 3: one rectangle from the caret before them to the caret after
    // them, over the line's extent, as two triangles; the caller's points stay.
    layer->SetSelectionStart(TokenAt(layer, 1));
    layer->SetSelectionEnd(TokenAt(layer, 3));
    kcore::KtList<Point> points;
    points.Append(Point(7, 7));
    engine->GetSelectedTriangleData(layer, points);
    ASSERT_EQ(points.Count(), 7u);
    EXPECT_EQ(points[0], Point(7, 7));
    const Point x0y0(start.bottom.x, start.bottom.y), x1y0(afterThird.bottom.x, start.bottom.y),
        x0y1(start.bottom.x, start.top.y), x1y1(afterThird.bottom.x, start.top.y);
    const Point expected[6] = {x0y0, x1y0, x0y1, x1y0, x1y1, x0y1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(points[std::size_t(i) + 1].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(points[std::size_t(i) + 1].y, expected[i].y, 1e-3f) << i;
    }

    // Across the paragraph break: one rectangle on each line.
    layer->SetSelectionEnd(TokenAt(layer, 7));
    kcore::KtList<Point> twoLines;
    engine->GetSelectedTriangleData(layer, twoLines);
    ASSERT_EQ(twoLines.Count(), 12u);
    EXPECT_EQ(twoLines[6].x, start.bottom.x) << "the second line's part starts at its left edge";
    EXPECT_LT(twoLines[6].y, twoLines[0].y);
}
