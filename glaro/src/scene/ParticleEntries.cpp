/*
 * Builds the quads that draw a 3D effect layer's particles and gives each its place in the draw
 * order. RebuildParticleOffsets has to run first, since AddParticleEntry reads the offsets through
 * the context, whose system count must match them. AddParticleEntry then picks the material and
 * size, fills the motion samples, forms the order and adds the list to the tree. The context is
 * working state: the sample buffer is overwritten and the cache and running maximum are updated,
 * so particles sharing one context are added one at a time.
 */
#include <core/RenderSettings.h>
#include <geometry/PrimitiveTree.h>
#include <scene/MaterialFactory.h>
#include <scene/ParticleEntries.h>

#include <project/AssetList.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using namespace oxel::project;

namespace {

// System numbers begin at 1, which lets RenderID - 1 index the offsets; 0 would wrap to a huge
// index there.
bool ValidSystem(std::uint64_t system, std::uint64_t count) {
    return system >= 1 && system <= count;
}

// The texture material of the particle: found in the cache by path and blend, or made from the
// path's image and kept there. Empty when the image gives no material (nothing is kept then).
AbstractMaterialPtr TextureMaterial(ParticleContext& c, const ParticleLayer& p) {
    const auto make = [&](const ImageAssetPtr& image) {
        // The materials are built for c.frame but the cache key holds only path and blend, so a
        // cache must not be carried over to another frame.
        return MaterialFactory::CreateAssetMaterial(kcore::KtID(), image, c.project, c.frameRate, c.frame,
                                                    c.frame, c.frame, 1, static_cast<Blend>(p.Blend),
                                                    c.renderSettings, {}, {}, MaterialCacheResult);
    };
    const auto found = c.textureCache.find(p.TexturePath);
    if (found != c.textureCache.end()) {
        if (AbstractMaterialPtr cached = GetCachedMaterial(found->second.second, p.Blend))
            return cached;
        AbstractMaterialPtr material = make(found->second.first);
        if (material)
            found->second.second.push_back(material);
        return material;
    }
    const ImageAssetPtr image = ImageAsset::Create(p.TexturePath);
    AbstractMaterialPtr material = make(image);
    // Nothing is stored on failure, so the next particle with this path creates the image again.
    if (material)
        c.textureCache.emplace(p.TexturePath,
                               std::make_pair(image, std::vector<AbstractMaterialPtr>{material}));
    return material;
}

} // namespace

AbstractMaterialPtr GetCachedMaterial(const std::vector<AbstractMaterialPtr>& materials, std::int32_t blend) {
    for (auto m = materials.rbegin(); m != materials.rend(); ++m)
        if ((*m)->geometryWord == blend)
            return *m;
    return nullptr;
}

void RebuildParticleOffsets(const std::vector<ParticleLayerPtr>& records,
                            std::vector<std::uint64_t>& offsets) {
    if (records.empty())
        return;
    const std::uint64_t count = records.front()->RenderedSystemCount;
    const std::size_t n = static_cast<std::size_t>(count) + 1;
    if (offsets.size() < n)
        offsets.resize(n);
    std::fill_n(offsets.begin(), n, 0);
    for (const ParticleLayerPtr& record : records) {
        const std::uint64_t s = record->ID.RenderID;
        if (ValidSystem(s, count))
            offsets[s] = std::max(offsets[s], record->ID.Serial);
    }
    // Highest serials of 4, none and 7 in systems 1 to 3 become 0, 4, 4, 11; particle 2 of system
    // 3 then gets 4 + 2 = 6, behind all of system 1.
    for (std::size_t i = 1; i < n; ++i)
        offsets[i] += offsets[i - 1];
}

LayerGeometry BuildParticleGeometry(std::int32_t order, const KtMatrix44_32f& parent,
                                    const std::vector<KtMatrix44_32f>& samples, float angle, float width,
                                    float height, const float rectangle[4]) {
    LayerGeometry geometry = BuildLayerGeometry(order,
                                                {KtPoint3_32f(0, 0, 0), KtPoint3_32f(width, 0, 0),
                                                 KtPoint3_32f(0, height, 0), KtPoint3_32f(width, height, 0)},
                                                parent, samples, angle);
    const float left = rectangle[0], top = rectangle[1], right = rectangle[2], bottom = rectangle[3];
    // Same corner order as the points above: left top, right top, left bottom, right bottom.
    // Changing one order alone would twist the picture on the quad.
    const std::array<KtPoint2_32f, 4> texCoords{KtPoint2_32f(left, top), KtPoint2_32f(right, top),
                                                KtPoint2_32f(left, bottom), KtPoint2_32f(right, bottom)};
    geometry.texCoords.assign(texCoords.begin(), texCoords.end());
    std::array<KtPoint3_32f, 4> placed;
    std::copy_n(geometry.corners.begin(), 4, placed.begin());
    geometry.coordGenerator = std::make_shared<AffineCoordGenerator>(2, width, height, placed, texCoords);
    return geometry;
}

TriangleListPtr AddParticleEntry(ParticleContext& c, const ParticleLayerPtr& particle) {
    ParticleLayer& p = *particle;
    if (!ValidSystem(p.ID.RenderID, c.systemCount)) {
        std::cout << "Particle of system " << p.ID.RenderID << " left out: the effect draws " << c.systemCount
                  << " systems" << std::endl;
        return nullptr;
    }
    const bool exportRender = c.renderSettings && c.renderSettings->renderMode == 1;

    // Material, quad size and texture rectangle.
    AbstractMaterialPtr material;
    // A preview particle outside an export never looks up its texture, so it takes the else branch
    // below and the default material's size. Missing render settings count as no export.
    if (!(p.Preview && !exportRender) && !p.TexturePath.empty())
        material = TextureMaterial(c, p);
    float width = 0, height = 0;
    float rectangle[4] = {0, 0, 1, 1};
    if (material) {
        width = static_cast<float>(static_cast<std::int32_t>(p.TextureElementWidth));
        height = static_cast<float>(static_cast<std::int32_t>(p.TextureElementHeight));
        rectangle[0] = p.TextureCoordinateMin.x;
        rectangle[1] = p.TextureCoordinateMin.y;
        rectangle[2] = p.TextureCoordinateMax.x;
        rectangle[3] = p.TextureCoordinateMax.y;
    } else {
        material = c.defaultMaterial;
        width = static_cast<float>(material->width);
        height = static_cast<float>(material->height);
        // Writes the size back into the caller's record, so whoever reads it later sees the size
        // used here.
        p.TextureElementWidth = width;
        p.TextureElementHeight = height;
    }
    // Swapped in only after the size is settled: the quad keeps the default material's size, not
    // the preview material's.
    if (p.Preview && !exportRender)
        material = c.previewMaterial;

    // Motion samples: the layer's transform of each sample times the particle's at that sample.
    if (!c.motionBlurred) {
        c.particleSamples.at(0) = c.layerSamples.at(0) * ParticleLayerTransformation(p);
    } else {
        const AssetList& assets = c.project->Assets();
        // The time range is widened to the whole frames around it. With frames 40 ms apart, tStart
        // 50 and tEnd 70 give t0 40 and t1 80, so time 50 is fraction 0.25. If t0 and t1 coincide,
        // k is 0 and so is every fraction.
        const std::int32_t t0 = c.layer->GlobalFrameToRelativeTime(
            static_cast<int>(std::floor(c.layer->RelativeTimeToGlobalFrameF(c.tStart, assets))), assets);
        const std::int32_t t1 = c.layer->GlobalFrameToRelativeTime(
            static_cast<int>(std::ceil(c.layer->RelativeTimeToGlobalFrameF(c.tEnd, assets))), assets);
        const float k = t1 != t0 ? 1.0f / static_cast<float>(t1 - t0) : 0.0f;
        const auto fraction = [&](std::int32_t t) { return static_cast<float>(t - t0) * k; };
        const std::size_t samples = std::min(c.layerSamples.size(), c.particleSamples.size());
        // Index i has to mean the same moment in both buffers: 0 is tA, 1 is tB, and those from 2
        // on step from tStart. Fewer than two samples make at() throw.
        c.particleSamples.at(0) =
            c.layerSamples.at(0) * ParticleLayerMotionBlurTransformation(p, fraction(c.tA));
        c.particleSamples.at(1) =
            c.layerSamples.at(1) * ParticleLayerMotionBlurTransformation(p, fraction(c.tB));
        // Whole steps of at least 1 ms keep the loop to 21 samples or fewer: a range of 50 ms
        // gives ceil(2.5) = 3 and 17 samples, or less if a buffer ends first.
        const float step = std::max(1.0f, std::ceil(static_cast<float>(c.tEnd - c.tStart) / 20.0f));
        std::size_t i = 2;
        for (float x = static_cast<float>(c.tStart); x <= static_cast<float>(c.tEnd) && i < samples;
             x = std::trunc(x + step), ++i)
            c.particleSamples[i] = c.layerSamples[i] * ParticleLayerMotionBlurTransformation(
                                                           p, fraction(static_cast<std::int32_t>(x)));
    }

    // The layer's opacity scales the alpha alone; the colour goes in unchanged.
    const auto textureEnv = std::make_shared<TextureEnvMode>(p.ColorMode, p.Color.R, p.Color.G, p.Color.B,
                                                             p.Color.A * c.opacity, p.AlphaBoost);

    // Orders of one system follow each other; systems follow the highest number of the one before.
    const std::uint64_t sequence = c.counterBase + (*c.offsets)[p.ID.RenderID - 1] + p.ID.Serial;
    // The quad gets only the low 32 bits, while runningMaximum keeps the full number.
    const auto order = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence));
    c.runningMaximum = std::max(c.runningMaximum, sequence);

    LayerGeometry geometry =
        BuildParticleGeometry(order, c.parentA, c.particleSamples, p.Angle, width, height, rectangle);
    auto list = std::make_shared<TriangleList>(
        TriangleList::ParticleKind, std::move(geometry), 1, textureEnv, material, c.layer->ID(), c.properties,
        c.motionBlurred, c.visible, c.castShadowsIfDisabled, p.AlignToMotion, p.Billboard, p.Splittable,
        particle, std::vector<ClipPlanePtr>{});
    list->itemSet = c.collider;
    c.tree->AddTriangleList(list);
    return list;
}

} // namespace oxel::glaro::lib
