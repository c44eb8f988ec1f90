#pragma once
// The line layout of a text layer: lines wrapped to the box's width at word starts (inside words
// wider than the box), each line's height, horizontal offset by its paragraph's justification, the
// vertical extent of its glyphs and the tokens it spans. The glyph drawing, the selection highlight
// and the cursor queries all walk the tokens again with these tables, so they place every glyph
// where the layout did. One layout serves every text layer in turn: read the tables right after
// BuildTextLayerGlyphs for the layer.
//
// Single-threaded: the render engine's thread only.

#include <text/CharacterOutline.h>
#include <text/GlyphSource.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <project/TextLayer.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

using TextTokenPtr = oxel::project::TextLayer::TokenPtr;
using TextPointList = kcore::KtList<kcore::matl::KtPoint2_32f>;

// |a - b| <= 1e-5 x min(|a| + 1, |b| + 1).
bool AlmostEqual(float a, float b);

// The walk's font choice for one character token: the format's font, size, stroke width and tracking,
// or without a format the fallback font at `sizeWithoutFormat` with no stroke or tracking.
struct CharacterFont {
    std::wstring fontPath;
    float size = 0.0f;
    float strokeWidth = 0.0f;
    float tracking = 0.0f;
    float leading = 0.0f;
};

class TextLayout {
public:
    // The line's x offset from the layer's left edge and its height (from the previous baseline
    // down to its own).
    struct LineMetric {
        float x = 0.0f;
        float height = 0.0f;
    };
    // The lowest glyph bottom and the highest glyph top of a line, relative to its baseline.
    struct LineExtent {
        float bottom = 0.0f;
        float top = 0.0f;
    };
    using TokenRange = std::pair<TextTokenPtr, TextTokenPtr>;

    explicit TextLayout(GlyphSource& glyphs) : glyphs_(glyphs) {}
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    GlyphSource& Glyphs() const { return glyphs_; }

    // Lays the layer's text out into the four tables; the index of the line that was current when
    // `locate` was met (the line it opened or landed on), -1 when it was not met.
    std::int32_t BuildTextLayerGlyphs(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& locate);

    // The width of the word starting at the token: advances (plus tracking) of the character tokens
    // up to the first space, paragraph or the end; a character without an outline adds nothing.
    float MeasureWord(const TextTokenPtr& token);

    // Appends the highlight of the layer's selection, six points (two triangles) per line piece, in
    // layout coordinates (y up, the layer's height at the top). Nothing, and no layout, when either
    // end of the selection is empty. Resets the remembered draw colour.
    void GetSelectedTriangleData(const oxel::project::TextLayerPtr& layer, TextPointList& points);

    // The font of a character token for the walks after the layout: without a format the fallback
    // font at the glyph source's current size.
    CharacterFont FontOf(const oxel::project::TextLayer::Token& token) const;
    // The outline in that font, or else in the fallback font; false when neither has one.
    bool LookUp(std::uint16_t character, const CharacterFont& font, CharacterOutlinePtr& outline) const;

    std::vector<LineMetric> lineMetrics;
    // Per character token: 1 on the current line, 0 when it starts a wrapped line.
    std::vector<std::int32_t> charContinuesLine;
    std::vector<LineExtent> lineExtents;
    std::vector<TokenRange> lineTokenRanges;
    // The fill colour last sent by the glyph drawing; a first component of -1 means none, so the
    // next draw sends its colour whatever it is.
    std::array<float, 4> drawColour{-1.0f, 0.0f, 0.0f, 0.0f};

private:
    GlyphSource& glyphs_;
};

} // namespace oxel::glaro::lib
