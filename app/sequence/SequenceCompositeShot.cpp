// Making a composite shot of a clip: the clip's asset becomes the one layer of a new composite
// shot, and clips of that composite shot take the places of the clip and its partner.

#include <sequence/SequenceTools.h>

#include <sequence/AssetCommands.h>
#include <sequence/LinkCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/TransitionCommands.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>

#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <algorithm>
#include <cmath>

namespace oxel::ui::sequence::SequenceTools {

// The functions below take source and attributes as plain ints and compare them with these enums.
// Equal values let the dialog's choices be passed on without translation; renumbering either side
// stops the build here.
static_assert(int(FromSelectedClip) == common::ConvertToCompositionDialog::PropertiesFromObject);
static_assert(int(FromEditorSequence) == common::ConvertToCompositionDialog::PropertiesFromTimeline);
static_assert(int(MoveWithClip) == common::ConvertToCompositionDialog::AttributesMove);
static_assert(int(LeaveHere) == common::ConvertToCompositionDialog::AttributesStay);

namespace {

using project::SequenceObjectPtr;
using project::TransitionPtr;

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// The format written to a composite shot; a size below one pixel is raised to one.
struct Format {
    // The members are filled by position in Of, so their order here and the order of the values
    // there must stay the same.
    int width = 1;
    int height = 1;
    double rate = 30.0;
    project::PAR par = project::PAR_Square;
    double customRatio = 1.0;
    project::AudioSamplingRate sampleRate = project::SampleRate_48000;

    static Format Of(const project::AudioVideoSettings& settings) {
        return {settings.Width(),
                settings.Height(),
                settings.FrameRate(),
                settings.PixelAspectRatio(),
                settings.PixelAspectRatioValue(),
                settings.AudioSampleRate()};
    }
    void WriteTo(project::AudioVideoSettings& settings) const {
        settings.SetWidth(std::max(width, 1));
        settings.SetHeight(std::max(height, 1));
        settings.SetFrameRate(rate);
        settings.SetPixelAspectRatio(par);
        // The custom ratio is written just for PAR_Custom; for the other kinds the ratio follows
        // from par.
        if (par == project::PAR_Custom)
            settings.SetCustomPixelAspectRatio(customRatio);
        settings.SetAudioSampleRate(sampleRate);
    }
};

// The clip's length, in frames of the source's rate: halves away from zero.
void Retime(project::CompositionAsset& shot, double sourceRate, double sequenceRate) {
    // FrameCount must still be in sequence frames on entry, so a second call would scale it again.
    // 100 frames at a sequence rate of 25 become 200 for a source at 50; 25 frames at 60 become
    // 12.5 and so 13 for a source at 30. A sequence rate of zero or less leaves the length alone.
    if (sequenceRate <= 0.0)
        return;
    const int frames = int(std::lround(double(shot.Settings().FrameCount()) * (sourceRate / sequenceRate)));
    shot.Settings().SetFrameCount(frames);
    shot.SetOutPoint(frames);
}

SequenceObjectPtr ClipOf(const project::CompositionAssetPtr& shot, const project::EditorSequencePtr& sequence,
                         project::ObjectType kind) {
    if (kind == project::ObjectType_Visual)
        return project::VisualObject::Create(shot, sequence);
    return project::AudioObject::Create(shot, sequence);
}

// What a clip that is about to be replaced leaves behind: its place and its transitions with the
// clips at their other ends.
struct Place {
    // It has to be filled while the clip is still on its track, because removal detaches the clip
    // from the track and transitions read here.
    project::SequenceTrackPtr track;
    int start = 0;
    int end = 0;
    TransitionPtr in;
    SequenceObjectPtr previous;
    TransitionPtr out;
    SequenceObjectPtr next;

    Place(const SequenceModelPtr& model, const SequenceObjectPtr& clip)
        : track(model->GetTrack(clip->ParentTrackID())), start(clip->StartFrame()), end(clip->EndFrame()),
          in(clip->IncomingTransition()), out(clip->OutgoingTransition()) {
        // previous and next stay null for a transition with no clip at its other end. Replace
        // takes that as the sign for a one-sided transition.
        if (in && !in->FromObject().IsNull())
            previous = model->GetSequenceObject(in->FromObject());
        if (out && !out->ToObject().IsNull())
            next = model->GetSequenceObject(out->ToObject());
    }
};

// The clip off the track and replacement in its place, with the same transition objects.
void Replace(const SequenceModelPtr& model, const SequenceObjectPtr& clip,
             const SequenceObjectPtr& replacement) {
    // The order matters: the place is recorded, the clip is removed to free its range, the
    // replacement goes in, and the transitions follow last because they attach to the replacement.
    const Place place(model, clip);
    Push(new RemoveObjectCmd(model, clip->ID()));
    Push(new InsertObjectCmd(model, place.track, replacement, place.start, place.end));
    // A transition shared with a neighbour goes back between that neighbour and the replacement;
    // one at a free edge is put back as incoming on the replacement alone.
    if (place.in)
        Push(place.previous ? new InsertTransitionCmd(model, place.in, TransitionPlacementBetween,
                                                      place.previous, replacement)
                            : new InsertTransitionCmd(model, place.in, TransitionPlacementIncoming,
                                                      replacement, nullptr));
    if (place.out)
        Push(place.next ? new InsertTransitionCmd(model, place.out, TransitionPlacementBetween, replacement,
                                                  place.next)
                        : new InsertTransitionCmd(model, place.out, TransitionPlacementOutgoing, replacement,
                                                  nullptr));
}

} // namespace

void ApplyCompositeShotSettings(const project::EditorSequencePtr& sequence, const project::AssetPtr& asset,
                                const project::CompositionAssetPtr& shot, int source) {
    const project::AudioVideoSettings& own = sequence->Settings();
    // The sequence's format is the starting point, and the asset overrides only what it can
    // supply. An audio-only media asset therefore keeps all of it, as does any source other than
    // FromSelectedClip.
    Format format = Format::Of(own);
    if (source == FromSelectedClip) {
        switch (asset->Type()) {
        case project::AssetType::MediaAsset: {
            const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
            // Size, rate and pixel aspect ratio are taken together or not at all, depending on
            // whether there is a video stream. The audio sample rate remains the sequence's.
            if (const project::MediaVideoStreamPtr video =
                    media->HasVideo() ? media->VideoStream() : nullptr) {
                format.width = media->Width();
                format.height = media->Height();
                format.rate = video->FrameRate();
                format.par = video->AspectRatio();
                // The shot was created with the clip's length in sequence frames. Once it runs at
                // the media's rate, the count has to be converted to last the same time.
                Retime(*shot, format.rate, own.FrameRate());
            }
            break;
        }
        case project::AssetType::ImageAsset: {
            // A still image has no frame rate of its own, so the sequence's rate stays and the
            // length needs no conversion. The same holds for a solid.
            const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
            format.width = image->Width();
            format.height = image->Height();
            format.par = image->PixelAspectRatio();
            break;
        }
        case project::AssetType::SolidAsset: {
            const auto solid = std::static_pointer_cast<project::SolidAsset>(asset);
            format.width = solid->Width();
            format.height = solid->Height();
            format.par = solid->PixelAspectRatio();
            break;
        }
        case project::AssetType::CompositionAsset: {
            // The nested composite shot's own format and timing, not a 0 x 0 frame at an
            // unrelated rate.
            format = Format::Of(std::static_pointer_cast<project::CompositionAsset>(asset)->Settings());
            Retime(*shot, format.rate, own.FrameRate());
            break;
        }
        }
    }
    format.WriteTo(shot->Settings());
}

// The clip keeps its own effects: the functor makes copies, with the layer as parent and the
// composite shot as timeline. For a linked pair this is called once per clip on the same layer, so
// the layer gathers the effects of both.
void MoveAttributesToLayer(const kcore::KtID& compositeShotId, const SequenceObjectPtr& clip,
                           const project::AssetLayerPtr& layer) {
    const AppendEffectsFunctor append{layer->ID(), compositeShotId,
                                      [&layer](const project::EffectInstancePtr& e) { layer->AddEffect(e); }};
    for (const project::EffectInstancePtr& effect : clip->Effects())
        append(effect);
    project::PropertyManager& to = layer->Animation();
    // An audio clip has just its level to hand over. Returning here also keeps it away from the
    // cast to VisualObject below.
    if (clip->Type() == project::ObjectType_Audio) {
        to.SetStaticValue(project::keys::kAudioLevel,
                          static_cast<const project::AudioObject&>(*clip).Levels());
        return;
    }
    const auto& visual = static_cast<const project::VisualObject&>(*clip);
    const project::PropertyManager& from = clip->Properties();
    // Layer points have three coordinates, so a clip point such as (640, 360) becomes (640, 360,
    // 0).
    const auto flat = [](const kcore::matl::KtPoint2_32f& p) {
        return kcore::matl::KtPoint3_32f(p[0], p[1], 0.0f);
    };
    to.SetStaticValue(project::keys::kOpacity, visual.Opacity());
    to.SetStaticValue(project::keys::kAnchorPoint, flat(visual.AnchorPoint()));
    to.SetStaticValue(project::keys::kPosition, flat(visual.Position()));
    // Scale and rotation are read from the property manager's variants. boost::get throws if the
    // stored type is not the one named, so these types must match what the keys hold.
    to.SetStaticValue(project::keys::kScale,
                      boost::get<project::Scale3D>(from.StaticValue(project::keys::kScale)));
    to.SetStaticValue(project::keys::kScaleLinked, visual.IsScaleLinked());
    to.SetStaticValue(project::keys::kRotationZ,
                      boost::get<float>(from.StaticValue(project::keys::kRotationZ)));
}

void CopyAttributesToObject(const kcore::KtID& timelineId, const SequenceObjectPtr& clip,
                            const SequenceObjectPtr& newClip) {
    const AppendEffectsFunctor append{
        newClip->ID(), timelineId,
        [&newClip](const project::EffectInstancePtr& e) { newClip->AddEffect(e); }};
    for (const project::EffectInstancePtr& effect : clip->Effects())
        append(effect);
    // The whole property set is copied, whereas MoveAttributesToLayer transfers a chosen few
    // static values. Clip to clip the keys match and need no conversion.
    newClip->Properties().TakeCopyOf(clip->Properties());
}

// Returns the new clip, or null when there is no clip, project or asset; in that case nothing has
// been changed yet. The attributes go to the layer for MoveWithClip, to the new clips for
// LeaveHere, and nowhere for any other value.
SequenceObjectPtr MakeCompositeShot(const SequenceModelPtr& model, const SequenceObjectPtr& clip,
                                    const QString& name, int source, int attributes) {
    const project::ProjectPtr project = model->GetProject();
    const project::AssetPtr asset = clip && project ? clip->Asset(project->Assets()) : nullptr;
    if (!asset)
        return nullptr;
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const bool moveAttributes = attributes == MoveWithClip;
    const bool leaveAttributes = attributes == LeaveHere;
    // Everything is read before the first change: the removal below detaches the clip.
    const int start = clip->StartFrame();
    const int end = clip->EndFrame();
    const int trackIndex = TrackIndex(model, clip);
    const SequenceObjectPtr partner =
        clip->LinkedObjectID().IsNull() ? nullptr : model->GetSequenceObject(clip->LinkedObjectID());
    const project::AssetPtr partnerAsset = partner ? partner->Asset(project->Assets()) : nullptr;
    // The partner is replaced only if it shows the same part of the same asset, since the shot's
    // one layer can then stand for both. Video and audio both using 10 to 90 qualify; audio
    // trimmed to 0 to 90 does not and stays as it is.
    const bool replacePartner = partnerAsset && partnerAsset->ID() == asset->ID() &&
                                partner->AssetInstanceStart() == clip->AssetInstanceStart() &&
                                partner->AssetInstanceEnd() == clip->AssetInstanceEnd();

    const project::CompositionAssetPtr shot = project::CompositionAsset::Create(
        name.toStdWString(), project::AudioVideoSettings::Preset_None, clip->Length());
    // This has to run before the layer's end is set, as it may convert the frame count. A
    // 100-frame clip in a 25 fps sequence with 50 fps media gives a shot, and so a layer, of 200
    // frames.
    ApplyCompositeShotSettings(sequence, asset, shot, source);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
    layer->SetAssetInstanceStart(clip->AssetInstanceStart());
    layer->SetEndFrame(shot->Settings().FrameCount());
    // Both clips' attributes go onto the layer before the layer enters the composite shot.
    if (moveAttributes) {
        MoveAttributesToLayer(shot->ID(), clip, layer);
        if (replacePartner)
            MoveAttributesToLayer(shot->ID(), partner, layer);
    }

    common::ScopedTransaction transaction(QStringLiteral("Make Composite Shot"));
    // The shot goes into the project before its layer, because the layer command refers to it by
    // ID alone.
    Push(new InsertAssetCmd(model, shot));
    Push(new InsertLayerCmd(model, layer, shot->ID(), 0));
    // Effects left on a clip of the sequence work in the sequence's format.
    const SequenceObjectPtr made = ClipOf(shot, sequence, clip->Type());
    if (leaveAttributes)
        CopyAttributesToObject(sequence->ID(), clip, made);
    // The old link is undone while both clips are still in the sequence. Each case below then
    // links the new clip to a partner of its own.
    if (partner)
        Push(new UnlinkObjectCmd(model, clip, partner));
    Replace(model, clip, made);

    if (replacePartner) {
        const SequenceObjectPtr other = ClipOf(shot, sequence, partner->Type());
        if (leaveAttributes)
            CopyAttributesToObject(sequence->ID(), partner, other);
        Replace(model, partner, other);
        Push(new LinkObjectCmd(model, made, other));
    } else if (partner) {
        // A partner with another asset or range keeps its place and is linked to the new clip
        // instead of the old one.
        Push(new LinkObjectCmd(model, made, partner));
    } else {
        // A clip without a partner gets one of the other kind, so the shot's picture and sound
        // both have a clip in the sequence.
        const bool visual = clip->Type() == project::ObjectType_Visual;
        const project::TrackType otherKind = visual ? project::TrackType_Audio : project::TrackType_Video;
        const int count = int(visual ? sequence->AudioTracks().Count() : sequence->VideoTracks().Count());
        project::SequenceTrackPtr target;
        // The track with the same index is preferred. For a clip at 100 to 150 on video track 1,
        // audio track 1 is used if it exists and has nothing in that range; otherwise a new audio
        // track is appended.
        if (trackIndex < count) {
            target = visual ? project::SequenceTrackPtr(sequence->AudioTracks()[std::size_t(trackIndex)])
                            : project::SequenceTrackPtr(sequence->VideoTracks()[std::size_t(trackIndex)]);
            if (!target->Objects().FindInRange(start, end).IsEmpty())
                target.reset();
        }
        if (!target)
            target = AppendTrack(model, otherKind);
        const SequenceObjectPtr other =
            ClipOf(shot, sequence, visual ? project::ObjectType_Audio : project::ObjectType_Visual);
        // The companion gets the same start and end as the replaced clip, and it is inserted
        // before the link is made between the two.
        Push(new InsertObjectCmd(model, target, other, start, end));
        Push(new LinkObjectCmd(model, made, other));
    }
    return made;
}

void ConvertSelectionToCompositeShot(const SequenceModelPtr& model, const QString& name, int source,
                                     int attributes) {
    const Clips clips = SelectedObjects(model);
    // Two clips are accepted to allow for a linked pair, but only the first is passed on. The
    // second takes part just if it is the first one's link partner.
    if (clips.isEmpty() || clips.size() > 2)
        return;
    const SequenceObjectPtr made = MakeCompositeShot(model, clips.front(), name, source, attributes);
    if (!made)
        return;
    Clips selected{made};
    // The link is read from the new clip, so the selection holds the new pair, or the kept partner
    // where that was not replaced.
    if (!made->LinkedObjectID().IsNull())
        selected.append(model->GetSequenceObject(made->LinkedObjectID()));
    // The transaction closed when MakeCompositeShot returned, so selecting the clips, opening the
    // shot and checking video memory stay outside the undo step.
    SelectSequenceObjects(model, selected, ClipObjectType(made), made->ID());
    const common::OxelDocumentPtr document = model->GetDocument();
    const project::AssetPtr shot = made->Asset(model->GetProject()->Assets());
    document->GetSignalSlotController()->EmitOpenComposition(shot->ID());
    document->CheckVideoMemory(shot->Width(), shot->Height(), true);
}

} // namespace oxel::ui::sequence::SequenceTools
