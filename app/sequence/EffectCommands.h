#pragma once
// The commands that change a clip's effect list: insert one effect at a position, move one to a
// position of the same or another clip's list, and take one off. Each holds its clips and effect,
// so an undone effect stays alive on the undo stack and a redo brings back the very same one.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractSequenceObject.h>
#include <project/EffectInstance.h>

namespace oxel::ui::sequence {

class InsertEffectCmd : public SequenceModelCmd {
public:
    // The index is not checked: callers pass 0 up to the list's length.
    LORVEX_APP_API InsertEffectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                   const project::EffectInstancePtr& effect, int index,
                                   QUndoCommand* parent = nullptr);
    ~InsertEffectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::SequenceObjectPtr m_clip;
    project::EffectInstancePtr m_effect;
    int m_index;
};

class MoveEffectCmd : public SequenceModelCmd {
public:
    // The target index counts after the effect has left its list; the list's length appends. The
    // effect's clip must be in the model ("Unknown sequence object id") and hold the effect
    // (std::logic_error "Source index invalid").
    LORVEX_APP_API MoveEffectCmd(const SequenceModelPtr& model, const project::EffectInstancePtr& effect,
                                 const project::SequenceObjectPtr& targetClip, int targetIndex,
                                 QUndoCommand* parent = nullptr);
    ~MoveEffectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Source;
    LORVEX_APP_API MoveEffectCmd(const SequenceModelPtr& model, const Source& source,
                                 const project::SequenceObjectPtr& targetClip, int targetIndex,
                                 QUndoCommand* parent);
    void Move(const project::SequenceObjectPtr& from, int fromIndex, const project::SequenceObjectPtr& to,
              int toIndex);

    project::EffectInstancePtr m_effect;
    project::SequenceObjectPtr m_sourceClip;
    int m_sourceIndex;
    project::SequenceObjectPtr m_targetClip;
    int m_targetIndex;
};

class RemoveEffectCmd : public SequenceModelCmd {
public:
    // The effect and its clip must be in the model, and the clip must hold the effect
    // (std::logic_error "Index invalid").
    LORVEX_APP_API RemoveEffectCmd(const SequenceModelPtr& model, const kcore::KtID& effect,
                                   QUndoCommand* parent = nullptr);
    ~RemoveEffectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Found;
    LORVEX_APP_API RemoveEffectCmd(const SequenceModelPtr& model, const Found& found, QUndoCommand* parent);

    project::EffectInstancePtr m_effect;
    project::SequenceObjectPtr m_clip;
    int m_index;
};

} // namespace oxel::ui::sequence
