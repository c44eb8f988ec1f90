// Copy, cut and paste of the sequence editor through the system clipboard: the selected clips with
// their transitions, or the selected effects of one clip.

#include <sequence/SequenceTools.h>

#include <sequence/EffectCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/RelinkAgent.h>
#include <sequence/SequenceMimeTypes.h>

#include <common/formats/ClipboardRecords.h>
#include <model/CommandProcessor.h>

#include <project/AbstractPlugin.h>

#include <QApplication>
#include <QClipboard>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using kcore::KtID;
using project::SequenceObjectPtr;

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

QList<KtID> SelectedEffectIds(const SequenceModelPtr& model) {
    return model->SelectedIds({common::DataTypeVisualEffect, common::DataTypeAudioEffect});
}

const QMimeData* ClipboardData() {
    return QApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

// The clipboard takes ownership of the mime object and drops its former content, so it holds
// either clips or effects from here, not both.
void PutOnClipboard(const QString& format, const QByteArray& bytes) {
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

project::TrackType TrackKindOf(const SequenceObjectPtr& clip) {
    return clip->Type() == project::ObjectType_Visual ? project::TrackType_Video : project::TrackType_Audio;
}

int TrackCount(const SequenceModelPtr& model, project::TrackType kind) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    return int(kind == project::TrackType_Video ? sequence->VideoTracks().Count()
                                                : sequence->AudioTracks().Count());
}

// The index is not checked here: it must be at least 0 and below TrackCount for the same kind.
project::SequenceTrackPtr TrackAt(const SequenceModelPtr& model, project::TrackType kind, int index) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    if (kind == project::TrackType_Video)
        return sequence->VideoTracks()[std::size_t(index)];
    return sequence->AudioTracks()[std::size_t(index)];
}

// Track t of the kind, made with every track missing before it; with justOne a missing track is
// one new track at the end instead.
project::SequenceTrackPtr PasteTrack(const SequenceModelPtr& model, project::TrackType kind, int t,
                                     bool justOne) {
    // With 2 tracks and t = 4 the loop runs for k = 0, 1 and 2, adds tracks 2, 3 and 4 and returns
    // the last. An existing track is returned whatever justOne says.
    const int count = TrackCount(model, kind);
    if (t < count)
        return TrackAt(model, kind, t);
    if (justOne)
        return AppendTrack(model, kind);
    project::SequenceTrackPtr made;
    for (int k = 0; k <= t - count; ++k)
        made = AppendTrack(model, kind);
    return made;
}

} // namespace

void AppendEffectsFunctor::operator()(const project::EffectInstancePtr& effect) const {
    // An effect whose plug-in is gone gives no copy.
    if (const project::EffectInstancePtr copy = project::EffectInstance::Copy(effect)) {
        // The parent and timeline are set before add hands the copy to its new owner. The effect
        // passed in stays where it is.
        copy->SetParent(parent, timeline);
        add(copy);
    }
}

// Selected effects take precedence: clips are written just when no effect is selected. Both paste
// functions set the same stream version before reading, so the two sides have to change together.
void CopyToClipboard(const SequenceModelPtr& model) {
    const QList<KtID> effectIds = SelectedEffectIds(model);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kTransferStreamVersion);
    if (effectIds.isEmpty()) {
        // Visual clips come before audio clips, each group in track order. PasteAssetInstances
        // measures track distances from the first clip of each kind, so this order decides which
        // clip is the reference.
        const Clips clips = SortByTrack(model, SelectedVisualObjects(model), 0) +
                            SortByTrack(model, SelectedAudioObjects(model), 0);
        WriteSequenceObjects(model, clips, stream, ByValue);
        PutOnClipboard(SequenceObjectMimeType(), bytes);
        return;
    }
    QList<project::EffectInstancePtr> effects;
    for (const KtID& id : effectIds)
        effects.append(model->GetEffect(id));
    // The first effect decides the format for the whole list. PasteEffects later tests each
    // plug-in's type by itself, so an effect of the other kind in the list is passed over there.
    const bool video = EffectObjectType(effects.front()) == common::DataTypeVisualEffect;
    // The clipboard is touched only after a successful write; on failure its former content stays.
    if (common::WriteEffectInstances(model->GetDocument(), effects, stream) == common::kRecordOk)
        PutOnClipboard(video ? VisualEffectInstanceMimeType() : AudioEffectInstanceMimeType(), bytes);
}

void Cut(const SequenceModelPtr& model) {
    const char* text = nullptr;
    if (!SelectedEffectIds(model).isEmpty())
        text = "Cut Effect(s)";
    else if (!model->SelectedIds({common::DataTypeVisualObject, common::DataTypeAudioObject}).isEmpty())
        text = "Cut Sequence Object(s)";
    if (!text)
        return;
    // The transaction of Remove folds into this one: a cut is one undo step.
    common::ScopedTransaction transaction(QString::fromLatin1(text));
    // Copying has to come first, because it reads the selection and the clips or effects that
    // Remove then takes out.
    CopyToClipboard(model);
    Remove(model);
}

bool CanPasteEffectsOnto(const SequenceModelPtr& model, const common::TreeItemPtr& row) {
    const QMimeData* mime = ClipboardData();
    if (!mime || mime->formats().isEmpty() || !row)
        return false;
    // The type of the row's owner is compared with the clipboard format, so video effects need a
    // visual clip as owner and audio effects an audio clip. A row without a cached owner gets
    // DataTypeNone and matches neither.
    const TreeItemPtr owner = model->FindCachedObject(row->OwnerID());
    const common::DataType ownerType = owner ? owner->ObjectType() : common::DataTypeNone;
    if (mime->hasFormat(VisualEffectInstanceMimeType()))
        return ownerType == common::DataTypeVisualObject &&
               !model
                    ->SelectedIds({common::DataTypeVisualObject, common::DataTypeVisualEffect,
                                   common::DataTypeEffectsGroup})
                    .isEmpty();
    if (mime->hasFormat(AudioEffectInstanceMimeType()))
        return ownerType == common::DataTypeAudioObject &&
               !model
                    ->SelectedIds({common::DataTypeAudioObject, common::DataTypeAudioEffect,
                                   common::DataTypeEffectsGroup})
                    .isEmpty();
    return false;
}

// The result tells whether the clipboard held an effect format, not whether anything was pasted.
// PasteAssetInstances stops on true, so an empty list, an empty selection or a missing target also
// return true.
bool PasteEffects(const SequenceModelPtr& model) {
    const QMimeData* mime = ClipboardData();
    if (!mime)
        return false;
    const bool video = mime->hasFormat(VisualEffectInstanceMimeType());
    if (!video && !mime->hasFormat(AudioEffectInstanceMimeType()))
        return false;
    const QByteArray bytes =
        mime->data(video ? VisualEffectInstanceMimeType() : AudioEffectInstanceMimeType());
    QDataStream stream(bytes);
    stream.setVersion(kTransferStreamVersion);
    QList<project::EffectInstancePtr> effects;
    try {
        // Effects of plug-ins that are not installed are passed over by the reader.
        common::ReadEffectInstances(model->GetDocument(), stream, {}, effects);
    } catch (const std::exception&) {
        // XML that does not read ends the list; what was read before it is pasted.
    }
    if (effects.isEmpty())
        return true;
    const QList<KtID> selection = model->SelectedIds(
        {common::DataTypeVisualObject, common::DataTypeAudioObject, common::DataTypeVisualEffect,
         common::DataTypeAudioEffect, common::DataTypeEffectsGroup});
    if (selection.isEmpty())
        return true;
    // The first selected item decides the target. Its top-level item is used, so a selected effect
    // or effects group leads to the clip it sits in.
    const TreeItemPtr row = model->FindCachedObject(selection.front());
    const TreeItemPtr top = row ? row->TopLevelItem().lock() : nullptr;
    if (!top || !model->ContainsObject(top->ObjectID()))
        return true;
    const SequenceObjectPtr target = model->GetSequenceObject(top->ObjectID());
    const auto wanted = target->Type() == project::ObjectType_Visual
                            ? project::AbstractPlugin::TypeVideoEffect
                            : project::AbstractPlugin::TypeAudioEffect;
    common::ScopedTransaction transaction(QStringLiteral("Paste Effect(s)"));
    for (project::EffectInstancePtr effect : effects) {
        // An effect still in the sequence is pasted as a copy, one that was cut as itself.
        if (model->FindCachedObject(effect->ID()))
            effect = project::EffectInstance::Copy(effect);
        // Copy may give null for an effect whose plug-in is gone; the null plug-in then skips it
        // together with effects of the wrong kind.
        const project::AbstractPluginPtr plugin = effect ? effect->Plugin() : nullptr;
        if (!plugin || plugin->Type() != wanted)
            continue;
        // The count is read anew for each effect, so each one goes in behind those already on the
        // clip and the copied order is kept.
        Push(new InsertEffectCmd(model, target, effect, int(target->Effects().Count())));
    }
    return true;
}

void PasteAssetInstances(const SequenceModelPtr& model, int frame,
                         const project::SequenceTrackPtr& targetTrack, int mode) {
    // Effects go onto the selection and need no frame, so they are tried before the test for -1,
    // which stands for no paste position.
    if (PasteEffects(model) || frame == -1)
        return;
    const QMimeData* mime = ClipboardData();
    if (!mime || !mime->hasFormat(SequenceObjectMimeType()))
        return;
    const QByteArray bytes = mime->data(SequenceObjectMimeType());
    QDataStream stream(bytes);
    stream.setVersion(kTransferStreamVersion);
    Clips clips;
    QList<int> stored;
    QList<KtID> ids;
    QList<KtID> linked;
    // The four lists run in parallel: stored[i], ids[i] and linked[i] belong to clips[i].
    // Reordering or filtering clips alone would break the pairing.
    ReadSequenceObjects(model, stream, clips, stored, ids, linked);
    if (clips.isEmpty())
        return;

    const int first = EarliestStartFrame(clips);
    // All clips move by one offset and keep their spacing. If the earliest starts at 40 and frame
    // is 100, the offset is 60 and a clip at 50 to 80 lands at 110 to 140.
    const int offset = frame - first;
    const int limit = MaximumSequenceFrame(model);
    // Both counts are taken before any track is added. PasteCreateTracks builds on them, and
    // counts read inside the loop would grow with each new track and spread the clips apart.
    const int video0 = TrackCount(model, project::TrackType_Video);
    const int audio0 = TrackCount(model, project::TrackType_Audio);
    // The recorded track of the first clip of each kind: the others keep their distance to it.
    int firstVideo = -1;
    int firstAudio = -1;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        // The reference picks which of the two bases this clip may set; -1 marks one that has no
        // clip yet.
        int& base = clips[i]->Type() == project::ObjectType_Visual ? firstVideo : firstAudio;
        if (base < 0)
            base = stored[i];
    }
    const int targetIndex = targetTrack ? TrackListIndex(model, targetTrack) : -1;

    common::ScopedTransaction transaction(QStringLiteral("Paste Asset Instances"));
    Clips pieces;
    {
        RelinkAgent agent(model);
        if (mode == PasteInsert) {
            // Slicing at the paste frame comes before the shift, so a clip lying across that frame
            // is divided rather than moved or left whole. The shift is the span of the pasted
            // clips: 60 frames for clips reaching from 40 to 100.
            SliceAllObjects(model, frame);
            OffsetAllTracks(model, LatestEndFrame(clips) - first, frame, 0);
        }
        PendingTransitions pending;
        int maxEnd = 0;
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const SequenceObjectPtr& clip = clips[i];
            const int start = clip->StartFrame() + offset;
            // With a limit of 1000, a clip landing at 980 to 1030 is inserted up to 1000, and one
            // landing at 1000 or later is left out.
            if (start >= limit)
                continue;
            const int end = std::min(clip->EndFrame() + offset, limit);
            SequenceObjectPtr piece;
            // A clip still in the sequence must not be inserted twice, so a copy goes in. One that
            // was cut returns as itself, without its old link; links between pasted pieces are
            // left to the agent.
            if (model->ContainsObject(clip->ID())) {
                piece = CopySequenceObject(clip, true);
            } else {
                piece = clip;
                piece->ClearLinkedObject();
            }
            PairCopiedTransitions(clip, piece, pending);
            pieces.append(piece);

            const bool visual = clip->Type() == project::ObjectType_Visual;
            const project::TrackType kind = TrackKindOf(clip);
            const int base = visual ? firstVideo : firstAudio;
            int t = stored[i];
            bool justOne = false;
            // With 3 video tracks and clips recorded on tracks 1 and 2, the base is 1 and they go
            // to new tracks 3 and 4. With a target track at index 0 they go to 0 and 1. Clips of
            // the other kind than the target track keep their recorded index.
            if (mode == PasteCreateTracks)
                t = (visual ? video0 : audio0) + (stored[i] - base);
            else if (targetTrack && targetTrack->Type() == kind)
                t = targetIndex + (stored[i] - base);
            else
                justOne = true;
            // A clip recorded on a lower track than the base can give a negative index; it is
            // raised to track 0.
            const project::SequenceTrackPtr track = PasteTrack(model, kind, std::max(t, 0), justOne);

            // A visual piece is entered under ids[i] and an audio piece under linked[i], so the
            // two meet when the audio clip's recorded link names the visual clip.
            if (!ids[i].IsNull() || !linked[i].IsNull()) {
                if (visual)
                    agent.AddVisual(ids[i], piece);
                else
                    agent.AddAudio(linked[i], piece);
            }
            // The range is cleared before the insertion; afterwards the new piece itself would lie
            // in it.
            if (mode == PasteOverlay)
                ClearRange(model, agent, start, end, track, {});
            Push(new InsertObjectCmd(model, track, piece, start, end));
            maxEnd = std::max(maxEnd, end);
        }
        ExtendSequence(model, maxEnd, false);
        agent.Finish();
    }
    Clips placed;
    // Presence is tested again at the end, since in overlay mode clearing the range for a later
    // piece runs with earlier pieces already on their tracks.
    for (const SequenceObjectPtr& piece : pieces)
        if (model->ContainsObject(piece->ID()))
            placed.append(piece);
    SelectSequenceObjects(model, placed, common::DataTypeNone, KtID());
}

} // namespace oxel::ui::sequence::SequenceTools
