#pragma once
// The panel state of a viewer with one pane, as the pane factories register it before they make
// the pane's view model.

#include <project/PanelRenderState.h>

namespace viewertest {

inline void
AddSinglePane(oxel::project::PanelRenderState& panel,
              oxel::project::PanelRenderState::ViewType type = oxel::project::PanelRenderState::View2D) {
    panel.SetLayout(oxel::project::PanelRenderState::LayoutOne);
    panel.SetViewStateForPosition(panel.AddViewState(type, panel.Layout()), panel.Layout(), 0);
}

} // namespace viewertest
