#pragma once
// Whether a change reported while the user drags is one step of the drag or its end, for signals
// that report gestures.

namespace oxel::ui::common {

enum NotifyChangeType : int { NotifyIntermediate = 0, NotifyFinal = 1 };

} // namespace oxel::ui::common
