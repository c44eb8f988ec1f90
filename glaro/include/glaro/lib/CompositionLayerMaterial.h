#pragma once
// A composition at one frame, as the scene it is drawn from: its layers' triangle lists, lights and
// particles gathered in a primitive tree, the render camera of its active camera layer and the
// shadow-map cache of its lights. Built whole for every frame a composition is drawn at, at the top
// of a render or as the material of a nested composition layer.
//
// Building runs on the engine's thread. A composition that contains itself, at any depth, shows the
// invalid-layer placeholder where it would enter itself again.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/LightUniforms.h>
#include <glaro/lib/PrimitiveTree.h>

#include <kcore/matl/KtMatrix.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderSettings;
class LayerVisitor;

class GLARO_API CompositionLayerMaterial : public AbstractMaterial {
public:
    // The scene of the composition at the frame (counted at frameRate, the composition's own):
    // times from trunc(frame x 1000 / frameRate), the composition's frame count as length, no
    // effects or masks. Empty when the composition's width or height is 0.
    static std::shared_ptr<CompositionLayerMaterial>
    Create(const oxel::project::CompositionAssetPtr& composition,
           const std::shared_ptr<oxel::project::Project>& project, double frameRate, std::int32_t frame,
           std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings, std::int32_t cacheMode);

    // Kind 0 at the composition's size and pixel aspect; sourceFrame is the composition's own frame.
    // Builds the camera and the whole tree. Property reads pass boost::bad_get through.
    CompositionLayerMaterial(const oxel::project::CompositionAssetPtr& composition,
                             const std::shared_ptr<oxel::project::Project>& project, std::int32_t sourceFrame,
                             std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                             std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                             const std::shared_ptr<RenderSettings>& renderSettings, const MaskDataList& masks,
                             const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    // The camera of the composition's active camera layer at the scene's frame, offset ms later;
    // empty when no camera layer is active then.
    GlaroCameraPtr CameraAtOffset(std::int32_t offset) const;

    oxel::project::CompositionAssetPtr composition;
    std::shared_ptr<oxel::project::Project> project;
    std::int32_t sourceFrame;
    std::shared_ptr<RenderSettings> renderSettings;
    std::shared_ptr<PrimitiveTree> tree;
    GlaroCameraPtr camera;
    // True while the camera is the composition's own (a view may set another one aside).
    bool ownCamera = false;
    GlaroCameraPtr previousCamera;
    std::shared_ptr<AlphaShadowMapCache> shadowMaps;
    // Per particle system: the offset of its draw orders (see RebuildParticleOffsets); only grows.
    std::vector<std::uint64_t> particleOffsets;

private:
    friend class LayerVisitor;

    // Applies the layer step to every layer of the composition in list order: frame is in the
    // composition's frames, parentA and parentB place the composition for the two motion samples,
    // counter is the draw order shared by every level, and only with includeLights do light layers
    // add lights.
    void ConstructCompositionTree(const oxel::project::CompositionAssetPtr& composition,
                                  const std::shared_ptr<oxel::project::Project>& project, std::int32_t frame,
                                  const kcore::matl::KtMatrix44_32f& parentA,
                                  const kcore::matl::KtMatrix44_32f& parentB, std::uint64_t& counter,
                                  const std::shared_ptr<PrimitiveTree>& tree,
                                  const std::shared_ptr<RenderSettings>& renderSettings, bool includeLights);
};

using CompositionLayerMaterialPtr = std::shared_ptr<CompositionLayerMaterial>;

} // namespace oxel::glaro::lib
