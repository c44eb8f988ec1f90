#pragma once
// The top-level control of each object a pane shows under the selection, hand and orbit tools. It
// draws and takes nothing itself: from the object's state and the selection it decides which
// manipulators the object shows (its quad and gizmo, the edited mask's box, a selected effect's
// points, the layer viewer's tracking controls) and holds them as children. Every Update decides
// afresh; the children already made stay when the decision is the one they were made for, as they
// read the document whenever they draw or are hit, so that a wake-up costs what it changed.

#include <viewer/Control.h>

#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/TrackingPoint.h>

#include <optional>
#include <variant>
#include <vector>

namespace oxel::ui::viewer {

// A control whose children are worked out by Plan and made by Make, one per planned child.
class ContainerControl : public Control {
public:
    // A child to be made: its kind and the part of the object it stands for (a mask, an effect, a
    // tracking point), compared by identity.
    struct Child {
        int type = ControlPlain;
        std::variant<std::monostate, project::MaskPtr, project::EffectInstancePtr, project::TrackingPointPtr>
            part;
        bool operator==(const Child&) const = default;
    };
    using Plan = std::vector<Child>;

    using Control::Control;
    ~ContainerControl() override;
    void Update() final;

protected:
    virtual Plan MakePlan() = 0;
    virtual ControlPtr Make(const Child& child) = 0;

private:
    // What the children were made for besides the plan: the container's selection (a selected
    // container adds the children that only it shows), the view type (the same by the children's
    // views) and the dimensions of the object (a flat gizmo has fewer axes).
    struct Made {
        Plan plan;
        bool selected = false;
        int view = 0;
        int dimensions = 0;
        bool operator==(const Made&) const = default;
    };
    std::optional<Made> m_made;
};

class LayerControl : public ContainerControl {
public:
    LayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~LayerControl() override;

protected:
    Plan MakePlan() override;
    ControlPtr Make(const Child& child) override;

private:
    void PlanTracking(Plan& plan);
};

// A text layer: its outline takes the quad's place, and there is no point or layer-viewer case.
class TextLayerControl : public ContainerControl {
public:
    TextLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~TextLayerControl() override;

protected:
    Plan MakePlan() override;
    ControlPtr Make(const Child& child) override;
};

// A clip of the editor sequence.
class VisualObjectControl : public ContainerControl {
public:
    VisualObjectControl(const TimelineObjectPtr& object, ControlManager* manager);
    ~VisualObjectControl() override;

protected:
    Plan MakePlan() override;
    ControlPtr Make(const Child& child) override;
};

// A point in space has no extent: the gizmo and the origin, no quad.
class PointLayerControl : public ContainerControl {
public:
    PointLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~PointLayerControl() override;

protected:
    Plan MakePlan() override;
    ControlPtr Make(const Child& child) override;
};

// The origin icon every container gives its object, the cross-hair.
ControlPtr CreateCrossHairOrigin(const TimelineObjectPtr& object, ControlManager* manager);

} // namespace oxel::ui::viewer
