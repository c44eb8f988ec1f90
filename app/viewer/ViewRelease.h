#pragma once
// Letting panes die after the handler that retired them has returned.

#include <viewer/View.h>

#include <vector>

namespace oxel::ui::viewer {

// The panes go on the next turn of the event loop. They are held by an object deleted later, not
// by a queued call: a call still queued when the program ends is destroyed inside the event queue's
// lock, and the panes' widgets would take that lock again and never return.
void ReleaseViewsLater(std::vector<ViewPtr> views);

} // namespace oxel::ui::viewer
