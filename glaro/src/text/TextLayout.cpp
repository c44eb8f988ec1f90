/*
 * Breaks a layer's tokens into lines and then walks the tokens again to turn the selection into
 * triangles. BuildTextLayerGlyphs does the first walk: lineMetrics, lineExtents and
 * lineTokenRanges share one index per line, while charContinuesLine has one entry per character
 * token. GetSelectedTriangleData refills those tables itself, then replays the line breaks from
 * them instead of deciding them anew, looking each glyph up through FontOf and LookUp to advance
 * its pen. The tables are overwritten by each layout, so a walk and the layout it relies on must
 * not be separated by a layout of another layer.
 */
#include <text/TextLayout.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace oxel::glaro::lib {

using kcore::matl::KtPoint2_32f;
using oxel::project::TextLayer;

namespace {

// Marks a line that has met no outlined glyph yet. It lies far below real sizes, so the first
// "greater than" test on a glyph's leading or size replaces it.
constexpr float UnsetHeight = -10000.0f;
constexpr std::uint16_t Space = 32;

bool IsUnset(float height) {
    return AlmostEqual(height, UnsetHeight);
}

// Paragraph tokens are counted too, so as a reserve for the per-character table this is an upper
// bound.
std::size_t CountTokens(const TextLayer::TokenList& text) {
    std::size_t count = 0;
    for (const TextLayer::Token* t = text.First().get(); t; t = t->Next().get())
        ++count;
    return count;
}

// Matches by token ID and not by pointer; an empty `other` matches nothing.
bool SameToken(const TextLayer::Token& token, const TextTokenPtr& other) {
    return other && token.ID() == other->ID();
}

} // namespace

bool AlmostEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::min(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

CharacterFont TextLayout::FontOf(const TextLayer::Token& token) const {
    CharacterFont font;
    if (const TextLayer::FormatPtr& format = token.Format()) {
        font.fontPath = glyphs_.FontFilePath(format->Family, format->Style);
        font.size = float(format->Size);
        font.strokeWidth = format->StrokeWidth;
        font.tracking = format->Tracking;
        font.leading = format->Leading;
    } else {
        font.fontPath = glyphs_.FallbackFontPath();
        font.size = glyphs_.CurrentSize();
    }
    return font;
}

bool TextLayout::LookUp(std::uint16_t character, const CharacterFont& font,
                        CharacterOutlinePtr& outline) const {
    if (glyphs_.GetCharacterOutline(character, font.fontPath, font.size, font.strokeWidth, outline))
        return true;
    const std::wstring& fallback = glyphs_.FallbackFontPath();
    // The retry is skipped when the font already is the fallback, since it would only repeat the
    // request that has just failed.
    return font.fontPath != fallback &&
           glyphs_.GetCharacterOutline(character, fallback, font.size, font.strokeWidth, outline);
}

// Tracking is added after the last character as well, matching the step the layout takes per
// glyph: advances 10 and 12 with tracking 1 measure 24. A space or an empty token at the start
// gives 0.
float TextLayout::MeasureWord(const TextTokenPtr& token) {
    float width = 0.0f;
    for (const TextLayer::Token* t = token.get();
         t && t->Type() == TextLayer::Character && t->Character() != Space; t = t->Next().get()) {
        CharacterOutlinePtr outline;
        if (const TextLayer::FormatPtr& format = t->Format()) {
            if (glyphs_.GetCharacterOutline(t->Character(),
                                            glyphs_.FontFilePath(format->Family, format->Style),
                                            float(format->Size), format->StrokeWidth, outline))
                width += outline->advance.x + format->Tracking;
        } else if (glyphs_.GetCharacterOutline(t->Character(), glyphs_.FallbackFontPath(),
                                               glyphs_.CurrentSize(), 0.0f, outline)) {
            width += outline->advance.x;
        }
    }
    return width;
}

std::int32_t TextLayout::BuildTextLayerGlyphs(const oxel::project::TextLayerPtr& layer,
                                              const TextTokenPtr& locate) {
    // Cleared before the layer is checked, so a null layer leaves empty tables and not those of
    // the layer laid out before.
    lineMetrics.clear();
    charContinuesLine.clear();
    lineExtents.clear();
    lineTokenRanges.clear();
    if (!layer)
        return -1;
    const TextLayer::TokenList& text = layer->Text();
    const float W = layer->Width();
    charContinuesLine.reserve(CountTokens(text));

    // Per line: its width so far and its justification.
    std::vector<std::pair<float, std::int32_t>> working;
    // Carries over from token to token: a character without a format is laid out at the size the
    // text before it left here.
    float currentSize = 0.0f;
    // Starts true so that the text's first character, unless a space, is treated as the start of a
    // word.
    bool previousWasSpace = true;
    std::int32_t result = -1;

    // Acts only on a line without outlined glyphs. It takes the running size, or 12 when no size
    // has been met yet, and that 12 then stays the running size.
    auto closeHeight = [&currentSize](LineMetric& line) {
        if (!IsUnset(line.height))
            return;
        if (currentSize <= 0.0f)
            currentSize = 12.0f;
        line.height = currentSize;
    };
    // Adds one entry to each per-line table and to `working`, which keeps their indexes in step.
    // The token range is provisional: its end is set when the next line opens, or after the loop
    // for the last line.
    auto openLine = [&](const TextTokenPtr& token, float height, std::int32_t justification, float width,
                        LineExtent extent) {
        lineMetrics.push_back({0.0f, height});
        working.emplace_back(width, justification);
        lineExtents.push_back(extent);
        if (!lineTokenRanges.empty())
            if (TextTokenPtr previous = token->Previous())
                lineTokenRanges.back().second = previous;
        lineTokenRanges.emplace_back(token, token);
    };

    for (TextTokenPtr t = text.First(); t; t = t->Next()) {
        if (t->Type() == TextLayer::Paragraph) {
            // The finished line must get its height before the paragraph's own line is added, as
            // back() would then be the new one.
            if (!lineMetrics.empty())
                closeHeight(lineMetrics.back());
            openLine(t, UnsetHeight, t->Justification(), 0.0f, {0.0f, 0.0f});
        } else if (t->Type() == TextLayer::Character) {
            const std::uint16_t c = t->Character();
            std::wstring fontPath = glyphs_.FallbackFontPath();
            float tracking = 0.0f, leading = 0.0f, strokeWidth = 0.0f;
            if (const TextLayer::FormatPtr& format = t->Format()) {
                fontPath = glyphs_.FontFilePath(format->Family, format->Style);
                currentSize = float(format->Size);
                tracking = format->Tracking;
                leading = format->Leading;
                strokeWidth = format->StrokeWidth;
            }
            CharacterOutlinePtr outline;
            if (!glyphs_.GetCharacterOutline(c, fontPath, currentSize, strokeWidth, outline))
                glyphs_.GetCharacterOutline(c, glyphs_.FallbackFontPath(), currentSize, strokeWidth, outline);
            // A text normally opens with a paragraph token; a character before any gets a
            // left-justified line of its own.
            if (lineMetrics.empty())
                openLine(t, UnsetHeight, TextLayer::Left, 0.0f, {0.0f, 0.0f});

            // A character without an outline keeps this 1 and takes no width, but still gets its
            // entry, because later walks index the table by character count.
            std::int32_t continues = 1;
            if (outline) {
                const std::size_t L = lineMetrics.size() - 1;
                LineMetric& line = lineMetrics[L];
                LineExtent& extent = lineExtents[L];
                if (leading > line.height)
                    line.height = leading;
                extent.bottom = std::min(extent.bottom, outline->boxMin.y);
                extent.top = std::max(extent.top, outline->boxMax.y);
                if (currentSize > line.height)
                    line.height = currentSize;
                const float span = extent.top - extent.bottom;
                // Glyphs reaching beyond the nominal size stretch the line: a bottom of -3 and a
                // top of 15 span 18, which replaces a height of 12.
                if (span > line.height) {
                    currentSize = span;
                    line.height = span;
                }

                const bool wordStart = previousWasSpace && c != Space;
                const float wordWidth = wordStart ? MeasureWord(t) : 0.0f;
                const float step = tracking + outline->advance.x;
                const float w = working[L].first;
                bool stays;
                // A word moves to the next line whole unless it fits with room to spare; one as
                // wide as the box or wider stays if the line is still empty and is then broken
                // between characters. With W 100 and 60 used, a word of 50 wraps; a word of 120
                // wraps as well, but at width 0 it stays.
                if (wordStart)
                    stays = W > wordWidth + w || (wordWidth >= W && w <= 0.0f);
                else
                    stays = W > w + step;

                if (stays) {
                    working[L].first += step;
                } else {
                    const float h = line.height;
                    closeHeight(line);
                    const std::int32_t justification = working[L].second;
                    // Opening a line grows the vectors, so `line` and `extent` may dangle from
                    // here on. The new line starts at width `step`, because this character already
                    // stands on it.
                    openLine(t, h, justification, step, {outline->boxMin.y, outline->boxMax.y});
                    continues = 0;
                }
            }
            charContinuesLine.push_back(continues);
            previousWasSpace = c == Space;
        }
        if (locate && t == locate)
            result = std::int32_t(lineTokenRanges.size()) - 1;
    }

    // The last line has no successor to close its range, so it is extended to the final token
    // here.
    if (!lineTokenRanges.empty())
        if (TextTokenPtr last = text.Last())
            lineTokenRanges.back().second = last;
    if (!lineMetrics.empty())
        closeHeight(lineMetrics.back());

    // Offsets wait until now because they need each line's final width. With W 200 and a width of
    // 80, right gives 120 and centre 60; left keeps 0.
    for (std::size_t i = 0; i < lineMetrics.size(); ++i) {
        const float w = working[i].first;
        const std::int32_t j = working[i].second;
        if (j == TextLayer::Right)
            lineMetrics[i].x = W - w;
        else if (j == TextLayer::Center)
            lineMetrics[i].x = float(double((0.0f - w) * 0.5f) + double(W) * 0.5);
        // A line with nothing above its baseline gets a top of 12, so that a highlight on it still
        // has height.
        if (lineExtents[i].top == 0.0f)
            lineExtents[i].top = 12.0f;
    }
    return result;
}

// Expects the selection's start no later in the text than its end: the end token is acted on only
// while a selection is open. Both end tokens are included.
void TextLayout::GetSelectedTriangleData(const oxel::project::TextLayerPtr& layer, TextPointList& points) {
    if (!layer || !layer->SelectionStart() || !layer->SelectionEnd())
        return;
    const TextTokenPtr start = layer->SelectionStart();
    const TextTokenPtr end = layer->SelectionEnd();
    BuildTextLayerGlyphs(layer, layer->CursorPosition());
    drawColour = {-1.0f, 0.0f, 0.0f, 0.0f};

    const float H = layer->Height();
    const std::size_t lines = std::min(lineMetrics.size(), lineExtents.size());
    float penX = 0.0f, penY = 0.0f;
    // `c` is the distance from the box's top down to the current baseline, `k` the index of the
    // next character token and `i` the current line, -1 before the first.
    float c = 0.0f;
    std::size_t k = 0;
    std::int64_t i = -1;
    bool selecting = false;
    float x0 = 0.0f, x1 = 0.0f, yb = 0.0f, yt = 0.0f;

    // With H 100, a baseline 20 down and an extent of -4 to 15, the rectangle runs from y 76 to y
    // 95.
    auto bottomOf = [&](std::size_t line) { return H - c + lineExtents[line].bottom; };
    auto topOf = [&](std::size_t line) { return H - c + lineExtents[line].top; };
    auto emitRectangle = [&]() {
        for (const auto& [x, y] : {std::pair{x0, yb}, {x1, yb}, {x0, yt}, {x1, yb}, {x1, yt}, {x0, yt}})
            points.Append(KtPoint2_32f(x, y));
    };
    // Moves to the next line; false when the walk ends there (no such line, or the line reaches
    // the bottom of the box).
    auto startLine = [&]() {
        const std::size_t u = std::size_t(i + 1);
        if (u >= lines)
            return false;
        penX = lineMetrics[u].x;
        penY = H - c - lineMetrics[u].height;
        // Has to precede bottomOf and topOf, which measure from this line's baseline through `c`.
        c += lineMetrics[u].height;
        if (selecting) {
            x0 = x1 = lineMetrics[u].x;
            yb = bottomOf(u);
            yt = topOf(u);
        }
        if (H <= c)
            return false;
        i = std::int64_t(u);
        return true;
    };

    for (const TextLayer::Token* t = layer->Text().First().get(); t; t = t->Next().get()) {
        // Handled before the token moves the pen, so the rectangle begins at the left edge of the
        // start glyph.
        if (SameToken(*t, start)) {
            if (i >= 0) {
                x0 = x1 = penX;
                yb = bottomOf(std::size_t(i));
                yt = topOf(std::size_t(i));
            } else if (lines > 0) {
                // No line has been entered yet and `c` is still 0, so the first line's height is
                // subtracted directly.
                x0 = x1 = lineMetrics[0].x;
                yb = H - lineMetrics[0].height + lineExtents[0].bottom;
                yt = H - lineMetrics[0].height + lineExtents[0].top;
            }
            selecting = true;
        }
        if (t->Type() == TextLayer::Paragraph) {
            if (selecting && i >= 0) {
                const std::size_t line = std::size_t(i);
                x1 = penX;
                yt = topOf(line);
                // All three being equal means the pen never moved on this line, and the rectangle
                // would have no width.
                if (AlmostEqual(x0, x1) && AlmostEqual(x1, lineMetrics[line].x)) {
                    // An empty line: a block of 12 units placed by this paragraph's justification.
                    switch (t->Justification()) {
                    case TextLayer::Left:
                        x1 = x0 + 12.0f;
                        break;
                    // For a line at x 100, left covers 100 to 112, centre 94 to 106 and right 88
                    // to 100.
                    case TextLayer::Center:
                        x0 = x0 - 6.0f;
                        x1 = x0 + 12.0f;
                        break;
                    case TextLayer::Right:
                        x0 = x0 - 12.0f;
                        break;
                    default:
                        break;
                    }
                }
                emitRectangle();
            }
            if (!startLine())
                return;
        } else if (t->Type() == TextLayer::Character) {
            if (i < 0) {
                if (!startLine())
                    return;
            } else if (k < charContinuesLine.size() && charContinuesLine[k] == 0) {
                // The layout wrapped at this character, so the piece on the finished line is
                // emitted before startLine moves the pen and the rectangle's edges.
                if (selecting) {
                    x1 = penX;
                    yt = topOf(std::size_t(i));
                    emitRectangle();
                }
                if (!startLine())
                    return;
            }
            const CharacterFont font = FontOf(*t);
            CharacterOutlinePtr outline;
            if (LookUp(t->Character(), font, outline)) {
                penX += outline->advance.x + font.tracking;
                penY += outline->advance.y;
                if (selecting) {
                    x1 = penX;
                    yt = topOf(std::size_t(i));
                }
            }
            // Advances even when no outline was found, in step with the entry the layout stored
            // for that character.
            ++k;
        }
        // Checked after the pen has passed the token, which puts the end glyph inside the
        // rectangle.
        if (SameToken(*t, end) && selecting) {
            emitRectangle();
            selecting = false;
        }
    }
}

} // namespace oxel::glaro::lib
