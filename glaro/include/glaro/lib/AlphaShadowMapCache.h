#pragma once
// The alpha shadow maps rendered so far in a composition, per receiving layer (its shadow key) and
// per light (its identifier as lower-case text), so that each light view of a receiver is rendered
// once; and the choice of the views a light is seen through.
#include <glaro/GlaroApi.h>
#include <glaro/lib/AlphaShadowMap.h>
#include <glaro/lib/LightData.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace oxel::glaro::lib {

using ShadowMapsByLight = std::unordered_map<std::wstring, AlphaShadowMapList>;

class GLARO_API AlphaShadowMapCache {
public:
    // Skip flags of the views 0 to 6 (the cube faces, then the light's own direction).
    using ViewFlags = std::array<bool, 7>;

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
    void CollectForReceiver(std::int32_t receiverKey, const kcore::KtList<LightDataPtr, std::vector>& lights,
                            ShadowMapsByLight& out) const;
    // ceil(maps / maxPerBatch) with a maximum below 1 taken as 1.
    static std::int32_t BatchCount(std::int32_t maps, std::int32_t maxPerBatch);

    std::int32_t Limit() const { return limit_; }
    std::int32_t MapWidth() const { return mapWidth_; }
    std::int32_t MapHeight() const { return mapHeight_; }
    const std::unordered_map<std::int32_t, ShadowMapsByLight>& ByReceiver() const { return byReceiver_; }

private:
    std::unordered_map<std::int32_t, ShadowMapsByLight> byReceiver_;
    std::int32_t limit_;
    std::int32_t mapWidth_;
    std::int32_t mapHeight_;
};

} // namespace oxel::glaro::lib
