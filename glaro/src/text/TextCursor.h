#pragma once
// The text tool's questions about a text layer, answered from the line layout: where the caret goes
// for Home, End, Up and Down, where it is drawn, which character a click lands on, which characters
// a drag selects and the shape of the selection highlight. Points are in layer coordinates: the
// layout's coordinates (y up, the box's top at the layer's height) moved by the box's smallest x
// and y. The layer is only read.
//
// Every query lays the layer out again with the shared layout: not while the engine renders.

#include <text/TextLayout.h>

#include <kcore/matl/KtPoint.h>
#include <project/TextLayer.h>

#include <cstdint>

namespace oxel::glaro::lib {

class TextCursor {
public:
    using Point = kcore::matl::KtPoint2_32f;
    using Token = oxel::project::TextLayer::Token;
    using PositionType = oxel::project::TextLayer::CursorPositionType;
    using DestinationType = oxel::project::TextLayer::CursorDestinationType;

    explicit TextCursor(TextLayout& layout) : layout_(layout) {}

    // The caret's destination from the layer's cursor for Home (line start), End (line end), Up and
    // Down; false when there is none (no line above or below, or a cursor the layout cannot place),
    // with `token` then holding the starting token.
    bool GetCursor(const oxel::project::TextLayerPtr& layer, DestinationType destination, TextTokenPtr& token,
                   PositionType& type) const;
    // The caret's bottom and top point for the cursor token with the layer's position type; false,
    // points untouched, when the token cannot be placed or its line reaches the bottom of the box.
    bool GetCursorPosition(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& cursor,
                           Point& bottom, Point& top) const;
    // The token after which the caret goes for a click at the point: the text's first token when the
    // click is near no glyph.
    void GetCursorToken(const oxel::project::TextLayerPtr& layer, const Point& point,
                        TextTokenPtr& result) const;
    // The selection of a drag from p1 to p2 (either direction) and where the caret goes; a drag within
    // one glyph collapses to a caret, and a drag near no glyph clears the selection and keeps the
    // layer's cursor.
    void SelectText(const oxel::project::TextLayerPtr& layer, const Point& p1, const Point& p2,
                    TextTokenPtr& cursor, TextTokenPtr& start, TextTokenPtr& end) const;
    // The highlight of the layer's selection appended to the list in layer coordinates; the points
    // the list held before are left as they were.
    void GetSelectedTriangleData(const oxel::project::TextLayerPtr& layer, TextPointList& points) const;

    // The nearest-glyph search for a point in layout coordinates: the winning token's position in the
    // text (-1 for none), the token and the point it was measured to.
    struct Nearest {
        std::int32_t index = -1;
        TextTokenPtr token;
        Point reference;
    };
    Nearest FindNearest(const oxel::project::TextLayerPtr& layer, const Point& p) const;

    // The caret for a token and position type in layout coordinates: its x and the bottom and top of
    // its line's glyphs. False when it cannot be placed.
    bool Caret(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& cursor, PositionType type,
               float& x, float& bottom, float& top) const;

private:
    TextLayout& layout_;
};

} // namespace oxel::glaro::lib
