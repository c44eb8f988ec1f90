#pragma once
// The operations of a composite shot on whatever is selected in it: remove, reset to defaults and
// select all. Each user action is one undo step; an action that changes nothing leaves none. The
// undo commands' errors ("Index invalid", "item id not cached", ...) go to the caller after the
// transaction has been closed.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::composition {

// The selected mask points when the viewer or the layer panel is active and points are selected;
// otherwise the selected objects of the first kind that has any, in the order layers, trackers,
// masks, effects, emitter systems, particle systems, deflectors, forces, key frames. Removing the
// last camera of a 3D shot that keeps other layers asks first, and turns the shot 2D.
LORVEX_APP_API void RemoveSelection(const CompositionModelPtr& model);
// RemoveSelection as a person asks for it, by the Remove action's key or from the viewer's point
// menu: a failure takes back what it pushed and is shown, never reaching Qt.
LORVEX_APP_API void RemoveSelectionAsked(const CompositionModelPtr& model);
// The parts of RemoveSelection that cut reuses: layers with the camera rule, and the selected key
// frames of the given property rows (all of a property's key frames at once where all are selected).
void RemoveLayers(const CompositionModelPtr& model, const QList<kcore::KtID>& layers);
void RemoveSelectedKeyFrames(const CompositionModelPtr& model, const QList<common::TreeItemPtr>& rows);

// Every animatable property of the selected objects (with the parts they own), of the selected
// property groups and of the selected property rows goes back to its default, without key frames.
LORVEX_APP_API void ResetSelection(const CompositionModelPtr& model);
void ResetObjectProperties(const CompositionModelPtr& model, const kcore::KtID& id);
void ResetTreeItemProperties(const CompositionModelPtr& model, const common::TreeItemPtr& row);
void ResetPropertyRow(const CompositionModelPtr& model, const common::TreeItemPtr& row);

// The whole text of the layer the viewer edits, or else every layer of the shot.
LORVEX_APP_API void SelectAll(const CompositionModelPtr& model);

} // namespace oxel::ui::composition
