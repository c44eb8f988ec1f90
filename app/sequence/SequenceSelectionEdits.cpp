// The edits of the sequence actions that work on the selection: removing, rippling, duplicating
// effects, linking, selecting everything, resetting properties, and the edit-point navigation.

#include <sequence/SequenceTools.h>

#include <sequence/DataCommands.h>
#include <sequence/EffectCommands.h>
#include <sequence/LinkCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/TransitionCommands.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/SequenceMetaTypes.h>

#include <project/PropertyManager.h>

#include <QCoreApplication>
#include <QObject>

#include <stdexcept>
#include <vector>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using project::SequenceObjectPtr;

// The edits here count on a command having taken effect when Push returns: Remove and
// RippleDeleteObjects ask the model after earlier pushes whether the next clip still exists.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

QList<kcore::KtID> SelectedEffectIds(const SequenceModelPtr& model) {
    return model->SelectedIds({common::DataTypeVisualEffect, common::DataTypeAudioEffect});
}

} // namespace

// --- removal -------------------------------------------------------------------------------------

void Remove(const SequenceModelPtr& model) {
    // The kinds are tried in a fixed order and the first that applies ends the call. With an
    // effect and its clip both selected, the effect goes and the clip stays.
    const QList<kcore::KtID> effects = SelectedEffectIds(model);
    if (!effects.isEmpty()) {
        common::ScopedTransaction transaction(QObject::tr("Remove Effects"));
        for (const kcore::KtID& id : effects) {
            model->GetEffect(id);
            Push(new RemoveEffectCmd(model, id));
        }
        return;
    }
    const QList<kcore::KtID> transitions = model->SelectedIds({common::DataTypeTransition});
    // Handles exactly one selected transition. With none, or with two or more, control passes on
    // to the clips.
    if (transitions.size() == 1) {
        Push(new RemoveTransitionCmd(model, model->GetTransition(transitions.front())));
        return;
    }
    const QList<kcore::KtID> clips =
        model->SelectedIds({common::DataTypeVisualObject, common::DataTypeAudioObject});
    if (clips.isEmpty())
        return;
    // Opened after the empty test, so that a call with nothing to remove starts no transaction.
    // The transaction lasts to the end of the function and gathers the removals into one undo
    // step.
    common::ScopedTransaction transaction(QStringLiteral("Remove Sequence Object(s)"));
    for (const kcore::KtID& id : clips)
        // A linked partner selected too may have gone with its pair already.
        if (model->ContainsObject(id))
            Push(new RemoveObjectCmd(model, id));
}

// --- ripple delete -------------------------------------------------------------------------------

bool RippleAllowedAt(const SequenceModelPtr& model, int frame, const kcore::KtID& trackId,
                     const Clips& ignore) {
    // Looks on each other track for a clip that lies on the frame and touches its follower, as
    // such a pair would stand in the way of the shift. Tracks with no clip on the frame, or with
    // one in the ignore list, do not object.
    for (const project::SequenceTrackPtr& track : AllTracks(model)) {
        if (track->ID() == trackId)
            continue;
        const SequenceObjectPtr clip = track->Objects().FindOnFrame(frame);
        if (!clip || ignore.contains(clip))
            continue;
        // The neighbours are looked up from the clip's middle, a frame well inside it. For a clip
        // from 100 to 200 that is 150; a next clip starting at 200 gives false, one starting at
        // 210 does not.
        const int middle = int(clip->StartFrame() + (clip->EndFrame() - clip->StartFrame()) * 0.5);
        SequenceObjectPtr previous;
        SequenceObjectPtr next;
        track->Objects().FindAdjacentObjects(middle, previous, next, SequenceObjectPtr());
        if (next && !ignore.contains(next) && clip->EndFrame() == next->StartFrame())
            return false;
    }
    return true;
}

// One clip whose start passes is enough. Since the whole selection is ignored here while
// RippleDeleteObjects tests each clip with nothing ignored, a true result does not promise that
// every gap will close.
bool CanRippleObjects(const SequenceModelPtr& model, const Clips& clips) {
    for (const SequenceObjectPtr& clip : clips)
        if (RippleAllowedAt(model, clip->StartFrame(), clip->ParentTrackID(), clips))
            return true;
    return false;
}

bool CanRippleGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame) {
    SequenceObjectPtr previous;
    SequenceObjectPtr next;
    track->Objects().FindAdjacentObjects(frame, previous, next, SequenceObjectPtr());
    // Without a clip after the frame there is nothing to pull back, so the empty end of a track is
    // no gap.
    if (!next)
        return false;
    // The test is made at the gap's start: the end of the previous clip, or frame 0 when the gap
    // opens the track. Between clips ending at 120 and starting at 180, frame 120 is tested.
    return RippleAllowedAt(model, previous ? previous->EndFrame() : 0, track->ID(), {});
}

// Two forms of call share this function: frame -1 with a null track means the selection, and a
// track with a frame means the gap there. A frame without a track, such as 40 and null, gives
// false.
bool CanRippleDelete(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& track) {
    if (frame == -1 && !track) {
        const Clips clips = SelectedObjects(model);
        return !clips.isEmpty() && CanRippleObjects(model, clips);
    }
    if (track)
        return CanRippleGap(model, track, frame);
    return false;
}

void RippleDeleteObjects(const SequenceModelPtr& model, const Clips& clips) {
    // Worked out before the first removal, while the clips are all still in place. A covered clip
    // is removed like the others but closes no gap of its own.
    const Clips covered = CoveredObjects(clips);
    for (const SequenceObjectPtr& clip : clips) {
        // A clip may already have gone together with its linked partner; it then closes no second
        // gap either.
        if (!model->ContainsObject(clip->ID()))
            continue;
        // The span and the permission are taken before the removal, while the tracks still hold
        // the clip. They are read anew in each round, because closing an earlier gap may have
        // moved this clip. A clip from 100 to 160 is removed first, and then the range 100 to 160
        // is closed.
        const int start = clip->StartFrame();
        const int end = clip->EndFrame();
        const bool allowed = RippleAllowedAt(model, start, clip->ParentTrackID(), {});
        Push(new RemoveObjectCmd(model, clip->ID()));
        if (allowed && !covered.contains(clip))
            CloseGap(model, start, end, kcore::KtID());
    }
}

void RippleDeleteGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame) {
    SequenceObjectPtr previous;
    SequenceObjectPtr next;
    track->Objects().FindAdjacentObjects(frame, previous, next, SequenceObjectPtr());
    if (!next)
        return;
    // Uses the same start as CanRippleGap, so the range closed is the one that was tested: clips
    // ending at 120 and starting at 180 give 120 to 180. Unlike the object form, which passes a
    // null id, this one names its track.
    CloseGap(model, previous ? previous->EndFrame() : 0, next->StartFrame(), track->ID());
}

void RippleDelete(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& track) {
    if (frame == -1 && !track) {
        const Clips clips = SelectedObjects(model);
        // The permission is asked again here, so a caller that skipped CanRippleDelete changes
        // nothing and opens no transaction.
        if (clips.isEmpty() || !CanRippleDelete(model, -1, nullptr))
            return;
        common::ScopedTransaction transaction(QObject::tr("Ripple Delete (objects)"));
        RippleDeleteObjects(model, clips);
    } else if (track && CanRippleDelete(model, frame, track)) {
        common::ScopedTransaction transaction(QObject::tr("Ripple Delete (gap)"));
        RippleDeleteGap(model, track, frame);
    }
}

// --- effects and links ---------------------------------------------------------------------------

void DuplicateEffects(const SequenceModelPtr& model) {
    const QList<kcore::KtID> ids = SelectedEffectIds(model);
    if (ids.isEmpty())
        return;
    common::ScopedTransaction transaction(QObject::tr("Duplicate Effect(s)"));
    for (const kcore::KtID& id : ids) {
        const project::EffectInstancePtr effect = model->GetEffect(id);
        const SequenceObjectPtr owner = model->GetSequenceObject(effect->ParentID());
        // The index is looked up in each round because earlier copies shift the later effects.
        // With A at 0 and B at 1 both selected, the copy of A goes to 1, B is then found at 2 and
        // its copy goes to 3, so each copy directly follows its source.
        std::size_t index = 0;
        if (!owner->Effects().IndexOf(effect, index))
            throw std::logic_error("Index invalid");
        // A plug-in unloaded since gives no copy.
        if (const project::EffectInstancePtr copy = project::EffectInstance::Copy(effect))
            Push(new InsertEffectCmd(model, owner, copy, int(index) + 1));
    }
}

void Link(const SequenceModelPtr& model) {
    const Clips visual = SelectedVisualObjects(model);
    const Clips audio = SelectedAudioObjects(model);
    // Needs exactly one visual and one audio clip, neither linked yet; an existing link is not
    // replaced.
    if (visual.size() != 1 || audio.size() != 1 || !visual.front()->LinkedObjectID().IsNull() ||
        !audio.front()->LinkedObjectID().IsNull())
        return;
    Push(new LinkObjectCmd(model, visual.front(), audio.front()));
    // Selects the same objects again but clears the current type and id, whereas Unlink hands the
    // current ones back.
    model->Select(model->Selection().selection, common::DataTypeNone, kcore::KtID());
}

void Unlink(const SequenceModelPtr& model) {
    const Clips visual = SelectedVisualObjects(model);
    const Clips audio = SelectedAudioObjects(model);
    // The two clips must name each other. If the visual clip names the audio clip but that one
    // names a third, nothing is pushed.
    if (visual.size() != 1 || audio.size() != 1 || visual.front()->LinkedObjectID() != audio.front()->ID() ||
        audio.front()->LinkedObjectID() != visual.front()->ID())
        return;
    Push(new UnlinkObjectCmd(model, visual.front(), audio.front()));
    const common::CommonModel::DataRecord current = model->Selection();
    model->Select(current.selection, current.type, current.id);
}

// --- select all, reset, navigation ---------------------------------------------------------------

void SelectAll(const SequenceModelPtr& model) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    common::CommonModel::SelectionByType table;
    const auto add = [&table](common::DataType type, const project::SequenceObjectList& objects) {
        // The table entry is made on the first append, so a kind without clips gets no entry at
        // all.
        for (std::uint32_t i = 0; i < objects.Count(); ++i)
            table[type].append(objects[i]->ID());
    };
    for (const project::VideoTrackPtr& track : sequence->VideoTracks())
        add(common::DataTypeVisualObject, track->Objects());
    for (const project::AudioTrackPtr& track : sequence->AudioTracks())
        add(common::DataTypeAudioObject, track->Objects());
    model->Select(table, common::DataTypeNone, kcore::KtID());
}

void ResetPropertyRow(const SequenceModelPtr& model, const common::TreeItemPtr& row) {
    // Every row whose key the owner's properties hold, animatable or not: the clips' rows are
    // never animatable, and a reset that skipped them would reset nothing of a clip.
    const common::TreeItemPtr owner = model->FindCachedObject(row->OwnerID());
    if (!owner)
        return;
    // The row only names its owner; the object itself comes from the model by the owner's id, and
    // a stale id ends the reset here.
    const QVariant object = model->ObjectVariant(owner->ObjectID());
    if (!object.isValid())
        return;
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
    const std::string& key = row->Key();
    // Tested before the values are read, since the two reads below are made by this key.
    if (key.empty() || !manager.HasProperty(key.c_str()))
        return;
    const QVariant defaultValue =
        common::DataUtilities::GetPropertyDefaultValue(manager, row->ControlType(), key);
    const QVariant current = common::DataUtilities::GetPropertyStaticValue(manager, row->ControlType(), key);
    // The default goes in as the new value and the present one as the old. With a value of 0.4 and
    // a default of 1.0, undo brings back 0.4. The two are not compared, so a command is pushed
    // even when they are equal.
    Push(new SetStaticPropertyDataCmd(model, owner->ObjectType(), object, int(row->ControlType()), key,
                                      defaultValue, current));
}

// Walks the whole subtree. A group row is not reset itself but leads to its children, and a
// property row is both reset and searched for further rows.
void ResetRowsBelow(const SequenceModelPtr& model, const common::TreeItemPtr& row) {
    if (row->ObjectType() == common::DataTypePropertyRow)
        ResetPropertyRow(model, row);
    for (const common::TreeItemPtr& child : row->Children())
        ResetRowsBelow(model, child);
}

void ResetObjectProperties(const SequenceModelPtr& model, const kcore::KtID& id) {
    const common::TreeItemPtr row = model->FindCachedObject(id);
    const QVariant object = model->ObjectVariant(id);
    if (!row || !object.isValid())
        return;
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(row->ObjectType(), object);
    // Goes from the object's property names to their rows, as ResetPropertyRow needs a row for the
    // control type. One name may have several rows and each is reset; a name without a row is left
    // alone.
    for (const std::string& name : manager.PropertyNames())
        for (const common::TreeItemPtr& property : model->PropertyItems(id, name))
            if (property->ObjectType() == common::DataTypePropertyRow)
                ResetPropertyRow(model, property);
}

void ResetSelection(const SequenceModelPtr& model) {
    // A property may be reached more than once, through its clip, its group and its own row. The
    // later pass reads the value afresh and pushes 1.0 over 1.0 after 1.0 over 0.4, so undoing in
    // reverse order still ends at 0.4.
    common::ScopedTransaction transaction(QCoreApplication::translate("SequenceTools", "Reset Selection"));
    for (const kcore::KtID& id : model->SelectedIds(
             {common::DataTypeVisualObject, common::DataTypeAudioObject, common::DataTypeVisualEffect,
              common::DataTypeAudioEffect, common::DataTypeTransition}))
        ResetObjectProperties(model, id);
    for (const kcore::KtID& id : model->SelectedIds({common::DataTypePropertyGroup}))
        if (const common::TreeItemPtr row = model->FindCachedObject(id))
            ResetRowsBelow(model, row);
    for (const kcore::KtID& id : model->SelectedIds({common::DataTypePropertyRow}))
        if (const common::TreeItemPtr row = model->FindCachedObject(id))
            ResetPropertyRow(model, row);
}

namespace {

void GoTo(const SequenceModelPtr& model, bool next) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const int frame = next ? sequence->NextEdit(sequence->CurrentTimeIndicator())
                           : sequence->PreviousEdit(sequence->CurrentTimeIndicator());
    // Must be in place before the notice below: the time ruler asks the model's FollowPlayhead
    // while handling that notice, and scrolls to the playhead when it is true. The move itself is
    // no undo command.
    FollowPlayheadGuard follow(*model);
    sequence->SetCurrentTimeIndicator(frame);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceCti, 1,
                             QVariant());
}

} // namespace

void GoToNextEdit(const SequenceModelPtr& model) {
    GoTo(model, true);
}

void GoToPreviousEdit(const SequenceModelPtr& model) {
    GoTo(model, false);
}

} // namespace oxel::ui::sequence::SequenceTools
