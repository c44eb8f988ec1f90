/*
 * Builds the two undoable tracker edits on one shared base that holds the tracker, its layer and a
 * list position. Insertion and removal mirror each other: undoing one runs the other's action at
 * the same stored index. That index is never looked up again, so the list must be back in the
 * matching state whenever a command is undone or redone. The list edits and their announcements
 * are left to TrackingUtilities.
 */
#include <tracking/TrackerCommands.h>

#include <model/CodedObjects.h>
#include <tracking/TrackingUtilities.h>

#include <stdexcept>

namespace oxel::ui::common {

namespace {

// Matches by object identity, not by ID or content; a tracker listed twice gives the lower index.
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

void TrackerCmd::InsertTracker() {
    TrackingUtilities::InsertTrackerAt(Model(), m_tracker, m_layer, static_cast<unsigned int>(m_index));
}

void TrackerCmd::RemoveTracker() {
    // A negative index becomes a huge unsigned one here, which RemoveTrackerAt rejects before it
    // touches the list.
    TrackingUtilities::RemoveTrackerAt(Model(), m_tracker, m_layer, static_cast<unsigned int>(m_index));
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
