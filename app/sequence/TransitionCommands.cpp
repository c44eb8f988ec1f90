/*
 * Links a transition to clips and unlinks it again, keeping two sides in step: the clip
 * identifiers stored in the transition and the transition held in a clip's incoming or outgoing
 * slot. The helpers at the top change both sides of a link together, and the commands build their
 * Apply and Revert from them. Constructors only gather the objects and the undo text; the sequence
 * changes in Apply and is put back in Revert, which relies on the state Apply left. Both finish
 * with one model notification, sent after the links are complete so that observers read the final
 * state.
 */
#include <sequence/TransitionCommands.h>

#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractPlugin.h>

namespace oxel::ui::sequence {

namespace {

// A transition without a plugin gives an empty name, so the undo text shows empty quotes.
QString PluginName(const project::TransitionPtr& transition) {
    const project::AbstractPluginPtr plugin = transition->Plugin();
    return plugin ? QString::fromStdWString(plugin->Name()) : QString();
}

QString NameOf(const project::SequenceObjectPtr& clip) {
    return clip ? QString::fromStdWString(clip->Name()) : QString();
}

// The transition's from-object pairs with the clip's outgoing slot, and its to-object with the
// incoming slot. The second clip is dereferenced for the Between placement alone, so it may be
// null for the other two. Ends that the placement does not name are left as they are, so a caller
// that re-attaches must detach the old ends first.
void Attach(const project::TransitionPtr& transition, TransitionPlacement placement,
            const project::SequenceObjectPtr& first, const project::SequenceObjectPtr& second) {
    switch (placement) {
    case TransitionPlacementIncoming:
        transition->SetToObject(first->ID());
        first->SetIncomingTransition(transition);
        break;
    case TransitionPlacementOutgoing:
        transition->SetFromObject(first->ID());
        first->SetOutgoingTransition(transition);
        break;
    case TransitionPlacementBetween:
        transition->SetFromObject(first->ID());
        first->SetOutgoingTransition(transition);
        transition->SetToObject(second->ID());
        second->SetIncomingTransition(transition);
        break;
    }
}

// The clip must not be null and must be the one at the from end, since its outgoing slot is
// emptied whatever it holds.
void DetachFrom(const project::TransitionPtr& transition, const project::SequenceObjectPtr& from) {
    transition->ClearFromObject();
    from->ClearOutgoingTransition();
}

void DetachTo(const project::TransitionPtr& transition, const project::SequenceObjectPtr& to) {
    transition->ClearToObject();
    to->ClearIncomingTransition();
}

QVariant Payload(const project::TransitionPtr& transition) {
    return QVariant::fromValue(transition);
}

} // namespace

// --- insertion -----------------------------------------------------------------------------------

InsertTransitionCmd::InsertTransitionCmd(const SequenceModelPtr& model,
                                         const project::TransitionPtr& transition,
                                         TransitionPlacement placement,
                                         const project::SequenceObjectPtr& first,
                                         const project::SequenceObjectPtr& second, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_transition(transition), m_placement(placement), m_first(first),
      m_second(second) {
    // The names go through one multi-argument arg() call, which substitutes in a single pass, so a
    // clip named "%3" is shown as it is and not replaced by the next name.
    if (placement == TransitionPlacementBetween)
        setText(tr("Insert Transition ('%1') into Object ('%2') and Object ('%3')")
                    .arg(PluginName(transition), NameOf(first), NameOf(second)));
    else
        setText(tr("Insert Transition ('%1') into Object ('%2')").arg(PluginName(transition), NameOf(first)));
}

InsertTransitionCmd::~InsertTransitionCmd() = default;

void InsertTransitionCmd::Apply() {
    Attach(m_transition, m_placement, m_first, m_second);
    Model()->NotifyInserted(common::DataTypeTransition, m_transition->ID(), Payload(m_transition));
}

void InsertTransitionCmd::Revert() {
    // Mirrors Attach case by case: an incoming transition had the first clip as its to-object, so
    // it is undone with DetachTo.
    switch (m_placement) {
    case TransitionPlacementIncoming:
        DetachTo(m_transition, m_first);
        break;
    case TransitionPlacementOutgoing:
        DetachFrom(m_transition, m_first);
        break;
    case TransitionPlacementBetween:
        DetachFrom(m_transition, m_first);
        DetachTo(m_transition, m_second);
        break;
    }
    // The payload carries the transition itself, as no clip leads to it any more.
    Model()->NotifyRemoved(common::DataTypeTransition, m_transition->ID(), Payload(m_transition));
}

// --- moves ---------------------------------------------------------------------------------------

struct MoveTransitionCmd::Ends {
    project::TransitionPtr transition;
    // First is the from clip, second the to clip, in the order EndsOf returns them; either may be
    // null for a free end.
    std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr> clips;
};

// The ends are looked up while the arguments of the delegated constructor are evaluated, before
// the base class is built. A failing look-up therefore throws before the command has been added to
// its parent.
MoveTransitionCmd::MoveTransitionCmd(const SequenceModelPtr& model, const project::TransitionPtr& transition,
                                     TransitionPlacement placement, const project::SequenceObjectPtr& first,
                                     const project::SequenceObjectPtr& second, QUndoCommand* parent)
    : MoveTransitionCmd(model, Ends{transition, RemoveTransitionCmd::EndsOf(model, transition)}, placement,
                        first, second, parent) {}

MoveTransitionCmd::MoveTransitionCmd(const SequenceModelPtr& model, const Ends& ends,
                                     TransitionPlacement placement, const project::SequenceObjectPtr& first,
                                     const project::SequenceObjectPtr& second, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_transition(ends.transition), m_placement(placement),
      m_oldFrom(ends.clips.first), m_oldTo(ends.clips.second), m_first(first), m_second(second) {
    setText(tr("Move Transition ('%1')").arg(PluginName(m_transition)));
}

MoveTransitionCmd::~MoveTransitionCmd() = default;

void MoveTransitionCmd::Apply() {
    // Old links go before new ones because a clip can be in both sets. Moving from between A and B
    // to outgoing on A clears A's outgoing slot and B's incoming slot, then fills A's slot again;
    // in the reverse order the detach would empty the slot just filled.
    if (m_oldFrom)
        DetachFrom(m_transition, m_oldFrom);
    if (m_oldTo)
        DetachTo(m_transition, m_oldTo);
    Attach(m_transition, m_placement, m_first, m_second);
    Model()->NotifyDataChanged(common::DataTypeTransition, m_transition->ID(),
                               common::DataFieldTransitionAttachment, 1, QVariant());
}

void MoveTransitionCmd::Revert() {
    // Only the clip slots are emptied here; the transition's own two identifiers are both
    // rewritten below. This has to precede the restore, which may fill the same slot of the same
    // clip.
    switch (m_placement) {
    case TransitionPlacementIncoming:
        m_first->ClearIncomingTransition();
        break;
    case TransitionPlacementOutgoing:
        m_first->ClearOutgoingTransition();
        break;
    case TransitionPlacementBetween:
        m_first->ClearOutgoingTransition();
        m_second->ClearIncomingTransition();
        break;
    }
    if (m_oldFrom) {
        m_transition->SetFromObject(m_oldFrom->ID());
        m_oldFrom->SetOutgoingTransition(m_transition);
    } else {
        // An end that was free before the move may have been set by Apply, so it is cleared
        // explicitly. For a move from outgoing on A to incoming on B, undo sets the from-object
        // back to A and clears the to-object B.
        m_transition->ClearFromObject();
    }
    if (m_oldTo) {
        m_transition->SetToObject(m_oldTo->ID());
        m_oldTo->SetIncomingTransition(m_transition);
    } else {
        m_transition->ClearToObject();
    }
    Model()->NotifyDataChanged(common::DataTypeTransition, m_transition->ID(),
                               common::DataFieldTransitionAttachment, 1, QVariant());
}

// --- removal -------------------------------------------------------------------------------------

std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>
RemoveTransitionCmd::EndsOf(const SequenceModelPtr& model, const project::TransitionPtr& transition) {
    const kcore::KtID from = transition->FromObject();
    const kcore::KtID to = transition->ToObject();
    // A null identifier means a free end and must not reach the model, whose look-up throws for a
    // clip it does not hold.
    return {from.IsNull() ? nullptr : model->GetSequenceObject(from),
            to.IsNull() ? nullptr : model->GetSequenceObject(to)};
}

RemoveTransitionCmd::RemoveTransitionCmd(const SequenceModelPtr& model,
                                         const project::TransitionPtr& transition, QUndoCommand* parent)
    : RemoveTransitionCmd(model, transition, EndsOf(model, transition), parent) {}

RemoveTransitionCmd::RemoveTransitionCmd(
    const SequenceModelPtr& model, const project::TransitionPtr& transition,
    const std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>& ends, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_transition(transition), m_from(ends.first), m_to(ends.second) {
    setText(tr("Remove Transition ('%1')").arg(PluginName(transition)));
}

RemoveTransitionCmd::~RemoveTransitionCmd() = default;

void RemoveTransitionCmd::Apply() {
    if (m_from)
        DetachFrom(m_transition, m_from);
    if (m_to)
        DetachTo(m_transition, m_to);
    Model()->NotifyRemoved(common::DataTypeTransition, m_transition->ID(), Payload(m_transition));
}

void RemoveTransitionCmd::Revert() {
    // A null clip needs no clearing here, unlike in a move, because Apply never sets an end.
    if (m_from) {
        m_transition->SetFromObject(m_from->ID());
        m_from->SetOutgoingTransition(m_transition);
    }
    if (m_to) {
        m_transition->SetToObject(m_to->ID());
        m_to->SetIncomingTransition(m_transition);
    }
    Model()->NotifyInserted(common::DataTypeTransition, m_transition->ID(), Payload(m_transition));
}

} // namespace oxel::ui::sequence
