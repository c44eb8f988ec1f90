/*
 * Packs one pass's lights into plain float arrays and sends them with direct GL calls to whichever
 * program is current, so the caller must make the program current first. The shadow entry point
 * runs the light entry point before its own work, which is also where the range is checked. Both
 * walk the same range, skip hidden lights and stop at the capacity, so element k of the light
 * arrays and slots 6k to 6k+5 of the shadow arrays describe the same light. The textures it
 * returns still have to be bound by the caller.
 */
#include <compositing/LightUniforms.h>
#include <core/RenderHelpers.h>
#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

constexpr int SlotsPerLight = 6;
constexpr float NoMap = 100.0f;

// The table entry, or -1 when the table is too short to have it (a location of -1 loads nothing).
GLint Location(const std::vector<std::int32_t>& table, int entry) {
    // A negative entry turns into a huge unsigned value in the cast, so it also ends up as -1.
    return std::size_t(entry) < table.size() ? table[std::size_t(entry)] : -1;
}

// Channels 0 to 3 pick one component, 4 sets all four, and any other value gives all zeros. The
// arrays are static, so the returned reference stays valid after the call.
const std::array<float, 4>& ChannelSelector(std::int32_t channel) {
    static const std::array<float, 4> selectors[] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    static const std::array<float, 4> none{0, 0, 0, 0};
    return channel >= 0 && channel <= 4 ? selectors[channel] : none;
}

// An empty range passes whatever its indices are. For the rest, first >= 0 and last >= first make
// the unsigned cast of last harmless.
void CheckRange(const LightList& lights, const LightRange& range) {
    if (!range.IsEmpty() && (range.first < 0 || std::size_t(range.last) >= lights.Count()))
        throw std::out_of_range("Light range outside the light list");
}

} // namespace

KtMatrix44_32f EyeToShadowMapMatrix(const KtMatrix44_32f& eyeMatrix, const KtMatrix44_32f& clipMatrix,
                                    const KtMatrix44_32f& viewMatrix) {
    // The matrices apply from right to left: the inverse takes eye space back to world space, then
    // come the map's view, its projection and the bias.
    const KtMatrix44_32f inverse = eyeMatrix.IsInvertible() ? eyeMatrix.Inverted() : KtMatrix44_32f();
    // Translation by 0.5 combined with a scale of 0.5 computes 0.5 * x + 0.5, so -1 becomes 0, 0
    // becomes 0.5 and 1 becomes 1.
    KtMatrix44_32f bias = KtMatrix44_32f::Translation(0.5f, 0.5f, 0.5f);
    bias.Scale(0.5f, 0.5f, 0.5f);
    return bias * clipMatrix * viewMatrix * inverse;
}

void SetLightUniforms(std::int32_t capacity, const std::vector<std::int32_t>& table,
                      const KtMatrix44_32f& eyeMatrix, const float* baseContentSize,
                      const CanvasPtr& lightMap, std::uint32_t unit, const LightList& lights,
                      const LightRange& range) {
    // Checked before the first GL call, so a bad range throws with no uniform changed.
    CheckRange(lights, range);
    const GlApi& gl = Gl();
    const std::int32_t n = range.Count();
    // Room for every light of the range and at least one, so that no count below is negative
    // and no upload reads past what was filled.
    const std::size_t size = std::size_t(std::max({capacity, n, 1}));
    std::vector<float> types(size, 0.0f);
    // The types cover the whole capacity, not just the range, because uniforms keep their values
    // between draws. With capacity 4 and a range of 2, entries 2 and 3 are sent as zero and
    // replace what an earlier pass left there.
    const GLsizei typeCount = GLsizei(std::max(capacity, 1));
    if (range.IsEmpty()) {
        gl.Uniform1fv(Location(table, LightTypeEntry), typeCount, types.data());
        gl.Uniform1i(Location(table, UsePrevLightMapEntry), 0);
        gl.Uniform1i(Location(table, IsFinalPassEntry), 0);
        return;
    }
    std::vector<float> positions(size * 3, 0.0f), colours(size * 4, 0.0f), directions(size * 3, 0.0f);
    std::vector<float> reaches(size, 0.0f), intensities(size, 0.0f), fallOffs(size, 0.0f),
        spots(size * 3, 0.0f);
    std::size_t k = 0;
    // The capacity is clamped to 0 before the cast, since a negative one would become a huge
    // limit. Once k reaches it, the remaining visible lights of the range are not sent.
    for (std::int32_t i = range.first; i <= range.last && k < std::size_t(std::max(capacity, 0)); ++i) {
        // A hidden light does not advance k, so the visible ones stay contiguous: with lights 4,
        // 5, 6 and 5 hidden, light 6 lands in element 1.
        const LightData& light = *lights.At(std::size_t(i));
        if (!light.visible)
            continue;
        const KtPoint3_32f position = kcore::matl::TransformPoint3(
            eyeMatrix, kcore::matl::TransformPoint3(light.world, KtPoint3_32f(0, 0, 0)));
        // A light shines along its own negative z axis; the vector is turned in place, first to
        // world space and then to eye space.
        KtVector3_32f direction(0, 0, -1);
        TransformDirection(light.world, direction);
        TransformDirection(eyeMatrix, direction);
        // Reads x, y and z as three consecutive floats, so the point and vector types must keep
        // them adjacent and in that order.
        std::copy_n(&position.x, 3, &positions[k * 3]);
        std::copy_n(&direction.x, 3, &directions[k * 3]);
        colours[k * 4 + 0] = light.color.R;
        colours[k * 4 + 1] = light.color.G;
        colours[k * 4 + 2] = light.color.B;
        colours[k * 4 + 3] = light.color.A;
        reaches[k] = light.reach;
        intensities[k] = light.intensity * 2.5f;
        fallOffs[k] = float(light.falloff);
        // The cone edges are stored as cosines, so the inner edge has the larger value. A half
        // angle of 60 degrees with feather 0.5 gives outer 0.5, inner about 0.866 and a reciprocal
        // width of about 2.73.
        const float outer = std::cos(light.spotHalfAngle);
        const float inner = std::cos((1.0f - light.spotFeather) * light.spotHalfAngle);
        spots[k * 3 + 0] = outer;
        spots[k * 3 + 1] = inner;
        // With feather 0 both cosines are equal, and the test stores 0 instead of dividing by
        // zero.
        spots[k * 3 + 2] = inner - outer > 0.0f ? float(1.0 / (double(inner) - double(outer))) : 0.0f;
        types[k] = float(light.type);
        ++k;
    }
    // n counts hidden lights too, so the tail of these uploads can hold zero-filled elements.
    gl.Uniform3fv(Location(table, LightPositionEntry), n, positions.data());
    gl.Uniform4fv(Location(table, LightColorEntry), n, colours.data());
    gl.Uniform3fv(Location(table, LightDirectionEntry), n, directions.data());
    gl.Uniform1fv(Location(table, ReachEntry), n, reaches.data());
    gl.Uniform1fv(Location(table, LightIntensityEntry), n, intensities.data());
    gl.Uniform1fv(Location(table, LightFallOffEntry), n, fallOffs.data());
    gl.Uniform3fv(Location(table, SpotParamsEntry), n, spots.data());
    gl.Uniform1fv(Location(table, LightTypeEntry), typeCount, types.data());

    // Compares list positions only; whether the last light is visible plays no part.
    const GLint lastPass = std::size_t(range.last) == lights.Count() - 1 ? 1 : 0;
    gl.Uniform1i(Location(table, IsFinalPassEntry), lastPass);
    if (lights.Count() > std::size_t(std::max(capacity, 0)) && lightMap) {
        gl.Uniform1i(Location(table, UsePrevLightMapEntry), 1);
        // A sampler uniform takes an index from 0, whereas `unit` is a GL_TEXTURE0-based
        // enumerant: GL_TEXTURE3 is sent as 3.
        gl.Uniform1i(Location(table, PreviousLightMapEntry), GLint(unit - GL_TEXTURE0));
        const kcore::gl::KtTexture& texture = *lightMap->Texture();
        // Without a base size the rendered size cancels out and the plain texture size is sent.
        // With a texture 1024 wide, 512 of it rendered and a base width of 800, the result is
        // 1600.
        const float scaleX = baseContentSize ? baseContentSize[0] : float(lightMap->RenderedWidth());
        const float scaleY = baseContentSize ? baseContentSize[1] : float(lightMap->RenderedHeight());
        gl.Uniform2f(Location(table, PrevLightMapDimEntry),
                     float(texture.Width()) * scaleX / float(lightMap->RenderedWidth()),
                     float(texture.Height()) * scaleY / float(lightMap->RenderedHeight()));
    } else {
        gl.Uniform1i(Location(table, UsePrevLightMapEntry), 0);
    }
}

std::vector<TextureBinding>
SetLightAndShadowUniforms(std::int32_t capacity, const std::vector<std::int32_t>& table,
                          const KtMatrix44_32f& eyeMatrix, const float* baseContentSize,
                          const CanvasPtr& lightMap, std::uint32_t unit, const LightList& lights,
                          const LightRange& range, const ShadowMapLookup* shadowMaps) {
    SetLightUniforms(capacity, table, eyeMatrix, baseContentSize, lightMap, unit, lights, range);
    std::vector<TextureBinding> bindings;
    if (range.IsEmpty())
        return bindings;
    const std::size_t lightSlots = std::size_t(std::max({capacity, range.Count(), 1}));
    // Each slot starts as having no map; only slots that receive one are overwritten below.
    std::vector<float> lookups(lightSlots * SlotsPerLight, NoMap);
    std::vector<float> opacities(lightSlots, 0.0f);
    std::vector<float> matrices(lightSlots * SlotsPerLight * 16, 0.0f);
    std::vector<float> selectors(lightSlots * SlotsPerLight * 4, 0.0f);
    std::map<std::uint32_t, std::size_t> samplerOfTexture;
    // s counts shadow slots and v counts visible lights; s is 6 * v at the start of each light.
    std::size_t s = 0, v = 0;
    const KtMatrix44_32f identity;
    for (std::int32_t i = range.first; i <= range.last && v < std::size_t(std::max(capacity, 0)); ++i) {
        const LightData& light = *lights.At(std::size_t(i));
        if (!light.visible)
            continue;
        opacities[v] = light.shadowOpacity;
        const std::size_t lightEnd = s + SlotsPerLight;
        if (shadowMaps) {
            const ShadowMapLookup::Entry& maps = shadowMaps->MapsOf(light.layerId);
            // Maps beyond the sixth of a light are ignored, which keeps s within that light's
            // block.
            for (std::size_t m = 0; m < maps.size() && m < SlotsPerLight; ++m) {
                const ShadowMapView& map = maps[m];
                // Transposed because the upload passes GL_FALSE, for which GL expects the elements
                // column by column.
                const KtMatrix44_32f columns =
                    EyeToShadowMapMatrix(eyeMatrix, map.frustum->ClipMatrix(), map.frustum->EyeMatrixView())
                        .Transposed();
                std::copy_n(columns.Data(), 16, &matrices[s * 16]);
                std::copy_n(ChannelSelector(map.channel).data(), 4, &selectors[s * 4]);
                // The look-up value is an index into `bindings`. Two maps in texture A and a third
                // in texture B give 0, 0 and 1, with only two textures to bind.
                const auto found = samplerOfTexture.find(map.texture->Id());
                if (found == samplerOfTexture.end()) {
                    samplerOfTexture.emplace(map.texture->Id(), bindings.size());
                    lookups[s] = float(bindings.size());
                    bindings.push_back({0, map.texture});
                } else {
                    lookups[s] = float(found->second);
                }
                ++s;
            }
        }
        // Pads the block to six slots so that the next light starts at a multiple of six. The
        // identity equals its own transpose and can be copied directly.
        for (; s < lightEnd; ++s)
            std::copy_n(identity.Data(), 16, &matrices[s * 16]);
        ++v;
    }
    const GlApi& gl = Gl();
    // Must stay the same condition as in SetLightUniforms; otherwise a shadow texture could claim
    // the unit the accumulation is read from. With `unit` GL_TEXTURE2 and an accumulation, the
    // shadow textures start at index 3.
    const bool accumulation = lights.Count() > std::size_t(std::max(capacity, 0)) && lightMap;
    const std::uint32_t firstShadowUnit = accumulation ? unit + 1 : unit;
    for (std::size_t j = 0; j < bindings.size(); ++j) {
        bindings[j].unit = std::int32_t(firstShadowUnit + j - GL_TEXTURE0);
        gl.Uniform1i(Location(table, FirstAlphaMapEntry + int(j)), bindings[j].unit);
    }
    gl.Uniform1fv(Location(table, ShadowOpacityValueEntry), range.Count(), opacities.data());
    // s is six times the number of lights packed, so these three uploads leave out hidden lights;
    // if every light is hidden the count is 0 and nothing is written.
    gl.UniformMatrix4fv(Location(table, EyeToShadowMapMatrixEntry), GLsizei(s), GL_FALSE, matrices.data());
    gl.Uniform4fv(Location(table, ChannelSelectorEntry), GLsizei(s), selectors.data());
    gl.Uniform1fv(Location(table, AlphaMapLUTEntry), GLsizei(s), lookups.data());
    return bindings;
}

} // namespace oxel::glaro::lib
