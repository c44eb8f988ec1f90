#pragma once
// The triangle lists of a 3D effect layer's particles at one frame: one textured quad per particle,
// with its material (a texture material found or made by the particle's texture path and blend, or
// one of the layer's two particle materials), its motion samples, texture environment and draw
// order, added to the composition's primitive tree.

#include <geometry/TriangleList.h>
#include <materials/AbstractMaterial.h>
#include <records/MaterialProperties.h>
#include <scene/Mask3D.h>

#include <kcore/matl/KtMatrix.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/ParticleLayer.h>
#include <project/Project.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

class PrimitiveTree;
struct RenderSettings;

// Per texture path: the image asset made from it and the materials made from that asset, one per
// blend asked for.
using ParticleTextureCache =
    std::map<std::wstring, std::pair<oxel::project::ImageAssetPtr, std::vector<AbstractMaterialPtr>>>;

// The last material of the list composited with that blend; empty when none is.
AbstractMaterialPtr GetCachedMaterial(const std::vector<AbstractMaterialPtr>& materials, std::int32_t blend);

// The per-system offsets that keep the draw orders of several particle systems apart: entry s is
// the sum of the highest particle numbers of systems 1 to s (entry 0 is 0). Sized by the first
// record's system count + 1 and never shrunk; records whose system number lies outside
// 1..count are left out.
void RebuildParticleOffsets(const std::vector<oxel::project::ParticleLayerPtr>& records,
                            std::vector<std::uint64_t>& offsets);

// What the particles of one effect layer share while their lists are built.
struct ParticleContext {
    oxel::project::Effect3DLayerPtr layer;
    std::shared_ptr<oxel::project::Project> project;
    oxel::project::CompositionAssetPtr composition;
    kcore::matl::KtMatrix44_32f parentA;
    // The draw-order counter when the layer began, and the largest order used since.
    std::uint64_t counterBase = 0;
    std::uint64_t runningMaximum = 0;
    double frameRate = 25.0;
    std::int32_t frame = 0;
    std::shared_ptr<PrimitiveTree> tree;
    Mask3DPtr collider;
    ParticleTextureCache textureCache;
    AbstractMaterialPtr defaultMaterial;
    AbstractMaterialPtr previewMaterial;
    // The layer's transforms per motion sample (parent x world), and the particle's, as many.
    std::vector<kcore::matl::KtMatrix44_32f> layerSamples;
    std::vector<kcore::matl::KtMatrix44_32f> particleSamples;
    std::int32_t tA = 0, tB = 0, tStart = 0, tEnd = 0;
    bool motionBlurred = false;
    std::shared_ptr<RenderSettings> renderSettings;
    // The layer's "opacity" / 100.
    float opacity = 1.0f;
    MaterialPropertiesPtr properties;
    bool visible = true;
    bool castShadowsIfDisabled = false;
    const std::vector<std::uint64_t>* offsets = nullptr;
    // The system count of the layer's first record: valid system numbers are 1 to it.
    std::uint64_t systemCount = 0;
};

// The quad of one particle: w x h placed by the first particle sample, with the texture rectangle
// (left, top, right, bottom) as its corners' coordinates, the parent transform and every sample
// kept, and the particle's angle as the spin applied when the quad faces the camera.
LayerGeometry BuildParticleGeometry(std::int32_t order, const kcore::matl::KtMatrix44_32f& parent,
                                    const std::vector<kcore::matl::KtMatrix44_32f>& samples, float angle,
                                    float width, float height, const float rectangle[4]);

// Builds the particle's list and adds it to the context's tree; returns the list, or nothing for a
// record whose system number lies outside 1..count (written to standard output).
TriangleListPtr AddParticleEntry(ParticleContext& context, const oxel::project::ParticleLayerPtr& particle);

} // namespace oxel::glaro::lib
