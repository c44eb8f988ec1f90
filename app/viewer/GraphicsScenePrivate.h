#pragma once
// The private state of a viewer pane's scene, shared by the files that implement the scene. Only
// the scene's own sources include this.

#include <viewer/GraphicsScene.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/Stopwatch.h>

#include <common/document/OxelDocument.h>

#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QGraphicsWidget>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace oxel::ui::viewer {

struct GraphicsScene::Private {
    AbstractViewModelPtr viewModel;
    CameraControllerPtr cameraController;
    QGraphicsWidget* buttonColumn = nullptr;
    ViewCoordinateLabel* coordinateLabel = nullptr;
    ViewNavigationButton* navigationButtons[4] = {};
    ViewCameraButton* cameraButton = nullptr;
    ViewScaleButton* scaleButton = nullptr;
    int activeButton = 0;
    std::shared_ptr<viewer::ToolMode> toolMode;
    std::shared_ptr<viewer::ToolMode> savedToolMode;
    MouseState mouseState;
    bool doubleClicked = false;
    int textureUnitCount = -1;
    bool resizing = false;
    bool assetsAsleep = false;
    bool pressOnOverlay = false;
    int lastPlaybackFrame = -1;
    QTimer* playbackTimer = nullptr;
    QTimer* resizeTimer = nullptr;
    bool renderingEnabled = true;
    bool playing = false;
    Stopwatch playbackClock;
    // The frames of the playback since Play, timed on playbackClock; told by the lane too, which
    // goes before it.
    PlaybackFrameAccount account;
    std::int64_t staleFrames = 0;
    // The clock's last frame when playback ended, not on screen yet: the still the playhead stops
    // on shows it, and its paint is that frame's showing. -1 for none.
    int endStillFrame = -1;
    // The frame the poll last handed to the render.
    int polledFrame = -1;
    bool playbackFrameRendered = false;
    // Whether the multisampled controls layer holds the last canvas with its controls.
    bool controlsLayerCurrent = false;
    bool showRenderTimings = false;
    Stopwatch paintClock;
    Stopwatch renderClock;
    // A render failure waits here until the paint is over; the box is never shown inside a paint.
    int pendingFailure = 0;
    bool failureReportQueued = false;
    bool outOfMemoryShown = false;
    // The pane's render lane, made at its first render.
    std::unique_ptr<PaneRenderLane> lane;
    bool laneTried = false;
    // The document's revision as the pane knew it when the lane's playback began, and the size it
    // showed the picture at then (0 x 0 for the view's own).
    std::uint64_t lanePlayRevision = 0;
    std::array<std::uint32_t, 2> laneShownSize{};
    std::deque<LanePicture> lanePictures;
    int shownPlaybackFrame = -1;
    // A picture of the lane's playback taken and not painted yet: the next is taken after its paint,
    // so that two taken between two paints never leave the first unseen.
    bool lanePictureUnpainted = false;
    // When (seconds on playbackClock) the picture waiting for its paint was taken, and the running
    // mean of the time from a take to the end of its paint since Play (0 before the first).
    double lanePictureTakenAt = 0.0;
    double lanePaintSeconds = 0.0;
    // The last still asked of the lane, and the last one it gave.
    std::uint64_t stillAsked = 0;
    std::uint64_t stillTaken = 0;
    // A paint left the still it found due to be asked for after it (AskLaneAfterPaint).
    bool askAfterPaintQueued = false;
    // The tool mode asked for a repaint of the controls, not painted yet.
    bool controlsRepaintDue = false;

    vimra::PlaybackEnginePtr Playback() const {
        const auto& vimra = viewModel->Document()->GetVimra();
        return vimra ? vimra->Playback() : nullptr;
    }
};

} // namespace oxel::ui::viewer
