#include <model/MetadataKeys.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsScenePrivate.h>

#include <viewer/CanvasDrawing.h>
#include <viewer/ControlManager.h>
#include <viewer/LayerViewModel.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PaneShaders.h>
#include <viewer/SelectionManager.h>
#include <viewer/Stopwatch.h>
#include <viewer/ViewOverlayButtons.h>
#include <viewer/ViewportMapping.h>

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/document/OxelDocument.h>
#include <kit/Theme.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <glaro/gl/GlTurn.h>
#include <glaro/gl/KtGLexception.h>
#include <guardipc/GuardClient.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QFileInfo>
#include <QGraphicsAnchorLayout>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace oxel::ui::viewer {

using Panel = project::PanelRenderState;

namespace {

constexpr std::uint32_t kViewerToolModeKey = common::MetadataKeyViewerToolMode;
constexpr std::uint32_t kLayerToolModeKey = common::MetadataKeyLayerToolMode;
constexpr std::uint32_t kActivePanelKey = common::MetadataKeyFrontViewerPanel;
constexpr int kViewerPanelType = 32;
constexpr int kLayerPanelType = 512;
constexpr int kOutOfVideoMemory = 1285;

GraphicsScene::FatalRenderError& FatalHandler() {
    static GraphicsScene::FatalRenderError handler;
    return handler;
}

// The frame after the last that Play plays: the sequence's or the shot's end, as the playback engine
// plays it; 0 (not known) for a layer pane, whose frames count from its layer's start.
int PlaybackEnd(const AbstractViewModel& model) {
    if (model.Type() == ViewModelType::Layer)
        return 0;
    if (model.Type() == ViewModelType::Sequence) {
        const project::ProjectPtr project = model.Document()->GetProject();
        const project::EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
        return sequence ? sequence->Settings().FrameCount() : 0;
    }
    const project::CompositionAssetPtr composition = model.Composition();
    return composition ? composition->Settings().FrameCount() : 0;
}

bool IsFlatOnly(ViewModelType type) {
    return type == ViewModelType::Sequence || type == ViewModelType::Layer;
}

} // namespace

GraphicsScene::GraphicsScene(const AbstractViewModelPtr& viewModel) : m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    d.viewModel = viewModel;
    d.buttonColumn = new QGraphicsWidget;
    d.coordinateLabel = new ViewCoordinateLabel(QPointF(0, 0));
    for (int kind = 0; kind < 4; ++kind)
        d.navigationButtons[kind] = new ViewNavigationButton(kind);
    d.cameraButton = new ViewCameraButton(int(viewModel->ViewState().type));
    d.scaleButton = new ViewScaleButton(1.0);
    d.mouseState.Reset();
    d.playbackTimer = new QTimer(this);
    d.resizeTimer = new QTimer(this);
    d.showRenderTimings = common::GetShowRenderTimings();
    connect(d.playbackTimer, &QTimer::timeout, this, &GraphicsScene::SlotPlaybackUpdate);

    d.cameraController = CreateCameraController(viewModel);
    connect(d.cameraController.get(), &viewer::CameraController::SignalCameraChanged, this,
            &GraphicsScene::SlotSceneCameraChanged);
    viewModel->RenderFlags().documentDirty = true;
    viewModel->RenderFlags().frameDirty = true;
    ApplyOverlayRule();

    const project::ProjectPtr project = viewModel->Document()->GetProject();
    const std::uint32_t key =
        viewModel->Type() == ViewModelType::Layer ? kLayerToolModeKey : kViewerToolModeKey;
    int id =
        project ? project->Metadata().GetOrSetIntegerValue(project->ID(), key, ToolSelection) : ToolSelection;
    if (IsFlatOnly(viewModel->Type()) && id >= ToolText && id <= ToolOrbit)
        id = ToolSelection;
    viewModel->SetToolModeID(id);
    d.toolMode = CreateToolMode(this, viewModel, id);
    connect(d.toolMode.get(), &viewer::ToolMode::RefreshView, this, &GraphicsScene::SlotUpdate);

    for (const int kind : {0, 1, 3, 2})
        d.navigationButtons[kind]->SetCameraController(d.cameraController);
    auto* column = new QGraphicsAnchorLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    column->addAnchor(column, Qt::AnchorTop, d.navigationButtons[0], Qt::AnchorTop);
    column->addAnchor(d.navigationButtons[0], Qt::AnchorTop, d.navigationButtons[2], Qt::AnchorTop);
    column->addAnchor(d.navigationButtons[2], Qt::AnchorBottom, d.navigationButtons[1], Qt::AnchorTop);
    column->addAnchor(d.navigationButtons[1], Qt::AnchorBottom, d.navigationButtons[3], Qt::AnchorTop);
    d.buttonColumn->setLayout(column);

    if (viewModel->Type() == ViewModelType::Composition)
        addItem(d.cameraButton);
    addItem(d.buttonColumn);
    addItem(d.scaleButton);
    addItem(d.coordinateLabel);
    connect(d.cameraButton, &ViewCameraButton::MenuActionTriggered, this,
            &GraphicsScene::SlotViewTypeChanged);
    connect(d.scaleButton, &ViewScaleButton::SignalScaleChanged, this, &GraphicsScene::SlotScaleChanged);
    connect(d.scaleButton, &ViewScaleButton::SignalScaleToFit, this, &GraphicsScene::SlotScaleToFit);
    connect(d.resizeTimer, &QTimer::timeout, this, &GraphicsScene::SlotResizeFinished);
}

GraphicsScene::~GraphicsScene() {
    // The lane's views go with the lane, on its thread: the pane lets go of the one it shows first.
    m_d->viewModel->SetShownView(nullptr);
    m_d->lane.reset();
    m_d->savedToolMode.reset();
    m_d->toolMode.reset();
    m_d->cameraController.reset();
    // The camera button belongs to no scene in the other panes.
    if (!m_d->cameraButton->scene())
        delete m_d->cameraButton;
}

void GraphicsScene::SetFatalRenderErrorHandler(FatalRenderError handler) {
    FatalHandler() = std::move(handler);
}

// --- overlay -------------------------------------------------------------------------------------

void GraphicsScene::ApplyOverlayRule() {
    Private& d = *m_d;
    const int t = int(d.viewModel->ViewState().type);
    const bool active = t == Panel::ViewActiveCamera;
    const bool perspective = t == Panel::ViewPerspective;
    const bool ortho = t >= Panel::ViewFront;
    d.navigationButtons[0]->setVisible(active || perspective);
    d.navigationButtons[1]->setVisible(active || perspective || ortho);
    d.navigationButtons[2]->setVisible(ortho);
    d.navigationButtons[3]->setVisible(active || perspective);
    d.scaleButton->setVisible(t == Panel::View2D || active);
    d.scaleButton->SetScale(d.viewModel->ViewState().textureScale, ViewScaleButton::Fitting);
}

void GraphicsScene::Resize(const QSize& size) {
    Private& d = *m_d;
    setSceneRect(0, 0, size.width(), size.height());
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(d.cameraButton), static_cast<QGraphicsItem*>(d.scaleButton),
          static_cast<QGraphicsItem*>(d.coordinateLabel), static_cast<QGraphicsItem*>(d.buttonColumn)})
        item->hide();
    d.resizing = true;
    d.resizeTimer->start(300);
    update();
}

void GraphicsScene::SlotResizeFinished() {
    Private& d = *m_d;
    // An export holds the render context on its own thread, so no view buffer can be made now:
    // the resize finishes once the export is over.
    if (const auto document = common::OxelApplication::Instance()->GetDocument();
        document && document->IsExporting()) {
        d.resizeTimer->start(300);
        return;
    }
    d.resizing = false;
    d.resizeTimer->stop();
    d.cameraButton->show();
    d.coordinateLabel->show();
    d.buttonColumn->show();
    if (!d.viewModel->IsCameraView())
        d.scaleButton->show();
    const qreal w = sceneRect().width();
    const qreal h = sceneRect().height();
    d.cameraButton->setPos(1, 1);
    const QRectF scale = d.scaleButton->boundingRect();
    d.scaleButton->setPos(w - scale.width() - 1, h - scale.height() - 1);
    const QRectF label = d.coordinateLabel->boundingRect();
    d.coordinateLabel->setPos(w - label.width() - 10, h - label.height() - scale.height() - 6);
    d.buttonColumn->setPos(w - 31, 1);
    d.viewModel->SetViewportSize(int(w), int(h));
    d.cameraController->Resize(int(w), int(h));
    SlotScaleToFit();
    update();
}

void GraphicsScene::SlotScaleToFit() {
    Private& d = *m_d;
    if (d.viewModel->IsCameraView() || !d.scaleButton->IsFitting() || views().isEmpty())
        return;
    const QSize viewport = views().front()->viewport()->size();
    const double cw = d.viewModel->Width();
    const double ch = d.viewModel->Height();
    const double scale =
        std::clamp(std::min(viewport.width() / (cw + 10.0), viewport.height() / (ch + 10.0)), 0.1, 8.0);
    d.viewModel->ViewState().texturePosition = {0, 0};
    SlotScaleChanged(scale);
    d.scaleButton->SetScale(scale, ViewScaleButton::Fitting);
}

void GraphicsScene::SlotScaleChanged(double scale) {
    m_d->viewModel->ViewState().textureScale = scale;
    m_d->viewModel->RenderFlags().overlayDirty = true;
    // Playing, the lane renders at the size shown: the frames after this one at the new size.
    if (m_d->playing && m_d->lane && m_d->lane->IsPlaying())
        m_d->viewModel->RenderFlags().frameDirty = true;
    invalidate();
}

void GraphicsScene::SlotViewTypeChanged(int type) {
    Private& d = *m_d;
    Panel& panel = d.viewModel->PanelState();
    const Panel::LayoutType layout = panel.Layout();
    const kcore::KtID id = panel.GetOrAddViewState(Panel::ViewType(type), layout);
    panel.SetViewStateForPosition(id, layout, d.viewModel->Position());
    panel.SetActivePositionInLayout(layout, d.viewModel->Position());
    d.cameraController = CreateCameraController(d.viewModel);
    connect(d.cameraController.get(), &viewer::CameraController::SignalCameraChanged, this,
            &GraphicsScene::SlotSceneCameraChanged);
    d.viewModel->RenderFlags().documentDirty = true;
    d.viewModel->RenderFlags().frameDirty = true;
    for (ViewNavigationButton* button : d.navigationButtons)
        button->SetCameraController(d.cameraController);
    d.pressOnOverlay = false;
    ApplyOverlayRule();
    d.toolMode->Selection().Controls().Populate();
    SlotScaleToFit();
    invalidate();
}

void GraphicsScene::SlotSceneCameraChanged(project::ViewerState::ViewType, common::NotifyChangeType) {
    if (!m_d->viewModel->IsCameraView())
        return;
    m_d->viewModel->RenderFlags().frameDirty = true;
    update();
}

void GraphicsScene::SlotUpdate() {
    m_d->controlsRepaintDue = true;
    update();
}

void GraphicsScene::RenderAgain(bool editEnded) {
    Private& d = *m_d;
    AbstractViewModel& model = *d.viewModel;
    if (d.playing && d.lane && d.lane->IsPlaying() && d.lanePlayRevision != model.DocumentRevision()) {
        // An edit while playing, pressed or not: the frames rendered ahead show the document as it
        // was, and the lane goes on from the clock's frame at once, before a poll can take one of
        // them.
        StartLanePlayback(std::max(d.polledFrame, model.CurrentTimeIndicator()));
        model.RenderFlags().frameDirty = false;
        return;
    }
    const QWidget* viewport = views().isEmpty() ? nullptr : views().front()->viewport();
    // On the lane, with its picture on screen, the pane asks for the new picture now and repaints
    // once it comes, with the controls as they are then: a repaint over the picture on screen
    // would wait for the rasteriser the lane's render keeps busy (at each step of a value drag),
    // and would draw the controls ahead of the picture they go with. The program's engine takes
    // the scene for picking at that repaint.
    const bool onLane = d.lane && !d.playing && !d.resizing && d.renderingEnabled && !d.assetsAsleep &&
                        viewport && viewport->isVisible() && !model.RenderFlags().viewDirty && model.View() &&
                        !d.lanePictures.empty() && d.lanePictures.back().drawn && LaneFrame() >= 0;
    // A repaint of the controls due (a selection the same step changed) paints first and asks for
    // the picture after it: asked for now, that paint would wait behind the lane's render.
    if (!onLane || (d.controlsRepaintDue && !editEnded)) {
        update();
        return;
    }
    // Asked for at once, with a still under way or not: the lane reads the document now and
    // decides whether the still under way is worth finishing (PaneRenderLane::Ask). Waiting for it
    // here would add the rest of its render and its paint to every step's picture.
    StartLanePlayback(LaneFrame(), editEnded);
    model.RenderFlags().frameDirty = false;
}

void GraphicsScene::AskLaneAfterPaint() {
    Private& d = *m_d;
    d.askAfterPaintQueued = false;
    if (!d.viewModel->RenderFlags().frameDirty || d.playing || d.resizing || !d.renderingEnabled ||
        d.assetsAsleep)
        return;
    if (!AskLane())
        update();
}

void GraphicsScene::SetActive(bool active) {
    m_d->cameraButton->SetHighlighted(active);
    invalidate(sceneRect(), ForegroundLayer);
}

// --- accessors -----------------------------------------------------------------------------------

const AbstractViewModelPtr& GraphicsScene::ViewModel() const {
    return m_d->viewModel;
}
const CameraControllerPtr& GraphicsScene::CameraController() const {
    return m_d->cameraController;
}
std::shared_ptr<viewer::ToolMode> GraphicsScene::ToolMode() const {
    return m_d->toolMode;
}
viewer::SelectionManager& GraphicsScene::SelectionManager() {
    return m_d->toolMode->Selection();
}
viewer::ControlManager& GraphicsScene::ControlManager() {
    return m_d->toolMode->Selection().Controls();
}
const MouseState& GraphicsScene::Mouse() const {
    return m_d->mouseState;
}
bool GraphicsScene::IsResizing() const {
    return m_d->resizing;
}
bool GraphicsScene::IsPlaying() const {
    return m_d->playing;
}
PlaybackStatistics GraphicsScene::PlaybackStatisticsSincePlay() const {
    const PlaybackFrameAccount& account = m_d->account;
    return {account.FramesShown(), account.FramesSkipped(), account.WorstLatenessMs(), m_d->staleFrames,
            account.Tally()};
}
ViewScaleButton* GraphicsScene::ScaleButton() const {
    return m_d->scaleButton;
}
ViewCameraButton* GraphicsScene::CameraButton() const {
    return m_d->cameraButton;
}
ViewCoordinateLabel* GraphicsScene::CoordinateLabel() const {
    return m_d->coordinateLabel;
}
QGraphicsWidget* GraphicsScene::ButtonColumn() const {
    return m_d->buttonColumn;
}
ViewNavigationButton* GraphicsScene::NavigationButton(int kind) const {
    return kind >= 0 && kind < 4 ? m_d->navigationButtons[kind] : nullptr;
}
const PaneRenderLane* GraphicsScene::RenderLane() const {
    return m_d->lane.get();
}
std::vector<LanePicture> GraphicsScene::LanePictures() const {
    return {m_d->lanePictures.begin(), m_d->lanePictures.end()};
}
void GraphicsScene::SetAssetsAsleep(bool asleep) {
    m_d->assetsAsleep = asleep;
}
void GraphicsScene::SetRenderingEnabled(bool enabled) {
    m_d->renderingEnabled = enabled;
}
void GraphicsScene::ReactivateToolMode() {
    m_d->toolMode->HandleActivate();
}

// --- tool modes ----------------------------------------------------------------------------------

void GraphicsScene::SetViewCursors(const QCursor& cursor) {
    for (QGraphicsView* view : views())
        view->viewport()->setCursor(cursor);
}

void GraphicsScene::InstallToolMode(const std::shared_ptr<viewer::ToolMode>& tool, int id) {
    Private& d = *m_d;
    d.toolMode = tool;
    emit SignalToolModeChanged(id);
    connect(tool.get(), &viewer::ToolMode::RefreshView, this, &GraphicsScene::SlotUpdate,
            Qt::UniqueConnection);
    SetViewCursors(tool->IdleCursor());
    d.viewModel->RenderFlags().overlayDirty = true;
    update();
}

void GraphicsScene::SetToolMode(int id) {
    Private& d = *m_d;
    if (d.viewModel->Type() == ViewModelType::Sequence && id >= ToolRectangleMask && id <= ToolOrbit)
        id = ToolSelection;
    d.viewModel->SetToolModeID(id);
    // The old tool goes before the new one is made: the text tool ends text editing as it goes and
    // begins it as it comes, so picking it again while it is active must keep editing on.
    d.toolMode.reset();
    InstallToolMode(CreateToolMode(this, d.viewModel, id), id);
}

void GraphicsScene::SaveToolMode() {
    m_d->savedToolMode = m_d->toolMode;
}

void GraphicsScene::RestoreToolMode() {
    Private& d = *m_d;
    const std::shared_ptr<viewer::ToolMode> saved = d.savedToolMode;
    d.savedToolMode.reset();
    d.toolMode = saved;
    d.viewModel->SetToolModeID(saved->Type());
    common::RestoreOverrideCursor();
    emit SignalToolModeChanged(saved->Type());
    d.viewModel->RenderFlags().overlayDirty = true;
    update();
}

void GraphicsScene::ForwardKeyPress(QKeyEvent* event) {
    if (!m_d->assetsAsleep)
        keyPressEvent(event);
}

void GraphicsScene::ForwardShortcut(int id) {
    const std::shared_ptr<viewer::ToolMode> tool = m_d->toolMode;
    tool->HandleShortcut(id);
}

// --- input ---------------------------------------------------------------------------------------

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    Private& d = *m_d;
    if (d.assetsAsleep)
        return;
    const QGraphicsItem* item = itemAt(event->scenePos(), QTransform());
    if (item && item->type() != ViewCoordinateLabel::Type)
        d.pressOnOverlay = true;
    if (!d.pressOnOverlay) {
        const int button = int(event->button());
        d.mouseState.Press(int(event->scenePos().x()), int(event->scenePos().y()), button,
                           event->modifiers());
        SetViewCursors(d.toolMode->PressedCursor());
        if (button == Qt::MiddleButton && d.toolMode->Type() != ToolHand && !d.savedToolMode) {
            SaveToolMode();
            SetToolMode(ToolHand);
        }
        d.activeButton = button;
        const std::shared_ptr<viewer::ToolMode> tool = d.toolMode;
        tool->HandleMousePress(d.mouseState);
        d.viewModel->MakeActive();
        invalidate();
    }
    QGraphicsScene::mousePressEvent(event);
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    Private& d = *m_d;
    if (d.assetsAsleep)
        return;
    if (!d.pressOnOverlay) {
        d.mouseState.Move(int(event->scenePos().x()), int(event->scenePos().y()), event->modifiers());
        const std::shared_ptr<viewer::ToolMode> tool = d.toolMode;
        tool->HandleMouseMove(d.mouseState);
    }
    try {
        const int* viewport = d.viewModel->ViewportSize();
        const Panel::State& state = d.viewModel->ViewState();
        const int cw = d.viewModel->Width();
        const int ch = d.viewModel->Height();
        const KtPoint2_32f canvas =
            MapPoint(KtPoint2_32f(float(event->scenePos().x()), float(event->scenePos().y())), viewport[0],
                     viewport[1], cw, ch, state.texturePosition, float(state.textureScale),
                     d.viewModel->PixelAspectRatio());
        d.coordinateLabel->SetPoint(QPointF(canvas.x - cw / 2.0, canvas.y - ch / 2.0));
    } catch (const std::exception&) {
        // A zoom of 0 maps nothing; the label keeps its last point.
    }
    invalidate(sceneRect(), BackgroundLayer);
    QGraphicsScene::mouseMoveEvent(event);
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    Private& d = *m_d;
    if (d.assetsAsleep)
        return;
    if (d.pressOnOverlay) {
        d.pressOnOverlay = false;
    } else if (d.doubleClicked) {
        d.doubleClicked = false;
        if (d.toolMode->Type() == ToolSelection) {
            const ControlPtr control = ControlManager().SelectedControlAt(d.mouseState.X(), d.mouseState.Y());
            if (control && control->DataType() == common::DataTypeTextLayer) {
                SaveToolMode();
                SetToolMode(ToolText);
            } else if (control && control->DataType() == common::DataTypeMask) {
                SaveToolMode();
                SetToolMode(ToolFreehandMask);
            }
        } else {
            const std::shared_ptr<viewer::ToolMode> tool = d.toolMode;
            tool->HandleMouseDoubleClick(d.mouseState);
        }
    } else {
        const int button = int(event->button());
        d.mouseState.Release(int(event->scenePos().x()), int(event->scenePos().y()), button,
                             event->modifiers());
        if (button == Qt::MiddleButton && d.savedToolMode)
            RestoreToolMode();
        const std::shared_ptr<viewer::ToolMode> tool = d.toolMode;
        tool->HandleMouseRelease(d.mouseState);
        d.activeButton = 0;
        invalidate(sceneRect(), ForegroundLayer);
        QGraphicsScene::mouseReleaseEvent(event);
        SetViewCursors(d.toolMode->IdleCursor());
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void GraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (m_d->assetsAsleep)
        return;
    m_d->doubleClicked = true;
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void GraphicsScene::wheelEvent(QGraphicsSceneWheelEvent* event) {
    Private& d = *m_d;
    if (d.assetsAsleep)
        return;
    d.cameraController->WheelZoom(event->delta(), NavigationWheel);
    d.scaleButton->SetScale(d.viewModel->ViewState().textureScale, ViewScaleButton::NotFitting);
    d.viewModel->MakeActive();
    d.cameraButton->SetHighlighted(true);
    invalidate();
    QGraphicsScene::wheelEvent(event);
}

void GraphicsScene::keyPressEvent(QKeyEvent* event) {
    Private& d = *m_d;
    if (d.assetsAsleep)
        return;
    if (event->key() == Qt::Key_Escape) {
        if (d.savedToolMode)
            RestoreToolMode();
        else
            d.toolMode->Selection().ClearSelection();
    }
    const std::shared_ptr<viewer::ToolMode> tool = d.toolMode;
    tool->HandleKeyPress(event);
    QGraphicsScene::keyPressEvent(event);
}

void GraphicsScene::keyReleaseEvent(QKeyEvent* event) {
    if (m_d->assetsAsleep)
        return;
    const std::shared_ptr<viewer::ToolMode> tool = m_d->toolMode;
    tool->HandleKeyRelease(event);
    QGraphicsScene::keyReleaseEvent(event);
}

// --- playback ------------------------------------------------------------------------------------

void GraphicsScene::UpdatePlaybackState() {
    Private& d = *m_d;
    const vimra::PlaybackEnginePtr engine = d.Playback();
    if (engine && engine->IsPlaying()) {
        d.lastPlaybackFrame = -1;
        // A frame lasts 40 ms at 25 per second: a poll every 15 ms left a new frame waiting up to
        // 15 ms before its paint began, enough to drop every few frames once a paint takes 30 ms.
        d.playbackTimer->start(5);
        d.playing = true;
        d.playbackClock.Start();
        d.staleFrames = 0;
        const int first = d.viewModel->CurrentTimeIndicator();
        d.account.Begin(first, PlaybackEnd(*d.viewModel));
        // The clock starts on the playhead's frame and the paint asked for here renders it, from
        // the pictures read ahead: that frame is on screen while the clock is at it, not one the
        // pane passed over.
        d.polledFrame = first;
        d.account.Reached(first, 0.0);
        d.endStillFrame = -1;
        d.shownPlaybackFrame = -1;
        d.lanePictureUnpainted = false;
        d.lanePaintSeconds = 0.0;
        if (StillIsPlayheadsFrame()) {
            // The still on screen is the first frame of playback, shown as the clock starts: the
            // lane begins with the frame after it instead of rendering it again, which at 2160
            // lines takes most of a frame period while the clock runs on.
            d.account.Shown(first, 0.0);
            d.shownPlaybackFrame = first;
        }
        d.viewModel->RenderFlags().frameDirty = true;
        if (d.lane)
            d.lane->Flush();
        update();
        if (engine->IsClockHeld())
            StartClockWhenPrimed(*engine);
    } else {
        StopFollowingPlayback(engine);
    }
}

void GraphicsScene::StartClockWhenPrimed(vimra::PlaybackEngine& engine) {
    Private& d = *m_d;
    // A pane rendering on the program's thread has no queue to fill, and one that paints nothing
    // (hidden, its window not on screen) nobody waits for.
    const QWidget* viewport = views().isEmpty() ? nullptr : views().front()->viewport();
    const QWindow* window = viewport ? viewport->window()->windowHandle() : nullptr;
    const bool painting = viewport && viewport->isVisible() && window && window->isExposed();
    if (d.lane && painting && !(d.lane->IsPlaying() && d.lane->IsPrimed()))
        return;
    engine.StartClock();
}

void GraphicsScene::StopFollowingPlayback(const vimra::PlaybackEnginePtr& engine) {
    Private& d = *m_d;
    d.playbackTimer->stop();
    // The clock may have moved on since the last poll: the playhead stops on the frame last heard.
    const int frame = d.playing && engine ? engine->CurrentPlaybackVideoFrame() : -1;
    if (frame >= 0)
        d.account.Reached(frame, d.playbackClock.ElapsedSeconds());
    if (d.lane && d.lane->IsPlaying()) {
        // Whatever the lane rendered or decoded ahead is not wanted any more; the frame the
        // playhead stops on is asked for as a still picture.
        d.lane->EndPlayback();
        if (d.playing) {
            // The time shown followed the lane's pictures, which may lag the clock.
            const int stopAt = std::max(frame, d.lastPlaybackFrame);
            if (stopAt >= 0) {
                d.viewModel->SetCurrentTimeIndicator(stopAt);
                d.lastPlaybackFrame = stopAt;
            }
            // The sound's end is heard as the device takes the last frame's sound, before it plays:
            // at 50 frames a second the lane's picture of that frame is not taken yet, and the
            // still asked for next is the one that shows it.
            d.endStillFrame = stopAt >= d.account.NextUnshownFrame() ? stopAt : -1;
            d.viewModel->RenderFlags().frameDirty = true;
            d.viewModel->RenderFlags().documentDirty = true;
            update();
        }
    } else if (frame > d.lastPlaybackFrame) {
        d.endStillFrame = frame >= d.account.NextUnshownFrame() ? frame : -1;
        d.viewModel->SetCurrentTimeIndicator(frame);
        d.viewModel->RenderFlags().frameDirty = true;
        d.viewModel->RenderFlags().documentDirty = true;
        d.lastPlaybackFrame = frame;
        update();
    }
    d.playing = false;
}

void GraphicsScene::SlotPlaybackUpdate() {
    Private& d = *m_d;
    const vimra::PlaybackEnginePtr engine = d.Playback();
    if (!engine || !engine->IsPlaying()) {
        StopFollowingPlayback(engine);
        return;
    }
    if (engine->IsClockHeld())
        StartClockWhenPrimed(*engine);
    const int frame = engine->CurrentPlaybackVideoFrame();
    if (frame <= d.lastPlaybackFrame)
        return;
    d.lastPlaybackFrame = frame;
    d.polledFrame = frame;
    d.account.Reached(frame, d.playbackClock.ElapsedSeconds());
    if (d.lane && d.lane->IsPlaying()) {
        // The picture comes from the lane's queue: nothing is rendered here. The time shown is the
        // picture's, set as it is taken: on a loaded machine the lane's pictures lag the clock.
        TakeLanePlaybackPicture();
        return;
    }
    d.viewModel->SetCurrentTimeIndicator(frame);
    d.viewModel->RenderFlags().frameDirty = true;
    d.viewModel->RenderFlags().documentDirty = true;
    update();
}

// --- painting ------------------------------------------------------------------------------------

void GraphicsScene::RenderFrame(unsigned, std::int64_t& handOver, std::int64_t& render) {
    Private& d = *m_d;
    AbstractViewModel& model = *d.viewModel;
    if (model.RenderFlags().viewDirty) {
        try {
            d.cameraController->RecreateView();
        } catch (const std::exception&) {
            // The previous view stays; without one there is nothing to render into.
        }
    }
    if (!model.View())
        return;
    d.renderClock.Start();
    if (model.RenderFlags().documentDirty) {
        model.HandOverToGlaro();
        handOver = d.renderClock.ElapsedMilliseconds();
    }
    d.renderClock.Start();
    const std::shared_ptr<glaro::Glaro> engine = model.Document()->GetGlaro();
    if (d.playing)
        d.account.Asked(d.polledFrame);
    try {
        if (model.Type() == ViewModelType::Layer) {
            const auto& layerModel = static_cast<const LayerViewModel&>(model);
            if (!layerModel.ShownLayer() || layerModel.LayerFrame() == -1)
                return;
            engine->RenderLayer(layerModel.ShownLayer(), layerModel.LayerFrame(), model.View(), 3);
        } else {
            engine->Render(model.View());
        }
        d.outOfMemoryShown = false;
        if (d.playing)
            d.playbackFrameRendered = true;
    } catch (const kcore::gl::KtGLexception& e) {
        if (d.playing)
            d.account.Dropped(d.polledFrame, PlaybackFrames::RenderFailed);
        NoteRenderFailure(e.ErrorCode());
    }
    render = d.renderClock.ElapsedMilliseconds();
    model.RenderFlags().frameDirty = false;
}

void GraphicsScene::drawBackground(QPainter* painter, const QRectF&) {
    Private& d = *m_d;
    d.paintClock.Start();
    d.controlsRepaintDue = false;
    const bool lanePictureWaited = std::exchange(d.lanePictureUnpainted, false);
    std::int64_t handOver = -1;
    std::int64_t render = -1;
    const int w = int(sceneRect().width());
    const int h = int(sceneRect().height());
    // Only where nothing else is drawn: every present covers the whole pane.
    const auto fillGrey = [&] {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(77, 77, 77, 255));
        painter->drawRect(0, 0, w, h);
    };
    if (!d.renderingEnabled || d.resizing) {
        fillGrey();
        return;
    }
    AbstractViewModel& model = *d.viewModel;
    const project::ProjectPtr project = model.Document()->GetProject();
    if (project && project->Metadata().HasIntegerValue(project->ID(), kActivePanelKey)) {
        const int active = project->Metadata().IntegerValue(project->ID(), kActivePanelKey);
        const bool layerPane = model.Type() == ViewModelType::Layer;
        if ((layerPane && active == kViewerPanelType) || (!layerPane && active == kLayerPanelType)) {
            fillGrey();
            return;
        }
    }
    const std::shared_ptr<glaro::Glaro> engine = model.Document()->GetGlaro();
    ViewBuffers* buffers = model.ViewBuffers();
    auto* widget = views().isEmpty() ? nullptr : qobject_cast<QOpenGLWidget*>(views().front()->viewport());
    if (!engine || !buffers || !buffers->ViewTexture() || !widget) {
        fillGrey();
        return;
    }
    painter->beginNativePainting();
    const unsigned fbo = widget->defaultFramebufferObject();
    if (d.textureUnitCount < 0) {
        int units = 0;
        QOpenGLContext::currentContext()->functions()->glGetIntegerv(0x8872 /* GL_MAX_TEXTURE_IMAGE_UNITS */,
                                                                     &units);
        d.textureUnitCount = std::min(units, 16);
    }
    // The window's drawing holds the driver's turn around this paint (OxelApplication::notify), which
    // draws with GL calls of its own outside the engine's table. The pane's own work in it (its lane
    // made or asked for a picture, the document handed to the engine, a render on this thread) takes
    // the turn for each call only, as a lane does, so that whatever it waits for never waits on a
    // lane kept from the turn.
    const auto outOfTurn = [](const auto& work) {
        const kcore::gl::GlTurnGap gap;
        return work();
    };
    const kcore::gl::KtShaderProgramTable& shaders = PaneShaders();
    const auto drawControls = [&] { ControlManager().Render(); };
    // Without controls that draw (none at all, or none shown in this view, selected or active now)
    // the multisampled controls layer would only copy the canvas twice over, which costs a
    // software rasteriser more than the render of a frame, and the view texture would only hold a
    // copy of the pane: the canvas goes straight into the pane.
    const bool anyControls = ControlManager().AnyRenders();
    bool present = true;
    // With a lane picture on screen, that picture is painted now and the new one asked for once
    // this paint is on screen: asked for first, the lane's render would keep the rasteriser busy
    // and this paint's swap would wait for it.
    const bool stillAfterPaint = model.RenderFlags().frameDirty && !d.assetsAsleep && d.lane && !d.playing &&
                                 !model.RenderFlags().viewDirty && model.View() && !d.lanePictures.empty() &&
                                 LaneFrame() >= 0;
    if (stillAfterPaint && !std::exchange(d.askAfterPaintQueued, true))
        QMetaObject::invokeMethod(this, &GraphicsScene::AskLaneAfterPaint, Qt::QueuedConnection);
    if (d.assetsAsleep) {
        ResetGLState(d.textureUnitCount);
        PresentCanvas(w, h, model, fbo);
        present = false;
    } else if (model.RenderFlags().frameDirty && !stillAfterPaint && !outOfTurn([&] { return AskLane(); })) {
        outOfTurn([&] { RenderFrame(fbo, handOver, render); });
        if (!d.playing)
            NoteEndStill(model.CurrentTimeIndicator());
        // Making or rendering the engine's view makes the render context current, partly behind
        // Qt's back: the pane's own context and framebuffer come back before anything is drawn.
        widget->doneCurrent();
        widget->makeCurrent();
        if (model.Type() == ViewModelType::Layer && model.RenderFlags().frameDirty) {
            // No layer frame to show: the pane keeps its grey.
            painter->endNativePainting();
            fillGrey();
            return;
        }
        ResetGLState(d.textureUnitCount);
        if (anyControls) {
            DrawCanvas(w, h, *buffers, model, fbo);
            DrawControls(drawControls, w, h, *buffers, shaders, fbo);
        } else {
            PresentCanvas(w, h, model, fbo);
            present = false;
        }
        d.controlsLayerCurrent = anyControls;
        model.RenderFlags().overlayDirty = false;
    } else {
        if (d.lane && model.RenderFlags().documentDirty && !d.playing) {
            // A change asked of the lane at once (RenderAgain) or after this paint left the scene
            // for picking to now.
            outOfTurn([&] { model.HandOverToGlaro(); });
            // Handing over may have made the render context current behind Qt's back. Only then:
            // releasing and taking the pane's context again flushes it and makes the window
            // system look at its surface, in every paint of playback.
            widget->doneCurrent();
            widget->makeCurrent();
        }
        ResetGLState(d.textureUnitCount);
        if (anyControls && (model.RenderFlags().overlayDirty || !d.controlsLayerCurrent)) {
            DrawCanvas(w, h, *buffers, model, fbo);
            DrawControls(drawControls, w, h, *buffers, shaders, fbo);
            d.controlsLayerCurrent = true;
        } else if (anyControls) {
            // The kept layer holds the canvas too and overwrites the whole view texture.
            RestoreControlsLayer(w, h, *buffers, fbo);
        } else {
            PresentCanvas(w, h, model, fbo);
            present = false;
            d.controlsLayerCurrent = false;
        }
        model.RenderFlags().overlayDirty = false;
    }
    if (present)
        PresentView(w, h, *buffers, shaders, fbo);
    // Every lane picture taken replaces the shown view: the newest is the one just drawn.
    if (!d.lanePictures.empty() && !std::exchange(d.lanePictures.back().drawn, true) && !d.playing &&
        d.lane) {
        NoteEndStill(d.lanePictures.back().frame);
        // The window puts this paint on screen once the event that paints it is over: the lane's
        // next still begins then, not while the composition and the swap wait for the rasteriser.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_d->lane)
                    m_d->lane->PictureShown();
            },
            Qt::QueuedConnection);
    }
    if (d.playbackFrameRendered) {
        d.playbackFrameRendered = false;
        NotePlaybackFrameShown(lanePictureWaited);
    }
    if (lanePictureWaited) {
        NoteLanePaint();
        // The clock may have passed frames the lane finished while this one waited: the next comes
        // once this paint is on screen, as late as it is.
        QMetaObject::invokeMethod(this, &GraphicsScene::TakeLanePlaybackPicture, Qt::QueuedConnection);
    }
    if (d.mouseState.IsRubberBandActive() && !ControlManager().IsAnyControlPressed() &&
        d.toolMode->IsRubberBandShown() && model.Type() != ViewModelType::Layer) {
        QColor outline, fill;
        d.toolMode->GetRubberBandColours(outline, fill);
        DrawRubberBand(w, h, shaders, QRectF(d.mouseState.RubberBandRect()), outline, fill);
    }
    painter->endNativePainting();
    if (d.showRenderTimings) {
        const std::int64_t total = d.paintClock.ElapsedMilliseconds();
        QPixmap timings(d.playing ? 330 : 200, 20);
        timings.fill(Qt::gray);
        QPainter text(&timings);
        text.setPen(Qt::black);
        text.drawText(10, 14, QStringLiteral("%1, %2 / %3").arg(handOver).arg(render).arg(total));
        if (d.playing)
            text.drawText(
                110, 14,
                QStringLiteral("%1 fps, %2 dropped")
                    .arg(double(d.account.FramesShown()) / d.playbackClock.ElapsedSeconds(), 0, 'f', 2)
                    .arg(d.account.FramesSkipped()));
        text.end();
        painter->drawPixmap(200, 0, timings);
    }
}

void GraphicsScene::NoteLanePaint() {
    Private& d = *m_d;
    // A slow paint counts for a quarter: one busy moment does not end the waiting.
    const auto mean = [](double average, double sample) {
        return average > 0.0 ? 0.75 * average + 0.25 * sample : sample;
    };
    d.lanePaintSeconds = mean(d.lanePaintSeconds, d.playbackClock.ElapsedSeconds() - d.lanePictureTakenAt);
    if (!d.lane || !d.lane->IsPlaying())
        return;
    const double rate = d.viewModel->FrameRate();
    // Paints that keep up show every frame; slower ones show one frame in as many as a paint lasts
    // frame periods, and the lane renders only those. The paint's time, not the time between two:
    // that would count the wait for a picture of a lane rendering fewer frames, and never let the
    // stride come down again.
    const bool keepUp = rate <= 0.0 || d.lanePaintSeconds * rate <= 1.0;
    d.lane->SetPlaybackStride(keepUp ? 1 : std::clamp(int(std::lround(d.lanePaintSeconds * rate)), 1, 4));
}

void GraphicsScene::NotePlaybackFrameShown(bool fromLanePicture) {
    Private& d = *m_d;
    // A picture taken from the lane is of its own frame, which may lag the poll's, and is painted
    // after Stop when it was taken just before.
    const int frame = fromLanePicture && d.shownPlaybackFrame >= 0 ? d.shownPlaybackFrame : d.polledFrame;
    d.account.Shown(frame, d.playbackClock.ElapsedSeconds());
}

void GraphicsScene::NoteEndStill(int frame) {
    Private& d = *m_d;
    if (d.endStillFrame < 0)
        return;
    if (frame == d.endStillFrame)
        d.account.Shown(frame, d.playbackClock.ElapsedSeconds());
    d.endStillFrame = -1;
}

void GraphicsScene::drawForeground(QPainter* painter, const QRectF&) {
    DrawPaneBorder(*painter, sceneRect(), m_d->viewModel->IsActivePosition());
}

void GraphicsScene::NoteRenderFailure(int code) {
    Private& d = *m_d;
    d.pendingFailure = code;
    if (!d.failureReportQueued) {
        d.failureReportQueued = true;
        QMetaObject::invokeMethod(this, &GraphicsScene::SlotReportRenderFailure, Qt::QueuedConnection);
    }
}

void GraphicsScene::SlotReportRenderFailure() {
    Private& d = *m_d;
    d.failureReportQueued = false;
    const int code = d.pendingFailure;
    d.pendingFailure = 0;
    const std::shared_ptr<common::OxelDocument> document = d.viewModel->Document();
    QWidget* window = document->GetMainWindow();
    if (code == kOutOfVideoMemory) {
        if (d.outOfMemoryShown)
            return;
        d.outOfMemoryShown = true;
        common::MessageBoxRequest request;
        request.icon = QMessageBox::Critical;
        request.title = common::PromptTitle();
        request.text =
            tr("There is not enough video memory available for the application to render your "
               "project.\n\nPlease close any other GPU-accelerated applications or games and try "
               "again.\n\nYou can also try decreasing your project's resolution and color bit depth.");
        request.buttons = QMessageBox::Ok;
        common::UserPrompts::Current().MessageBox(window, request);
        return;
    }
    common::MessageBoxRequest request;
    request.icon = QMessageBox::Critical;
    request.title = common::PromptTitle();
    request.text =
        tr("An OpenGL error occurred when trying to render your project.  An error report will now be "
           "generated and the application must exit.\n\nPlease submit this error report so that we can "
           "fix the problem.\n\nDo you want to save your project first?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    if (common::UserPrompts::Current().MessageBox(window, request) == QMessageBox::Yes) {
        const QString path =
            common::ChooseSaveFileName(window, tr("Save Project"), QString(), tr("Lorvex Projects (*.lvjp)"));
        // The program ends next: a save that did not happen must not pass for one.
        int systemError = 0;
        const int written = path.isEmpty()
                                ? common::ProjectFileOk
                                : common::WriteProjectFile(path, document->GetProject(), QString(), QString(),
                                                           QString(), QString(), &systemError);
        if (written != common::ProjectFileOk) {
            common::MessageBoxRequest failed;
            failed.icon = QMessageBox::Critical;
            failed.title = common::PromptTitle();
            failed.text = common::ProjectFileWriteFailureText(written, systemError, path);
            failed.buttons = QMessageBox::Ok;
            common::UserPrompts::Current().MessageBox(window, failed);
        }
    }
    const char* description = "An OpenGL error occurred when rendering a viewer pane.";
    if (FatalHandler()) {
        FatalHandler()(description);
        return;
    }
    if (guardipc::GuardClient* guard = document->GetGuardClient())
        guard->ReportCrashAndWait(description);
    std::_Exit(1);
}

} // namespace oxel::ui::viewer
