#pragma once
// The commands that attach a transition to clips, move it to other clips and detach it. A
// transition exists on the sequence only through the clips that hold it (a clip's incoming and
// outgoing slots) and the identifiers it keeps of them; the clips at both ends are found when a
// command is made, and redo and undo re-attach to those very clips.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractSequenceObject.h>
#include <project/Transition.h>

#include <cstdint>

namespace oxel::ui::sequence {

enum TransitionPlacement : std::int32_t {
    // At the first clip's start: the first clip is the transition's to-object.
    TransitionPlacementIncoming = 1000,
    // At the first clip's end: the first clip is its from-object.
    TransitionPlacementOutgoing = 1001,
    // From the first clip into the second.
    TransitionPlacementBetween = 1002,
};

class InsertTransitionCmd : public SequenceModelCmd {
public:
    // The second clip is used with TransitionPlacementBetween only. The transition's length and
    // relative start are the caller's to set.
    LORVEX_APP_API InsertTransitionCmd(const SequenceModelPtr& model,
                                       const project::TransitionPtr& transition,
                                       TransitionPlacement placement, const project::SequenceObjectPtr& first,
                                       const project::SequenceObjectPtr& second,
                                       QUndoCommand* parent = nullptr);
    ~InsertTransitionCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::TransitionPtr m_transition;
    TransitionPlacement m_placement;
    project::SequenceObjectPtr m_first;
    project::SequenceObjectPtr m_second;
};

class MoveTransitionCmd : public SequenceModelCmd {
public:
    // The clips the transition joins now must be in the model ("Unknown sequence object id").
    LORVEX_APP_API MoveTransitionCmd(const SequenceModelPtr& model, const project::TransitionPtr& transition,
                                     TransitionPlacement placement, const project::SequenceObjectPtr& first,
                                     const project::SequenceObjectPtr& second,
                                     QUndoCommand* parent = nullptr);
    ~MoveTransitionCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Ends;
    LORVEX_APP_API MoveTransitionCmd(const SequenceModelPtr& model, const Ends& ends,
                                     TransitionPlacement placement, const project::SequenceObjectPtr& first,
                                     const project::SequenceObjectPtr& second, QUndoCommand* parent);

    project::TransitionPtr m_transition;
    TransitionPlacement m_placement;
    project::SequenceObjectPtr m_oldFrom;
    project::SequenceObjectPtr m_oldTo;
    project::SequenceObjectPtr m_first;
    project::SequenceObjectPtr m_second;
};

class RemoveTransitionCmd : public SequenceModelCmd {
public:
    // The clips the transition joins must be in the model ("Unknown sequence object id").
    LORVEX_APP_API RemoveTransitionCmd(const SequenceModelPtr& model,
                                       const project::TransitionPtr& transition,
                                       QUndoCommand* parent = nullptr);
    ~RemoveTransitionCmd() override;

    // The clips at the transition's ends as the model holds them (empty for a free end); throws
    // the model's look-up error for a clip it does not hold. Commands that make a removal as their
    // child ask this first, so that nothing fails once they have joined a transaction.
    static std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>
    EndsOf(const SequenceModelPtr& model, const project::TransitionPtr& transition);

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API
    RemoveTransitionCmd(const SequenceModelPtr& model, const project::TransitionPtr& transition,
                        const std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>& ends,
                        QUndoCommand* parent);

    project::TransitionPtr m_transition;
    project::SequenceObjectPtr m_from;
    project::SequenceObjectPtr m_to;
};

} // namespace oxel::ui::sequence
