#include <core/Canvas.h>
#include <core/FrameForPlanes.h>
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/AbstractMaterial.h>
#include <materials/EffectRunPlan.h>

#include <pluginapi/OxelPluginAPI.h>
#include <project/ProjectSettings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;

namespace {

void ColumnMajor(const KtMatrix44_32f& m, std::array<float, 16>& out) {
    std::memcpy(out.data(), m.Transposed().Data(), 16 * sizeof(float));
}

// The effect as a stage a run may take in: a video effect whose module offers a colour stage and
// neither grows the picture nor reads other layers or frames.
const project::PixelStage* EffectStage(const oxel::project::AbstractPlugin2D& plugin) {
    const project::PixelStage* stage = plugin.Stage();
    constexpr int closing = oxel::project::AbstractPlugin::FeatureReadsLayers |
                            oxel::project::AbstractPlugin::FeatureRenderGrowth |
                            oxel::project::AbstractPlugin::FeatureReadsOtherFrames;
    if (!stage || (plugin.RequiredFeatures() & closing) != 0 ||
        (stage->kind != OxelStageColour && stage->kind != OxelStageColourAtPosition))
        return nullptr;
    return stage;
}

// The planes pass and a composite in place read a picture's rows from its lower-left texel: the
// run's input must lie there, upright, texel for texel with the run's target.
bool RunInputReadsAsRows(const tagOxelTexture& source, const Canvas& target) {
    const auto whole = [](float coordinate, std::int32_t size, std::uint32_t used) {
        return std::fabs(double(coordinate) * size - double(used)) < 1e-3;
    };
    return source.type == GL_UNSIGNED_BYTE && source.sMin == 0.0f && source.tMin == 0.0f &&
           whole(source.sMax, source.allocatedWidth, target.RenderedWidth()) &&
           whole(source.tMax, source.allocatedHeight, target.RenderedHeight());
}

} // namespace

oxel::project::AbstractPlugin2D* VideoEffectOf(const oxel::project::EffectInstance& effect,
                                               std::shared_ptr<oxel::project::AbstractPlugin>& keep) {
    if (!effect.Enabled())
        return nullptr;
    // An instance whose module went away has no plug-in: it is skipped like a disabled one.
    keep = effect.Plugin();
    if (!keep || keep->Type() != oxel::project::AbstractPlugin::TypeVideoEffect)
        return nullptr;
    return dynamic_cast<oxel::project::AbstractPlugin2D*>(keep.get());
}

bool IsTextOrGrade(std::int32_t kind) {
    return kind == GradeMaterialKind || kind == TextMaterialKind;
}

EffectRunPlan::EffectRunPlan(const AbstractMaterial& material, const KtMatrix44_32f& layerMatrix,
                             const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                             const kcore::KtID& stopID, bool sourceInsideCube)
    : material_(material), context_(context), downsample_(downsample), stopID_(stopID),
      flag_(IsTextOrGrade(material.kind)),
      fuse_(context.renderSettings->fusePixelStages &&
            context.pingPong->BitsPerChannel() == oxel::project::BPC_8BitInteger),
      inputInsideCube_(fuse_ && sourceInsideCube && context.renderSettings->stagesAtRestLeftOut),
      ownPassAt_(material.effects.Count()) {
    ColumnMajor(layerMatrix, matrices_[0]);
    ColumnMajor(KtMatrix44_32f(), matrices_[2]);
    ColumnMajor(camera ? camera->ClipMatrix() : KtMatrix44_32f(), matrices_[3]);
    ColumnMajor(camera ? camera->EyeMatrixView() : KtMatrix44_32f(), matrices_[4]);
}

EffectRunPlan::~EffectRunPlan() {
    CountEffectWork(context_.effectCensus, counts_);
}

bool EffectRunPlan::Next(EffectRun& run) {
    // The services handed to the modules, and the module held, last as long as the run they serve.
    run.services.reset();
    run.keep.reset();
    const oxel::project::EffectInstanceList& effects = material_.effects;
    std::size_t i = run.next;
    while (i < effects.Count() && !(run.plugin = VideoEffectOf(*effects[i], run.keep)))
        ++i;
    if (i >= effects.Count() || effects[i]->ID() == stopID_)
        return false;
    run.first = i;
    run.effect = effects[i].get();
    // On the software rasteriser an effect's passes run as the next one samples them: a check
    // before each effect stops a render given up within one effect of its ask.
    StopIfGivenUp(context_);
    PlaceRun(run);
    run.services = context_.services.PluginServices(context_);
    FormRun(run);
    MarkWhereLeft(run);
    // A run whose every stage was left out hands its input on as it is; any other is drawn (or is
    // the last), and what it draws may lie outside the cube.
    if (run.Fused() || !run.leftOut)
        inputInsideCube_ = false;
    return true;
}

void EffectRunPlan::PlaceRun(EffectRun& run) {
    run.factor = DownsampleFactor(downsample_);
    run.size = material_.postFilteredDimensions.at(run.first).get();
    const RenderSettings& settings = *context_.renderSettings;
    // Within the preview size, and within a smaller viewer's where its scene is drawn at that
    // size: its effects draw at the scale of the rest of it rather than at full size.
    const float needWidth = std::min(
        {1920.0f, static_cast<float>(settings.MaxWidth()), static_cast<float>(run.size->width) * run.factor});
    const float needHeight = std::min({1088.0f, static_cast<float>(settings.MaxHeight()),
                                       static_cast<float>(run.size->height) * run.factor});
    PingPong& pingPong = *context_.pingPong;
    run.grown = pingPong.SizeTarget(*context_.shaderManager, *context_.resourceCaches, needWidth, needHeight,
                                    run.size->width, run.size->height, downsample_);
    counts_.targetClears += run.grown ? 1 : 0;

    const Canvas& destination = *pingPong.Target();
    run.destination = TextureDescription(destination);
    run.source = TextureDescription(*pingPong.Source());
    ColumnMajor(OrthographicProjection(static_cast<std::uint32_t>(destination.RequestedWidth()),
                                       static_cast<std::uint32_t>(destination.RequestedHeight()), 1.0f),
                matrices_[1]);
    run.frame.source = run.source;
    run.frame.width = destination.RequestedWidth();
    run.frame.height = destination.RequestedHeight();
    run.frame.viewportWidth = static_cast<std::int32_t>(destination.RenderedWidth());
    run.frame.viewportHeight = static_cast<std::int32_t>(destination.RenderedHeight());
}

void EffectRunPlan::MarkWhereLeft(EffectRun& run) const {
    // The last run of a clip whose picture becomes a frame read as planes is left to the planes
    // pass: nothing draws it, clears its target or reads it but that pass. The last run of a layer
    // composited right after may be drawn by the composite from its input.
    const bool mayLeave =
        run.Leavable() && IsLastRun(run) && !run.grown && material_.cacheResult == MaterialCacheNone;
    const RenderSettings& settings = *context_.renderSettings;
    const bool readsAsRows = RunInputReadsAsRows(run.source, *context_.pingPong->Target());
    run.forPlanes = mayLeave && settings.runsMixedIntoPlanes && MayLeaveLastDraw(&material_) && readsAsRows;
    run.toComposite = mayLeave && settings.runsIntoBlend && readsAsRows;
}

void EffectRunPlan::FormRun(EffectRun& run) {
    const oxel::project::EffectInstanceList& effects = material_.effects;
    run.stages.clear();
    run.leftOut = false;
    run.next = run.first + 1;
    // This effect and the ones after it that offer a stage for this frame, each given the records
    // its own pass would get.
    for (std::size_t j = run.first; fuse_ && j < effects.Count() && j != ownPassAt_; ++j) {
        const oxel::project::EffectInstancePtr& member = effects[j];
        std::shared_ptr<oxel::project::AbstractPlugin> held;
        oxel::project::AbstractPlugin2D* module = VideoEffectOf(*member, held);
        if (!module) {
            if (!run.stages.empty())
                run.next = j + 1;
            continue;
        }
        const project::PixelStage* stage = member->ID() == stopID_ ? nullptr : EffectStage(*module);
        StageOfRun entry;
        entry.stage = stage;
        // A later stage's own pass would read what the one before drew into the run's target.
        const tagOxelTexture& memberSource = run.stages.empty() ? run.source : run.destination;
        const std::array<std::int32_t, 5>& ints = material_.pluginInts;
        if (!stage || !module->StageValuesFor(member.get(), run.services->Handle(), memberSource,
                                              run.destination, run.frame.width, run.frame.height, run.factor,
                                              static_cast<float>(material_.pixelAspect), flag_, Matrix(0),
                                              Matrix(1), Matrix(2), Matrix(3), Matrix(4), ints[0], ints[1],
                                              ints[2], ints[3], ints[4], entry.values)) {
            if (stage)
                ownPassAt_ = j;
            break;
        }
        run.next = j + 1;
        // Its input and so its output are the picture as it is: the picture stays bit for bit
        // what the stage would have drawn.
        if (run.stages.empty() && inputInsideCube_ && entry.values.keepsCube) {
            run.leftOut = true;
            continue;
        }
        run.stages.push_back(std::move(entry));
    }
    run.pass = StageRunPass{};
    if (run.stages.empty())
        return;
    // A stage's text that does not compile: the run's effects are drawn one by one, by their own
    // passes, from its first on.
    run.pass = StageRunPass(*context_.shaderManager, run.stages, run.frame, true);
    if (!run.pass) {
        run.stages.clear();
        run.leftOut = false;
        run.next = run.first + 1;
    }
}

bool EffectRunPlan::IsLastRun(const EffectRun& run) const {
    bool last = stopID_.IsNull();
    for (std::size_t k = run.next; last && k < material_.effects.Count(); ++k) {
        std::shared_ptr<oxel::project::AbstractPlugin> later;
        last = VideoEffectOf(*material_.effects[k], later) == nullptr;
    }
    return last;
}

} // namespace oxel::glaro::lib
