#pragma once
// What the layer timeline's drag managers need of the view that owns them: the view's own observer
// of the composition model (blocked while the managers record what the view already shows, and the
// way to the model), the view's key-frame manager and its snap marks.

#include <composition/CompositionModel.h>

namespace oxel::ui::composition {

class KeyFrameManager;

class LayerTimelineHost {
public:
    virtual ~LayerTimelineHost() = default;

    virtual CommonModel::Observer& TimelineObserver() = 0;
    virtual KeyFrameManager& TimelineKeyFrameManager() = 0;
    // Shows the snap mark at the frame, or hides it for flags 0.
    virtual void ShowStartSnap(int flags, int frame) = 0;
    virtual void ShowEndSnap(int flags, int frame) = 0;

    CompositionModelPtr TimelineModel() {
        return std::dynamic_pointer_cast<CompositionModel>(TimelineObserver().Model());
    }
};

} // namespace oxel::ui::composition
