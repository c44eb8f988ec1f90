/*
 * Turns the layers of a composition at one frame into entries of a primitive tree, from which the
 * groups to draw are later collected. The constructor finds the camera and then walks the layers;
 * a LayerVisitor hands each active layer to the step for its type, which adds a triangle list,
 * particle entries or a light. A nested composition that is unrolled in 3D is walked into the same
 * tree, with one counter running by reference through the whole walk to number the entries. A
 * per-thread path of composition ids ends recursion. The cameras for motion blur come from the
 * same shutter arithmetic as the layer samples, so the two have to change together.
 */
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/InvalidLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <records/LightData.h>
#include <records/MaterialProperties.h>
#include <records/PropertyReaders.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/Mask3D.h>
#include <scene/MaterialFactory.h>
#include <scene/ParticleEntries.h>
#include <scene/SceneLists.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionRenderSettings.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/LightLayer.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectSettings.h>
#include <project/PropertyKeys.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using namespace kcore::gl;
using namespace oxel::project;

namespace {

// The compositions whose layers are being walked on this thread, outermost first: a layer that
// would enter one of them again is not followed (a damaged file can make a composition contain
// itself).
thread_local std::vector<kcore::KtID> compositionPath;

// Whether the walk that began with the outermost composition on this thread has said that it stopped
// at the nesting limit: a document says so once per scene, however many branches reach the limit.
thread_local bool depthLimitReported = false;

bool OnPath(const kcore::KtID& id) {
    return std::find(compositionPath.begin(), compositionPath.end(), id) != compositionPath.end();
}

// Whether a composition may not be entered from here: it is already being walked, or the walk is as
// deep as a scene is built.
bool Refused(const kcore::KtID& id) {
    if (OnPath(id))
        return true;
    // The path holds one id per composition being entered, so a walk already MaxNestingDepth deep
    // has no room for another. Asking has a side effect: the first refusal for depth writes the
    // message, while a refusal for recursion is silent.
    if (compositionPath.size() < CompositionLayerMaterial::MaxNestingDepth)
        return false;
    if (!depthLimitReported) {
        depthLimitReported = true;
        std::cerr << "Compositions nest deeper than " << CompositionLayerMaterial::MaxNestingDepth
                  << " levels; the deeper ones show the invalid-layer placeholder" << std::endl;
    }
    return true;
}

// Keeps an id on the path for as long as the object lives. The destructor pops the last id, so
// entries must end in the reverse order of their creation, which block scope gives, also when an
// exception leaves the walk. A copy would pop twice, hence the deleted copy operations.
class PathEntry {
public:
    explicit PathEntry(const kcore::KtID& id) {
        // An empty path means that a new outermost walk begins, so the depth message may be
        // written again. A material constructed while a walk is going on finds the path filled and
        // shares both the path and the flag with that walk.
        if (compositionPath.empty())
            depthLimitReported = false;
        compositionPath.push_back(id);
    }
    ~PathEntry() { compositionPath.pop_back(); }
    PathEntry(const PathEntry&) = delete;
    PathEntry& operator=(const PathEntry&) = delete;
};

// Mode 0 is used here for the visible offline card, mode 1 for a frame with nothing to show, which
// the caller also gives zero opacity. Both have the size of the offline image.
std::shared_ptr<InvalidLayerMaterial> Placeholder(std::int32_t mode) {
    return std::make_shared<InvalidLayerMaterial>(mode, ImageAsset::OfflineWidth(),
                                                  ImageAsset::OfflineHeight());
}

// The file of a media layer that, at this frame of its bar, asks for a picture past the file's last
// frame: the bar's end is held to the source's when it is dragged, so only a file read again and
// shorter now gets there. Empty for an unreadable file (the offline card names it) and every other
// asset.
std::wstring ShortLayerFileOf(const AssetLayerPtr& layer, const AssetPtr& asset,
                              const CompositionAssetPtr& composition, std::int32_t frame) {
    if (!asset || asset->Type() != AssetType::MediaAsset || !asset->HasVideo())
        return {};
    const auto media = std::static_pointer_cast<MediaAsset>(asset);
    // The bar covers StartFrame up to but not including EndFrame; a frame outside it is not a
    // short file.
    if (media->MediaFileStatus() != 0 || frame < layer->StartFrame() || frame >= layer->EndFrame())
        return {};
    const MediaVideoStreamPtr stream = media->VideoStream();
    // The frame within the source is the distance from the bar's start plus the offset at which
    // the bar enters the source. With a bar from 100, an entry offset of 10 and frame 150 this is
    // 60. A file of 60 frames ends at frame 59, so its name is returned; one of 61 frames gives an
    // empty string.
    const std::int32_t source = frame - layer->StartFrame() + layer->AssetInstanceStart();
    // The frame count is asked for at the composition's rate because `source` counts composition
    // frames, not the file's own.
    if (!stream || source < stream->FrameCount(composition->Settings().FrameRate()))
        return {};
    return media->Filename();
}

} // namespace

// The step that turns one layer of the walked composition into scene entries.
class LayerVisitor {
public:
    // The visitor borrows its surroundings by reference and is filled by position in
    // ConstructCompositionTree, so the order of these fields matters there. It must not outlive
    // that call.
    CompositionLayerMaterial& material;
    // The next free place in the draw order. Nested walks receive the same variable, so the layers
    // of an unrolled composition take the numbers between those of the layers below and above it.
    std::uint64_t& counter;
    const CompositionAssetPtr& composition;
    const ProjectPtr& project;
    const std::shared_ptr<PrimitiveTree>& tree;
    double frameRate;
    std::int32_t frame;
    // The transformation of the enclosing layer at its times `a` and `b`. For the outermost
    // composition both are the default matrix.
    const KtMatrix44_32f& parentA;
    const KtMatrix44_32f& parentB;
    const std::shared_ptr<RenderSettings>& renderSettings;
    bool includeLights;

    void operator()(const LayerPtr& layer);

private:
    // Milliseconds relative to the layer. `a` and `b` are the two ends of the shutter; `start` and
    // `end` bound a window about as long, centred on `a`. Without motion blur all four are equal.
    struct Times {
        std::int32_t a, b, end, start;
    };

    KtMatrix44_32f World(const LayerPtr& layer, std::int32_t time) const {
        return layer->WorldTransformationAtTime(time, project, false);
    }
    std::int32_t RelativeTime(const LayerPtr& layer) const {
        return layer->GlobalFrameToRelativeTime(frame, project->Assets());
    }
    // The value is a percentage; callers scale it to the range of 0 to 1 themselves.
    float Opacity(const LayerPtr& layer, std::int32_t time) const {
        return FloatValueAtTime(layer->Animation(), project::keys::kOpacity, time,
                                project->ExpressionEngine(), composition);
    }
    // Gives out the current number and moves on. The entry takes the low 32 bits of the 64-bit
    // counter. Call it only once it is certain that an entry will be added, so that skipped layers
    // use no number.
    std::int32_t NextOrder() {
        const auto order = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter));
        ++counter;
        return order;
    }

    void EffectLayer(const LayerPtr& layer, const Times& t, bool motionBlurred, bool castShadowsIfDisabled);
    void AssetLayerStep(const LayerPtr& layer, const Times& t, bool motionBlurred);
    void FlatOrPlaneLayer(const LayerPtr& layer, const Times& t, bool motionBlurred, bool isText);
    void Light(const LayerPtr& layer, const Times& t);
};

void LayerVisitor::operator()(const LayerPtr& layer) {
    // The end frame is exclusive: a layer from 10 to 20 is active at 10 and at 19, but not at 20.
    const bool active = layer->StartFrame() <= frame && frame < layer->EndFrame();
    const bool castShadowsIfDisabled =
        layer->Type() == LayerType::Effect3DLayer &&
        StaticBoolValue(layer->Animation(), project::keys::kCastShadowsIfLayerDisabled);
    if (!active)
        return;
    // A hidden unrolled layer is dropped unless it is an effect that still has to cast shadows.
    // Hidden layers of the other dimensions go on, and the steps pass their visibility along with
    // the entry or, for lights, stop there.
    if (layer->Dimensions() == LayerDimensions::Unrolled3D && !layer->IsVisible() && !castShadowsIfDisabled)
        return;

    const std::int32_t t = RelativeTime(layer);
    Times times{t, t, t, t};
    const CompositionRenderSettings& shot = material.composition->RenderSettings();
    // Blur needs the consent of the layer, the render settings and the composition, and a render
    // without a viewer camera. `renderSettings` may be null, which turns it off.
    const bool motionBlurred = layer->IsMotionBlurEnabled() && renderSettings && renderSettings->motionBlur &&
                               shot.MotionBlurEnabled() && renderSettings->viewKind == NoViewerCamera;
    if (motionBlurred) {
        // The shutter opens `phase` degrees of a frame after the frame's time and stays open for
        // `angle` degrees of it.
        const double frameMs = 1000.0 / frameRate;
        const float phase = shot.ShutterPhase() / 360.0f;
        const float angle = shot.ShutterAngle() / 360.0f;
        // At 25 frames per second a frame lasts 40 ms. With t = 1000, a phase of 90 and an angle
        // of 180 degrees, `a` is 1010 and n is 20, so `end` is 1020, `start` is 1000 and `b` is
        // 1030.
        times.a = t + static_cast<std::int32_t>(static_cast<double>(phase) * frameMs);
        const auto n = static_cast<std::int32_t>(static_cast<double>(angle) * frameMs);
        // Rounding outwards keeps an odd n covered: with a = 1000 and n = 33 the window runs from
        // 983 to 1017.
        times.end =
            static_cast<std::int32_t>(std::ceil(static_cast<float>(times.a) + static_cast<float>(n) * 0.5f));
        times.start =
            static_cast<std::int32_t>(std::floor(static_cast<float>(times.a) - static_cast<float>(n) * 0.5f));
        times.b = times.a + n;
    }

    switch (layer->Type()) {
    case LayerType::Effect3DLayer:
        EffectLayer(layer, times, motionBlurred, castShadowsIfDisabled);
        break;
    case LayerType::AssetLayer:
        AssetLayerStep(layer, times, motionBlurred);
        break;
    case LayerType::TextLayer:
        FlatOrPlaneLayer(layer, times, motionBlurred, true);
        break;
    case LayerType::GradeLayer:
        FlatOrPlaneLayer(layer, times, motionBlurred, false);
        break;
    case LayerType::LightLayer:
        Light(layer, times);
        break;
    // Types without a case, camera layers among them, add nothing to the tree; the camera is
    // looked up separately by CameraAt.
    default:
        break;
    }
}

// Samples the layer's transformation over the shutter, has the effect produce its particle records
// for the frames concerned, and adds an entry for each record from one shared context.
void LayerVisitor::EffectLayer(const LayerPtr& layer, const Times& t, bool motionBlurred,
                               bool castShadowsIfDisabled) {
    const auto effectLayer = std::static_pointer_cast<Effect3DLayer>(layer);
    const Effect3DPtr effect = effectLayer->Effect();
    std::vector<KtMatrix44_32f> samples;
    samples.reserve(22);
    std::vector<ParticleLayerPtr> records;
    const std::int32_t start = layer->StartFrame();
    if (motionBlurred) {
        // The order of the samples is fixed: first the two shutter ends, then the window from
        // `start` to `end`. BuildCameraList fills its cameras in the same order. Without blur
        // there is just one sample.
        samples.push_back(parentA * World(layer, t.a));
        samples.push_back(parentB * World(layer, t.b));
        // The window is cut into at most 20 steps of whole milliseconds. A span of 50 ms gives a
        // step of 3 and 17 samples, the last one 48 ms after the start. The lower bound of 1
        // matters for a shutter angle of 0, where a step of 0 would never leave the loop.
        const float step = std::max(1.0f, std::ceil(static_cast<float>(t.end - t.start) / 20.0f));
        for (float x = static_cast<float>(t.start); x <= static_cast<float>(t.end); x = std::trunc(x + step))
            samples.push_back(parentA * World(layer, static_cast<std::int32_t>(x)));
        const AssetList& assets = project->Assets();
        // Records are requested in whole frames, so the window is widened to the frames around it.
        // If it reaches from frame 149.5 to 150.2 and the layer starts at 100, the effect is asked
        // for frames 49 to 51.
        const auto first = static_cast<int>(std::floor(layer->RelativeTimeToGlobalFrameF(t.start, assets)));
        const auto last = static_cast<int>(std::ceil(layer->RelativeTimeToGlobalFrameF(t.end, assets)));
        effect->GetParticleLayers(project, composition, effectLayer, first - start, last - start,
                                  frame - start, records);
    } else {
        samples.push_back(parentA * World(layer, t.a));
        effect->GetParticleLayers(project, composition, effectLayer, frame - start, records);
    }

    // The layer's time without the shutter offset. Opacity, material properties and the collider
    // are read at this moment even when the transformations are blurred.
    const std::int32_t t2 = RelativeTime(layer);
    ParticleContext context;
    // Only this effect has deflectors and forces to pass on; for others the collider stays unset.
    // The collider takes the first sample as its transformation, so it has to be built before the
    // samples are moved away below.
    if (effect->EffectID() == oxel::pyrel::EffectGUID::Particle3DEffect)
        if (const auto particles = std::dynamic_pointer_cast<oxel::pyrel::Particle3DEffect>(effect))
            context.collider = std::make_shared<Mask3D>(samples.front(), particles->Deflectors(),
                                                        particles->Forces(), t2, project, composition);
    context.opacity = Opacity(layer, t2) * 0.01f;
    context.defaultMaterial = std::make_shared<DefaultParticleLayerMaterial>(0);
    context.previewMaterial = std::make_shared<PreviewParticleLayerMaterial>(0);
    // An effect may deliver no records, and front() needs at least one. The system count is taken
    // from the first record.
    if (!records.empty()) {
        RebuildParticleOffsets(records, material.particleOffsets);
        context.systemCount = records.front()->RenderedSystemCount;
    }
    context.properties = std::make_shared<MaterialProperties>(layer, t2);
    context.visible = layer->IsVisible();
    context.castShadowsIfDisabled = castShadowsIfDisabled;
    // One slot for each layer sample. The size has to be read before the next line moves `samples`
    // into the context.
    context.particleSamples.assign(samples.size(), KtMatrix44_32f());
    context.layerSamples = std::move(samples);
    context.layer = effectLayer;
    context.project = project;
    context.composition = composition;
    context.parentA = parentA;
    // The entries of this layer are numbered from the current counter, and `runningMaximum`
    // carries the highest number from one record to the next.
    context.counterBase = counter;
    context.runningMaximum = counter;
    context.frameRate = frameRate;
    context.frame = frame;
    context.tree = tree;
    context.tA = t.a;
    context.tB = t.b;
    context.tStart = t.start;
    context.tEnd = t.end;
    context.motionBlurred = motionBlurred;
    context.renderSettings = renderSettings;
    context.offsets = &material.particleOffsets;
    for (const ParticleLayerPtr& record : records)
        AddParticleEntry(context, record);
    // The next layer starts one past the highest number used here. Without records the counter
    // still moves on by one.
    counter = context.runningMaximum + 1;
}

// Ends in one of three ways: an unrolled composition is walked into the current tree, an asset
// that has sound but no material here adds nothing, and the rest becomes one triangle list with a
// picture, an invisible square or the offline card.
void LayerVisitor::AssetLayerStep(const LayerPtr& layer, const Times& t, bool motionBlurred) {
    const auto assetLayer = std::static_pointer_cast<AssetLayer>(layer);
    const AssetPtr asset = project->Assets().GetByID(assetLayer->AssetID());
    const LayerDimensions dimensions = layer->Dimensions();
    KtMatrix44_32f m0, m1;
    // A 2D layer is placed from the centre of the composition and ignores the parent
    // transformations; the other dimensions start from the parent instead.
    if (dimensions == LayerDimensions::Dimensions2D) {
        const auto centre = KtMatrix44_32f::Translation(static_cast<float>(composition->Width()) / 2,
                                                        static_cast<float>(composition->Height()) / 2, 0);
        m0 *= centre;
        m1 *= centre;
    }
    const KtMatrix44_32f parent = parentA;
    if (dimensions != LayerDimensions::Dimensions2D) {
        m0 *= parentA;
        m1 *= parentB;
    }
    // Media without a picture, or an asset that is gone, shows the offline card centred.
    const bool offline = !asset || (asset->Type() == AssetType::MediaAsset && !asset->HasVideo());
    if (offline) {
        // The card replaces the layer's own transformation, so position, scale and rotation of the
        // layer have no effect on it. In a 2D layer of a 1920 by 1080 composition, a card of 640
        // by 360 would have its origin at 640, 360 and so sit in the middle.
        const auto card =
            KtMatrix44_32f::Translation(-static_cast<float>(ImageAsset::OfflineWidth()) / 2,
                                        -static_cast<float>(ImageAsset::OfflineHeight()) / 2, 0);
        m0 *= card;
        m1 *= card;
    } else {
        m0 *= World(layer, t.a);
        // Without blur both matrices are the same, because the list below is given two samples in
        // either case.
        m1 *= World(layer, motionBlurred ? t.b : t.a);
    }

    // Refused comes last so that it is asked, and may write its message, only for composition
    // assets.
    const bool reentry = asset && asset->Type() == AssetType::CompositionAsset && Refused(asset->ID());
    // The type stored in the layer and the type of the asset found must agree before the cast
    // below. A composition layer of another dimension is not unrolled and goes on as a single
    // picture.
    if (assetLayer->AssetType() == AssetType::CompositionAsset && dimensions == LayerDimensions::Unrolled3D &&
        asset && asset->Type() == AssetType::CompositionAsset && !reentry) {
        const auto nested = std::static_pointer_cast<CompositionAsset>(asset);
        // Moves the origin by half the nested composition's size before its layers are placed.
        const auto centre = KtMatrix44_32f::Translation(static_cast<float>(nested->Width()) / 2,
                                                        static_cast<float>(nested->Height()) / 2, 0);
        m0 *= centre;
        m1 *= centre;
        // The nested walk counts frames from the start of the bar: with a bar from 30, frame 45
        // becomes frame 15. The counter goes by reference, so numbering continues across the
        // border, and the layer's own setting decides whether the nested lights are added.
        material.ConstructCompositionTree(nested, project, frame - layer->StartFrame(), m0, m1, counter, tree,
                                          renderSettings, assetLayer->PromoteLights());
        return;
    }

    const std::int32_t t2 = RelativeTime(layer);
    float opacity = Opacity(layer, t2) / 100.0f;
    // A refused composition is not examined at all; treating it as unreadable leaves the material
    // empty and leads to the card below.
    const AssetFrameState state =
        reentry ? AssetFrameUnreadable
                : CheckAssetFrame(asset, composition, project, frame - layer->StartFrame());
    AbstractMaterialPtr layerMaterial;
    const std::wstring shortFile =
        reentry ? std::wstring() : ShortLayerFileOf(assetLayer, asset, composition, frame);
    if (!shortFile.empty()) {
        // Nothing is drawn there, as outside the source; an export stops on it instead.
        const auto square = Placeholder(1);
        square->shortFile = shortFile;
        layerMaterial = square;
        opacity = 0.0f;
    } else if (state == AssetFramePresent) {
        layerMaterial = MaterialFactory::Create(layer, project, frameRate, frame, layer->BlendMode(),
                                                renderSettings, MaterialCacheNone);
    } else if (state == AssetFrameOutside) {
        layerMaterial = Placeholder(1);
        opacity = 0.0f;
    }
    // An asset with sound and no material is left out without a card, and before an order number
    // is taken. A refused composition is excepted, so it shows the card even if it has sound.
    if (!layerMaterial && asset && asset->HasAudio() && !reentry)
        return;
    if (!layerMaterial) {
        const auto card = Placeholder(0);
        // The file is named only for a real loading problem; a refused composition has nothing
        // offline to name.
        if (!reentry)
            card->offlineFile = OfflineFileOf(asset);
        layerMaterial = card;
    }

    const AutoOrient orientation = assetLayer->AutoOrientation();
    const std::int32_t autoOrient =
        orientation == AutoOrient::TowardsActiveCamera || orientation == AutoOrient::TowardsActiveCameraToo;
    const std::int32_t order = NextOrder();
    const bool castShadowsIfDisabled =
        StaticBoolValue(layer->Animation(), project::keys::kCastShadowsIfLayerDisabled);
    tree->AddTriangleList(CreateLayerTriangleList(
        TriangleList::LayerKind, order, parent, {m0, m1}, 0.0f, LayerTextureEnv(opacity), layerMaterial,
        layer->ID(), std::make_shared<MaterialProperties>(layer, t2), dimensions, motionBlurred,
        layer->IsVisible(), castShadowsIfDisabled, 0, autoOrient, true, nullptr));
}

// Builds the entry for text and grade layers. `isText` decides whether the layer's own material
// properties and shadow setting are used or defaults.
void LayerVisitor::FlatOrPlaneLayer(const LayerPtr& layer, const Times& t, bool motionBlurred, bool isText) {
    const LayerDimensions dimensions = layer->Dimensions();
    // One matrix without blur, two with it. Index 1 may therefore be touched only when
    // `motionBlurred` is set.
    std::vector<KtMatrix44_32f> samples(motionBlurred ? 2 : 1);
    if (dimensions == LayerDimensions::Dimensions2D) {
        const auto centre = KtMatrix44_32f::Translation(static_cast<float>(composition->Width()) / 2,
                                                        static_cast<float>(composition->Height()) / 2, 0);
        for (KtMatrix44_32f& m : samples)
            m *= centre;
    } else {
        samples[0] *= parentA;
        if (motionBlurred)
            samples[1] *= parentB;
    }
    // Each matrix is multiplied on the right, so the centre or parent transformation has to be in
    // place before the layer's own.
    samples[0] *= World(layer, t.a);
    if (motionBlurred)
        samples[1] *= World(layer, t.b);

    const AbstractMaterialPtr layerMaterial = MaterialFactory::Create(
        layer, project, frameRate, frame, layer->BlendMode(), renderSettings, MaterialCacheNone);
    // Without a material the layer adds no entry, and as NextOrder comes later, the numbering has
    // no gap.
    if (!layerMaterial)
        return;
    const std::int32_t t2 = RelativeTime(layer);
    const float opacity = Opacity(layer, t2) / 100.0f;
    const std::int32_t order = NextOrder();
    const auto properties =
        isText ? std::make_shared<MaterialProperties>(layer, t2) : std::make_shared<MaterialProperties>();
    const bool castShadowsIfDisabled =
        isText && StaticBoolValue(layer->Animation(), project::keys::kCastShadowsIfLayerDisabled);
    tree->AddTriangleList(CreateLayerTriangleList(TriangleList::LayerKind, order, parentA, samples, 0.0f,
                                                  LayerTextureEnv(opacity), layerMaterial, layer->ID(),
                                                  properties, dimensions, motionBlurred, layer->IsVisible(),
                                                  castShadowsIfDisabled, 0, 0, true, nullptr));
}

// A light is sampled once, at the shutter time `a`, even under motion blur, while its properties
// are read at the plain layer time. Lights go to the tree's light list and take no order number.
void LayerVisitor::Light(const LayerPtr& layer, const Times& t) {
    if (!layer->IsVisible() || !includeLights)
        return;
    const KtMatrix44_32f world = parentA * World(layer, t.a);
    const std::int32_t t2 = RelativeTime(layer);
    tree->AddLight(std::make_shared<LightData>(std::static_pointer_cast<LightLayer>(layer), world, t2));
}

// --- the material ----------------------------------------------------------------------------------

std::shared_ptr<CompositionLayerMaterial> CompositionLayerMaterial::Create(
    const CompositionAssetPtr& composition, const ProjectPtr& project, double frameRate, std::int32_t frame,
    std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings, std::int32_t cacheMode) {
    // Callers must expect null for a missing composition or one without an area.
    if (!composition || composition->Settings().Width() == 0 || composition->Settings().Height() == 0)
        return nullptr;
    // The time of the frame in milliseconds, cut to a whole number: at 40 ms per frame, frame 50
    // gives 2000. It serves as both global and layer time, since the composition is not seen
    // through a layer here.
    const auto time =
        static_cast<std::int32_t>(AudioVideoSettings::MsPerFrame(frameRate) * static_cast<double>(frame));
    return std::make_shared<CompositionLayerMaterial>(
        composition, project, frame, time, time, frame, frame, composition->Settings().FrameCount(), blend,
        renderSettings, MaskDataList{}, EffectInstanceList{}, cacheMode);
}

// The composition must not be null, as the base class is already given its size. The walk in the
// body works on this half-built object, so the members it uses, above all the tree and the render
// settings, have to be initialised before it.
CompositionLayerMaterial::CompositionLayerMaterial(
    const CompositionAssetPtr& composition_, const ProjectPtr& project_, std::int32_t sourceFrame_,
    std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
    std::int32_t layerLength, std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings_,
    const MaskDataList& masks_, const EffectInstanceList& effects_, std::int32_t cacheResult_)
    : AbstractMaterial(CompositionMaterialKind, composition_->Width(), composition_->Height(),
                       static_cast<float>(composition_->Settings().PixelAspectRatioValue()),
                       Point2(0.0f, 0.0f), globalTime, layerTime, frame, layerFrame, layerLength, blend,
                       masks_, effects_, cacheResult_),
      composition(composition_), project(project_), sourceFrame(sourceFrame_),
      renderSettings(renderSettings_), tree(std::make_shared<PrimitiveTree>()),
      shadowMaps(std::make_shared<AlphaShadowMapCache>(50, 2048, 2048)) {
    camera = CameraAt(composition, project, sourceFrame, 0);
    // Remembers whether the composition brought a camera itself; BuildRenderGroups needs this
    // after `camera` has been replaced.
    ownCamera = camera != nullptr;
    std::uint64_t counter = 0;
    ConstructCompositionTree(composition, project, sourceFrame, KtMatrix44_32f(), KtMatrix44_32f(), counter,
                             tree, renderSettings, true);
    // Has to follow the walk, when every list, including those of unrolled compositions, has been
    // added.
    tree->InsertSortedLists();
}

// The offset is in milliseconds, as CameraAt adds it to a layer time.
GlaroCameraPtr CompositionLayerMaterial::CameraAtOffset(std::int32_t offset) const {
    return CameraAt(composition, project, sourceFrame, offset);
}

void CompositionLayerMaterial::ConstructCompositionTree(const CompositionAssetPtr& walked,
                                                        const ProjectPtr& walkProject, std::int32_t frame,
                                                        const KtMatrix44_32f& parentA,
                                                        const KtMatrix44_32f& parentB, std::uint64_t& counter,
                                                        const std::shared_ptr<PrimitiveTree>& walkTree,
                                                        const std::shared_ptr<RenderSettings>& settings,
                                                        bool includeLights) {
    // Repeats the test of Refused without a message. AssetLayerStep asks first so that it can show
    // a card; this catches the walk begun by a constructor, which then leaves its tree empty.
    if (OnPath(walked->ID()) || compositionPath.size() >= MaxNestingDepth)
        return;
    // Must live until the last layer is done, since the steps called below consult the path.
    const PathEntry entry(walked->ID());
    LayerVisitor visitor{*this, counter, walked,  walkProject, walkTree,     walked->Settings().FrameRate(),
                         frame, parentA, parentB, settings,    includeLights};
    // A copy: the walk holds every layer it visits while it builds from it. The tree draws what it
    // is given first at the back, and index 0 is the top of the stack: the walk starts at the bottom.
    const std::vector<LayerPtr> layers(walked->Layers().begin(), walked->Layers().end());
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        visitor(*layer);
}

std::int32_t CompositionLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                                     const GlaroCameraPtr&, RenderContext& context,
                                                     int downsample, float, const LightList& lights,
                                                     AlphaShadowMapCache* shadowMapSet) {
    // The default id means that no layer ends the drawing early.
    RenderComposition(kcore::KtID(), 0, context, downsample, sizeCanvas, list, &lights, shadowMapSet);
    // The pending drawing commands are submitted before the ping-pong buffers change places.
    Gl().Flush();
    context.pingPong->Swap();
    return 0;
}

// --- frame set-up ------------------------------------------------------------------------------------

GlaroCameraPtr CompositionLayerMaterial::CameraAt(const CompositionAssetPtr& composition,
                                                  const ProjectPtr& project, std::int32_t globalFrame,
                                                  std::int32_t offset) {
    const LayerPtr layer = composition->ActiveCameraLayer(globalFrame);
    // Null is a normal result and means that the composition has no camera of its own at this
    // frame.
    if (!layer || layer->Type() != LayerType::CameraLayer)
        return nullptr;
    const std::int32_t time = layer->GlobalFrameToRelativeTime(globalFrame, project->Assets()) + offset;
    // The camera takes a frame and a frame duration; one "frame" of `time` ms gives the time exactly.
    return GlaroCamera::Create(
        static_cast<std::uint32_t>(composition->Width()), static_cast<std::uint32_t>(composition->Height()),
        static_cast<float>(composition->Settings().PixelAspectRatioValue()),
        std::static_pointer_cast<CameraLayer>(layer), project, 1, static_cast<double>(time));
}

// Appends one camera without motion blur. With it, the shutter's two ends come first and then the
// window, matching the order of the samples in EffectLayer. Entries are null where no camera layer
// is active.
void CompositionLayerMaterial::BuildCameraList(RenderContext& context, std::vector<GlaroCameraPtr>& cameras) {
    if (!context.motionBlurRenderer || !context.motionBlurRenderer->active) {
        cameras.push_back(CameraAt(composition, project, sourceFrame, 0));
        return;
    }
    // The shutter opens `phase` degrees of a frame after the frame's time and stays open for
    // `angle` degrees of it; the same times the scene's layers were sampled at.
    const CompositionRenderSettings& shot = composition->RenderSettings();
    const double frameMs = 1000.0 / composition->Settings().FrameRate();
    const float phase = shot.ShutterPhase() / 360.0f;
    const float angle = shot.ShutterAngle() / 360.0f;
    const auto centre = static_cast<std::int32_t>(static_cast<double>(phase) * frameMs);
    const auto span = static_cast<std::int32_t>(static_cast<double>(angle) * frameMs);
    const auto end =
        static_cast<std::int32_t>(std::ceil(static_cast<float>(centre) + static_cast<float>(span) * 0.5f));
    const auto start =
        static_cast<std::int32_t>(std::floor(static_cast<float>(centre) - static_cast<float>(span) * 0.5f));
    cameras.push_back(CameraAt(composition, project, sourceFrame, centre));
    cameras.push_back(CameraAt(composition, project, sourceFrame, centre + span));
    // As in EffectLayer, a window from -25 to 25 gives a step of 3 and 17 cameras, the last at 23.
    // The minimum of 1 keeps the loop moving when the shutter angle is 0.
    const auto step = std::max<std::int32_t>(1, std::int32_t(std::ceil(double(end - start) / 20.0)));
    for (std::int32_t t = start; t <= end; t += step)
        cameras.push_back(CameraAt(composition, project, sourceFrame, t));
    // Without a viewer camera the scene is collected from the camera at the phase time instead of
    // the plain frame time. The context's render settings must be set whenever motion blur is
    // active.
    if (context.renderSettings->viewKind == NoViewerCamera)
        camera = cameras.front();
}

void CompositionLayerMaterial::BuildRenderGroups(std::uint8_t groupFlag, PrimitiveGroups& groups) const {
    const CameraPtr view = camera ? camera->RenderCamera() : nullptr;
    // The second argument is false only when `camera` holds a view while the composition had no
    // camera of its own at construction.
    tree->CollectPrimitives(view, ownCamera || !view, groupFlag != 0, RenderPassType::Draw, groups);
}

// Copies the groups up to, but not including, the first list owned by `stopLayer`. With groups [A,
// B] and [C, D] and C as the stop layer, the result is [A, B] and an empty group. An id that is
// not found copies everything.
void CompositionLayerMaterial::FillBatchList(const kcore::KtID& stopLayer, const PrimitiveGroups& groups,
                                             PrimitiveGroups& batchList) {
    const bool all = stopLayer == kcore::KtID();
    bool stopped = false;
    for (const TriangleListList& group : groups) {
        TriangleListList copy;
        for (const TriangleListPtr& list : group) {
            if (!all && !stopped && list && list->ownerID == stopLayer)
                stopped = true;
            if (stopped)
                break;
            copy.Append(list);
        }
        // A group is appended even when empty, so the batch list keeps the same number of groups
        // and the same indices as the input.
        batchList.Append(std::move(copy));
    }
}

// --- the composition render --------------------------------------------------------------------------

void CompositionLayerMaterial::RenderComposition(const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                                                 RenderContext& context, int downsample, const CanvasPtr&,
                                                 const TriangleListPtr&, const LightList*,
                                                 AlphaShadowMapCache*) {
    context.services.RenderComposition(*this, stopLayer, groupFlag, context, downsample);
}

// Searches this composition's own lists before it enters nested ones. When nothing is found, both
// output arguments stay as they were.
bool CompositionLayerMaterial::FindLayerList(const kcore::KtID& layer, TriangleListPtr& containing,
                                             TriangleListPtr& found, bool recurse) {
    PrimitiveGroups groups;
    BuildRenderGroups(1, groups);
    for (const TriangleListList& group : groups)
        for (const TriangleListPtr& list : group)
            if (list && list->ownerID == layer) {
                found = list;
                // A direct hit has no containing list, so an old value must not survive.
                containing.reset();
                return true;
            }
    if (!recurse)
        return false;
    for (const TriangleListList& group : groups)
        for (const TriangleListPtr& list : group) {
            if (!list || !MaterialOf(*list) || MaterialOf(*list)->kind != CompositionMaterialKind)
                continue;
            // The comparison with `this` keeps a material that refers to itself from searching
            // itself again.
            CompositionLayerMaterial* nested = MaterialOf(*list)->AsComposition();
            if (nested && nested != this && nested->FindLayerList(layer, containing, found, true)) {
                // Each level overwrites the value on the way back, so the caller gets the list in
                // its own composition. If this composition shows B, B shows C and C owns the
                // layer, `containing` ends as the list of B and `found` as the layer's list inside
                // C.
                containing = list;
                return true;
            }
        }
    return false;
}

} // namespace oxel::glaro::lib
