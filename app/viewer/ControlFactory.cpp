/*
 * Turns an object of a pane into the control shown for it, or into nothing. CreateControlForObject
 * builds the timeline object, looks up its DataType in the manager's registry, turns away offline
 * assets and hands the registered type to CreateControlOfType, whose switch makes the control and,
 * for group types, its children. Both first call CreateObjectAnimation and drop the result: an
 * empty one means the object has no placement here, so no control. The factory keeps no state of
 * its own; the project and the objects are asked of the view model on each call.
 */
#include <viewer/ControlFactory.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/CameraLightControls.h>
#include <viewer/ControlManager.h>
#include <viewer/Effect3DControls.h>
#include <viewer/LayerControls.h>
#include <viewer/MaskControls.h>
#include <viewer/MotionPathControl.h>
#include <viewer/QuadControls.h>
#include <viewer/TextControls.h>
#include <viewer/TransformControls.h>

#include <common/document/OxelDocument.h>

#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/PropertyKeys.h>
#include <project/VisualObject.h>
#include <pyrel/Collider.h>
#include <pyrel/EmitterShape.h>

namespace oxel::ui::viewer {

using kcore::KtID;

namespace {

project::ProjectPtr ProjectOf(const AbstractViewModel& viewModel) {
    return viewModel.Document()->GetProject();
}

// A null asset counts as not offline, so an object whose asset cannot be found still passes the
// offline tests in CreateControlForObject.
bool IsOffline(const project::AssetPtr& asset) {
    return asset && asset->IsOffline();
}

// A member of a group: hidden while a sibling is dragged.
ControlPtr Grouped(ControlPtr control) {
    control->Settings().HideWhileSiblingDragged = true;
    return control;
}

PropertyModifierPtr PositionModifier(const TimelineObjectPtr& object, ControlManager* manager) {
    return CreatePropertyModifier(project::keys::kPosition, object->ID(), object->DataType(),
                                  manager->ViewModel());
}

// Zero dimensions stands for flat and is not a count of axes; the manager's FlatPropertyModifiers
// uses the same 0. A control without an animation counts as flat too.
bool IsFlat(const Control& control) {
    return !control.Animation() || control.Animation()->Dimensions() == 0;
}

} // namespace

// Picks the animation class by DataType. A type outside these branches falls through to the empty
// result, which both creators read as "no control", so a registry entry alone is not enough for a
// new DataType: it needs a branch here as well.
AbstractObjectAnimationPtr CreateObjectAnimation(const TimelineObjectPtr& object,
                                                 const std::shared_ptr<AbstractViewModel>& viewModel) {
    const project::ProjectPtr project = ProjectOf(*viewModel);
    const int type = object->DataType();
    // The range test relies on the layer types lying between these two enum values. A value added
    // between them would be treated as a layer and go through AsLayer.
    if (type >= common::DataTypeAssetLayer && type <= common::DataTypeTextLayer) {
        if (viewModel->Type() == ViewModelType::Composition)
            return std::make_shared<LayerAnimation>(object->AsLayer(), project);
        return std::make_shared<LayerNoAnimation>(object->AsLayer(), project);
    }
    if (type == common::DataTypeVisualObject)
        return std::make_shared<VisualObjectAnimation>(object->AsVisualObject(), project);
    if (type == common::DataTypeEmitterShape) {
        const pyrel::EmitterShapePtr shape = viewModel->EmitterShape(object->ID());
        // The shape is not a layer itself, so its 3D effect ancestor is passed as the owner.
        const project::LayerPtr owner =
            viewModel->Layer(viewModel->AncestorID(object->ID(), common::DataType3DEffectLayer));
        return std::make_shared<EmitterShapeAnimation>(owner, shape, project);
    }
    if (type == common::DataTypeDeflectorCollider || type == common::DataTypeForceCollider) {
        const pyrel::ColliderPtr collider = viewModel->Collider(object->ID());
        switch (collider->Type()) {
        case pyrel::Collider::Global:
            return nullptr;
        case pyrel::Collider::Layer: {
            // This collider takes the placement of the layer it names, not one of its own, so the
            // result is an ordinary LayerAnimation of that layer. A null ID means no layer is
            // named yet and gives no control.
            const KtID layer = boost::get<KtID>(collider->Animation().StaticValue("layerID"));
            if (layer.IsNull())
                return nullptr;
            return std::make_shared<LayerAnimation>(viewModel->Layer(layer), project);
        }
        default: {
            const project::LayerPtr owner =
                viewModel->Layer(viewModel->AncestorID(object->ID(), common::DataType3DEffectLayer));
            const int ownerKind = type == common::DataTypeDeflectorCollider ? TimelineObject::OwnerDeflector
                                                                            : TimelineObject::OwnerForce;
            return std::make_shared<ColliderAnimation>(owner, collider, ownerKind, project);
        }
        }
    }
    return nullptr;
}

// The manager's GatherModifiers later matches modifiers by the text of this name and keeps one per
// object ID, so the name and ID given here decide which modifiers are gathered together.
PropertyModifierPtr CreatePropertyModifier(const char* name, const KtID& id, int dataType,
                                           const std::shared_ptr<AbstractViewModel>& viewModel) {
    return PropertyModifier::Create(name, viewModel->ObjectAsVariant(id), dataType, viewModel->Delegate());
}

ControlPtr CreateControlForObject(const KtID& id, int dataType,
                                  const std::shared_ptr<AbstractViewModel>& viewModel,
                                  ControlManager* manager) {
    const TimelineObjectPtr object = viewModel->MakeTimelineObject(id, common::DataType(dataType));
    if (!CreateObjectAnimation(object, viewModel))
        return nullptr;
    const std::map<int, int>& registry = manager->ControlTypes();
    const auto entry = registry.find(dataType);
    if (entry == registry.end())
        return nullptr;
    const project::ProjectPtr project = ProjectOf(*viewModel);
    // The cast yields null when the layer is of another class, and the offline test is then
    // skipped rather than failing.
    if (dataType == common::DataTypeAssetLayer) {
        const auto layer = std::dynamic_pointer_cast<project::AssetLayer>(object->AsLayer());
        if (layer && IsOffline(layer->Asset(project->Assets())))
            return nullptr;
    }
    if (dataType == common::DataTypeVisualObject &&
        IsOffline(object->AsVisualObject()->Asset(project->Assets())))
        return nullptr;
    return CreateControlOfType(entry->second, object, manager);
}

// Makes a control straight from a ControlType, with no registry or offline test, which lets a
// group type call it again for its parts. The caller places the result:
// ControlManager::CreateControl puts it among the top-level controls, a group adds it as a child.
ControlPtr CreateControlOfType(int controlType, const TimelineObjectPtr& object, ControlManager* manager) {
    if (!CreateObjectAnimation(object, manager->ViewModel()))
        return nullptr;
    switch (controlType) {
    case ControlLayer: {
        const project::LayerPtr layer = object->AsLayer();
        if (layer->Type() == project::LayerType::AssetLayer) {
            const auto assetLayer = std::static_pointer_cast<project::AssetLayer>(layer);
            // Only sound without pictures is turned away. A layer that reports neither audio nor
            // video still gets a LayerControl.
            if (assetLayer->HasAudio() && !assetLayer->HasVideo())
                return nullptr;
        }
        return std::make_shared<LayerControl>(object, manager);
    }
    case ControlVisualObject:
        return std::make_shared<VisualObjectControl>(object, manager);
    case ControlEffect3DLayer:
        return std::make_shared<Effect3DLayerControl>(object, manager);
    case ControlParticleShape:
        return std::make_shared<ParticleShapeControl>(object, manager);
    case ControlPointLayer:
        return std::make_shared<PointLayerControl>(object, manager);
    case ControlTextLayer:
        return std::make_shared<TextLayerControl>(object, manager);
    case ControlMaskOutline:
        return std::make_shared<MaskOutlineControl>(object, manager);
    case ControlMotionPath:
        return std::make_shared<MotionPathControl>(object, manager);
    case ControlOutline:
        return std::make_shared<OutlineControl>(object, manager);
    case ControlOrigin:
        return std::make_shared<OriginControl>(object, manager, CrossHair);
    case ControlQuad:
        return std::make_shared<QuadControl>(manager, object, PositionModifier(object, manager));
    case ControlTextEdit:
        return std::make_shared<TextEditControl>(manager, object);
    case ControlTextOutline:
        return std::make_shared<TextOutlineControl>(object, PositionModifier(object, manager), manager);
    case ControlCameraLayer:
        return std::make_shared<CameraLayerControl>(object, manager);
    case ControlLightLayer:
        return std::make_shared<LightLayerControl>(object, manager);
    case ControlMaskedLayer:
        return std::make_shared<MaskedLayerControl>(object, manager);
    case ControlArrowGroup: {
        ControlPtr group = std::make_shared<Control>(manager, object, ControlArrowGroup, 6);
        // The group has to exist first, as IsFlat asks it for its animation. A flat object gets
        // arrows for axes 0 and 1, any other for 0, 1 and 2.
        const int count = IsFlat(*group) ? 2 : 3;
        for (int axis = 0; axis < count; ++axis)
            group->AddChild(Grouped(std::make_shared<ArrowControl>(object, axis, manager)));
        return group;
    }
    case ControlRotationGroup: {
        ControlPtr group = std::make_shared<Control>(manager, object, ControlRotationGroup, 6);
        // A flat object turns about axis 2 alone. Otherwise axis 2 comes first on purpose of
        // order: the manager ranks children in their order and settles equal Order() values by
        // that rank, so axis 2 is then asked about a click before 0 and 1.
        for (const int axis : IsFlat(*group) ? std::vector<int>{2} : std::vector<int>{2, 0, 1})
            group->AddChild(Grouped(std::make_shared<RotationHandleControl>(object, axis, manager)));
        return group;
    }
    case ControlMoveRotateGroup: {
        // Grouped dereferences its argument, so both parts must exist; they pass the same
        // animation test that this call has just passed for the same object. Rotation is added
        // before the arrows and so precedes them among equal stacking orders.
        ControlPtr rotation = Grouped(CreateControlOfType(ControlRotationGroup, object, manager));
        ControlPtr arrows = Grouped(CreateControlOfType(ControlArrowGroup, object, manager));
        ControlPtr group = Grouped(std::make_shared<Control>(manager, object, ControlMoveRotateGroup, 6));
        group->AddChild(rotation);
        group->AddChild(arrows);
        return group;
    }
    default:
        return nullptr;
    }
}

} // namespace oxel::ui::viewer
