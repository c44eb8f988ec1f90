#include <viewer/ToolMode.h>

namespace oxel::ui::viewer {

ToolMode::ToolMode(int type, const AbstractViewModelPtr& viewModel, Qt::CursorShape idle,
                   Qt::CursorShape pressed)
    : m_type(type), m_viewModel(viewModel), m_idleCursor(idle), m_pressedCursor(pressed) {}

ToolMode::~ToolMode() = default;

SelectionToolMode::SelectionToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(ToolSelection, viewModel) {}

HandToolMode::HandToolMode(QObject* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(ToolHand, viewModel, Qt::OpenHandCursor, Qt::ClosedHandCursor), m_scene(scene) {}

TextToolMode::TextToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(ToolText, viewModel, Qt::IBeamCursor, Qt::IBeamCursor) {}

MaskShapeToolMode::MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id)
    : ToolMode(id, viewModel) {}

MaskToolMode::MaskToolMode(const AbstractViewModelPtr& viewModel) : ToolMode(ToolFreehandMask, viewModel) {}

OrbitToolMode::OrbitToolMode(QObject* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(ToolOrbit, viewModel), m_scene(scene) {}

} // namespace oxel::ui::viewer
