/*
 * Answers caret and pointer queries on a text layer: where the caret is drawn, which token it
 * moves to, and which tokens a point or a drag picks. The queries that need token positions have
 * the shared layout_ lay the text out, then Place walks the tokens against its tables, so Place
 * must follow a layout of the same layer. Caret and FindNearest work in layout coordinates, with y
 * up from the bottom of the layer's box and the first line at its top. The functions that take or
 * return points in the layer's own space add or subtract MinX and MinY at their edges.
 */
#include <text/TextCursor.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace oxel::glaro::lib {

using oxel::project::TextLayer;

namespace {

// One token as the layout placed it: its line, whether it opens that line, the pen before and
// after it and its glyph box (relative to the pen on the baseline).
struct Placed {
    TextTokenPtr token;
    std::int64_t line = -1;
    bool opensLine = false;
    float penBefore = 0.0f;
    float penAfter = 0.0f;
    bool hasGlyph = false;
    GlyphPoint boxMin;
    GlyphPoint boxMax;

    // A token without a glyph has its centre at the pen, so it can still be compared with a caret
    // position.
    float CentreX() const { return penBefore + (hasGlyph ? (boxMin.x + boxMax.x) * 0.5f : 0.0f); }
};

// Walks the text of the layer the layout has just laid out, placing every token with the same lines
// and advances as the layout, the drawing and the highlight. Stops at a token the tables do not
// cover.
std::vector<Placed> Place(const TextLayout& layout, const TextLayer& layer) {
    std::vector<Placed> placed;
    const std::size_t lines = layout.lineMetrics.size();
    std::int64_t line = -1;
    std::size_t k = 0;
    float pen = 0.0f;
    for (TextTokenPtr t = layer.Text().First(); t; t = t->Next()) {
        Placed p;
        p.token = t;
        if (t->Type() == TextLayer::Paragraph) {
            p.opensLine = true;
        } else if (t->Type() == TextLayer::Character) {
            p.opensLine =
                line < 0 || (k < layout.charContinuesLine.size() && layout.charContinuesLine[k] == 0);
            ++k;
        }
        if (p.opensLine) {
            // Checked before the line number moves, so a token that opens a line always has a
            // valid index into lineMetrics. Tokens from here on are missing from the result, and
            // callers treat them as not found.
            if (std::size_t(line + 1) >= lines)
                break;
            ++line;
            pen = layout.lineMetrics[std::size_t(line)].x;
        }
        p.line = line;
        p.penBefore = pen;
        if (t->Type() == TextLayer::Character) {
            const CharacterFont font = layout.FontOf(*t);
            CharacterOutlinePtr glyph;
            // A character whose glyph cannot be found is still placed, but has no box and leaves
            // the pen where it was. Otherwise a pen at 5 with an advance of 10 and a tracking of 2
            // moves to 17.
            if (layout.LookUp(t->Character(), font, glyph)) {
                p.hasGlyph = true;
                p.boxMin = glyph->boxMin;
                p.boxMax = glyph->boxMax;
                pen += glyph->advance.x + font.tracking;
            }
        }
        p.penAfter = pen;
        placed.push_back(p);
    }
    return placed;
}

// Compares by ID, so two pointers to different objects with the same ID match. A null token
// matches nothing, not even another null.
bool Same(const TextTokenPtr& a, const TextTokenPtr& b) {
    return a && b && a->ID() == b->ID();
}

float Distance(const TextCursor::Point& a, const TextCursor::Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TextCursor::Point ToLayout(const TextLayer& layer, const TextCursor::Point& p) {
    return TextCursor::Point(p.x - layer.MinX(), p.y - layer.MinY());
}

} // namespace

bool TextCursor::Caret(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& cursor,
                       PositionType type, float& x, float& bottom, float& top) const {
    if (!layer || !cursor)
        return false;
    layout_.BuildTextLayerGlyphs(layer, cursor);
    const std::vector<Placed> placed = Place(layout_, *layer);
    const float H = layer->Height();
    float sum = 0.0f;
    // With a position other than AfterToken the answer depends on the token after the cursor. The
    // cursor's own end is remembered here; if the next token opens a line the caret goes to that
    // line's start, otherwise to the remembered place.
    bool pending = false;
    float pendingX = 0.0f;
    std::int64_t pendingLine = -1;

    auto place = [&](float caretX, std::int64_t line) {
        float b = H;
        for (std::int64_t i = 0; i <= line; ++i)
            b -= layout_.lineMetrics[std::size_t(i)].height;
        x = caretX;
        bottom = b + layout_.lineExtents[std::size_t(line)].bottom;
        top = b + layout_.lineExtents[std::size_t(line)].top;
        return true;
    };

    for (const Placed& p : placed) {
        if (p.opensLine) {
            const float lineX = layout_.lineMetrics[std::size_t(p.line)].x;
            sum += layout_.lineMetrics[std::size_t(p.line)].height;
            // After the last token of a paragraph the caret stands at the next paragraph's start even
            // when that line lies below the box; after a wrap only when the line is inside it.
            if (pending && p.token->Type() == TextLayer::Paragraph)
                return place(lineX, p.line);
            // The sum already includes the line being opened. With H 100 and lines of 40, the
            // third line brings it to 120 and the walk ends without a caret; a line that exactly
            // reaches the bottom ends it too.
            if (sum >= H)
                return false;
            if (pending)
                return place(lineX, p.line);
        } else if (pending) {
            return place(pendingX, pendingLine);
        }
        if (Same(p.token, cursor)) {
            if (type == TextLayer::AfterToken)
                return place(p.penAfter, p.line);
            pending = true;
            pendingX = p.penAfter;
            pendingLine = p.line;
        }
    }
    return false;
}

// The token and type may already have been overwritten when false is returned, so a caller should
// use them only after true.
bool TextCursor::GetCursor(const oxel::project::TextLayerPtr& layer, DestinationType destination,
                           TextTokenPtr& token, PositionType& type) const {
    if (!layer)
        return false;
    token = layer->CursorPosition();
    // A caret drawn at the start of a wrapped line is stored on the last token of the line above.
    // Stepping to the next token makes the search begin from the line where the caret is seen.
    if (destination != TextLayer::LineStart && layer->CursorRenderPosition() == TextLayer::StartOfNextLine &&
        token && token->Next()) {
        token = token->Next();
        type = TextLayer::AfterToken;
    }
    if (!token)
        return false;
    const std::int32_t line = layout_.BuildTextLayerGlyphs(layer, token);
    if (line < 0 || std::size_t(line) >= layout_.lineTokenRanges.size())
        return false;
    const TextLayout::TokenRange range = layout_.lineTokenRanges[std::size_t(line)];

    switch (destination) {
    case TextLayer::LineStart:
        if (range.first->Type() == TextLayer::Paragraph) {
            token = range.first;
            type = TextLayer::AfterToken;
        } else {
            // The caret at the start of a wrapped line: after the previous line's last token.
            const TextTokenPtr previous = range.first->Previous();
            token = previous ? previous : range.first;
            type = TextLayer::StartOfNextLine;
        }
        return true;
    case TextLayer::LineEnd:
        token = range.second;
        return true;
    case TextLayer::LineUp:
    case TextLayer::LineDown:
        break;
    default:
        return false;
    }

    const std::int64_t target = destination == TextLayer::LineUp ? line - 1 : line + 1;
    if (target < 0 || std::size_t(target) >= layout_.lineTokenRanges.size())
        return false;
    float caretX = 0.0f, bottom = 0.0f, top = 0.0f;
    // Asks with the layer's stored cursor and position, not the token stepped to above, because
    // those two belong together. Without a caret position the search runs from x 0.
    if (!Caret(layer, layer->CursorPosition(), layer->CursorRenderPosition(), caretX, bottom, top))
        caretX = 0.0f;
    // The caret computation laid the same text out again: the tables are the same.
    const TextLayout::TokenRange targetRange = layout_.lineTokenRanges[std::size_t(target)];
    // The result becomes the last character whose centre is at or left of the caret. With centres
    // at 10, 20 and 30 and the caret at 24 it is the second character. If no centre qualifies, the
    // first token of the line stays.
    TextTokenPtr result = targetRange.first;
    if (targetRange.first != targetRange.second) {
        for (const Placed& p : Place(layout_, *layer)) {
            if (p.line != target)
                continue;
            if (p.token == targetRange.second) {
                // The caret may stand after the last glyph when it is right of that glyph's centre.
                if (caretX >= p.CentreX())
                    result = p.token;
                break;
            }
            if (p.token->Type() == TextLayer::Character && p.CentreX() <= caretX)
                result = p.token;
        }
    }
    token = result;
    type = TextLayer::AfterToken;
    return true;
}

// The position type comes from the layer even when the cursor passed in is not the layer's own.
// Both points are left untouched on false.
bool TextCursor::GetCursorPosition(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& cursor,
                                   Point& bottomPoint, Point& topPoint) const {
    float x = 0.0f, bottom = 0.0f, top = 0.0f;
    if (!layer || !Caret(layer, cursor, layer->CursorRenderPosition(), x, bottom, top))
        return false;
    bottomPoint = Point(x + layer->MinX(), bottom + layer->MinY());
    topPoint = Point(x + layer->MinX(), top + layer->MinY());
    return true;
}

// Expects the point in layout coordinates. The index counts all placed tokens from 0, paragraphs
// included, and callers take a negative index or an empty token as nothing found.
TextCursor::Nearest TextCursor::FindNearest(const oxel::project::TextLayerPtr& layer, const Point& p) const {
    Nearest best;
    if (!layer)
        return best;
    layout_.BuildTextLayerGlyphs(layer, nullptr);
    const std::vector<Placed> placed = Place(layout_, *layer);
    const std::vector<TextLayout::LineMetric>& lines = layout_.lineMetrics;
    if (lines.empty())
        return best;
    const float H = layer->Height();

    // Finds the bottom of the lines that fit in the box. With H 100 and three lines of 40, two
    // count and textBottom is 20. A line that would leave exactly 0 is not counted, so two lines
    // of 50 give 50.
    float sum = 0.0f;
    for (const TextLayout::LineMetric& line : lines)
        if (H - sum - line.height > 0.0f)
            sum += line.height;
    const float textBottom = H - sum;
    const TextLayout::LineMetric& lastLine = lines.back();
    const TextTokenPtr lastToken = layer->Text().Last();

    float bestDistance = FLT_MAX;
    if (p.y >= H) {
        best.reference = Point(lines[0].x, H - lines[0].height);
        bestDistance = Distance(best.reference, p);
        best.index = 0;
        best.token = layer->Text().First();
    }

    float walked = 0.0f;
    float bandBottom = 0.0f, bandTop = 0.0f;
    std::int32_t position = 0;
    for (const Placed& t : placed) {
        const std::int32_t index = position++;
        if (t.opensLine) {
            const TextLayout::LineMetric& line = lines[std::size_t(t.line)];
            walked += line.height;
            bandBottom = H - walked;
            bandTop = bandBottom + line.height;
            if (t.token->Type() == TextLayer::Paragraph) {
                if (p.y >= bandBottom && p.y <= bandTop) {
                    best.reference = Point(line.x, H - line.height);
                    bestDistance = Distance(best.reference, p);
                    best.token = t.token;
                } else if (p.y <= textBottom) {
                    best.reference = Point(lastLine.x, H - lastLine.height);
                    bestDistance = Distance(best.reference, p);
                    best.token = lastToken;
                }
            }
            // Comes after the paragraph step, so a paragraph token on a line that reaches the
            // bottom of the box can still be chosen, while the glyphs of that line and everything
            // after it cannot.
            if (walked >= H)
                break;
        }
        if (t.token->Type() != TextLayer::Character || !t.hasGlyph)
            continue;
        const Point centre(t.CentreX(), bandBottom + (t.boxMin.y + t.boxMax.y) * 0.5f);
        const bool admitted =
            (p.y >= bandBottom && p.y <= bandTop) || (p.y >= H && t.line == 0) || p.y < textBottom;
        const float distance = Distance(centre, p);
        if (admitted && distance < bestDistance) {
            bestDistance = distance;
            best.reference = centre;
            best.token = t.token;
            best.index = index;
        }
    }
    return best;
}

void TextCursor::GetCursorToken(const oxel::project::TextLayerPtr& layer, const Point& point,
                                TextTokenPtr& result) const {
    if (!layer)
        return;
    const Point p = ToLayout(*layer, point);
    const Nearest nearest = FindNearest(layer, p);
    if (nearest.index < 0 || !nearest.token) {
        result = layer->Text().First();
        return;
    }
    // The caret stands after the returned token. With centres at 10 and 20, a click at 18 is
    // nearest to the second glyph but left of its centre, so the first is returned; a click at 22
    // returns the second.
    if (nearest.reference.x >= p.x) {
        const TextTokenPtr previous = nearest.token->Previous();
        result = previous ? previous : nearest.token;
    } else {
        result = nearest.token;
    }
}

// The selection runs from start to end, both included, and an empty one resets both and sets only
// the cursor. A glyph is selected when the drag covers its centre. With A, B and C centred at 10,
// 20 and 30, a drag from 12 to 28 selects B alone.
void TextCursor::SelectText(const oxel::project::TextLayerPtr& layer, const Point& point1,
                            const Point& point2, TextTokenPtr& cursor, TextTokenPtr& start,
                            TextTokenPtr& end) const {
    if (!layer)
        return;
    Point p1 = ToLayout(*layer, point1);
    Point p2 = ToLayout(*layer, point2);
    Nearest first = FindNearest(layer, p1);
    Nearest second = FindNearest(layer, p2);
    if (first.index < 0 || second.index < 0 || !first.token || !second.token) {
        start.reset();
        end.reset();
        cursor = layer->CursorPosition();
        return;
    }
    // The first paragraph token counts as the first character.
    const TextTokenPtr secondToken = layer->Text().First() ? layer->Text().First()->Next() : nullptr;
    for (Nearest* n : {&first, &second}) {
        if (n->index == 0) {
            n->index = 1;
            if (secondToken)
                n->token = secondToken;
        }
    }
    bool backwards = false;
    // Puts the two hits in text order. Each x must travel with its token, as the tests below
    // compare them; y is no longer needed.
    if (second.index < first.index) {
        std::swap(first, second);
        std::swap(p1.x, p2.x);
        backwards = true;
    }
    if (first.reference.x <= p1.x) {
        if (second.index <= first.index) {
            cursor = first.token;
            start.reset();
            end.reset();
            return;
        }
        // The index moves with the token, because the test for the other end compares against it.
        // In a drag from 12 to 18 over the same A and B, the start moves on to B, the end is then
        // no later than the start, and the result is an empty selection with the cursor on A.
        if (first.token->Next()) {
            first.token = first.token->Next();
            ++first.index;
        }
    }
    if (second.reference.x >= p2.x) {
        if (second.index <= first.index) {
            const TextTokenPtr previous = second.token->Previous();
            cursor = previous && second.index >= 2 ? previous : second.token;
            start.reset();
            end.reset();
            return;
        }
        if (second.index > 1)
            if (const TextTokenPtr previous = second.token->Previous())
                second.token = previous;
    }
    start = first.token;
    end = second.token;
    // The caret stays at the end where the drag finished. With B selected, a forward drag leaves
    // the cursor on B and a backward one on A, which is the left edge of B.
    if (!backwards) {
        cursor = end;
    } else {
        const TextTokenPtr previous = start->Previous();
        cursor = previous ? previous : start;
    }
}

void TextCursor::GetSelectedTriangleData(const oxel::project::TextLayerPtr& layer,
                                         TextPointList& points) const {
    if (!layer)
        return;
    // Only the appended points are ours to move: the caller may keep other geometry in the list.
    const std::size_t before = points.Count();
    layout_.GetSelectedTriangleData(layer, points);
    // Adds the box origin that ToLayout subtracts, bringing the new points from layout coordinates
    // into the layer's space.
    for (std::size_t i = before; i < points.Count(); ++i) {
        points[i].x += layer->MinX();
        points[i].y += layer->MinY();
    }
}

} // namespace oxel::glaro::lib
