/*
 * Adds, reorders and removes sequence tracks as undoable commands. Each command keeps its track by
 * shared pointer and its list positions as plain integers, so a track taken out of the sequence
 * stays alive for undo. Apply and Revert go through OnList, which picks the video or audio list
 * from the track's type, and then notify the model, whose views follow. The positions are fixed at
 * construction, so they hold only while commands are applied and reverted in stack order.
 */
#include <sequence/TrackCommands.h>

#include <sequence/LinkCommands.h>

#include <model/KtIDMetaType.h>
#include <model/ObjectTypeCodes.h>
#include <model/SequenceMetaTypes.h>

#include <project/EditorSequence.h>

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace oxel::ui::sequence {

namespace {

using project::SequenceTrackPtr;

// Converts the project's track type into the data type that notifications carry. The code here
// tests the result against the video type and treats the rest as audio.
common::DataType TrackType(const SequenceTrackPtr& track) {
    return common::DataUtilities::TrackObjectType(std::int32_t(track->Type()));
}

// The field named in a move's notification. The header view answers it by restacking its whole
// column instead of refreshing one header.
common::DataField OrderField(const SequenceTrackPtr& track) {
    return TrackType(track) == common::DataTypeVideoTrack ? common::DataFieldVideoTrackIndex
                                                          : common::DataFieldAudioTrackIndex;
}

QString NameOf(const SequenceTrackPtr& track) {
    return QString::fromStdWString(track->Name());
}

// Wraps the shared pointer itself, so whoever receives a removal notice can still reach the track
// after it has left the list.
QVariant Payload(const SequenceTrackPtr& track) {
    return QVariant::fromValue(track);
}

// The sequence's list of one kind of track, written through the sequence's setters.
template <typename Track> struct TrackListOf {
    static constexpr bool kVideo = std::is_same_v<Track, project::VideoTrack>;
    // Not owned: OnList holds the sequence for as long as this helper is in use.
    project::EditorSequence& sequence;
    const auto& Items() const {
        // The choice is made at compile time. The branch for the other kind is dropped, so the two
        // lists may have different types and the setters may take different pointers.
        if constexpr (kVideo)
            return sequence.VideoTracks();
        else
            return sequence.AudioTracks();
    }
    bool IndexOf(const std::shared_ptr<Track>& track, std::size_t& index) const {
        return Items().IndexOf(track, index);
    }
    void Insert(std::size_t index, const std::shared_ptr<Track>& track) {
        if constexpr (kVideo)
            sequence.InsertVideoTrack(index, track);
        else
            sequence.InsertAudioTrack(index, track);
    }
    void RemoveAt(std::size_t index) {
        if constexpr (kVideo)
            sequence.RemoveVideoTrackAt(index);
        else
            sequence.RemoveAudioTrackAt(index);
    }
    // The track ends at position to of the list as it stands after the move.
    void Move(std::size_t from, std::size_t to) {
        if constexpr (kVideo)
            sequence.MoveVideoTrack(from, to);
        else
            sequence.MoveAudioTrack(from, to);
    }
};

// Runs fn on the track's own list (of video or audio tracks), with the track as that list's kind.
template <typename Fn> auto OnList(const SequenceModelPtr& model, const SequenceTrackPtr& track, Fn&& fn) {
    // This local pointer keeps the sequence alive while the list helper refers to it.
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    if (!sequence)
        throw std::logic_error("Index invalid");
    if (TrackType(track) == common::DataTypeVideoTrack) {
        TrackListOf<project::VideoTrack> list{*sequence};
        // The cast is unchecked; the type test just above is what makes it valid.
        return fn(list, std::static_pointer_cast<project::VideoTrack>(track));
    }
    TrackListOf<project::AudioTrack> list{*sequence};
    return fn(list, std::static_pointer_cast<project::AudioTrack>(track));
}

// The track's place in its list by identity, or -1.
int IndexOf(const SequenceModelPtr& model, const SequenceTrackPtr& track) {
    // Folds the look-up's flag and out-parameter into one number: a track found third gives 2, one
    // not found gives -1.
    return OnList(model, track, [](auto& list, const auto& typed) {
        std::size_t index = 0;
        return list.IndexOf(typed, index) ? int(index) : -1;
    });
}

} // namespace

// --- insertion -----------------------------------------------------------------------------------

InsertTrackCmd::InsertTrackCmd(const SequenceModelPtr& model, const SequenceTrackPtr& track, int index,
                               QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_track(track), m_index(index) {
    // The label takes the track's name at construction, so a later rename leaves the undo text as
    // it was.
    setText(tr("Insert Track ('%1')").arg(NameOf(track)));
}

InsertTrackCmd::~InsertTrackCmd() = default;

// The list changes before the notice goes out, because a view that hears of the insertion looks
// the track up in the model by its ID.
void InsertTrackCmd::Apply() {
    const common::DataType type = TrackType(m_track);
    // The index must lie between 0 and the list's size: with three tracks, 3 appends. A negative
    // value would wrap to a huge one in the cast.
    OnList(Model(), m_track,
           [this](auto& list, const auto& typed) { list.Insert(std::size_t(m_index), typed); });
    Model()->NotifyInserted(type, m_track->ID(), Payload(m_track));
}

// Removes by position, not by identity. This is right because later commands have been undone by
// then, which puts the track back at m_index.
void InsertTrackCmd::Revert() {
    const common::DataType type = TrackType(m_track);
    OnList(Model(), m_track, [this](auto& list, const auto&) { list.RemoveAt(std::size_t(m_index)); });
    Model()->NotifyRemoved(type, m_track->ID(), Payload(m_track));
}

// --- moves ---------------------------------------------------------------------------------------

MoveTrackCmd::MoveTrackCmd(const SequenceModelPtr& model, const SequenceTrackPtr& track, int destination,
                           QUndoCommand* parent)
    : MoveTrackCmd(
          model, track,
          [&] {
              // Runs before the members exist, so it reads the constructor's parameters, and a
              // track outside its list throws before a command is built.
              const int index = IndexOf(model, track);
              if (index < 0)
                  throw std::logic_error("Source index invalid");
              return index;
          }(),
          destination, parent) {}

MoveTrackCmd::MoveTrackCmd(const SequenceModelPtr& model, const SequenceTrackPtr& track, int source,
                           int destination, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_track(track), m_source(source), m_destination(destination) {
    setText(tr("Move Track ('%1')").arg(NameOf(track)));
}

MoveTrackCmd::~MoveTrackCmd() = default;

// The destination counts in the list as it is after the move, so swapping the two arguments undoes
// it: in A, B, C, moving 0 to 2 gives B, C, A, and moving 2 to 0 gives A, B, C again.
void MoveTrackCmd::Move(int from, int to) {
    OnList(Model(), m_track,
           [from, to](auto& list, const auto&) { list.Move(std::size_t(from), std::size_t(to)); });
    Model()->NotifyDataChanged(TrackType(m_track), m_track->ID(), OrderField(m_track), 1, QVariant());
}

void MoveTrackCmd::Apply() {
    Move(m_source, m_destination);
}

void MoveTrackCmd::Revert() {
    Move(m_destination, m_source);
}

// --- removal -------------------------------------------------------------------------------------

struct RemoveTrackCmd::Plan {
    // The plan is gathered in full before the command is built, so a failed look-up throws while
    // no child command exists yet.
    SequenceTrackPtr track;
    int index;
    // Pairs of a clip on this track and the partner it is linked to.
    std::vector<std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>> links;

    Plan(const SequenceModelPtr& model, const kcore::KtID& id) : track(model->GetTrack(id)) {
        index = IndexOf(model, track);
        if (index < 0)
            throw std::logic_error("Index invalid");
        project::SequenceObjectList& objects = track->Objects();
        for (std::uint32_t i = 0; i < objects.Count(); ++i) {
            const project::SequenceObjectPtr& object = objects[i];
            // Clips with a null link ID have no partner and need no child command.
            if (!object->LinkedObjectID().IsNull())
                links.emplace_back(object, model->GetSequenceObject(object->LinkedObjectID()));
        }
    }
};

// The temporary plan lives until the delegated constructor returns, so passing it by reference is
// enough.
RemoveTrackCmd::RemoveTrackCmd(const SequenceModelPtr& model, const kcore::KtID& track, QUndoCommand* parent)
    : RemoveTrackCmd(model, Plan(model, track), parent) {}

RemoveTrackCmd::RemoveTrackCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_track(plan.track), m_index(plan.index) {
    // Passing this as parent makes the unlink commands children, which QUndoCommand owns and
    // deletes.
    for (const auto& [object, partner] : plan.links)
        new UnlinkObjectCmd(model, object, partner, this);
    setText(tr("Remove Track ('%1')").arg(NameOf(m_track)));
}

RemoveTrackCmd::~RemoveTrackCmd() = default;

void RemoveTrackCmd::Apply() {
    OnList(Model(), m_track, [this](auto& list, const auto&) { list.RemoveAt(std::size_t(m_index)); });
    Model()->NotifyRemoved(TrackType(m_track), m_track->ID(), Payload(m_track));
}

// Puts the same track object back at its old position, so its ID and the clips it kept return
// unchanged.
void RemoveTrackCmd::Revert() {
    OnList(Model(), m_track,
           [this](auto& list, const auto& typed) { list.Insert(std::size_t(m_index), typed); });
    Model()->NotifyInserted(TrackType(m_track), m_track->ID(), Payload(m_track));
}

} // namespace oxel::ui::sequence
