#pragma once
// Everything the text engine keeps about one character of one font file at one size: its metrics,
// its outline loops (with their stroke bands) and its fill polygons cut into triangles. Built once
// from the contours of a glyph load and shared through the character outline cache.

#include <caches/LFUCache.h>
#include <text/GlyphCurves.h>
#include <text/GlyphPolygon.h>
#include <text/PolyLine.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

// Sorts three or more outline loops into fill polygons and holes by how they nest: loops at even
// depth are filled, loops at odd depth become holes of the loop directly around them. One per font;
// its containment matrix is reused from glyph to glyph.
class PolygonInclusionTester {
public:
    enum VisitedType : std::int32_t { NotInside = 0, InsideNotVisited = 1, Visited = 2 };

    explicit PolygonInclusionTester(std::int32_t capacity = 50);

    // Polygon and line lists match index for index; holes are added to their polygons and the
    // hole polygons' fill flags cleared.
    void Group(std::vector<GlyphPolygon>& polygons, const std::vector<PolyLine>& lines);

    std::int32_t Capacity() const { return capacity_; }
    // The root-to-innermost paths the last Group recorded.
    const std::vector<std::vector<std::int32_t>>& Paths() const { return paths_; }

private:
    VisitedType& Cell(std::int32_t i, std::int32_t j) {
        return cells_[std::size_t(i) * std::size_t(count_) + std::size_t(j)];
    }
    bool HasUnvisited(std::int32_t row);
    void Visit(std::int32_t r, std::vector<std::int32_t>& path);

    std::int32_t count_ = 0;
    std::int32_t capacity_;
    std::vector<VisitedType> cells_;
    std::vector<std::vector<std::int32_t>> paths_;
};

using PolygonInclusionTesterPtr = std::shared_ptr<PolygonInclusionTester>;

// Removes every point within 0.5 pixel (in x and y) of an earlier kept point anywhere in the loop.
// Centroid, orientation and stroke are left as they were.
void RemoveDuplicatePoints(PolyLine& line);

// Splits off the loops of a contour that passes twice through one place (the letter K of some
// fonts): each comes out as a new line in `pieces`; the source keeps one point at the place.
void SplitSelfTouchingLoops(PolyLine& line, std::vector<PolyLine>& pieces);

class CharacterOutline {
public:
    using Metrics = GlyphPoint;

    // Builds the lines from the contours, cleans them (the K split or duplicate removal, neither for
    // a font path containing "itcedscr" in any case), drops loops of fewer than three points, sorts
    // the rest into fill polygons with holes and triangulates them. No contours: metrics only.
    CharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size, float strokeWidth,
                     const Metrics& advance, const Metrics& boxMin, const Metrics& boxMax,
                     const FlatteningTolerances& tolerances, const GlyphContours& contours, float loadScale,
                     PolygonInclusionTester& tester);
    // Metrics and ready-made lines and polygons, taken as they are (synthetic glyphs of tests and
    // benchmarks).
    CharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size,
                     const Metrics& advance, const Metrics& boxMin, const Metrics& boxMax,
                     std::vector<PolyLine> lines, std::vector<GlyphPolygon> polygons);

    std::uint16_t character;
    std::vector<PolyLine> polyLines;
    std::vector<GlyphPolygon> polygons;
    std::wstring fontPath;
    float size;
    Metrics advance;
    Metrics boxMin;
    Metrics boxMax;
    float strokeWidth = 0.0f;
};

using CharacterOutlinePtr = std::shared_ptr<CharacterOutline>;

// The outlines made from one font file, in the order they were made, and the same outlines by size
// and character, so that a text's walk finds each of its glyphs in a few steps whatever the font
// holds.
struct CharacterCacheItem {
    std::vector<CharacterOutlinePtr> outlines;

    // The outline of the character at exactly that size (0 and -0 alike) among those put in with
    // Add; null when there is none.
    const CharacterOutlinePtr* Find(std::uint16_t character, float size) const;
    // Appends a new outline; one of the same character and size must not be cached already.
    void Add(CharacterOutlinePtr outline);
    // Drops the oldest outlines until at most `count` are left.
    void KeepNewest(std::size_t count);

private:
    // The outlines of one size by character, in pages of 256 codes made as they are first needed.
    struct SizeTable {
        std::uint32_t sizeBits = 0;
        std::size_t count = 0;
        std::vector<std::unique_ptr<std::array<CharacterOutlinePtr, 256>>> pages;
    };
    static std::uint32_t SizeBits(float size);
    SizeTable* TableOf(float size) const;

    // Few sizes per font as a rule; the one asked for last is tried first.
    mutable std::vector<SizeTable> sizes_;
    mutable std::size_t lastSize_ = 0;
};

using CharacterCacheItemPtr = std::shared_ptr<CharacterCacheItem>;

// The character cache's measure: adds an entry's number of outlines to the size it holds.
struct CalculateCacheSizeFunctor {
    std::int32_t& size;
    void operator()(const std::pair<std::wstring, CharacterCacheItemPtr>& entry) const {
        size += entry.second ? static_cast<std::int32_t>(entry.second->outlines.size()) : 0;
    }
};

// The character cache counts outlines.
template <> struct LFUCacheSize<CharacterCacheItemPtr> {
    static std::int32_t Of(const CharacterCacheItemPtr& item) {
        std::int32_t size = 0;
        CalculateCacheSizeFunctor{size}({std::wstring(), item});
        return size;
    }
};

using CharacterCache = LFUCache<CharacterCacheItemPtr>;
using CharacterCachePtr = std::shared_ptr<CharacterCache>;

} // namespace oxel::glaro::lib
