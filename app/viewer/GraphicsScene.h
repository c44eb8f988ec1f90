#pragma once
// The hub of one viewer pane: it holds the pane's camera controller and its active tool mode, and
// hands the pane's input to the tool.

#include <viewer/AbstractViewModel.h>
#include <viewer/CameraController.h>
#include <viewer/ToolMode.h>

#include <QGraphicsScene>

#include <memory>

namespace oxel::ui::viewer {

class GraphicsScene : public QGraphicsScene {
    Q_OBJECT

public:
    // With the camera controller of the pane's view type and the tool the view model remembers.
    explicit GraphicsScene(const AbstractViewModelPtr& viewModel);
    ~GraphicsScene() override;

    const AbstractViewModelPtr& ViewModel() const;
    const CameraControllerPtr& CameraController() const;
    std::shared_ptr<viewer::ToolMode> ToolMode() const;
    // The sequence pane has no mask or orbit tools: those become the selection tool there.
    void SetToolMode(int id);
    viewer::SelectionManager& SelectionManager();
    viewer::ControlManager& ControlManager();

signals:
    void SignalToolModeChanged(int id);

public slots:
    void SlotUpdate();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::viewer
