/*
 * Changes a layer's tracker list and tells the model about it, directly through InsertTrackerAt
 * and RemoveTrackerAt or through undo commands that call these two. A command keeps the tracker,
 * its layer and one list position, so that its insert and remove steps mirror each other. The
 * position is used as it stands and not searched for again, so a step must meet the list in the
 * state that the opposite step left.
 */
#include <common/TrackerCommands.h>

#include <common/DataMetaTypes.h>
#include <common/DataUtilities.h>

#include <stdexcept>

namespace oxel::ui::dialogs {

namespace {

common::CommonModel::Notification TrackerNotification(const project::TrackerPtr& tracker) {
    common::CommonModel::Notification n;
    n.type = common::DataTypeTracker;
    n.id = tracker->ID();
    n.value = QVariant::fromValue(tracker);
    n.field = common::DataFieldNone;
    n.mode = 1;
    return n;
}

} // namespace

// An index equal to the count appends. The range check comes before any change, so a failed call
// alters neither list nor tracker and posts nothing.
void InsertTrackerAt(const ui::common::CommonModelPtr& model, const project::TrackerPtr& tracker,
                     const project::LayerPtr& layer, unsigned int index) {
    project::TrackerList& trackers = common::DataUtilities::GetLayerTrackers(layer);
    if (index > trackers.Count())
        throw std::out_of_range("index out of range");
    trackers.Insert(index, tracker);
    // Set before the post, so that receivers already find the tracker assigned to its layer.
    tracker->SetParentLayerID(layer->ID());
    model->PostInserted(TrackerNotification(tracker));
}

// The index decides what is removed, and it is not compared with the tracker: the caller must pass
// that tracker's own position.
void RemoveTrackerAt(const ui::common::CommonModelPtr& model, const project::TrackerPtr& tracker,
                     const project::LayerPtr& layer, unsigned int index) {
    project::TrackerList& trackers = common::DataUtilities::GetLayerTrackers(layer);
    if (index >= trackers.Count())
        throw std::out_of_range("index out of range");
    trackers.RemoveAt(index);
    model->PostRemoved(TrackerNotification(tracker));
    // Cleared only after the post, so that receivers of the removal can still read which layer the
    // tracker belonged to.
    tracker->ClearParentLayerID();
}

} // namespace oxel::ui::dialogs

namespace oxel::ui::common {

namespace {

// Compares addresses, not contents, so an equal copy of a tracker does not count as found.
int FirstPositionOf(const project::TrackerPtr& tracker, const project::LayerPtr& layer) {
    const project::TrackerList& trackers = DataUtilities::GetLayerTrackers(layer);
    for (std::size_t i = 0; i < trackers.Count(); ++i)
        if (trackers.At(i).get() == tracker.get())
            return static_cast<int>(i);
    throw std::logic_error("tracker not found in list");
}

} // namespace

TrackerCmd::TrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                       const project::LayerPtr& layer, int index, QUndoCommand* parent)
    : ModelCommand(model, parent), m_tracker(tracker), m_layer(layer), m_index(index) {}

// A negative index turns into a huge unsigned one, -1 into 4294967295, and fails the range check
// of InsertTrackerAt.
void TrackerCmd::InsertTracker() {
    dialogs::InsertTrackerAt(Model(), m_tracker, m_layer, static_cast<unsigned int>(m_index));
}

void TrackerCmd::RemoveTracker() {
    dialogs::RemoveTrackerAt(Model(), m_tracker, m_layer, static_cast<unsigned int>(m_index));
}

InsertTrackerCmd::InsertTrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                   const project::LayerPtr& layer, int index, QUndoCommand* parent)
    : TrackerCmd(model, tracker, layer, index, parent) {
    setText(tr("Insert Tracker"));
}

// The position is found before the base is built, so that a tracker not in the list never leaves a
// command in the open transaction.
RemoveTrackerCmd::RemoveTrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                   const project::LayerPtr& layer, QUndoCommand* parent)
    : TrackerCmd(model, tracker, layer, FirstPositionOf(tracker, layer), parent) {
    setText(tr("Remove Tracker"));
}

} // namespace oxel::ui::common
