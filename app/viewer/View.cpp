#include <viewer/View.h>
#include <viewer/ViewRelease.h>

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/LayerViewModel.h>
#include <viewer/SequenceModelSeam.h>
#include <viewer/SequenceViewModel.h>
#include <viewer/ViewResponder.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <QObject>

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QOpenGLWidget>

namespace oxel::ui::viewer {

using Panel = project::PanelRenderState;

View::View(const AbstractViewModelPtr& viewModel, QWidget* parent)
    : m_scene(new GraphicsScene(viewModel)), m_widget(new GraphicsView(parent)),
      m_responder(std::make_unique<ViewResponder>(m_scene)) {
    // Shares the render context's objects through the application's global sharing.
    auto* viewport = new QOpenGLWidget;
    viewport->setAutoFillBackground(false);
    // The scene paints every pixel of every frame; keeping the last frame lets a grab of the pane
    // (a screenshot, a snapshot of the window) show it instead of a cleared framebuffer.
    viewport->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    m_widget->setViewport(viewport);
    // Setting a viewport gives it strong focus: the pane only takes keys through its view.
    viewport->setFocusPolicy(Qt::NoFocus);
    m_widget->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_widget->setScene(m_scene);
}

View::~View() {
    delete m_scene;
    m_responder.reset();
}

namespace {

// The view state of (layout, position): the one stored there, else one of the default type; it is
// placed there and made the layout's active view.
void PlaceViewState(Panel& panel, Panel::LayoutType layout, int position, Panel::ViewType defaultType,
                    bool fresh) {
    kcore::KtID id;
    if (panel.HasViewStateForPosition(layout, position))
        id = panel.ViewStateForPosition(layout, position);
    else
        id = fresh ? panel.AddViewState(defaultType, layout) : panel.GetOrAddViewState(defaultType, layout);
    panel.SetViewStateForPosition(id, layout, position);
    panel.SetActiveViewInLayout(layout, id);
}

} // namespace

std::shared_ptr<SequenceViewModel>
CreateSequenceViewModel(const std::shared_ptr<sequence::SequenceModel>& model,
                        const std::shared_ptr<ViewerData>& data) {
    PlaceViewState(model->GetEditorSequence()->ViewerPanelState(), Panel::LayoutFixed, 0, Panel::View2D,
                   true);
    return std::make_shared<SequenceViewModel>(BindSequenceModel(model), 0, data);
}

std::shared_ptr<CompositionViewModel>
CreateCompositionViewModel(const std::shared_ptr<composition::CompositionModel>& model,
                           const std::shared_ptr<ViewerData>& data, int position, Panel::ViewType defaultType,
                           Panel::LayoutType layout) {
    PlaceViewState(model->Composition()->ViewerPanelState(), layout, position, defaultType, false);
    return std::make_shared<CompositionViewModel>(model, position, data);
}

std::shared_ptr<LayerViewModel>
CreateLayerViewModel(const std::shared_ptr<composition::CompositionModel>& model,
                     const std::shared_ptr<ViewerData>& data) {
    PlaceViewState(model->Composition()->LayerPanelState(), Panel::LayoutFixed, 0, Panel::View2D, false);
    return std::make_shared<LayerViewModel>(model, 0, data);
}

ViewPtr CreateSequenceView(const std::shared_ptr<sequence::SequenceModel>& model,
                           const std::shared_ptr<ViewerData>& data, QWidget* parent) {
    return std::make_shared<View>(CreateSequenceViewModel(model, data), parent);
}

ViewPtr CreateCompositionView(const std::shared_ptr<composition::CompositionModel>& model,
                              const std::shared_ptr<ViewerData>& data, int position,
                              Panel::ViewType defaultType, Panel::LayoutType layout, QWidget* parent) {
    return std::make_shared<View>(CreateCompositionViewModel(model, data, position, defaultType, layout),
                                  parent);
}

namespace {

class ViewHolder : public QObject {
public:
    explicit ViewHolder(std::vector<ViewPtr> views) : m_views(std::move(views)) {}

private:
    std::vector<ViewPtr> m_views;
};

} // namespace

void ReleaseViewsLater(std::vector<ViewPtr> views) {
    if (views.empty())
        return;
    (new ViewHolder(std::move(views)))->deleteLater();
}

} // namespace oxel::ui::viewer
