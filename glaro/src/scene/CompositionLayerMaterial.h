#pragma once
// A composition at one frame, as the scene it is drawn from: its layers' triangle lists, lights and
// particles gathered in a primitive tree, the render camera of its active camera layer and the
// shadow-map cache of its lights. Built whole for every frame a composition is drawn at, at the top
// of a render or as the material of a nested composition layer. Drawing it is the render services'
// (the frame loop they run); the scene only asks them.
//
// Building runs on the engine's thread. A composition that contains itself, at any depth, shows the
// invalid-layer placeholder where it would enter itself again; so does a composition that would be
// nested deeper than MaxNestingDepth levels, with one line on the error stream per scene.

#include <compositing/LightUniforms.h>
#include <geometry/PrimitiveTree.h>
#include <geometry/TriangleListRoles.h>
#include <materials/AbstractMaterial.h>

#include <kcore/KtID.h>

#include <kcore/matl/KtMatrix.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderSettings;
class LayerVisitor;

class CompositionLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    CompositionLayerMaterial* AsComposition() override { return this; }
    const CompositionLayerMaterial* AsComposition() const override { return this; }

    // How many compositions deep a scene is built, the outermost counted. Each level is built, drawn
    // and freed by calls inside the level above it, so this bounds the stack a scene needs on any
    // thread (export and prefetch workers have smaller stacks than the main thread).
    static constexpr std::size_t MaxNestingDepth = 64;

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
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;

    // The camera of the composition's active camera layer at the scene's frame, offset ms later;
    // empty when no camera layer is active then.
    GlaroCameraPtr CameraAtOffset(std::int32_t offset) const;

    // The camera of the composition's active camera layer at the global frame, placed at the
    // layer's time for that frame plus offset ms; empty when no camera layer is active then.
    static GlaroCameraPtr CameraAt(const oxel::project::CompositionAssetPtr& composition,
                                   const std::shared_ptr<oxel::project::Project>& project,
                                   std::int32_t globalFrame, std::int32_t offset);

    // The frame's cameras: the one camera at the frame without an active motion-blur renderer;
    // with one, the cameras at the shutter centre and end, then at most about 21 samples over the
    // shutter span. In a render without a viewer camera (view kind 7) the first also becomes the
    // material's reference camera.
    void BuildCameraList(RenderContext& context, std::vector<GlaroCameraPtr>& cameras);

    // The render groups of the frame from the primitive tree, seen through the reference camera:
    // groupFlag set keeps hidden and culled lists (the layer search), clear drops them (drawing).
    void BuildRenderGroups(std::uint8_t groupFlag, PrimitiveGroups& groups) const;

    // Copies the groups into the batch list, as many groups as the source, leaving out the first
    // list owned by stopLayer and every list after it; the null identifier copies everything.
    static void FillBatchList(const kcore::KtID& stopLayer, const PrimitiveGroups& groups,
                              PrimitiveGroups& batchList);

    // Draws the composition's layers before stopLayer (every layer for the null identifier) into
    // the ping-pong's target; the caller swaps. The ping-pong framebuffer must be bound. The render
    // services draw it (the frame loop is theirs, see RenderServices::RenderComposition). The four
    // trailing arguments are accepted for the content slot's sake and not read.
    void RenderComposition(const kcore::KtID& stopLayer, std::uint8_t groupFlag, RenderContext& context,
                           int downsample, const CanvasPtr& sizeCanvas = nullptr,
                           const TriangleListPtr& list = nullptr, const LightList* lights = nullptr,
                           AlphaShadowMapCache* shadowMaps = nullptr);

    // Finds the list the layer produced in this frame's groups (hidden layers included): found is
    // that list and containing is emptied. With recurse, nested compositions are searched too and
    // containing is this composition's list of the outermost nested composition that holds it.
    bool FindLayerList(const kcore::KtID& layer, TriangleListPtr& containing, TriangleListPtr& found,
                       bool recurse);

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
