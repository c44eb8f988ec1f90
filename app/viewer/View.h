#pragma once
// One viewer pane: its GraphicsScene shown in a GraphicsView whose viewport is an OpenGL widget
// sharing the render context's objects, and the ViewResponder that relays the document's
// notifications to it; with the factories that make a pane together with its view model and place
// its view state in the panel render state.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>

#include <project/PanelRenderState.h>

#include <memory>

class QWidget;

namespace oxel::ui::composition {
class CompositionModel;
}
namespace oxel::ui::sequence {
class SequenceModel;
}

namespace oxel::ui::viewer {

class CompositionViewModel;
class GraphicsScene;
class GraphicsView;
class LayerViewModel;
class SequenceViewModel;
class ViewResponder;
struct ViewerData;

class View {
public:
    // The widget is parented to parent and is not deleted with the pane: whoever takes the pane
    // out of its layout deletes it.
    View(const AbstractViewModelPtr& viewModel, QWidget* parent);
    // The scene first, then the responder.
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    GraphicsScene* Scene() const { return m_scene; }
    GraphicsView* Widget() const { return m_widget; }
    ViewResponder& Responder() const { return *m_responder; }

private:
    GraphicsScene* m_scene;
    GraphicsView* m_widget;
    std::unique_ptr<ViewResponder> m_responder;
};

using ViewPtr = std::shared_ptr<View>;

std::shared_ptr<SequenceViewModel>
CreateSequenceViewModel(const std::shared_ptr<sequence::SequenceModel>& model,
                        const std::shared_ptr<ViewerData>& data);
LORVEX_APP_API std::shared_ptr<CompositionViewModel>
CreateCompositionViewModel(const std::shared_ptr<composition::CompositionModel>& model,
                           const std::shared_ptr<ViewerData>& data, int position,
                           project::PanelRenderState::ViewType defaultType,
                           project::PanelRenderState::LayoutType layout);
std::shared_ptr<LayerViewModel>
CreateLayerViewModel(const std::shared_ptr<composition::CompositionModel>& model,
                     const std::shared_ptr<ViewerData>& data);
ViewPtr CreateSequenceView(const std::shared_ptr<sequence::SequenceModel>& model,
                           const std::shared_ptr<ViewerData>& data, QWidget* parent);
LORVEX_APP_API ViewPtr CreateCompositionView(const std::shared_ptr<composition::CompositionModel>& model,
                                             const std::shared_ptr<ViewerData>& data, int position,
                                             project::PanelRenderState::ViewType defaultType,
                                             project::PanelRenderState::LayoutType layout, QWidget* parent);

} // namespace oxel::ui::viewer
