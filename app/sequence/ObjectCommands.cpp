/*
 * Inserts, removes, moves and trims clips as undoable steps, keeping the track's object list, the
 * asset's list of instances, the clip's own track identifier and the model's notifications in
 * agreement. Insertion and removal are mirror images built on one pair of helpers, while a move or
 * trim leaves the asset alone because the clip stays in use. Removal and trimming first gather a
 * plan with the look-ups they need, then build the command from it and hang child commands on it
 * for links and transitions.
 */
#include <sequence/ObjectCommands.h>

#include <sequence/DataCommands.h>
#include <sequence/LinkCommands.h>
#include <sequence/TransitionCommands.h>

#include <model/AssetFunctors.h>

#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractAsset.h>
#include <project/AssetList.h>
#include <project/Transition.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace oxel::ui::sequence {

namespace {

using project::SequenceObjectPtr;
using project::TransitionPtr;

QString NameOf(const SequenceObjectPtr& object) {
    return QString::fromStdWString(object->Name());
}

// The audio codes are the visual ones plus 100.
common::DataField ClipField(const SequenceObjectPtr& object, common::DataField visualField) {
    return object->Type() == project::ObjectType_Audio ? common::DataField(visualField + 100) : visualField;
}

// Throws std::domain_error both when the model has no project and when the project's assets give
// none for this clip.
project::AssetPtr AssetOf(const SequenceModelPtr& model, const SequenceObjectPtr& object) {
    const project::ProjectPtr project = model->GetProject();
    project::AssetPtr asset = project ? object->Asset(project->Assets()) : nullptr;
    if (!asset)
        throw std::domain_error("Instance's asset point is null");
    return asset;
}

std::size_t InstanceIndex(const project::AssetPtr& asset, const SequenceObjectPtr& object) {
    std::size_t index = 0;
    if (!asset->Instances().Find(common::FindAssetInstanceByID(object->ID()), index))
        throw std::domain_error("Instance does not exist in list");
    return index;
}

// Takes the clip off its track, as InsertObjectCmd's undo and RemoveObjectCmd's redo do; every
// check comes before the first change.
void TakeOff(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
             const SequenceObjectPtr& object) {
    const common::DataType type = ClipObjectType(object);
    const project::AssetPtr asset = AssetOf(model, object);
    const std::size_t index = InstanceIndex(asset, object);
    track->Objects().Remove(object);
    asset->RemoveInstanceAt(index);
    // Sent before the track identifier is cleared, so a listener can still tell which track the
    // clip left.
    model->NotifyRemoved(type, object->ID(), QVariant::fromValue(object));
    object->ClearParentTrackID();
}

// Counterpart of TakeOff, with its look-ups also ahead of the first change. With a null endFrame
// the end is not written here, as in the undo of a removal; an insertion passes the end it was
// given.
void PutOn(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
           const SequenceObjectPtr& object, int startFrame, const int* endFrame) {
    const common::DataType type = ClipObjectType(object);
    const project::AssetPtr asset = AssetOf(model, object);
    track->Objects().Insert(object, startFrame);
    if (endFrame)
        object->SetEndFrame(*endFrame);
    // The asset gets a weak pointer, so its list does not keep the clip alive; the command's
    // m_object does that while the clip is off the track.
    asset->AddInstance(project::AssetInstanceWeakPtr(object));
    object->SetParentTrackID(track->ID());
    model->NotifyInserted(type, object->ID(), QVariant::fromValue(object));
}

} // namespace

// --- insertion -----------------------------------------------------------------------------------

InsertObjectCmd::InsertObjectCmd(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                 const SequenceObjectPtr& object, int startFrame, int endFrame,
                                 QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_track(track), m_object(object), m_startFrame(startFrame),
      m_endFrame(endFrame) {
    setText(tr("Insert Object ('%1')").arg(NameOf(object)));
}

InsertObjectCmd::~InsertObjectCmd() = default;

void InsertObjectCmd::Apply() {
    PutOn(Model(), m_track, m_object, m_startFrame, &m_endFrame);
}

void InsertObjectCmd::Revert() {
    TakeOff(Model(), m_track, m_object);
}

// --- removal -------------------------------------------------------------------------------------

// Everything the removal and its children need, found before the command joins a transaction.
struct RemoveObjectCmd::Plan {
    SequenceObjectPtr object;
    project::SequenceTrackPtr track;
    SequenceObjectPtr partner;
    std::vector<TransitionPtr> transitions;

    // The clip must stay declared ahead of the track, whose look-up uses it. A failure in here
    // throws while no command exists yet.
    Plan(const SequenceModelPtr& model, const kcore::KtID& id)
        : object(model->GetSequenceObject(id)), track(model->GetTrack(object->ParentTrackID())) {
        ClipObjectType(object);
        // The result is dropped: TakeOff makes the same search in Apply, so a clip missing from
        // its asset's instances is caught here first.
        InstanceIndex(AssetOf(model, object), object);
        if (!object->LinkedObjectID().IsNull())
            partner = model->GetSequenceObject(object->LinkedObjectID());
        for (const TransitionPtr& transition : {object->IncomingTransition(), object->OutgoingTransition()})
            if (transition) {
                RemoveTransitionCmd::EndsOf(model, transition);
                transitions.push_back(transition);
            }
    }
};

RemoveObjectCmd::RemoveObjectCmd(const SequenceModelPtr& model, const kcore::KtID& object,
                                 QUndoCommand* parent)
    : RemoveObjectCmd(model, Plan(model, object), parent) {}

RemoveObjectCmd::RemoveObjectCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_object(plan.object), m_track(plan.track),
      m_startFrame(plan.object->StartFrame()) {
    setText(tr("Remove Object ('%1')").arg(NameOf(m_object)));
    // Children built with this as their parent belong to the removal, as QUndoCommand defines it,
    // so the bare new needs no delete. The link goes first, then the incoming transition, then the
    // outgoing one.
    if (plan.partner)
        new UnlinkObjectCmd(model, m_object, plan.partner, this);
    for (const TransitionPtr& transition : plan.transitions)
        new RemoveTransitionCmd(model, transition, this);
}

RemoveObjectCmd::~RemoveObjectCmd() = default;

void RemoveObjectCmd::Apply() {
    TakeOff(Model(), m_track, m_object);
}

void RemoveObjectCmd::Revert() {
    PutOn(Model(), m_track, m_object, m_startFrame, nullptr);
}

// --- moves ---------------------------------------------------------------------------------------

MoveObjectCmd::MoveObjectCmd(const SequenceModelPtr& model, const SequenceObjectPtr& object, int newStart,
                             const project::SequenceTrackPtr& destination, QUndoCommand* parent)
    : MoveObjectCmd(model, object, newStart, model->GetTrack(object->ParentTrackID()), destination, parent) {}

// Takes the source track already looked up, so that step is over before the command exists.
// Comparing the two track pointers decides once whether Apply and Revert work on one track or
// carry the clip between two.
MoveObjectCmd::MoveObjectCmd(const SequenceModelPtr& model, const SequenceObjectPtr& object, int newStart,
                             const project::SequenceTrackPtr& source,
                             const project::SequenceTrackPtr& destination, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_object(object), m_newStart(newStart),
      m_oldStart(object->StartFrame()), m_source(source), m_destination(destination),
      m_trackChanged(source != destination) {
    setText(tr("Move Object ('%1')").arg(NameOf(object)));
}

MoveObjectCmd::~MoveObjectCmd() = default;

void MoveObjectCmd::MoveWithin(int start) {
    const common::DataType type = ClipObjectType(m_object);
    // The end is left to Move here, and both edges are announced as changed; the trim passes false
    // to the same call and sets the end itself.
    m_source->Objects().Move(m_object, start, true);
    Model()->NotifyDataChanged(type, m_object->ID(), ClipField(m_object, common::DataFieldVisualObjectStart),
                               1, QVariant());
    Model()->NotifyDataChanged(type, m_object->ID(), ClipField(m_object, common::DataFieldVisualObjectEnd), 1,
                               QVariant());
}

void MoveObjectCmd::MoveBetween(const project::SequenceTrackPtr& from, const project::SequenceTrackPtr& to,
                                int start) {
    const common::DataType type = ClipObjectType(m_object);
    // Taken before anything changes, so the clip arrives as long as it left: 50 frames sent to
    // start 200 give an end of 250.
    const int length = m_object->Length();
    from->Objects().Remove(m_object);
    m_object->SetEndFrame(start + length);
    to->Objects().Insert(m_object, start);
    m_object->SetParentTrackID(to->ID());
    for (common::DataField field : {common::DataFieldVisualObjectTrack, common::DataFieldVisualObjectStart,
                                    common::DataFieldVisualObjectEnd})
        Model()->NotifyDataChanged(type, m_object->ID(), ClipField(m_object, field), 1, QVariant());
}

void MoveObjectCmd::Apply() {
    if (m_trackChanged)
        MoveBetween(m_source, m_destination, m_newStart);
    else
        MoveWithin(m_newStart);
}

void MoveObjectCmd::Revert() {
    if (m_trackChanged)
        MoveBetween(m_destination, m_source, m_oldStart);
    else
        MoveWithin(m_oldStart);
}

// --- trims ---------------------------------------------------------------------------------------

// The trim's frames and the child commands that fit the edge transitions into the new length,
// worked out (and their look-ups made) before the command joins a transaction.
struct ResizeObjectCmd::Plan {
    struct Child {
        TransitionPtr transition;
        common::DataField field; // DataFieldNone: remove the transition
        int value;
    };

    SequenceObjectPtr object;
    project::SequenceTrackPtr track;
    int newStart;
    int newEnd;
    std::vector<Child> children;

    Plan(const SequenceModelPtr& model, const SequenceObjectPtr& o, int start, int end)
        : object(o), track(model->GetTrack(o->ParentTrackID())), newStart(start), newEnd(end) {
        const bool startChanged = start != o->StartFrame();
        const bool endChanged = end != o->EndFrame();
        // Fitting is for a trim of a single edge. Taking a clip from 0-100 to 10-100 gives Fit a
        // length of 90; going to 10-110 changes both edges, and the transitions stay as they are.
        if (startChanged != endChanged)
            Fit(startChanged, end - start);
        for (const Child& child : children) {
            model->GetTransition(child.transition->ID());
            if (child.field == common::DataFieldNone)
                RemoveTransitionCmd::EndsOf(model, child.transition);
        }
    }

    void Remove(const TransitionPtr& t) { children.push_back({t, common::DataFieldNone, 0}); }
    void SetLength(const TransitionPtr& t, int v) {
        children.push_back({t, common::DataFieldTransitionLength, v});
    }
    void SetStart(const TransitionPtr& t, int v) {
        children.push_back({t, common::DataFieldTransitionRelativeStart, v});
    }

    // Collects the edits that fit the transitions into the new length; nothing is changed yet, so
    // the figures read below are the old ones. A transition with a neighbour at its other end is
    // shared and lies across the cut: its relative start is negative by the frames before the cut,
    // and length plus relative start gives those after it. Once the moving edge's shared
    // transition is dropped, at most one of the two is still shared.
    void Fit(bool startChanged, int length) {
        TransitionPtr in = object->IncomingTransition();
        TransitionPtr out = object->OutgoingTransition();
        const bool inShared = in && !in->FromObject().IsNull();
        const bool outShared = out && !out->ToObject().IsNull();
        // A moving edge loses the transition it shares with its neighbour.
        if (startChanged && inShared) {
            Remove(in);
            in = nullptr;
        }
        if (!startChanged && outShared) {
            Remove(out);
            out = nullptr;
        }
        const int L = length;
        // An unshared transition is cut to L. A shared one of length 40 and relative start -15 has
        // 25 frames in this clip; with L at 20 it becomes 15 + 20 = 35, keeping the neighbour's
        // part.
        if (in && !out) {
            if (!inShared && in->Length() > L)
                SetLength(in, L);
            else if (inShared && in->Length() + in->RelativeStartFrame() > L)
                SetLength(in, std::abs(in->RelativeStartFrame()) + L);
        } else if (!in && out) {
            if (!outShared && out->Length() > L) {
                SetLength(out, L);
            } else if (outShared && std::abs(out->RelativeStartFrame()) > L) {
                // Length 40 from -25 puts 25 frames here and 15 in the neighbour. With L at 20 the
                // start becomes -20 and the length 40 - 25 + 20 = 35, so the neighbour still has
                // its 15.
                SetStart(out, -L);
                SetLength(out, out->Length() + out->RelativeStartFrame() + L);
            }
        } else if (in && out) {
            const int inLen = in->Length();
            const int inRs = in->RelativeStartFrame();
            const int outLen = out->Length();
            const int outRs = out->RelativeStartFrame();
            if (!inShared && outShared) {
                // Frames the two take up in this clip. For a negative outRs, outRs + a is just
                // inLen, so the first branch means that the incoming one alone fills the clip and
                // the outgoing one has to go.
                const int a = std::abs(outRs) + inLen;
                if (a > L && outRs + a >= L) {
                    Remove(out);
                    if (inLen > L)
                        SetLength(in, L);
                } else if (a > L) {
                    // The outgoing one gets what the incoming one leaves. With inLen 10, outLen
                    // 40, outRs -25 and L 30, it starts at -20 and has length 40 - 25 + 20 = 35.
                    SetStart(out, inLen - L);
                    SetLength(out, outLen + outRs - (inLen - L));
                }
            } else if (inShared && !outShared) {
                // inLen + inRs is the incoming part inside this clip. With 40, -15, outLen 10 and
                // L 30, b is 35, and the incoming length becomes 15 + 30 - 10 = 35, of which 20
                // lie here.
                const int b = inLen + inRs + outLen;
                if (b > L && outLen >= L) {
                    Remove(in);
                    if (outLen > L)
                        SetLength(out, L);
                } else if (b > L) {
                    SetLength(in, std::abs(inRs) + L - outLen);
                }
            } else if (!inShared && !outShared && inLen + outLen > L) {
                // The transition at the moving edge keeps its length while it fits, and the
                // opposite one gives way. With 20 and 20 in a new length of 30, moving the start
                // cuts the outgoing one to 10, and moving the end cuts the incoming one to 10; at
                // a length of 15 the opposite one is removed and the other set to 15.
                if (startChanged) {
                    if (inLen < L) {
                        SetLength(out, L - inLen);
                    } else {
                        Remove(out);
                        if (inLen > L)
                            SetLength(in, L);
                    }
                } else if (outLen < L) {
                    SetLength(in, L - outLen);
                } else {
                    Remove(in);
                    if (outLen > L)
                        SetLength(out, L);
                }
            }
        }
    }
};

ResizeObjectCmd::ResizeObjectCmd(const SequenceModelPtr& model, const SequenceObjectPtr& object, int newStart,
                                 int newEnd, QUndoCommand* parent)
    : ResizeObjectCmd(model, Plan(model, object, newStart, newEnd), parent) {}

// The changed flags compare members, so they have to be declared after the four frames in the
// class. Each SetDataCmd reads its old value as it is built, before the trim has touched the
// transition.
ResizeObjectCmd::ResizeObjectCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_object(plan.object), m_track(plan.track), m_newStart(plan.newStart),
      m_oldStart(plan.object->StartFrame()), m_newEnd(plan.newEnd), m_oldEnd(plan.object->EndFrame()),
      m_startChanged(m_newStart != m_oldStart), m_endChanged(m_newEnd != m_oldEnd) {
    setText(tr("Resize Object ('%1')").arg(NameOf(m_object)));
    for (const Plan::Child& child : plan.children) {
        if (child.field == common::DataFieldNone)
            new RemoveTransitionCmd(model, child.transition, this);
        else
            new SetDataCmd(model, common::DataTypeTransition, child.transition->ID(), child.field,
                           child.value, this);
    }
}

ResizeObjectCmd::~ResizeObjectCmd() = default;

// Runs both ways with flags fixed at construction, so an edge the trim does not move is neither
// written nor announced here. Both edges are in place before the first notification.
void ResizeObjectCmd::Set(int start, int end) {
    const common::DataType type = ClipObjectType(m_object);
    if (m_startChanged)
        m_track->Objects().Move(m_object, start, false);
    if (m_endChanged)
        m_object->SetEndFrame(end);
    if (m_startChanged)
        Model()->NotifyDataChanged(type, m_object->ID(),
                                   ClipField(m_object, common::DataFieldVisualObjectStart), 1, QVariant());
    if (m_endChanged)
        Model()->NotifyDataChanged(type, m_object->ID(),
                                   ClipField(m_object, common::DataFieldVisualObjectEnd), 1, QVariant());
}

void ResizeObjectCmd::Apply() {
    Set(m_newStart, m_newEnd);
}

void ResizeObjectCmd::Revert() {
    Set(m_oldStart, m_oldEnd);
}

} // namespace oxel::ui::sequence
