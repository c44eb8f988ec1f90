#include <sequence/TrackCommands.h>

#include <sequence/LinkCommands.h>

#include <common/model/DataMetaTypes.h>
#include <common/model/DataUtilities.h>

#include <project/EditorSequence.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace oxel::ui::sequence {

namespace {

using project::SequenceTrackPtr;

common::DataType TrackType(const SequenceTrackPtr& track) {
    return common::DataUtilities::TrackObjectType(std::int32_t(track->Type()));
}

common::DataField OrderField(const SequenceTrackPtr& track) {
    return TrackType(track) == common::DataTypeVideoTrack ? common::DataFieldVideoTrackIndex
                                                          : common::DataFieldAudioTrackIndex;
}

QString NameOf(const SequenceTrackPtr& track) {
    return QString::fromStdWString(track->Name());
}

QVariant Payload(const SequenceTrackPtr& track) {
    return QVariant::fromValue(track);
}

// Runs fn on the track's own list (of video or audio tracks), with the track as that list's kind.
template <typename Fn> auto OnList(const SequenceModelPtr& model, const SequenceTrackPtr& track, Fn&& fn) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    if (!sequence)
        throw std::logic_error("Index invalid");
    if (TrackType(track) == common::DataTypeVideoTrack)
        return fn(sequence->VideoTracks(), std::static_pointer_cast<project::VideoTrack>(track));
    return fn(sequence->AudioTracks(), std::static_pointer_cast<project::AudioTrack>(track));
}

// The track's place in its list by identity, or -1.
int IndexOf(const SequenceModelPtr& model, const SequenceTrackPtr& track) {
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
    setText(tr("Insert Track ('%1')").arg(NameOf(track)));
}

InsertTrackCmd::~InsertTrackCmd() = default;

void InsertTrackCmd::Apply() {
    const common::DataType type = TrackType(m_track);
    OnList(Model(), m_track,
           [this](auto& list, const auto& typed) { list.Insert(std::size_t(m_index), typed); });
    Model()->NotifyInserted(type, m_track->ID(), Payload(m_track));
}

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

void MoveTrackCmd::Move(int from, int to) {
    OnList(Model(), m_track, [from, to](auto& list, const auto&) {
        const auto moved = list.At(std::size_t(from));
        list.RemoveAt(std::size_t(from));
        list.Insert(std::size_t(to), moved);
    });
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
    SequenceTrackPtr track;
    int index;
    std::vector<std::pair<project::SequenceObjectPtr, project::SequenceObjectPtr>> links;

    Plan(const SequenceModelPtr& model, const kcore::KtID& id) : track(model->GetTrack(id)) {
        index = IndexOf(model, track);
        if (index < 0)
            throw std::logic_error("Index invalid");
        const project::SequenceObjectList& objects = track->Objects();
        for (std::uint32_t i = 0; i < objects.Count(); ++i) {
            const project::SequenceObjectPtr& object = objects[i];
            if (!object->LinkedObjectID().IsNull())
                links.emplace_back(object, model->GetSequenceObject(object->LinkedObjectID()));
        }
    }
};

RemoveTrackCmd::RemoveTrackCmd(const SequenceModelPtr& model, const kcore::KtID& track, QUndoCommand* parent)
    : RemoveTrackCmd(model, Plan(model, track), parent) {}

RemoveTrackCmd::RemoveTrackCmd(const SequenceModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_track(plan.track), m_index(plan.index) {
    for (const auto& [object, partner] : plan.links)
        new UnlinkObjectCmd(model, object, partner, this);
    setText(tr("Remove Track ('%1')").arg(NameOf(m_track)));
}

RemoveTrackCmd::~RemoveTrackCmd() = default;

void RemoveTrackCmd::Apply() {
    OnList(Model(), m_track, [this](auto& list, const auto&) { list.RemoveAt(std::size_t(m_index)); });
    Model()->NotifyRemoved(TrackType(m_track), m_track->ID(), Payload(m_track));
}

void RemoveTrackCmd::Revert() {
    OnList(Model(), m_track,
           [this](auto& list, const auto& typed) { list.Insert(std::size_t(m_index), typed); });
    Model()->NotifyInserted(TrackType(m_track), m_track->ID(), Payload(m_track));
}

} // namespace oxel::ui::sequence
