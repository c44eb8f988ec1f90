#pragma once
// Undoable insertion and removal of the feature trackers of asset layers, through the tracker list
// edits of TrackingUtilities. The model announces each edit.

#include <model/CommonModel.h>
#include <model/ModelCommand.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractLayer.h>
#include <project/Tracker.h>

#include <memory>

namespace oxel::ui::common {

class TrackerCmd : public ModelCommand<CommonModelPtr> {
public:
    TrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
               const project::LayerPtr& layer, int index, QUndoCommand* parent = nullptr);

protected:
    LORVEX_APP_API void InsertTracker();
    LORVEX_APP_API void RemoveTracker();

    project::TrackerPtr m_tracker;
    project::LayerPtr m_layer;
    int m_index;
};

// Text "Insert Tracker". To append, pass the layer's tracker count as index.
class InsertTrackerCmd : public TrackerCmd {
public:
    LORVEX_APP_API InsertTrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                    const project::LayerPtr& layer, int index,
                                    QUndoCommand* parent = nullptr);

protected:
    void Apply() override { InsertTracker(); }
    void Revert() override { RemoveTracker(); }
};

// Text "Remove Tracker". Takes the first position of tracker in the layer's list once, when made;
// std::logic_error "tracker not found in list" when it is not there.
class RemoveTrackerCmd : public TrackerCmd {
public:
    LORVEX_APP_API RemoveTrackerCmd(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                    const project::LayerPtr& layer, QUndoCommand* parent = nullptr);

protected:
    void Apply() override { RemoveTracker(); }
    void Revert() override { InsertTracker(); }
};

} // namespace oxel::ui::common
