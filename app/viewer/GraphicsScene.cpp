#include <viewer/GraphicsScene.h>

namespace oxel::ui::viewer {

struct GraphicsScene::Private {
    AbstractViewModelPtr viewModel;
    CameraControllerPtr cameraController;
    std::shared_ptr<viewer::ToolMode> toolMode;
};

GraphicsScene::GraphicsScene(const AbstractViewModelPtr& viewModel) : m_d(std::make_unique<Private>()) {
    m_d->viewModel = viewModel;
    m_d->cameraController = CreateCameraController(viewModel);
    SetToolMode(viewModel->ToolModeID());
}

GraphicsScene::~GraphicsScene() {
    m_d->toolMode.reset();
    m_d->cameraController.reset();
}

const AbstractViewModelPtr& GraphicsScene::ViewModel() const {
    return m_d->viewModel;
}

const CameraControllerPtr& GraphicsScene::CameraController() const {
    return m_d->cameraController;
}

std::shared_ptr<viewer::ToolMode> GraphicsScene::ToolMode() const {
    return m_d->toolMode;
}

void GraphicsScene::SetToolMode(int id) {
    if (m_d->viewModel->Type() == ViewModelType::Sequence &&
        (id == ToolRectangleMask || id == ToolEllipseMask || id == ToolFreehandMask || id == ToolOrbit))
        id = ToolSelection;
    m_d->viewModel->SetToolModeID(id);
    m_d->toolMode = CreateToolMode(this, m_d->viewModel, id);
    emit SignalToolModeChanged(id);
    connect(m_d->toolMode.get(), &viewer::ToolMode::RefreshView, this, &GraphicsScene::SlotUpdate);
    m_d->viewModel->RenderFlags().overlayDirty = true;
    update();
}

viewer::SelectionManager& GraphicsScene::SelectionManager() {
    return m_d->toolMode->Selection();
}

viewer::ControlManager& GraphicsScene::ControlManager() {
    return m_d->toolMode->Selection().Controls();
}

void GraphicsScene::SlotUpdate() {
    update();
}

} // namespace oxel::ui::viewer
