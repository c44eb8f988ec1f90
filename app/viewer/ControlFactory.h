#pragma once
// Which control an object of a pane gets under the current tool, and the object animation every
// control needs. The tool fills the manager's DataType-to-ControlType registry; the factory only
// reads it.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ObjectAnimation.h>

namespace oxel::ui::viewer {

class AbstractViewModel;
class ControlManager;

// Empty when the registry has no entry for the DataType, the object has no animation in this pane,
// or its asset is offline. Throws the view model's "Unknown object type".
LORVEX_APP_API ControlPtr CreateControlForObject(const kcore::KtID& id, int dataType,
                                                 const std::shared_ptr<AbstractViewModel>& viewModel,
                                                 ControlManager* manager);
LORVEX_APP_API ControlPtr CreateControlOfType(int controlType, const TimelineObjectPtr& object,
                                              ControlManager* manager);
// Empty for objects that have no placement of their own in the pane (masks, effects, tracking
// points, global and unnamed layer colliders, ...).
LORVEX_APP_API AbstractObjectAnimationPtr
CreateObjectAnimation(const TimelineObjectPtr& object, const std::shared_ptr<AbstractViewModel>& viewModel);
PropertyModifierPtr CreatePropertyModifier(const char* name, const kcore::KtID& id, int dataType,
                                           const std::shared_ptr<AbstractViewModel>& viewModel);

} // namespace oxel::ui::viewer
