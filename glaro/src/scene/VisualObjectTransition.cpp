/*
 * Turns a clip at one sequence frame into the layer or pair of layers to draw, together with the
 * timing of a running transition. The constructor tries the incoming transition, then the outgoing
 * one, then the clip alone, with a transition time of -1 meaning that nothing has matched so far.
 * Each layer goes through the same steps: check the source frame, make a material or placeholder,
 * compute the matrix, and take the next draw order from the shared counter. The frame check is run
 * again for the matrix, so both calls must get the same transition flag, or picture and placement
 * could disagree.
 */
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <materials/InvalidLayerMaterial.h>
#include <records/MaterialProperties.h>
#include <scene/MaterialFactory.h>
#include <scene/VisualObjectTransition.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectSettings.h>
#include <project/Transition.h>

#include <algorithm>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using namespace oxel::project;

namespace {

// The cast cuts off the fraction: at 30 frames per second, 10 frames are 333.33 ms and give 333.
// The constructor passes only frame counts of 0 or more, so a running transition cannot produce
// the -1 that stands for none.
std::int32_t Milliseconds(std::int32_t frames, double msPerFrame) {
    return static_cast<std::int32_t>(static_cast<double>(frames) * msPerFrame);
}

// The asset's length in frames at the rate, for the kinds whose frames run out: media with video
// and compositions. False for every other asset.
bool FramesOf(const AssetPtr& asset, double rate, std::int32_t& frames) {
    // The asset must not be null, and the file status is not looked at here; callers test both
    // first.
    if (asset->Type() == AssetType::MediaAsset && asset->HasVideo()) {
        const MediaVideoStreamPtr stream = std::static_pointer_cast<MediaAsset>(asset)->VideoStream();
        // Media without a stream still returns true with a length of 0, so callers treat it as a
        // source with no frames and not as one without a limit.
        frames = stream ? stream->FrameCount(rate) : 0;
        return true;
    }
    if (asset->Type() == AssetType::CompositionAsset) {
        frames = std::static_pointer_cast<CompositionAsset>(asset)->Settings().FrameCount(rate);
        return true;
    }
    return false;
}

std::shared_ptr<InvalidLayerMaterial> Placeholder(std::int32_t mode) {
    return std::make_shared<InvalidLayerMaterial>(mode, ImageAsset::OfflineWidth(),
                                                  ImageAsset::OfflineHeight());
}

// The file of a media clip whose own range, at this frame, asks for a picture past the file's last
// frame: the file was read again and is shorter now. Empty for a frame before the file's start, a
// handle a transition shows beyond the clip's range, an unreadable file (the offline card names it)
// and every other asset.
std::wstring ShortFileOf(const VisualObjectPtr& clip, const EditorSequencePtr& sequence,
                         const AssetPtr& asset, std::int32_t frame) {
    if (!asset || asset->Type() != AssetType::MediaAsset || !asset->HasVideo())
        return {};
    const auto media = std::static_pointer_cast<MediaAsset>(asset);
    // The end frame is exclusive here: a clip from 100 to 150 owns frames 100 to 149. Frames
    // outside that range are handles and never name a file.
    if (media->MediaFileStatus() != 0 || frame < clip->StartFrame() || frame >= clip->EndFrame())
        return {};
    std::int32_t frames = 0;
    // With a clip start of 100 and an in-point of 20, frame 150 maps to source frame 70. If the
    // file now has 60 frames and the clip still covers that frame, its name is returned.
    const std::int32_t source = frame - clip->StartFrame() + clip->AssetInstanceStart();
    // The length call must stay first in this condition, because it fills the frame count that the
    // last comparison reads.
    if (!FramesOf(asset, sequence->Settings().FrameRate(), frames) || source < 0 || source < frames)
        return {};
    return media->Filename();
}

} // namespace

AssetFrameState CheckVisualObjectFrame(const VisualObjectPtr& clip, const EditorSequencePtr& sequence,
                                       const ProjectPtr& project, std::int32_t frame, bool inTransition) {
    const std::int32_t start = clip->StartFrame();
    const std::int32_t in = clip->AssetInstanceStart();
    const std::int32_t source = frame - start + in;
    const AssetPtr asset = project->Assets().GetByID(clip->AssetID());
    if (!asset)
        return AssetFrameUnreadable;
    // Tested before the length, so an unreadable file is reported as such and not as a frame
    // outside its source.
    if (asset->Type() == AssetType::MediaAsset && asset->HasVideo() &&
        std::static_pointer_cast<MediaAsset>(asset)->MediaFileStatus() != 0)
        return AssetFrameUnreadable;
    std::int32_t frames = 0;
    // Kinds without a frame limit, such as images, are present at every frame, even at a negative
    // source frame.
    if (!FramesOf(asset, sequence->Settings().FrameRate(), frames))
        return AssetFramePresent;
    const std::int32_t last = frames - 1;
    if (!inTransition)
        return source >= 0 && source <= last ? AssetFramePresent : AssetFrameOutside;
    // In a transition the clip may show its media's frames beyond its own range, as long as that
    // range lies inside the media.
    if (in < 0 && source < 0)
        return AssetFrameOutside;
    // A negative source frame can arrive here only when the in-point is 0 or more. It counts as
    // present: with in-point 5 and start 100, frame 90 maps to -5, and the material later shows
    // source frame 0 instead.
    if (source <= last)
        return AssetFramePresent;
    // Past the media's end, the clip's own last source frame decides. With in-point 20 and 50
    // frames, that is 20 + 50 - 1 = 69. Media of 80 frames covers it, so source frame 85 is
    // present and is shown as frame 79; media of 60 frames does not, so the frame is outside.
    return in + (clip->EndFrame() - start) - 1 <= last ? AssetFramePresent : AssetFrameOutside;
}

AbstractMaterialPtr CreateVisualObjectMaterial(VisualObjectPtr clip, const ProjectPtr& project,
                                               double frameRate, std::int32_t frame,
                                               oxel::project::Blend blend,
                                               const std::shared_ptr<RenderSettings>& renderSettings,
                                               std::int32_t cacheMode) {
    const AssetPtr asset = project->Assets().GetByID(clip->AssetID());
    const std::int32_t frameInClip = frame - clip->StartFrame();
    std::int32_t source = frameInClip + clip->AssetInstanceStart();
    std::int32_t frames = 0;
    // A null asset passes as readable but is excluded by the next condition, and it is handed to
    // the factory as null. For unreadable media the length is not asked for and the source frame
    // stays unclamped.
    const bool readable = !asset || asset->Type() != AssetType::MediaAsset ||
                          std::static_pointer_cast<MediaAsset>(asset)->MediaFileStatus() == 0;
    // The upper bound is applied before the lower one, so a length of 0 gives min(source, -1),
    // then max(0, -1) = 0, and not a negative frame. Only the source frame is clamped; the
    // sequence frame and the frame in the clip go on unchanged.
    if (asset && readable && FramesOf(asset, frameRate, frames))
        source = std::max(0, std::min(source, frames - 1));
    return MaterialFactory::CreateAssetMaterial(clip->ID(), asset, project, frameRate, frame, frameInClip,
                                                source, clip->Length(), blend, renderSettings, MaskDataList{},
                                                clip->Effects(), cacheMode);
}

KtMatrix44_32f VisualObjectMatrix(const VisualObjectPtr& clip, const EditorSequencePtr& sequence,
                                  const ProjectPtr& project, std::int32_t frame, bool inTransition) {
    KtMatrix44_32f m;
    m *= KtMatrix44_32f::Translation(static_cast<float>(sequence->Settings().Width()) / 2,
                                     static_cast<float>(sequence->Settings().Height()) / 2, 0);
    // Only the unreadable state drops the clip's transformation. A frame outside the source keeps
    // it, so the invisible square sits where the clip would be.
    const AssetFrameState state = CheckVisualObjectFrame(clip, sequence, project, frame, inTransition);
    if (state != AssetFrameUnreadable)
        m *= clip->WorldTransformation(project);
    else
        m *= KtMatrix44_32f::Translation(-static_cast<float>(ImageAsset::OfflineWidth()) / 2,
                                         -static_cast<float>(ImageAsset::OfflineHeight()) / 2, 0);
    return m;
}

TriangleListPtr BuildVisualObjectLayer(const VisualObjectPtr& clip, const EditorSequencePtr& sequence,
                                       const ProjectPtr& project, std::int32_t frame,
                                       oxel::project::Blend blend,
                                       const std::shared_ptr<RenderSettings>& renderSettings,
                                       std::int32_t* counter, bool inTransition) {
    // The clip stores its opacity in percent, while the texture environment takes 0 to 1: 50
    // becomes 0.5.
    float opacity = clip->Opacity() / 100.0f;
    const AssetFrameState state = CheckVisualObjectFrame(clip, sequence, project, frame, inTransition);
    AbstractMaterialPtr material;
    // Only the outside state skips the factory. An unreadable or missing asset is still offered to
    // it, and a null answer then leads to the offline card, which keeps the clip's opacity.
    if (state == AssetFrameOutside) {
        const auto square = Placeholder(1);
        square->shortFile = ShortFileOf(clip, sequence, project->Assets().GetByID(clip->AssetID()), frame);
        material = square;
        opacity = 0.0f;
    } else {
        material = CreateVisualObjectMaterial(clip, project, sequence->Settings().FrameRate(), frame, blend,
                                              renderSettings, MaterialCacheNone);
        if (!material) {
            const auto card = Placeholder(0);
            card->offlineFile = OfflineFileOf(project->Assets().GetByID(clip->AssetID()));
            material = card;
        }
    }
    const KtMatrix44_32f placement = VisualObjectMatrix(clip, sequence, project, frame, inTransition);
    // Takes the current value and leaves the counter one higher for the next layer, placeholders
    // included. The pointer must not be null.
    const std::int32_t order = *counter;
    ++*counter;
    return CreateLayerTriangleList(TriangleList::LayerKind, order, KtMatrix44_32f(), {placement}, 0.0f,
                                   LayerTextureEnv(opacity), material, clip->ID(),
                                   std::make_shared<MaterialProperties>(), LayerDimensions::Dimensions2D,
                                   false, true, false, 0, 0, true, nullptr);
}

VisualObjectTransition::VisualObjectTransition(const VisualObjectPtr& clip, const EditorSequencePtr& sequence,
                                               const ProjectPtr& project, std::int32_t f,
                                               oxel::project::Blend blend,
                                               const std::shared_ptr<RenderSettings>& renderSettings,
                                               std::int32_t* counter)
    : msPerFrame(AudioVideoSettings::MsPerFrame(sequence->Settings().FrameRate())) {
    const std::int32_t s = clip->StartFrame();
    const std::int32_t e = clip->EndFrame();
    // Each call uses up one order, so the sequence of calls below fixes the draw order. The flag
    // is always true here, which lets a clip show handle frames beyond its own range.
    const auto layer = [&](const VisualObjectPtr& object) {
        return BuildVisualObjectLayer(object, sequence, project, f, blend, renderSettings, counter, true);
    };

    if (const TransitionPtr& incoming = clip->IncomingTransition()) {
        // Counted from the clip's start: 0 begins at the cut and a negative value before it. A
        // positive value matches neither branch, so such a transition does not run.
        const std::int32_t a = incoming->RelativeStartFrame();
        const std::int32_t l = incoming->Length();
        bool running = false;
        // Both ends are inclusive: with a start of 100 and a length of 10, frames 100 to 110
        // match, and at 110 the time equals the full length.
        if (a == 0 && s <= f && f <= s + l) {
            running = true;
            transitionTime = Milliseconds(f - s, msPerFrame);
            leadIn = 0;
        } else if (a < 0 && s + a <= f && f <= s + a + l) {
            running = true;
            // With a start of 100, a relative start of -5 and a length of 10, the transition
            // covers 95 to 105. Frame 97 is 97 + 5 - 100 = 2 frames in, and the lead-in is 5
            // frames.
            transitionTime = Milliseconds(f - a - s, msPerFrame);
            leadIn = Milliseconds(-a, msPerFrame);
        }
        if (running) {
            transitionLength = Milliseconds(l, msPerFrame);
            // The clip being left is built first and takes the lower order, for example 4 with
            // this clip at 5. When it is not found, the first slot stays empty while the layer
            // count is still 2.
            if (const VisualObjectPtr from = sequence->FindVisualObjectByID(incoming->FromObject())) {
                firstLayer = layer(from);
                layersPresent = 3;
            } else {
                layersPresent = 2;
            }
            secondLayer = layer(clip);
            direction = 1;
            transition = incoming;
            layerCount = 2;
        }
    }

    // The incoming transition wins when both would cover the frame; the outgoing one is not
    // examined then.
    if (transitionTime == -1) {
        if (const TransitionPtr& outgoing = clip->OutgoingTransition()) {
            const std::int32_t a = outgoing->RelativeStartFrame();
            const std::int32_t l = outgoing->Length();
            // A transition that joins this clip to the next one and starts at the cut plays after
            // the cut, through the next clip's incoming slot; only a fade-out ends at the cut.
            const bool fadeOut = outgoing->ToObject().IsNull();
            bool running = false;
            // A fade-out lies wholly inside the clip: with an end of 200 and a length of 20 it
            // covers 180 to 200, and frame 190 is 10 frames in.
            if (a == 0 && fadeOut && e - l <= f && f <= e) {
                running = true;
                transitionTime = Milliseconds(f + l - e, msPerFrame);
                leadIn = 0;
            } else if (a <= 0 && !(a == 0 && fadeOut) && e + a <= f && f <= e + a + l) {
                running = true;
                // Here the relative start counts from the clip's end: with an end of 200, a
                // relative start of -5 and a length of 10, frame 198 is 198 + 5 - 200 = 3 frames
                // in.
                transitionTime = Milliseconds(f - a - e, msPerFrame);
                leadIn = Milliseconds(-a, msPerFrame);
            }
            if (running) {
                transitionLength = Milliseconds(l, msPerFrame);
                // This clip is now the one being left, so it goes into the first slot and takes
                // the lower order, the reverse of the incoming case.
                firstLayer = layer(clip);
                if (const VisualObjectPtr to = sequence->FindVisualObjectByID(outgoing->ToObject())) {
                    secondLayer = layer(to);
                    layersPresent = 3;
                } else {
                    layersPresent = 1;
                }
                direction = 2;
                transition = outgoing;
                layerCount = 2;
            }
        }
    }

    // Without a transition the strict range applies, so a frame outside the source gives the
    // transparent square. Direction and layers present stay 0 here; the layer count of 1 is what
    // says that the first layer is filled.
    if (transitionTime == -1) {
        firstLayer =
            BuildVisualObjectLayer(clip, sequence, project, f, blend, renderSettings, counter, false);
        layerCount = 1;
    }
}

} // namespace oxel::glaro::lib
