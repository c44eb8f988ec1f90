#pragma once
// Key frames of the selected property rows set or cleared at the playhead. Neither function opens
// a transaction: the key-frame manager's toggle and a row's animation switch wrap them in the undo
// step of their own gesture. Each pushes nothing for a row already in the wanted state, so that a
// step that changed nothing leaves no undo entry.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::composition {

// For every selected property row that can animate: removes its key frame at the owner layer's
// playhead time, or inserts one there with the property's value at that time.
LORVEX_APP_API void ToggleKeyFrames(const CompositionModelPtr& model);
// on: a key frame at the playhead for every selected static property that can animate; off: the
// key frames of every selected animated one removed.
LORVEX_APP_API void TogglePropertyAnimation(const CompositionModelPtr& model, bool on);

} // namespace oxel::ui::composition
