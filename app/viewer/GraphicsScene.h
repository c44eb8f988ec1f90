#pragma once
// The hub of one viewer pane: it turns every repaint into at most one frame rendered by the engine
// and drawn with the controls on top, draws the pane's border, routes mouse, wheel and key input to
// the active tool mode (switching tools for a moment with the middle button, a double click or
// Escape), keeps zoom and pan in the pane's view state, settles after a resize, follows the
// playback engine's frame while it plays, and holds the pane's camera controller and overlay
// buttons. GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/CameraController.h>
#include <viewer/MouseState.h>
#include <viewer/PlaybackFrameAccount.h>
#include <viewer/ToolMode.h>

#include <model/NotifyChangeType.h>

#include <project/PanelRenderState.h>

#include <QGraphicsScene>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

namespace oxel::vimra {
class PlaybackEngine;
}

namespace oxel::ui::viewer {

class ViewCameraButton;
class ViewCoordinateLabel;
class ViewNavigationButton;
class ViewScaleButton;

// How the pane has played since the last Play: the frames it put on screen, the frames between the
// first and the last shown that it never showed, the longest time from the clock reaching a frame to
// that frame being on screen, the pictures of a render lane it took that were rendered from the
// document as it was before a change the pane had heard of, and where every frame of the playback
// went (shown, dropped or never asked for, each with its reason). Kept after Stop until the next
// Play.
struct PlaybackStatistics {
    std::int64_t framesShown = 0;
    std::int64_t framesDropped = 0;
    double worstLatenessMs = 0.0;
    std::int64_t staleFrames = 0;
    PlaybackFrames frames;
};

// A picture a render lane finished and the pane took: its frame, the revision of the snapshot of
// the project it was rendered from, and whether the pane has drawn it yet (a picture taken waits
// for the next paint).
struct LanePicture {
    int frame = -1;
    std::uint64_t revision = 0;
    bool drawn = false;
};

class PaneRenderLane;

class GraphicsScene : public QGraphicsScene {
    Q_OBJECT

public:
    // With the camera controller of the pane's view type and the tool the project remembers for
    // the panel (the selection tool where a remembered tool does not exist).
    LORVEX_APP_API explicit GraphicsScene(const AbstractViewModelPtr& viewModel);
    LORVEX_APP_API ~GraphicsScene() override;

    // The view's new size: the overlay hides and the pane settles 300 ms after the last resize.
    LORVEX_APP_API void Resize(const QSize& size);
    void SetActive(bool active);
    void ReactivateToolMode();
    LORVEX_APP_API const AbstractViewModelPtr& ViewModel() const;
    viewer::SelectionManager& SelectionManager();
    LORVEX_APP_API viewer::ControlManager& ControlManager();
    LORVEX_APP_API const CameraControllerPtr& CameraController() const;
    // The sequence pane has no mask or orbit tools: those become the selection tool there.
    LORVEX_APP_API void SetToolMode(int id);
    LORVEX_APP_API std::shared_ptr<viewer::ToolMode> ToolMode() const;
    void SetAssetsAsleep(bool asleep);
    // Starts or stops following the playback engine.
    void UpdatePlaybackState();
    void ForwardKeyPress(QKeyEvent* event);
    void ForwardShortcut(int id);
    void SetRenderingEnabled(bool enabled);

    const MouseState& Mouse() const;
    LORVEX_APP_API bool IsResizing() const;
    LORVEX_APP_API bool IsPlaying() const;
    LORVEX_APP_API PlaybackStatistics PlaybackStatisticsSincePlay() const;
    LORVEX_APP_API ViewScaleButton* ScaleButton() const;
    LORVEX_APP_API ViewCameraButton* CameraButton() const;
    ViewCoordinateLabel* CoordinateLabel() const;
    LORVEX_APP_API QGraphicsWidget* ButtonColumn() const;
    LORVEX_APP_API ViewNavigationButton* NavigationButton(int kind) const;
    // The lane the pane renders on (null before its first render, or when no lane could be made:
    // the pane then renders on the program's thread), and the pictures it took
    // from it (stills and playback), oldest first (the last 256).
    LORVEX_APP_API const PaneRenderLane* RenderLane() const;
    // Whether panes render on a lane of their own: unless LORVEX_VIEWER_LANE=0, which keeps them on
    // the program's thread. A pane makes its lane at its first render.
    LORVEX_APP_API static bool LanesWanted();
    LORVEX_APP_API std::vector<LanePicture> LanePictures() const;

    // What happens after the "other GL error" box and its save question: the crash guard's
    // report and the end of the program. Tests put their own.
    using FatalRenderError = std::function<void(const char* description)>;
    LORVEX_APP_API static void SetFatalRenderErrorHandler(FatalRenderError handler);
    // A render that failed with this GL error code: the person is told on a later turn of the
    // event loop, once however many paints fail before then.
    LORVEX_APP_API void NoteRenderFailure(int code);

signals:
    void SignalToolModeChanged(int id);

public slots:
    void SlotSceneCameraChanged(project::ViewerState::ViewType type, common::NotifyChangeType changeType);
    LORVEX_APP_API void SlotResizeFinished();
    void SlotScaleToFit();
    void SlotViewTypeChanged(int type);
    void SlotScaleChanged(double scale);
    void SlotUpdate();
    // The document changed: the frame is rendered again. The change that ends an edit (the
    // release of a drag) is asked of the render lane at once, giving up the still of an older value
    // under way.
    void RenderAgain(bool editEnded = false);
    LORVEX_APP_API void SlotPlaybackUpdate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private slots:
    void SlotReportRenderFailure();

private:
    struct Private;
    void ApplyOverlayRule();
    void InstallToolMode(const std::shared_ptr<viewer::ToolMode>& tool, int id);
    void SaveToolMode();
    void RestoreToolMode();
    void SetViewCursors(const QCursor& cursor);
    void RenderFrame(unsigned paneFramebuffer, std::int64_t& handOver, std::int64_t& render);
    // fromLanePicture: the paint drew a picture the lane rendered for playback.
    void NotePlaybackFrameShown(bool fromLanePicture);
    // A still drawn after playback ended: the clock's last frame on screen, when it is that frame.
    void NoteEndStill(int frame);
    // A picture of the lane's playback painted: how long paints take against the frames.
    void NoteLanePaint();
    // Hands the frame to the pane's render lane; false when the pane renders on this thread.
    bool AskLane();
    // The still a paint found due, asked for once that paint is on screen.
    void AskLaneAfterPaint();
    PaneRenderLane* Lane();
    // editEnded: the still asked for is of the last change of an edit (PaneRenderLane::Ask).
    void StartLanePlayback(int frame, bool editEnded = false);
    // While playing, the size the pane shows the picture at where that is smaller than the view's
    // own, else 0 x 0.
    std::array<std::uint32_t, 2> PlayedShownSize() const;
    void TakeLanePlaybackPicture();
    // Play holds the clock: it starts once the lane's queue is full, so that the first frames after
    // the playhead are ready when their time comes rather than skipped while the lane begins.
    void StartClockWhenPrimed(vimra::PlaybackEngine& engine);
    // The frame the lane renders of the playhead's: a layer pane's counts from its layer's start, -1
    // outside it or without one.
    int LaneFrame() const;
    // Whether the picture on screen is the lane's still of the playhead's frame as the document
    // stands now.
    bool StillIsPlayheadsFrame();
    void StopFollowingPlayback(const std::shared_ptr<vimra::PlaybackEngine>& engine);

    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::viewer
