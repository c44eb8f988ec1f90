/*
 * Fills and searches a two-level map from light index to a row of blends by mode. The two builders
 * write rows through Set, and each hands one light source, null when unlit, to every blend of its
 * row. Draws then look blends up with Find, whose fallback needs the mode 0 entry that both
 * builders put in.
 */
#include <compositing/BlendTable.h>
#include <compositing/LayerPrograms.h>
#include <glaro/gl/KtShaderProgram.h>

#include <iostream>
#include <stdexcept>
#include <string>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Modes 0, 2 and 9 are left out because FillGlBlends sets them; listed here, they would be
// replaced, as this loop runs after it.
constexpr std::int32_t ShaderBlendModes[] = {1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

void FillGlBlends(BlendTable& table, std::int32_t index, const LightShaderSourcePtr& source) {
    KtShaderProgramPtr program;
    BuildDefaultBlendProgram(program, source.get());
    table.Set(index, 0, std::make_shared<NormalBlend>(0, program, source));
    table.Set(index, 2, std::make_shared<AddBlend>(2, program, source));
    table.Set(index, 9, std::make_shared<MultiplyBlend>(9, program, source));
}

} // namespace

// The reference points into the row: a later Set of the same entry changes what it refers to.
const BlendPtr& BlendTable::Find(std::int32_t index, std::int32_t mode) const {
    const auto row = rows_.find(index);
    if (row == rows_.end())
        throw std::out_of_range("No blend row " + std::to_string(index));
    const auto entry = row->second.find(mode);
    if (entry != row->second.end())
        return entry->second;
    const auto fallback = row->second.find(0);
    if (fallback == row->second.end())
        throw std::out_of_range("No blend mode 0 in row " + std::to_string(index));
    // The insert succeeds once per pair, which keeps a fallback repeated at each draw from
    // flooding the output.
    if (reported_.insert({index, mode}).second)
        std::cout << "Blend mode " << mode << " has no program for light index " << index
                  << "; drawn as mode 0" << std::endl;
    return fallback->second;
}

bool BlendTable::SameBlends(std::int32_t a, std::int32_t b) const {
    if (a == b)
        return true;
    for (const auto& [index, row] : rows_) {
        const auto blendOf = [&row = row](std::int32_t mode) -> const BlendPtr* {
            auto entry = row.find(mode);
            if (entry == row.end())
                entry = row.find(0);
            return entry == row.end() ? nullptr : &entry->second;
        };
        const BlendPtr* first = blendOf(a);
        const BlendPtr* second = blendOf(b);
        // Compares blend objects, not programs. In a particle row modes 5 and 7 both fall back to
        // mode 0 and match, while 0 and 2 differ despite their shared program.
        if (!first || !second || *first != *second)
            return false;
    }
    return true;
}

bool BlendTable::Contains(std::int32_t index, std::int32_t mode) const {
    const auto row = rows_.find(index);
    return row != rows_.end() && row->second.count(mode) != 0;
}

void BlendTable::Set(std::int32_t index, std::int32_t mode, BlendPtr blend) {
    rows_[index][mode] = std::move(blend);
}

const BlendTable::Row& BlendTable::RowAt(std::int32_t index) const {
    // Static, so the returned reference outlives the call.
    static const Row empty;
    const auto row = rows_.find(index);
    return row == rows_.end() ? empty : row->second;
}

void FillPlanarBlendTable(BlendTable& table, std::int32_t index, std::int32_t lit, bool readsShadowMaps) {
    LightShaderSourcePtr source;
    std::string lightCode;
    // Only the sign of `lit` counts: 1 and 4 give the same row.
    if (lit > 0) {
        source = std::make_shared<LightShadowMapShaderSource>(readsShadowMaps);
        lightCode = source->FragmentLightCode(ShaderBlendLightBudget);
    }
    FillGlBlends(table, index, source);
    const std::string vertexSource = LayerVertexSource(source.get());
    for (const std::int32_t mode : ShaderBlendModes)
        table.Set(index, mode,
                  std::make_shared<ShaderBlend>(mode, vertexSource,
                                                ShaderBlendFragmentSource(lightCode, mode), source));
}

void FillParticleBlendTable(BlendTable& table, std::int32_t index, std::int32_t lights) {
    LightShaderSourcePtr source;
    if (lights >= 1)
        source = std::make_shared<LightShaderSource>(lights);
    FillGlBlends(table, index, source);
}

} // namespace oxel::glaro::lib
