#pragma once
// The commands that put a clip on a track, take it off, move it and trim it. A clip on a track is
// also an instance of its asset: inserting and removing keep the asset's instance list in step,
// and both check the asset and its instance entry before they change anything. Removing a clip
// first cuts its link and detaches the transitions at its edges (child commands, so undo restores
// them); trimming one edge shortens, moves or removes the transitions at the clip's edges so that
// they still fit.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractSequenceObject.h>
#include <project/SequenceTracks.h>

namespace oxel::ui::sequence {

class InsertObjectCmd : public SequenceModelCmd {
public:
    // Frames are absolute frames of the sequence; the clip gets exactly that length.
    LORVEX_APP_API InsertObjectCmd(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                   const project::SequenceObjectPtr& object, int startFrame, int endFrame,
                                   QUndoCommand* parent = nullptr);
    ~InsertObjectCmd() override;

protected:
    // std::invalid_argument "Unknown object type" for a clip that is neither visual nor audio,
    // std::domain_error "Instance's asset point is null" when the project does not hold the clip's
    // asset; nothing is changed then.
    void Apply() override;
    // std::domain_error "Instance does not exist in list" when the asset does not list the clip.
    void Revert() override;

private:
    project::SequenceTrackPtr m_track;
    project::SequenceObjectPtr m_object;
    int m_startFrame;
    int m_endFrame;
};

class RemoveObjectCmd : public SequenceModelCmd {
public:
    // The clip, its track and its linked partner must be in the model, and its asset must list it;
    // otherwise the model's look-up error or the asset errors of InsertObjectCmd are thrown here.
    LORVEX_APP_API RemoveObjectCmd(const SequenceModelPtr& model, const kcore::KtID& object,
                                   QUndoCommand* parent = nullptr);
    ~RemoveObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API RemoveObjectCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent);

    project::SequenceObjectPtr m_object;
    project::SequenceTrackPtr m_track;
    int m_startFrame;
};

class MoveObjectCmd : public SequenceModelCmd {
public:
    // The clip keeps its length; its transitions, link and asset stay as they are.
    LORVEX_APP_API MoveObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& object,
                                 int newStart, const project::SequenceTrackPtr& destination,
                                 QUndoCommand* parent = nullptr);
    ~MoveObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API MoveObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& object,
                                 int newStart, const project::SequenceTrackPtr& source,
                                 const project::SequenceTrackPtr& destination, QUndoCommand* parent);
    void MoveWithin(int start);
    void MoveBetween(const project::SequenceTrackPtr& from, const project::SequenceTrackPtr& to, int start);

    project::SequenceObjectPtr m_object;
    int m_newStart;
    int m_oldStart;
    project::SequenceTrackPtr m_source;
    project::SequenceTrackPtr m_destination;
    bool m_trackChanged;
};

class ResizeObjectCmd : public SequenceModelCmd {
public:
    // Changes the start and end frames only (not the media in-point). When exactly one edge moves,
    // the transitions at the clip's edges are fitted into its new length by child commands fixed
    // now.
    LORVEX_APP_API ResizeObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& object,
                                   int newStart, int newEnd, QUndoCommand* parent = nullptr);
    ~ResizeObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API ResizeObjectCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent);
    void Set(int start, int end);

    project::SequenceObjectPtr m_object;
    project::SequenceTrackPtr m_track;
    int m_newStart;
    int m_oldStart;
    int m_newEnd;
    int m_oldEnd;
    bool m_startChanged;
    bool m_endChanged;
};

} // namespace oxel::ui::sequence
