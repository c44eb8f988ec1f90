/*
 * Decides which manipulators a timeline object shows and keeps them as children of one container
 * control. Update asks MakePlan for a list of wanted children, which it draws up from the object's
 * state and the view model's selection, and Make then turns each entry into a control. The list is
 * remembered, and while it and a few facts about the view stay equal, the children are refreshed
 * in place. The helpers up front hold what the different kinds of object plan and make alike.
 */
#include <viewer/LayerControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/Effect2DControls.h>
#include <viewer/MaskBoundingBoxControl.h>
#include <viewer/Tracking2DOutlineControl.h>
#include <viewer/TrackingControls.h>

#include <tracking/TrackingUtilities.h>

#include <project/AssetLayer.h>
#include <project/Tracker.h>

#include <algorithm>

namespace oxel::ui::viewer {

namespace {

// The fields whose changes move or reshape a layer: dimensions, start, end, in, out, index.
const QSet<int> kLayerFields = {common::DataFieldLayerDimensions, common::DataFieldLayerVisible,
                                common::DataFieldLayerStart, common::DataFieldLayerEnd,
                                common::DataFieldLayerIndex};

QSet<int> With(QSet<int> fields, std::initializer_list<int> more) {
    for (int field : more)
        fields.insert(field);
    return fields;
}

using Child = ContainerControl::Child;
using Plan = ContainerControl::Plan;

// The quad, the rotation and arrow groups and the origin: the plain editing set of an object.
void PlanTransform(Plan& plan, int quadType) {
    plan.push_back({quadType, {}});
    plan.push_back({ControlMoveRotateGroup, {}});
    plan.push_back({ControlOrigin, {}});
}

// The steps that layers and text layers share: the edited mask's box, the outlines of several
// masks, or the selected effect's points. false when none applies.
bool PlanMaskOrEffect(const Control& control, Plan& plan, int quadType, bool effectsAllowed) {
    // Both lists are read because each case demands that the other one is empty. One mask and one
    // effect selected together match no case, and neither do two effects: the plan is left
    // untouched and the caller goes on to its own set.
    const AbstractViewModelPtr& model = control.ViewModel();
    const std::vector<project::MaskPtr> masks = model->Selection().MasksUnder(control.ID(), model);
    const std::vector<project::EffectInstancePtr> effects =
        model->Selection().EffectsUnder(control.ID(), model);
    if (masks.size() == 1 && effects.empty()) {
        plan.push_back({ControlMaskBoundingBox, masks.front()});
        return true;
    }
    if (masks.size() > 1 && effects.empty()) {
        plan.push_back({ControlMaskOutline, {}});
        plan.push_back({ControlOutline, {}});
        return true;
    }
    if (effectsAllowed && effects.size() == 1 && masks.empty()) {
        plan.push_back({quadType, {}});
        plan.push_back({ControlEffect2D, effects.front()});
        return true;
    }
    return false;
}

// The children that every container makes alike.
ControlPtr MakeShared(const Control& control, const Child& child) {
    const TimelineObjectPtr& object = control.Object();
    ControlManager* manager = control.Manager();
    // An entry's type and part belong together: std::get throws std::bad_variant_access when the
    // variant holds another alternative, so ControlMaskBoundingBox must be planned with a mask and
    // ControlEffect2D with an effect. The other types ignore the part.
    switch (child.type) {
    case ControlMaskBoundingBox:
        return std::make_shared<MaskBoundingBoxControl>(std::get<project::MaskPtr>(child.part), object,
                                                        manager);
    case ControlEffect2D:
        return std::make_shared<Effect2DControl>(object, manager,
                                                 std::get<project::EffectInstancePtr>(child.part));
    case ControlOrigin:
        return CreateCrossHairOrigin(object, manager);
    default:
        return CreateControlOfType(child.type, object, manager);
    }
}

// Each control after the controls below it, as the manager refreshes them; a control whose refresh
// makes its children again has them made now.
void RefreshTree(Control& control) {
    // The list is copied because a refresh may change the tree while the loop runs; the copied
    // pointers keep each child alive until the loop is over.
    const std::vector<ControlPtr> children = control.Children();
    for (const ControlPtr& child : children)
        RefreshTree(*child);
    control.Refresh();
}

bool IsActiveObject(const Control& control) {
    return control.Animation() && control.Animation()->IsActive();
}

} // namespace

ControlPtr CreateCrossHairOrigin(const TimelineObjectPtr& object, ControlManager* manager) {
    return CreateControlOfType(ControlOrigin, object, manager);
}

// --- ContainerControl ----------------------------------------------------------------------------

ContainerControl::~ContainerControl() = default;

// Compares what the children would be made for now with what they were made for last time. Any
// difference, even in one entry, replaces the whole set. With mask A planned before and mask B
// now, the types agree but the pointers differ, so the box is made again. The first pass finds
// m_made empty and takes the building path.
void ContainerControl::Update() {
    Made made{MakePlan(), IsSelected(), int(ViewModel()->ViewState().type),
              Animation() ? Animation()->Dimensions() : 0};
    if (m_made && *m_made == made) {
        // As made now: each child's tree re-read (a notice reaches this container alone), and
        // enabled while this container is active, as AddChild has them.
        const bool active = IsActive();
        for (const ControlPtr& child : Children()) {
            RefreshTree(*child);
            // The active state is no member of Made, so a change in it alone ends up here and has
            // to be handed on to the kept children.
            child->SetEnabled(active);
        }
        return;
    }
    RemoveAllChildren();
    for (const Child& child : made.plan)
        AddChild(Make(child));
    // Stored last, as the loop above still reads made.plan, which this line moves away.
    m_made = std::move(made);
}

// --- LayerControl --------------------------------------------------------------------------------

LayerControl::LayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : ContainerControl(manager, layer, ControlLayer, ControlOrder(ControlLayer)) {
    Settings().WatchedFields =
        With(kLayerFields, {common::DataFieldAssetLayerAlignment, common::DataFieldCompositionCti,
                            common::DataFieldViewerCti, common::DataFieldAssetReloaded,
                            common::DataFieldTrackingPointVisible, common::DataFieldViewerOptions});
    // The first Update runs here and not in the base constructor, because it calls MakePlan and
    // Make, which are pure virtual there and reach this class's versions once the base part is
    // built.
    Update();
}

LayerControl::~LayerControl() = default;

// The first case that applies settles the plan: an inactive layer gets no children, one with two
// dimensions a point control or, in the layer viewer, nothing, then comes a selected mask or
// effect, and last the tracking controls or the transform set. In the layer viewer a selected
// effect is passed over and tracking is planned.
Plan LayerControl::MakePlan() {
    Plan plan;
    if (!IsActiveObject(*this))
        return plan;
    const bool layerViewer = ViewModel()->Type() == ViewModelType::Layer;
    if (Animation()->Dimensions() == 2) {
        if (!layerViewer)
            plan.push_back({ControlPointLayer, {}});
        return plan;
    }
    if (PlanMaskOrEffect(*this, plan, ControlQuad, !layerViewer))
        return plan;
    if (layerViewer)
        PlanTracking(plan);
    else
        PlanTransform(plan, ControlQuad);
    return plan;
}

ControlPtr LayerControl::Make(const Child& child) {
    switch (child.type) {
    case ControlTracking2D:
        return std::make_shared<Tracking2DControl>(Object(), Manager(),
                                                   std::get<project::TrackingPointPtr>(child.part));
    case ControlTracking2DOutline:
        return std::make_shared<Tracking2DOutlineControl>(Object(), Manager(),
                                                          std::get<project::TrackingPointPtr>(child.part));
    case ControlTrackingPath:
        return std::make_shared<TrackingPathControl>(Object(), Manager(),
                                                     std::get<project::TrackingPointPtr>(child.part));
    default:
        return MakeShared(*this, child);
    }
}

// Chooses between two ways of showing tracking. focus is a single selected point, which gets the
// full control with its partner as an outline; showAll outlines the visible points of the chosen
// trackers. When the selection fits no case neither is set, and nothing is planned.
void LayerControl::PlanTracking(Plan& plan) {
    const AbstractViewModelPtr& model = ViewModel();
    const auto layer = std::dynamic_pointer_cast<project::AssetLayer>(Object()->AsLayer());
    if (!layer)
        return;
    const ViewSelection& selection = model->Selection();
    const bool tracksSelected = selection.TracksGroupSelectedUnder(ID(), model);
    const std::vector<project::TrackerPtr> trackers = selection.TrackersUnder(ID(), model);
    const std::vector<project::TrackingPointPtr> points = selection.TrackingPointsUnder(ID(), model);

    bool showAll = false;
    project::TrackingPointPtr focus;
    const std::size_t trackerCount = layer->Trackers().Count();
    // With one tracker, a selected tracks group, the tracker selected without points, or two
    // selected points all lead to showAll. The group is tested first, so it wins over a single
    // selected point.
    if (trackerCount == 1) {
        if (tracksSelected || (!trackers.empty() && points.empty()))
            showAll = true;
        else if (points.size() == 1)
            focus = points.front();
        else if (points.size() == 2)
            showAll = true;
    } else if (trackerCount >= 2 && !tracksSelected) {
        if (!trackers.empty() && points.empty())
            showAll = true;
        else if (points.size() == 1)
            focus = points.front();
        else if (points.size() == 2 && points[0]->ParentTrackerID() == points[1]->ParentTrackerID())
            showAll = true;
    }

    const bool paths = model->ViewState().options.showTrackingPaths;
    const bool trackable = common::TrackingUtilities::IsLayerTrackable(layer, model->Document());
    const auto outline = [&](const project::TrackingPointPtr& point) {
        plan.push_back({ControlTracking2DOutline, point});
        if (paths)
            plan.push_back({ControlTrackingPath, point});
    };
    for (const project::TrackerPtr& tracker : layer->Trackers()) {
        const project::TrackingPointPtr& primary = tracker->PrimaryTrackingPoint();
        const project::TrackingPointPtr& secondary = tracker->SecondaryTrackingPoint();
        // With one tracker on a trackable layer, its primary point selected, a visible secondary
        // and paths on, the plan becomes ControlTracking2D and ControlTrackingPath for the
        // primary, then ControlTracking2DOutline and ControlTrackingPath for the secondary. The
        // visibility test covers the partner, not the focused point.
        if (focus && focus->ParentTrackerID() == tracker->ID() && trackable) {
            plan.push_back({ControlTracking2D, focus});
            if (paths)
                plan.push_back({ControlTrackingPath, focus});
            if (focus == primary && secondary->IsVisible())
                outline(secondary);
            else if (focus == secondary && primary->IsVisible())
                outline(primary);
            continue;
        }
        const bool listed = std::any_of(trackers.begin(), trackers.end(), [&](const project::TrackerPtr& t) {
            return t->ID() == tracker->ID();
        });
        // A lone tracker needs no place in the list of selected trackers, since showAll may come
        // from its group or its points. With more than one, those found in the list by ID are
        // outlined and the others are passed over.
        if (showAll && (trackerCount == 1 || listed))
            for (const project::TrackingPointPtr& point : {primary, secondary})
                if (trackable && point->IsVisible())
                    outline(point);
    }
}

// --- TextLayerControl ----------------------------------------------------------------------------

TextLayerControl::TextLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : ContainerControl(manager, layer, ControlPointLayer, ControlOrder(ControlPointLayer)) {
    Settings().WatchedFields =
        With(kLayerFields,
             {common::DataFieldTextMinX, common::DataFieldTextMaxX, common::DataFieldTextMinY,
              common::DataFieldTextMaxY, common::DataFieldCompositionCti, common::DataFieldViewerCti});
    Update();
}

TextLayerControl::~TextLayerControl() = default;

// Neither the dimensions nor the view type matter here, so an active text layer gets a plan with
// entries in every view, and a selected effect is taken up in the layer viewer too.
Plan TextLayerControl::MakePlan() {
    Plan plan;
    if (!IsActiveObject(*this))
        return plan;
    if (!PlanMaskOrEffect(*this, plan, ControlTextOutline, true))
        PlanTransform(plan, ControlTextOutline);
    return plan;
}

ControlPtr TextLayerControl::Make(const Child& child) {
    return MakeShared(*this, child);
}

// --- VisualObjectControl -------------------------------------------------------------------------

VisualObjectControl::VisualObjectControl(const TimelineObjectPtr& object, ControlManager* manager)
    : ContainerControl(manager, object, ControlVisualObject, ControlOrder(ControlVisualObject)) {
    Settings().WatchedFields = {common::DataFieldVisualObjectStart, common::DataFieldVisualObjectEnd,
                                common::DataFieldVisualObjectTrack, common::DataFieldSequenceCti,
                                common::DataFieldAssetReloaded};
    Update();
}

VisualObjectControl::~VisualObjectControl() = default;

// Masks are not consulted. One selected effect brings the quad and the effect's points; none or
// several bring the transform set. The quad is in both, yet a step from one to the other makes it
// again, as Update replaces the set as a whole.
Plan VisualObjectControl::MakePlan() {
    Plan plan;
    if (!IsActiveObject(*this))
        return plan;
    const AbstractViewModelPtr& model = ViewModel();
    const std::vector<project::EffectInstancePtr> effects = model->Selection().EffectsUnder(ID(), model);
    if (effects.size() == 1) {
        plan.push_back({ControlQuad, {}});
        plan.push_back({ControlEffect2D, effects.front()});
        return plan;
    }
    PlanTransform(plan, ControlQuad);
    return plan;
}

ControlPtr VisualObjectControl::Make(const Child& child) {
    return MakeShared(*this, child);
}

// --- PointLayerControl ---------------------------------------------------------------------------

PointLayerControl::PointLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : ContainerControl(manager, layer, ControlPointLayer, ControlOrder(ControlPointLayer)) {
    Settings().WatchedFields =
        With(kLayerFields, {common::DataFieldCompositionCti, common::DataFieldViewerCti});
    Update();
}

PointLayerControl::~PointLayerControl() = default;

Plan PointLayerControl::MakePlan() {
    Plan plan;
    if (!IsActiveObject(*this))
        return plan;
    plan.push_back({ControlMoveRotateGroup, {}});
    plan.push_back({ControlOrigin, {}});
    return plan;
}

// The origin is made as for the other objects and then opened to rubber-band selection, a setting
// the other containers leave alone. A null from MakeShared is passed on untouched.
ControlPtr PointLayerControl::Make(const Child& child) {
    ControlPtr control = MakeShared(*this, child);
    if (control && child.type == ControlOrigin)
        control->Settings().RubberBandSelectable = true;
    return control;
}

} // namespace oxel::ui::viewer
