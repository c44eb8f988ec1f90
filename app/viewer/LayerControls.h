#pragma once
// The top-level control of each object a pane shows under the selection, hand and orbit tools. It
// draws and takes nothing itself: from the object's state and the selection it decides which
// manipulators the object shows (its quad and gizmo, the edited mask's box, a selected effect's
// points, the layer viewer's tracking controls) and holds them as children. Every Update starts
// from scratch, so a selection or model change simply rebuilds.

#include <viewer/Control.h>

namespace oxel::ui::viewer {

class LayerControl : public Control {
public:
    LayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~LayerControl() override;
    void Update() override;

private:
    void AddTrackingChildren();
};

// A text layer: its outline takes the quad's place, and there is no point or layer-viewer case.
class TextLayerControl : public Control {
public:
    TextLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~TextLayerControl() override;
    void Update() override;
};

// A clip of the editor sequence.
class VisualObjectControl : public Control {
public:
    VisualObjectControl(const TimelineObjectPtr& object, ControlManager* manager);
    ~VisualObjectControl() override;
    void Update() override;
};

// A point in space has no extent: the gizmo and the origin, no quad.
class PointLayerControl : public Control {
public:
    PointLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~PointLayerControl() override;
    void Update() override;
};

// The origin icon every container gives its object, the cross-hair.
ControlPtr CreateCrossHairOrigin(const TimelineObjectPtr& object, ControlManager* manager);

} // namespace oxel::ui::viewer
