#pragma once
// The alpha shadow maps of a composition scene. Two sides:
//   - the shadow pass renders, per receiving layer (its shadow key) and per light (its identifier as
//     lower-case text), the light views not rendered yet, and keeps every map so that each view of
//     a receiver is rendered once;
//   - a lit draw of one receiver reads the maps of each light it is lit by (MapsOf) after the
//     receiver has been selected (SelectReceiver), as the views, textures and channels its program
//     samples.
#include <core/ShadowMapLookup.h>
#include <geometry/PrimitiveTree.h>
#include <geometry/ViewFrustum.h>
#include <glaro/gl/KtTexture.h>
#include <passes/shadows/AlphaShadowMap.h>
#include <records/LightData.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;

using ShadowMapsByLight = std::unordered_map<std::wstring, AlphaShadowMapList>;

class AlphaShadowMapCache : public ShadowMapLookup {
public:
    // Skip flags of the views 0 to 6 (the cube faces, then the light's own direction).
    using ViewFlags = std::array<bool, 7>;
    using Lights = kcore::KtList<LightDataPtr, std::vector>;

    // A composition scene's values: at most 50 maps, each 2048 x 2048.
    AlphaShadowMapCache();
    AlphaShadowMapCache(std::int32_t limit, std::int32_t mapWidth, std::int32_t mapHeight);

    // The map key of a light: its identifier as 36 lower-case characters.
    static std::wstring LightKey(const kcore::KtID& light);
    // Which views of the light are skipped: a point light, or any light with a cone of 30 degrees
    // or more, is seen through the six cube faces; a spot or parallel light with a narrower cone
    // through its own direction. Every other light, and a light that casts no shadow, skips all.
    static ViewFlags ViewsToSkip(const LightData& light);
    // Also skips the views whose maps are already stored for the receiver and the light.
    void SkipStoredViews(std::int32_t receiverKey, const kcore::KtID& light, ViewFlags& skip) const;
    // Records each map under its receiver key and the light.
    void Store(const kcore::KtID& light, const AlphaShadowMapList& maps);
    // Copies into `out` the maps of the receiver for every shadow-casting light; a light already in
    // `out` keeps its maps there.
    void CollectForReceiver(std::int32_t receiverKey, const Lights& lights, ShadowMapsByLight& out) const;
    // ceil(maps / maxPerBatch) with a maximum below 1 taken as 1.
    static std::int32_t BatchCount(std::int32_t maps, std::int32_t maxPerBatch);

    // The shadow pass of one receiving layer: for each shadow-casting light in order, each view the
    // light is seen through that is not stored yet for the receiver and whose light camera sees a
    // triangle of `receivers` is rendered (AlphaShadowMapRenderer::RenderView with the renderer's
    // shadow-map renderer) and its maps stored. `keepAll` is handed to the caster collection.
    // Exceptions of the passes propagate; the maps stored before stay.
    void RenderShadowMaps(bool keepAll, RenderContext& context, int downsample, float time,
                          std::int32_t receiverKey, const TriangleSoup& receivers, const Lights& lights,
                          PrimitiveTree& tree);

    // The draw side. Makes the receiver's maps of the shadow-casting lights what MapsOf answers
    // (replacing the previous selection); a receiver without maps selects nothing.
    void SelectReceiver(std::int32_t receiverKey, const Lights& lights);
    const Entry& MapsOf(const kcore::KtID& light) const override;
    void SetMaps(const kcore::KtID& light, Entry maps) { selected_[LightKey(light)] = std::move(maps); }
    std::unordered_map<std::wstring, Entry>& Entries() { return selected_; }

    const std::unordered_map<std::int32_t, ShadowMapsByLight>& ByReceiver() const { return byReceiver_; }
    // Forgets every map and the selection: a new frame's shadow pass starts from nothing.
    void Clear() {
        byReceiver_.clear();
        selected_.clear();
    }

    // Written by the scene: how many maps at most (not read by the passes) and their size.
    std::int32_t maximumMaps;
    std::int32_t mapWidth;
    std::int32_t mapHeight;

private:
    std::unordered_map<std::int32_t, ShadowMapsByLight> byReceiver_;
    std::unordered_map<std::wstring, Entry> selected_;
};

// What a lit draw reads of a map: its caster camera's frustum, texture A and its channel there.
ShadowMapView ViewOf(const AlphaShadowMap& map);

} // namespace oxel::glaro::lib
