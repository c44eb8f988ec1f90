/*
 * Keeps the shadow maps in two tables: one by receiver and light that grows as views are rendered,
 * and one holding the current receiver's maps in the form a lit draw reads. RenderShadowMaps fills
 * the first, skipping views already stored; SelectReceiver copies from it into the second, which
 * MapsOf then answers from. A selection is a snapshot, so maps stored later show up only after the
 * receiver is selected again. Both tables use the same lower-case light key.
 */
#include <core/RenderContext.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>
#include <passes/shadows/LightCameras.h>

#include <cwctype>

namespace oxel::glaro::lib {

namespace {

// 30 degrees: from this cone on a light is seen through the cube faces.
constexpr float WideCone = 0.5235988f;

} // namespace

AlphaShadowMapCache::AlphaShadowMapCache() : AlphaShadowMapCache(50, 2048, 2048) {}

AlphaShadowMapCache::AlphaShadowMapCache(std::int32_t limit, std::int32_t width, std::int32_t height)
    : maximumMaps(limit), mapWidth(width), mapHeight(height) {}

// Lower-casing makes identifiers that differ only in letter case meet in one entry.
std::wstring AlphaShadowMapCache::LightKey(const kcore::KtID& light) {
    std::wstring text = light.ToStdWString();
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

AlphaShadowMapCache::ViewFlags AlphaShadowMapCache::ViewsToSkip(const LightData& light) {
    // Everything starts skipped, so a light of an unknown type renders no view.
    ViewFlags skip;
    skip.fill(true);
    if (!light.castShadows)
        return skip;
    using Type = oxel::project::LightLayer::LightType;
    // The angle is tested for every type, so a spot light with a half angle of 0.6 takes views 0
    // to 5 and leaves view 6 skipped, while one with 0.4 takes view 6 alone.
    if (light.type == Type::Point || light.spotHalfAngle >= WideCone) {
        for (std::size_t v = 0; v < 6; ++v)
            skip[v] = false;
    } else if (light.type == Type::Spot || light.type == Type::Directional) {
        skip[6] = false;
    }
    return skip;
}

// Only ever sets flags, so a view that ViewsToSkip left out stays out.
void AlphaShadowMapCache::SkipStoredViews(std::int32_t receiverKey, const kcore::KtID& light,
                                          ViewFlags& skip) const {
    const auto receiver = byReceiver_.find(receiverKey);
    if (receiver == byReceiver_.end())
        return;
    const auto stored = receiver->second.find(LightKey(light));
    if (stored == receiver->second.end())
        return;
    // The range test keeps a tag outside 0 to 6 from indexing past the flags.
    for (const AlphaShadowMapPtr& map : stored->second)
        if (map && map->tag >= 0 && map->tag < static_cast<std::int32_t>(skip.size()))
            skip[static_cast<std::size_t>(map->tag)] = true;
}

// Files each map under its own key, not under the receiver being rendered, so one call can serve
// several receivers. It appends without looking for duplicates; the skip flags are what prevent
// them.
void AlphaShadowMapCache::Store(const kcore::KtID& light, const AlphaShadowMapList& maps) {
    const std::wstring key = LightKey(light);
    for (const AlphaShadowMapPtr& map : maps)
        if (map)
            byReceiver_[map->key][key].push_back(map);
}

void AlphaShadowMapCache::CollectForReceiver(std::int32_t receiverKey, const Lights& lights,
                                             ShadowMapsByLight& out) const {
    const auto receiver = byReceiver_.find(receiverKey);
    if (receiver == byReceiver_.end())
        return;
    for (const LightDataPtr& light : lights) {
        if (!light || !light->castShadows)
            continue;
        const std::wstring key = LightKey(light->layerId);
        const auto stored = receiver->second.find(key);
        // emplace does nothing when the key exists, so a light listed twice is collected once.
        if (stored != receiver->second.end())
            out.emplace(key, stored->second);
    }
}

std::int32_t AlphaShadowMapCache::BatchCount(std::int32_t maps, std::int32_t maxPerBatch) {
    if (maps <= 0)
        return 0;
    const std::int32_t perBatch = maxPerBatch < 1 ? 1 : maxPerBatch;
    // Rounds up in integers: 9 maps at 4 per batch give (9 + 3) / 4 = 3.
    return (maps + perBatch - 1) / perBatch;
}

void AlphaShadowMapCache::RenderShadowMaps(bool keepAll, RenderContext& context, int downsample, float time,
                                           std::int32_t receiverKey, const TriangleSoup& receivers,
                                           const Lights& lights, PrimitiveTree& tree) {
    const std::shared_ptr<AlphaShadowMapRenderer> shadows = context.alphaShadowMapRenderer;
    if (!shadows)
        return;
    AlphaShadowMapList maps;
    for (const LightDataPtr& light : lights) {
        if (!light || !light->castShadows)
            continue;
        ViewFlags skip = ViewsToSkip(*light);
        SkipStoredViews(receiverKey, light->layerId, skip);
        kcore::matl::KtMatrix44_32f lightView;
        // Only an invertible world matrix is inverted into the light's view; otherwise the view
        // matrix stays as constructed.
        if (light->world.Determinant() != 0.0f) {
            lightView = light->world;
            lightView.Invert();
        }
        for (unsigned view = 0; view < skip.size(); ++view) {
            if (skip[view])
                continue;
            const CameraPtr camera = CreateLightViewCamera(lightView, mapWidth, mapHeight, view);
            // A view whose camera sees none of the receivers stores nothing, so a later call tests
            // it again.
            if (!FrustumIntersectsTriangles(receivers, camera))
                continue;
            // The list is reused across views; without this, maps of an earlier view could be
            // stored again.
            maps.clear();
            shadows->RenderView(keepAll, context, downsample, time, light->layerId, light->type,
                                light->shadowSoftness, light->spotHalfAngle, camera, std::int32_t(view), tree,
                                mapWidth, mapHeight, maps);
            if (!maps.empty())
                Store(light->layerId, maps);
        }
    }
}

void AlphaShadowMapCache::SelectReceiver(std::int32_t receiverKey, const Lights& lights) {
    // Cleared before the lookup, so a receiver without maps does not keep the previous receiver's
    // selection.
    selected_.clear();
    ShadowMapsByLight maps;
    CollectForReceiver(receiverKey, lights, maps);
    for (const auto& [key, list] : maps) {
        Entry& entry = selected_[key];
        for (const AlphaShadowMapPtr& map : list)
            if (map)
                entry.push_back(ViewOf(*map));
    }
}

// An unselected light gets a shared empty entry, so callers need no null test. The reference to a
// found entry lasts until the selection is next cleared.
const AlphaShadowMapCache::Entry& AlphaShadowMapCache::MapsOf(const kcore::KtID& light) const {
    static const Entry none;
    const auto found = selected_.find(LightKey(light));
    return found == selected_.end() ? none : found->second;
}

ShadowMapView ViewOf(const AlphaShadowMap& map) {
    return ShadowMapView{map.camera ? map.camera->frustum : nullptr, map.textureA, map.channel};
}

} // namespace oxel::glaro::lib
