#pragma once
// Stand-ins of the text suites: a font cache that lists chosen records, a glyph source whose every
// character is an 8 x 12 box advancing by 10 (so layout numbers are exact and no font's shapes
// matter), text layers built from a short description, and polygon area helpers.

#include <text/CharacterOutline.h>
#include <text/GlyphSource.h>

#include <kcore/KtColor.h>
#include <project/FontCache.h>
#include <project/TextLayer.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace texttest {

using namespace oxel::glaro::lib;
using oxel::project::TextLayer;

// Lists the given families; FontStyles answers from `styles` (every record of the family in
// order) and counts its calls; BestMatchFile answers from `bestMatches`.
class StandInFontCache : public oxel::project::FontCache {
public:
    StandInFontCache(const std::wstring& folder, const kcore::KtList<Font>& families)
        : FontCache(folder, families) {}

    kcore::KtList<Font> FontStyles(const std::wstring& family) const override {
        ++styleCalls;
        kcore::KtList<Font> out;
        for (const Font& font : styles)
            if (font.familyName == family)
                out.Append(font);
        return out;
    }
    std::wstring BestMatchFile(const std::wstring& pattern) const override {
        const auto found = bestMatches.find(pattern);
        return found == bestMatches.end() ? std::wstring() : found->second;
    }
    std::uint64_t FontSetRevision() const override { return revision; }

    std::vector<Font> styles;
    std::map<std::wstring, std::wstring> bestMatches;
    mutable int styleCalls = 0;
    // Raised by a test to play fonts being installed or removed.
    std::uint64_t revision = 0;
};

// Every character: advance (10, 0), box (0, 0)-(8, 12), one filled 8 x 12 rectangle (two
// triangles) and its outline loop; the space has the advance and an empty box. Characters in
// `missing` have no outline in any font; fonts in `brokenFonts` have none at all.
class StandInGlyphs : public GlyphSource {
public:
    std::wstring FontFilePath(const std::wstring& family, const std::wstring& style) override {
        return L"/stand-in/" + family + L"/" + style;
    }
    bool GetCharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size,
                             float strokeWidth, CharacterOutlinePtr& outline) override {
        ++lookups;
        lastSize = size;
        if (missing.count(character) || brokenFonts.count(fontPath))
            return false;
        const float advance = advances.count(character) ? advances.at(character) : 10.0f;
        if (character == 32) {
            // Like a real font's space: an advance and an empty box.
            outline = std::make_shared<CharacterOutline>(
                character, fontPath, size, GlyphPoint(advance, 0.0f), GlyphPoint(0, 0), GlyphPoint(0, 0),
                std::vector<PolyLine>{}, std::vector<GlyphPolygon>{});
            return true;
        }
        const GlyphPoints box{{0, 0}, {8, 0}, {8, 12}, {0, 12}};
        std::vector<PolyLine> lines{PolyLine(box, 1.0f, strokeWidth)};
        std::vector<GlyphPolygon> polygons{GlyphPolygon(box, 1.0f)};
        polygons.back().Triangulate();
        outline = std::make_shared<CharacterOutline>(character, fontPath, size, GlyphPoint(advance, 0.0f),
                                                     GlyphPoint(0, boxBottom), GlyphPoint(8, boxTop),
                                                     std::move(lines), std::move(polygons));
        outline->strokeWidth = strokeWidth;
        return true;
    }
    const std::wstring& FallbackFontPath() const override { return fallback; }
    float CurrentSize() const override { return currentSize; }

    std::wstring fallback = L"/stand-in/fallback";
    float currentSize = 14.0f;
    std::set<std::uint16_t> missing;
    std::set<std::wstring> brokenFonts;
    std::map<std::uint16_t, float> advances;
    float boxBottom = 0.0f;
    float boxTop = 12.0f;
    int lookups = 0;
    float lastSize = 0.0f;
};

// A new format of the caller's own, to change before it is shared.
inline std::shared_ptr<TextLayer::Format> Format(int size = 14, float tracking = 0.0f, float leading = 0.0f,
                                                 float strokeWidth = 0.0f) {
    auto format = std::make_shared<TextLayer::Format>();
    format->Family = L"Stand In";
    format->Style = L"Stand In Book";
    format->Size = size;
    format->Tracking = tracking;
    format->Leading = leading;
    format->StrokeWidth = strokeWidth;
    format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    format->StrokeColor = kcore::KtColorRGBA_32f{1, 0, 0, 1};
    return format;
}

// A layer of the box size whose text is `text`: '|' opens a left paragraph, '^' a centred one, '>'
// a right one; every other character is a character token with `format`. A text that does not
// start with a paragraph mark gets a left paragraph first unless `bare` is set.
inline oxel::project::TextLayerPtr MakeLayer(float width, float height, const std::u16string& text,
                                             const TextLayer::FormatPtr& format = Format(),
                                             bool bare = false) {
    auto layer = TextLayer::Create(L"Text 1", int(width), int(height));
    const bool marked = !text.empty() && (text[0] == u'|' || text[0] == u'^' || text[0] == u'>');
    if (!bare && !marked)
        layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
    for (const char16_t c : text) {
        if (c == u'|')
            layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
        else if (c == u'^')
            layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
        else if (c == u'>')
            layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Right, kcore::KtID()));
        else
            layer->AppendToken(
                TextLayer::CreateCharToken(static_cast<unsigned short>(c), format, kcore::KtID()));
    }
    return layer;
}

// The n-th token of the layer's text (0 is the first).
inline TextLayer::TokenPtr TokenAt(const oxel::project::TextLayerPtr& layer, int n) {
    TextLayer::TokenPtr t = layer->Text().First();
    for (int i = 0; i < n && t; ++i)
        t = t->Next();
    return t;
}

inline double SignedArea(const GlyphPoints& ring) {
    double area = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GlyphPoint& a = ring[i];
        const GlyphPoint& b = ring[(i + 1) % ring.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area / 2.0;
}

// The summed signed areas of the triangles of vertex floats (x, y per vertex, three per triangle).
inline double TriangleArea(const std::vector<float>& v, double* smallest = nullptr) {
    double sum = 0.0;
    double low = 1e300;
    for (std::size_t i = 0; i + 5 < v.size(); i += 6) {
        const double a = ((double(v[i + 2]) - v[i]) * (double(v[i + 5]) - v[i + 1]) -
                          (double(v[i + 4]) - v[i]) * (double(v[i + 3]) - v[i + 1])) /
                         2.0;
        sum += a;
        low = std::min(low, a);
    }
    if (smallest)
        *smallest = low;
    return sum;
}

} // namespace texttest
