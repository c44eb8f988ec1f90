#include <viewer/LayerControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/Effect2DControls.h>
#include <viewer/MaskBoundingBoxControl.h>
#include <viewer/Tracking2DOutlineControl.h>
#include <viewer/TrackingControls.h>

#include <common/tracking/TrackingUtilities.h>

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

// The quad, the rotation and arrow groups and the origin: the plain editing set of an object.
void AddTransformChildren(Control& control, int quadType) {
    control.AddChild(CreateControlOfType(quadType, control.Object(), control.Manager()));
    control.AddChild(CreateControlOfType(ControlMoveRotateGroup, control.Object(), control.Manager()));
    control.AddChild(CreateCrossHairOrigin(control.Object(), control.Manager()));
}

// The steps that layers and text layers share: the edited mask's box, the outlines of several
// masks, or the selected effect's points. false when none applies.
bool AddMaskOrEffectChildren(Control& control, int quadType, bool effectsAllowed) {
    const AbstractViewModelPtr& model = control.ViewModel();
    const std::vector<project::MaskPtr> masks = model->Selection().MasksUnder(control.ID(), model);
    const std::vector<project::EffectInstancePtr> effects =
        model->Selection().EffectsUnder(control.ID(), model);
    if (masks.size() == 1 && effects.empty()) {
        control.AddChild(
            std::make_shared<MaskBoundingBoxControl>(masks.front(), control.Object(), control.Manager()));
        return true;
    }
    if (masks.size() > 1 && effects.empty()) {
        control.AddChild(CreateControlOfType(ControlMaskOutline, control.Object(), control.Manager()));
        control.AddChild(CreateControlOfType(ControlOutline, control.Object(), control.Manager()));
        return true;
    }
    if (effectsAllowed && effects.size() == 1 && masks.empty()) {
        control.AddChild(CreateControlOfType(quadType, control.Object(), control.Manager()));
        control.AddChild(
            std::make_shared<Effect2DControl>(control.Object(), control.Manager(), effects.front()));
        return true;
    }
    return false;
}

bool IsActiveObject(const Control& control) {
    return control.Animation() && control.Animation()->IsActive();
}

} // namespace

ControlPtr CreateCrossHairOrigin(const TimelineObjectPtr& object, ControlManager* manager) {
    return CreateControlOfType(ControlOrigin, object, manager);
}

// --- LayerControl --------------------------------------------------------------------------------

LayerControl::LayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlLayer, ControlOrder(ControlLayer)) {
    Settings().WatchedFields =
        With(kLayerFields, {common::DataFieldAssetLayerAlignment, common::DataFieldCompositionCti,
                            common::DataFieldViewerCti, common::DataFieldAssetReloaded,
                            common::DataFieldTrackingPointVisible, common::DataFieldViewerOptions});
    Update();
}

LayerControl::~LayerControl() = default;

void LayerControl::Update() {
    RemoveAllChildren();
    if (!IsActiveObject(*this))
        return;
    const bool layerViewer = ViewModel()->Type() == ViewModelType::Layer;
    if (Animation()->Dimensions() == 2) {
        if (!layerViewer)
            AddChild(CreateControlOfType(ControlPointLayer, Object(), Manager()));
        return;
    }
    if (AddMaskOrEffectChildren(*this, ControlQuad, !layerViewer))
        return;
    if (layerViewer)
        AddTrackingChildren();
    else
        AddTransformChildren(*this, ControlQuad);
}

void LayerControl::AddTrackingChildren() {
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
        AddChild(std::make_shared<Tracking2DOutlineControl>(Object(), Manager(), point));
        if (paths)
            AddChild(std::make_shared<TrackingPathControl>(Object(), Manager(), point));
    };
    for (const project::TrackerPtr& tracker : layer->Trackers()) {
        const project::TrackingPointPtr& primary = tracker->PrimaryTrackingPoint();
        const project::TrackingPointPtr& secondary = tracker->SecondaryTrackingPoint();
        if (focus && focus->ParentTrackerID() == tracker->ID() && trackable) {
            AddChild(std::make_shared<Tracking2DControl>(Object(), Manager(), focus));
            if (paths)
                AddChild(std::make_shared<TrackingPathControl>(Object(), Manager(), focus));
            if (focus == primary && secondary->IsVisible())
                outline(secondary);
            else if (focus == secondary && primary->IsVisible())
                outline(primary);
            continue;
        }
        const bool listed = std::any_of(trackers.begin(), trackers.end(), [&](const project::TrackerPtr& t) {
            return t->ID() == tracker->ID();
        });
        if (showAll && (trackerCount == 1 || listed))
            for (const project::TrackingPointPtr& point : {primary, secondary})
                if (trackable && point->IsVisible())
                    outline(point);
    }
}

// --- TextLayerControl ----------------------------------------------------------------------------

TextLayerControl::TextLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlPointLayer, ControlOrder(ControlPointLayer)) {
    Settings().WatchedFields =
        With(kLayerFields,
             {common::DataFieldTextMinX, common::DataFieldTextMaxX, common::DataFieldTextMinY,
              common::DataFieldTextMaxY, common::DataFieldCompositionCti, common::DataFieldViewerCti});
    Update();
}

TextLayerControl::~TextLayerControl() = default;

void TextLayerControl::Update() {
    RemoveAllChildren();
    if (!IsActiveObject(*this))
        return;
    if (!AddMaskOrEffectChildren(*this, ControlTextOutline, true))
        AddTransformChildren(*this, ControlTextOutline);
}

// --- VisualObjectControl -------------------------------------------------------------------------

VisualObjectControl::VisualObjectControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlVisualObject, ControlOrder(ControlVisualObject)) {
    Settings().WatchedFields = {common::DataFieldVisualObjectStart, common::DataFieldVisualObjectEnd,
                                common::DataFieldVisualObjectTrack, common::DataFieldSequenceCti,
                                common::DataFieldAssetReloaded};
    Update();
}

VisualObjectControl::~VisualObjectControl() = default;

void VisualObjectControl::Update() {
    RemoveAllChildren();
    if (!IsActiveObject(*this))
        return;
    const AbstractViewModelPtr& model = ViewModel();
    const std::vector<project::EffectInstancePtr> effects = model->Selection().EffectsUnder(ID(), model);
    if (effects.size() == 1) {
        AddChild(CreateControlOfType(ControlQuad, Object(), Manager()));
        AddChild(std::make_shared<Effect2DControl>(Object(), Manager(), effects.front()));
        return;
    }
    AddTransformChildren(*this, ControlQuad);
}

// --- PointLayerControl ---------------------------------------------------------------------------

PointLayerControl::PointLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlPointLayer, ControlOrder(ControlPointLayer)) {
    Settings().WatchedFields =
        With(kLayerFields, {common::DataFieldCompositionCti, common::DataFieldViewerCti});
    Update();
}

PointLayerControl::~PointLayerControl() = default;

void PointLayerControl::Update() {
    RemoveAllChildren();
    if (!IsActiveObject(*this))
        return;
    const ControlPtr group = CreateControlOfType(ControlMoveRotateGroup, Object(), Manager());
    const ControlPtr origin = CreateCrossHairOrigin(Object(), Manager());
    if (origin)
        origin->Settings().RubberBandSelectable = true;
    AddChild(group);
    AddChild(origin);
}

} // namespace oxel::ui::viewer
