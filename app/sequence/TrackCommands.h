#pragma once
// The commands that add, reorder and delete the tracks of the editor sequence. A track's place in
// its kind's list is its place on the timeline. A removed track keeps its clips (with their
// effects and transitions) in its own list while it is out of the sequence, and the model
// announces their removal and return with the track's; only the links to clips on other tracks
// are cut, by child commands, and restored on undo.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <project/SequenceTracks.h>

namespace oxel::ui::sequence {

class InsertTrackCmd : public SequenceModelCmd {
public:
    // The index may equal the list's size to append.
    LORVEX_APP_API InsertTrackCmd(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                  int index, QUndoCommand* parent = nullptr);
    ~InsertTrackCmd() override;

protected:
    // std::invalid_argument "Unknown track type" for a track of neither kind.
    void Apply() override;
    void Revert() override;

private:
    project::SequenceTrackPtr m_track;
    int m_index;
};

class MoveTrackCmd : public SequenceModelCmd {
public:
    // The track ends at the destination index. std::logic_error "Source index invalid" when the
    // track is not in its list, std::invalid_argument "Unknown track type".
    LORVEX_APP_API MoveTrackCmd(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                int destination, QUndoCommand* parent = nullptr);
    ~MoveTrackCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API MoveTrackCmd(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                int source, int destination, QUndoCommand* parent);
    void Move(int from, int to);

    project::SequenceTrackPtr m_track;
    int m_source;
    int m_destination;
};

class RemoveTrackCmd : public SequenceModelCmd {
public:
    // The model's look-up errors for the track and the linked partners of its clips,
    // std::logic_error "Index invalid" when the track is not in its list.
    LORVEX_APP_API RemoveTrackCmd(const SequenceModelPtr& model, const kcore::KtID& track,
                                  QUndoCommand* parent = nullptr);
    ~RemoveTrackCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API RemoveTrackCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent);

    project::SequenceTrackPtr m_track;
    int m_index;
};

} // namespace oxel::ui::sequence
