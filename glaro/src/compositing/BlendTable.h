#pragma once
// A compositor's blends by light-program index and blend mode, and the two builders the renderer
// fills the planar and particle tables with. Filling compiles the GL-blend programs (normal, add,
// multiply share one per row); shader-blend programs are only generated as text and compile at
// their first draw.

#include <compositing/Blend.h>

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

namespace oxel::glaro::lib {

class BlendTable {
public:
    using Row = std::unordered_map<std::int32_t, BlendPtr>;

    // The blend of (index, mode). Lookups never insert: a mode missing from the row falls back to
    // the row's mode 0, with one line on standard output the first time that pair is asked for; a
    // missing row, or a row without mode 0, throws std::out_of_range.
    const BlendPtr& Find(std::int32_t index, std::int32_t mode) const;
    bool Contains(std::int32_t index, std::int32_t mode) const;
    // Sets the entry, creating the row when missing; an entry there before is released.
    void Set(std::int32_t index, std::int32_t mode, BlendPtr blend);
    // Whether every row draws modes a and b with the same blend (a mode missing from a row taking the
    // row's mode 0, as Find does), so that which of the two a draw asks for makes no difference.
    bool SameBlends(std::int32_t a, std::int32_t b) const;
    // Empty when the index has no row.
    const Row& RowAt(std::int32_t index) const;
    std::size_t RowCount() const { return rows_.size(); }

private:
    std::unordered_map<std::int32_t, Row> rows_;
    mutable std::set<std::pair<std::int32_t, std::int32_t>> reported_;
};

// Row `index` of the planar table: unlit, or lit (lit > 0) through a new LightShadowMapShaderSource
// that reads the shadow maps or, without `readsShadowMaps`, does not. Normal, add and multiply share
// one GL-blend program; the 17 other modes are shader blends made from sources.
void FillPlanarBlendTable(BlendTable& table, std::int32_t index, std::int32_t lit,
                          bool readsShadowMaps = true);

// Row `index` of the particle table: normal, add and multiply on one GL-blend program, lit through
// a new LightShaderSource of `lights` lights (unlit below 1).
void FillParticleBlendTable(BlendTable& table, std::int32_t index, std::int32_t lights);

} // namespace oxel::glaro::lib
