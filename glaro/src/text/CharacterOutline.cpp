/*
 * Turns the contours of a glyph into outline lines and triangulated fill polygons, and keeps the
 * results in a per-font store indexed by size and character. The first constructor runs a fixed
 * sequence: clean the loops, drop the short ones, build one polygon per line, find the holes,
 * erase the hole polygons and triangulate the rest. While holes are being found, lines and
 * polygons match index for index, so neither list may be reordered alone. CharacterCacheItem holds
 * its outlines in order of arrival and again in size tables, and the two must change together.
 */
#include <text/CharacterOutline.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace oxel::glaro::lib {

namespace {

bool Close(const GlyphPoint& a, const GlyphPoint& b) {
    return std::fabs(a.x - b.x) <= 0.5f && std::fabs(a.y - b.y) <= 0.5f;
}

// Outline cleaning is wrong for the fonts whose file names carry these letters: their loops touch on
// purpose.
bool SkipsCleaning(const std::wstring& fontPath) {
    std::wstring lower = fontPath;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; });
    return lower.find(L"itcedscr") != std::wstring::npos;
}

std::size_t CountInside(const GlyphPolygon& polygon, const PolyLine& line) {
    std::size_t inside = 0;
    for (const GlyphPoint& p : line.points)
        if (polygon.Contains(p))
            ++inside;
    return inside;
}

} // namespace

void RemoveDuplicatePoints(PolyLine& line) {
    GlyphPoints& points = line.points;
    const std::size_t n = points.size();
    std::vector<bool> removed(n, false);
    // The points by x, so that each kept point only looks at its neighbours in x (a window wider
    // than half a pixel, so that rounding at its edges loses no candidate for Close).
    std::vector<std::size_t> byX(n);
    for (std::size_t i = 0; i < n; ++i)
        byX[i] = i;
    std::sort(byX.begin(), byX.end(),
              [&points](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
    // Points are taken in contour order, so the earliest of a cluster stays. With x values 0, 0.4
    // and 0.8 at one height, 0 removes 0.4, and 0.8 stays because it is compared with kept points
    // only.
    for (std::size_t i = 0; i < n; ++i) {
        if (removed[i])
            continue;
        const float low = points[i].x - 1.0f;
        auto at = std::lower_bound(byX.begin(), byX.end(), low,
                                   [&points](std::size_t k, float x) { return points[k].x < x; });
        for (; at != byX.end() && points[*at].x - points[i].x <= 1.0f; ++at) {
            const std::size_t j = *at;
            if (j != i && !removed[j] && Close(points[i], points[j]))
                removed[j] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!removed[i])
            points[kept++] = points[i];
    points.resize(kept);
}

// Take six points where 0 and 3 coincide. Point 0 leads the group, the walk leaves it at 1 and
// meets it again at 3, and point 4 shows that the contour goes on. Points 0, 1 and 2 become a
// piece, 1 and 2 are marked, and the final duplicate removal folds 3 into 0, leaving 0, 4 and 5.
void SplitSelfTouchingLoops(PolyLine& line, std::vector<PolyLine>& pieces) {
    GlyphPoints& points = line.points;
    const std::size_t n = points.size();
    constexpr std::int64_t None = -1;
    std::vector<std::int64_t> group(n, None);
    for (std::size_t i = 0; i < n; ++i) {
        if (group[i] != None)
            continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (group[j] == None && Close(points[i], points[j])) {
                group[i] = group[j] = std::int64_t(i);
                break;
            }
        }
    }

    std::vector<bool> marked(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t g = std::int64_t(i);
        if (group[i] != g)
            continue;
        // The first point of the group met after leaving it closes a loop through point i.
        bool left = false;
        std::size_t m = n;
        // Neighbouring duplicates make no loop, as the walk must first leave the group. It stops
        // one step short of coming back to i.
        for (std::size_t step = 1; step < n; ++step) {
            const std::size_t k = (i + step) % n;
            if (group[k] != g)
                left = true;
            else if (left) {
                m = k;
                break;
            }
        }
        if (m == n)
            continue;
        // Split only when the contour goes on somewhere else after the loop.
        std::size_t k = (m + 1) % n;
        // Reaching i again means that the second pass was merely the contour closing on its
        // starting point, so nothing is split off.
        while (k != i && group[k] == g)
            k = (k + 1) % n;
        if (k == i)
            continue;
        GlyphPoints loop;
        for (std::size_t c = i; c != m; c = (c + 1) % n) {
            loop.push_back(points[c]);
            // Relabelling the points inside the loop stops them from leading a split of their own
            // later on.
            if (c != i) {
                group[c] = g;
                marked[c] = true;
            }
        }
        pieces.emplace_back(loop, line.loadScale, line.strokeWidth);
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!marked[i])
            points[kept++] = points[i];
    points.resize(kept);
    RemoveDuplicatePoints(line);
}

PolygonInclusionTester::PolygonInclusionTester(std::int32_t capacity)
    : capacity_(capacity), cells_(std::size_t(std::max(capacity, 0)) * std::size_t(std::max(capacity, 0))) {}

bool PolygonInclusionTester::HasUnvisited(std::int32_t row) {
    for (std::int32_t j = 0; j < count_; ++j)
        if (Cell(row, j) == InsideNotVisited)
            return true;
    return false;
}

// Cell(i, j) says that loop i lies inside loop j, so column r lists what r contains and row k
// lists what contains k. The path must already end in r on entry; it is extended and shortened
// again around each recursive call.
void PolygonInclusionTester::Visit(std::int32_t r, std::vector<std::int32_t>& path) {
    bool visitedChild = false;
    for (std::int32_t k = 0; k < count_; ++k) {
        if (Cell(k, r) != InsideNotVisited)
            continue;
        Cell(k, r) = Visited;
        // Loop k is entered only when the cell just marked was its last unvisited one. That can
        // happen once per loop, so this recursion enters no loop twice.
        if (!HasUnvisited(k)) {
            path.push_back(k);
            Visit(k, path);
            path.pop_back();
            visitedChild = true;
        }
    }
    if (!visitedChild)
        paths_.push_back(path);
}

void PolygonInclusionTester::Group(std::vector<GlyphPolygon>& polygons, const std::vector<PolyLine>& lines) {
    const std::int32_t n = std::int32_t(std::min(polygons.size(), lines.size()));
    count_ = n;
    if (n > capacity_) {
        capacity_ = n;
        cells_.assign(std::size_t(n) * std::size_t(n), NotInside);
    }
    std::fill(cells_.begin(), cells_.begin() + std::ptrdiff_t(std::size_t(n) * std::size_t(n)), NotInside);
    paths_.clear();

    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j)
            if (i != j && CountInside(polygons[std::size_t(j)], lines[std::size_t(i)]) >=
                              HoleThreshold(lines[std::size_t(i)].points.size()))
                Cell(i, j) = InsideNotVisited;

    std::vector<std::int32_t> path;
    // A walk starts at a loop with no unvisited container. That also holds for loops reached from
    // an earlier start, but their columns are used up by then, so they add a path of one loop,
    // which yields no pair below.
    for (std::int32_t r = 0; r < n; ++r) {
        if (HasUnvisited(r))
            continue;
        path.assign(1, r);
        Visit(r, path);
    }

    for (const std::vector<std::int32_t>& recorded : paths_) {
        // Steps of two pair a loop with the one after it: the path 4, 2, 7 offers 2 as a hole to 4
        // and leaves 7 unpaired. The fill flag is cleared only if the hole is accepted, so a
        // refused loop keeps its own polygon.
        for (std::size_t k = 0; k + 1 < recorded.size(); k += 2) {
            const std::size_t outer = std::size_t(recorded[k]);
            const std::size_t inner = std::size_t(recorded[k + 1]);
            if (polygons[outer].TryAddHole(lines[inner]))
                polygons[inner].fill = 0;
        }
    }
}

CharacterOutline::CharacterOutline(std::uint16_t character_, const std::wstring& fontPath_, float size_,
                                   float strokeWidth_, const Metrics& advance_, const Metrics& boxMin_,
                                   const Metrics& boxMax_, const FlatteningTolerances& tolerances,
                                   const GlyphContours& contours, float loadScale,
                                   PolygonInclusionTester& tester)
    : character(character_), fontPath(fontPath_), size(size_), advance(advance_), boxMin(boxMin_),
      boxMax(boxMax_), strokeWidth(strokeWidth_) {
    if (contours.empty())
        return;
    const bool clean = !SkipsCleaning(fontPath);
    polyLines.reserve(contours.size());
    for (const GlyphContour& contour : contours) {
        polyLines.emplace_back(strokeWidth, tolerances, contour, loadScale);
        if (!clean)
            continue;
        if (character == u'K' || character == u'k') {
            std::vector<PolyLine> pieces;
            SplitSelfTouchingLoops(polyLines.back(), pieces);
            for (PolyLine& piece : pieces)
                polyLines.push_back(std::move(piece));
        } else {
            RemoveDuplicatePoints(polyLines.back());
        }
    }

    // Short loops must go before the polygons are built, or the indices of the two lists would
    // part.
    std::erase_if(polyLines, [](const PolyLine& line) { return line.points.size() < 3; });
    polygons.reserve(polyLines.size());
    for (const PolyLine& line : polyLines)
        polygons.emplace_back(line, loadScale);

    // Lines are turned to orientation 1 only after the polygons were built from their original
    // direction. The hole tests below therefore receive lines of one common direction.
    for (PolyLine& line : polyLines) {
        if (line.orientation != 1) {
            std::reverse(line.points.begin(), line.points.end());
            line.orientation = 1;
        }
    }

    if (polyLines.size() >= 3) {
        tester.Group(polygons, polyLines);
    } else {
        for (std::size_t i = 0; i < polyLines.size(); ++i) {
            if (polygons[i].fill != 1)
                continue;
            for (std::size_t j = 0; j < polyLines.size(); ++j) {
                if (j != i && polygons[j].TryAddHole(polyLines[i])) {
                    polygons[i].fill = 0;
                    break;
                }
            }
        }
    }

    // Hole polygons can go now that their loops belong to the outer polygons; their lines stay in
    // polyLines, so strokes are drawn around holes too. Triangulation comes last because it needs
    // the holes in place.
    std::erase_if(polygons, [](const GlyphPolygon& polygon) { return polygon.fill == 0; });
    for (GlyphPolygon& polygon : polygons)
        polygon.Triangulate();
}

CharacterOutline::CharacterOutline(std::uint16_t character_, const std::wstring& fontPath_, float size_,
                                   const Metrics& advance_, const Metrics& boxMin_, const Metrics& boxMax_,
                                   std::vector<PolyLine> lines, std::vector<GlyphPolygon> polygons_)
    : character(character_), polyLines(std::move(lines)), polygons(std::move(polygons_)), fontPath(fontPath_),
      size(size_), advance(advance_), boxMin(boxMin_), boxMax(boxMax_) {}

std::uint32_t CharacterCacheItem::SizeBits(float size) {
    // Sizes compare as numbers: 0 and -0 are one size (a NaN size is never cached).
    const float normalised = size == 0.0f ? 0.0f : size;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &normalised, sizeof bits);
    return bits;
}

// The returned pointer is good until sizes_ grows or shrinks. A hit in the search writes lastSize_
// even when called from the const Find, so lookups on several threads need a lock outside.
CharacterCacheItem::SizeTable* CharacterCacheItem::TableOf(float size) const {
    const std::uint32_t bits = SizeBits(size);
    if (lastSize_ < sizes_.size() && sizes_[lastSize_].sizeBits == bits)
        return &sizes_[lastSize_];
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        if (sizes_[i].sizeBits == bits) {
            lastSize_ = i;
            return &sizes_[i];
        }
    }
    return nullptr;
}

// The high byte picks the page and the low byte the slot: 0x0416 is slot 0x16 of page 4. The
// result points into the page, so it is good until KeepNewest drops the outline.
const CharacterOutlinePtr* CharacterCacheItem::Find(std::uint16_t character, float size) const {
    const SizeTable* table = TableOf(size);
    if (!table)
        return nullptr;
    const auto& page = table->pages[character >> 8];
    if (!page)
        return nullptr;
    const CharacterOutlinePtr& outline = (*page)[character & 0xFF];
    return outline ? &outline : nullptr;
}

void CharacterCacheItem::Add(CharacterOutlinePtr outline) {
    if (!outline)
        return;
    SizeTable* table = TableOf(outline->size);
    if (!table) {
        sizes_.emplace_back();
        table = &sizes_.back();
        table->sizeBits = SizeBits(outline->size);
        table->pages.resize(256);
        lastSize_ = sizes_.size() - 1;
    }
    auto& page = table->pages[outline->character >> 8];
    if (!page)
        page = std::make_unique<std::array<CharacterOutlinePtr, 256>>();
    CharacterOutlinePtr& slot = (*page)[outline->character & 0xFF];
    if (!slot)
        ++table->count;
    slot = outline;
    outlines.push_back(std::move(outline));
}

void CharacterCacheItem::KeepNewest(std::size_t count) {
    if (outlines.size() <= count)
        return;
    const auto dropped = outlines.begin() + std::ptrdiff_t(outlines.size() - count);
    for (auto it = outlines.begin(); it != dropped; ++it) {
        if (!*it)
            continue;
        SizeTable* table = TableOf((*it)->size);
        if (!table)
            continue;
        auto& page = table->pages[(*it)->character >> 8];
        // A slot is emptied only if it still holds this very outline, since a newer one may have
        // taken its place.
        if (page && (*page)[(*it)->character & 0xFF] == *it) {
            (*page)[(*it)->character & 0xFF].reset();
            --table->count;
        }
    }
    outlines.erase(outlines.begin(), dropped);
    // Erasing tables shifts the indices of those behind them, so the remembered index is reset
    // afterwards.
    std::erase_if(sizes_, [](const SizeTable& table) { return table.count == 0; });
    lastSize_ = 0;
}

} // namespace oxel::glaro::lib
