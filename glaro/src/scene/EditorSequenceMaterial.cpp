#include <core/FrameForPlanes.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <glaro/gl/GlApi.h>
#include <scene/EditorSequenceMaterial.h>

#include <project/AudioVideoSettings.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <algorithm>

namespace oxel::glaro::lib {

using namespace oxel::project;

std::shared_ptr<EditorSequenceMaterial> EditorSequenceMaterial::Create(
    const EditorSequencePtr& sequence, const ProjectPtr& project, double frameRate, std::int32_t frame,
    std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings, std::int32_t cacheMode) {
    if (!sequence || sequence->Settings().Width() == 0 || sequence->Settings().Height() == 0)
        return nullptr;
    const auto time =
        static_cast<std::int32_t>(AudioVideoSettings::MsPerFrame(frameRate) * static_cast<double>(frame));
    return std::make_shared<EditorSequenceMaterial>(sequence, project, frame, time, time, frame, frame,
                                                    sequence->Settings().FrameCount(), blend, renderSettings,
                                                    EffectInstanceList{}, cacheMode);
}

EditorSequenceMaterial::EditorSequenceMaterial(const EditorSequencePtr& sequence_, const ProjectPtr& project_,
                                               std::int32_t frame_, std::int32_t globalTime,
                                               std::int32_t layerTime, std::int32_t layerFrame,
                                               std::int32_t renderFrame, std::int32_t layerLength,
                                               std::int32_t blend,
                                               const std::shared_ptr<RenderSettings>& renderSettings,
                                               const EffectInstanceList& effects_, std::int32_t cacheResult_)
    : AbstractMaterial(
          EditorSequenceMaterialKind, sequence_->Settings().Width(), sequence_->Settings().Height(),
          static_cast<float>(sequence_->Settings().PixelAspectRatioValue()), Point2(0.0f, 0.0f), globalTime,
          layerTime, renderFrame, layerFrame, layerLength, blend, {}, effects_, cacheResult_),
      sequence(sequence_), project(project_), frame(frame_) {
    std::int32_t counter = 0;
    const auto blendMode = static_cast<oxel::project::Blend>(blend);
    const auto setUpVideoTrack = [&](const VideoTrackPtr& track) {
        const auto clip = std::dynamic_pointer_cast<VisualObject>(track->Objects().FindOnFrame(frame));
        if (!clip || !track->IsVisible())
            return;
        auto record = std::make_shared<VisualObjectTransition>(clip, sequence, project, frame, blendMode,
                                                               renderSettings, &counter);
        trackEntries.push_back(record);
        // The track's own clip: at most one layer per track joins the list.
        const TriangleListPtr inUse[2] = {record->firstLayer,
                                          record->layerCount == 2 ? record->secondLayer : nullptr};
        for (const TriangleListPtr& layer : inUse) {
            if (layer && layer->OwnerID() == clip->ID()) {
                lists.push_back(layer);
                break;
            }
        }
    };
    for (const VideoTrackPtr& track : sequence->VideoTracks())
        setUpVideoTrack(track);
}

namespace {

bool HasTextureSize(const Canvas& canvas, std::int32_t width, std::int32_t height) {
    return canvas.Texture()->Width() == width && canvas.Texture()->Height() == height;
}

// Whether every clip's own picture fits a canvas of the size without being scaled down into it.
bool ClipsFit(const std::vector<VisualObjectTransitionPtr>& records, std::int32_t width,
              std::int32_t height) {
    const auto fits = [&](const TriangleListPtr& list) {
        return !list || !MaterialOf(*list) ||
               (MaterialOf(*list)->width <= width && MaterialOf(*list)->height <= height);
    };
    return std::all_of(records.begin(), records.end(), [&](const VisualObjectTransitionPtr& record) {
        return !record ||
               (fits(record->firstLayer) && (record->layerCount != 2 || fits(record->secondLayer)));
    });
}

} // namespace

std::int32_t EditorSequenceMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                   const GlaroCameraPtr&, RenderContext& context,
                                                   int downsample, float, const LightList&,
                                                   AlphaShadowMapCache*) {
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const RenderSettings& settings = *context.renderSettings;
    const auto textureWidth = static_cast<std::int32_t>(std::min(width, settings.MaxWidth()));
    const auto textureHeight = static_cast<std::int32_t>(std::min(height, settings.MaxHeight()));
    const std::int32_t format = GlInternalFormatForBPC(pingPong.BitsPerChannel());

    // The four working canvases are made once per frame; every record reuses them. A clip's picture
    // finished in the ping-pong can stand in for a transition side or become the frame only where its
    // texture has their size: a viewer's ping-pong is as tall as its buffer (1088 rows for 1080), so
    // for the frame's length two canvases of the frame's size take its place, as an export's are,
    // unless a clip's picture would then be scaled down to fit; it gets its own back at the end.
    const bool exactSize = settings.frameSizedSequenceCanvases;
    const bool standIn = exactSize && ClipsFit(trackEntries, textureWidth, textureHeight) &&
                         !(HasTextureSize(*pingPong.CanvasA(), textureWidth, textureHeight) &&
                           HasTextureSize(*pingPong.Target(), textureWidth, textureHeight));
    pingPong.Detach();
    CanvasPtr canvases[4];
    CanvasPtr pingPongOwn[2];
    const auto newCanvas = [&] {
        return std::make_shared<Canvas>(context.resourceCaches->CreateTexture(
            textureWidth, textureHeight, format, exactSize ? 1 : 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    };
    try {
        for (CanvasPtr& canvas : canvases)
            canvas = newCanvas();
        if (standIn)
            for (CanvasPtr& canvas : pingPongOwn)
                canvas = newCanvas();
    } catch (...) {
        pingPong.Bind();
        throw;
    }
    if (standIn) {
        pingPong.ReleaseBoundSource();
        pingPong.ExchangeSource(pingPongOwn[0]);
    }
    const CanvasPtr& accumulation = canvases[0];
    const std::pair<CanvasPtr, CanvasPtr> transitionCanvases{canvases[1], canvases[2]};
    const CanvasPtr& scratch = canvases[3];
    for (int i = 1; i < 4; ++i)
        canvases[i]->SetDimensions(width, height, downsample);
    pingPong.Bind();
    if (standIn)
        pingPong.AttachTarget(pingPongOwn[1]);
    // The ping-pong's own canvases go back however the frame ends; on success its source is the
    // frame, and its own first canvas goes back to the cache.
    const auto giveBack = [&](bool withSource) {
        if (!standIn)
            return;
        pingPong.Bind();
        pingPong.AttachTarget(pingPongOwn[1]);
        if (withSource) {
            pingPong.ReleaseBoundSource();
            pingPong.ExchangeSource(pingPongOwn[0]);
        }
    };
    try {
        accumulation->SetDimensions(width, height, downsample);
        // The frame starts transparent, but its clear waits for the first draw that reads it: a clip's
        // picture that takes its place whole, or a mix left to the planes pass, needs none.
        bool clearPending = true;

        const float aspect = static_cast<float>(pixelAspect);
        // The record that draws, when it is the only one and nothing draws over the frame after it, may
        // leave its last draw to the planes pass: one clip's last run of effects, a transition's mix.
        const VisualObjectTransition* only = nullptr;
        if (FrameDrawMayBeLeft(this, 0) && masks.IsEmpty() && effects.Count() == 0 &&
            cacheResult == MaterialCacheNone) {
            const auto last =
                std::find_if(trackEntries.rbegin(), trackEntries.rend(),
                             [](const VisualObjectTransitionPtr& item) { return item != nullptr; });
            const auto first =
                std::find_if(trackEntries.begin(), trackEntries.end(),
                             [](const VisualObjectTransitionPtr& item) { return item != nullptr; });
            if (last != trackEntries.rend() && &*first == &*last)
                only = last->get();
        }
        bool empty = true;
        for (const VisualObjectTransitionPtr& item : trackEntries) {
            for (const CanvasPtr& canvas : canvases)
                canvas->SetDimensions(width, height, downsample);
            const void* owner = nullptr;
            if (item && item.get() == only)
                owner = item->layerCount == 2 ? static_cast<const void*>(item.get())
                        : item->firstLayer    ? MaterialOf(*item->firstLayer)
                                              : nullptr;
            const LastDrawMayBeLeft leaving(owner);
            context.services.RenderSequenceItem(item, downsample, aspect, width, height, scratch,
                                                accumulation, transitionCanvases, pingPong.Target(), empty,
                                                &clearPending);
            empty = empty && !item;
        }
        if (clearPending) {
            pingPong.Clear(shaders, ClearArea::Whole(), accumulation);
            CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
        }
    } catch (...) {
        giveBack(true);
        throw;
    }

    // The frame becomes the current source.
    pingPong.ReleaseBoundSource();
    accumulation->SetDimensions(width, height, downsample);
    pingPong.ExchangeSource(accumulation);
    giveBack(false);
    return 0;
}

} // namespace oxel::glaro::lib
