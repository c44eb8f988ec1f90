#pragma once
// The runs of a material's effects, planned one at a time on the canvases each starts on: the
// effects a run takes, the stages it fuses, the records of the canvases it reads and writes and
// where its picture may be left undrawn; and the tally of what the runs drew, recorded once as the
// plan ends. A run is planned only once the run before it is drawn: the modules are asked for their
// stage values with the textures their own pass would read and write, which the draws before
// decide. EffectRunDraws.h draws each run.

#include <core/PixelStages.h>
#include <core/RenderContext.h>
#include <core/RenderServices.h>
#include <passes/stages/StagePass.h>
#include <records/CameraPtr.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <pluginapi/OxelTexture.h>
#include <project/AbstractPlugin.h>
#include <project/EffectInstance.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class AbstractMaterial;
struct PostFilteredDimension;

// The video effect of an enabled instance, or none; `keep` holds its module for the call.
oxel::project::AbstractPlugin2D* VideoEffectOf(const oxel::project::EffectInstance& effect,
                                               std::shared_ptr<oxel::project::AbstractPlugin>& keep);

// The flag a module is handed with a material of this kind.
bool IsTextOrGrade(std::int32_t kind);

// One run of the effect loop: the effect at `first` drawn by its own pass, or the stages of the
// effects up to `next` fused into one pass of the engine's, from `source` into `destination`.
struct EffectRun {
    std::size_t first = 0;
    // Where the run after it starts: past the fused effects, or past the first alone when it draws
    // its own pass.
    std::size_t next = 0;
    oxel::project::EffectInstance* effect = nullptr;
    oxel::project::AbstractPlugin2D* plugin = nullptr;
    std::shared_ptr<oxel::project::AbstractPlugin> keep;
    // The engine's services handed to the modules for this run's calls.
    std::unique_ptr<PluginCallServices> services;
    StageRun stages;
    // Its leading stages gave back their input's colours as they were and were left out.
    bool leftOut = false;
    // Its target was made for it, cleared whole.
    bool grown = false;
    // Its picture may be left to the planes pass, or else to the layer's composite, where either
    // takes it.
    bool forPlanes = false;
    bool toComposite = false;
    const PostFilteredDimension* size = nullptr;
    float factor = 1.0f;
    tagOxelTexture source{};
    tagOxelTexture destination{};
    StagePassFrame frame;
    // The fused stages' pass, its program chosen as the run was formed.
    StageRunPass pass;

    bool Fused() const { return !stages.empty(); }
    // Left to the planes pass or the composite, it reads its input in the picture's place.
    bool Leavable() const { return Fused() || leftOut; }
};

class EffectRunPlan {
public:
    // The plan of `material`'s effects before the one whose ID is stopID (the null ID: all of
    // them), drawn at `downsample` over the context's ping-pong; with `sourceInsideCube`
    // (AbstractMaterial::ContentInsideCube) the leading stages that keep the cube are left out.
    EffectRunPlan(const AbstractMaterial& material, const kcore::matl::KtMatrix44_32f& layerMatrix,
                  const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                  const kcore::KtID& stopID, bool sourceInsideCube);
    // Records what the runs drew in the context's census, once, also when a draw threw: the work
    // done before a module or a give-up threw was done all the same.
    ~EffectRunPlan();
    EffectRunPlan(const EffectRunPlan&) = delete;
    EffectRunPlan& operator=(const EffectRunPlan&) = delete;

    // Plans the run after `run` (from its `next` on) into it, its target sized or grown on the
    // ping-pong; false when no effect is left to run.
    bool Next(EffectRun& run);

    const AbstractMaterial& Material() const { return material_; }
    int Downsample() const { return downsample_; }
    bool GradeOrText() const { return flag_; }
    // The tally of the runs' work: the plan's part (the grown targets' clears), to which the draws
    // add theirs.
    EffectCensus& Counts() { return counts_; }
    // The matrices a module is handed: the layer's, the target's projection, the identity, the
    // camera's clip and eye matrices, each column-major.
    float* Matrix(std::size_t index) { return matrices_[index].data(); }

private:
    // Sizes or grows the target for the run's first effect and takes the records of the canvases
    // it reads and writes.
    void PlaceRun(EffectRun& run);
    // Where the run's picture may be left undrawn.
    void MarkWhereLeft(EffectRun& run) const;
    // Forms the run from its first effect on: the stages that join, up to a module that asks for
    // its own pass, and their pass; a run whose pass does not build is its first effect's own.
    void FormRun(EffectRun& run);
    bool IsLastRun(const EffectRun& run) const;

    const AbstractMaterial& material_;
    RenderContext& context_;
    const int downsample_;
    const kcore::KtID stopID_;
    const bool flag_;
    // Fused runs round to the code values of the 8-bit targets their effects would have drawn into;
    // a float ping-pong keeps drawing each effect's own pass.
    const bool fuse_;
    // Until something draws, a stage reads the content's picture; a stage left out hands it on as it
    // is, one drawn may move it out of the cube.
    bool inputInsideCube_;
    // An effect that asked for its own pass this frame is not asked again when the loop reaches it.
    std::size_t ownPassAt_;
    std::array<std::array<float, 16>, 5> matrices_{};
    EffectCensus counts_;
};

} // namespace oxel::glaro::lib
