// The pane's render lane seen from its scene: the lane made at the first render, the stills and
// the playback asked of it, and the pictures it finished taken onto the screen.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsScenePrivate.h>

#include <viewer/CameraController.h>
#include <viewer/LayerViewModel.h>
#include <viewer/PaneRenderLane.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/Transition.h>

#include <QGraphicsView>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace oxel::ui::viewer {

namespace {

constexpr std::size_t kLanePictureLog = 256;

// The engine's preview size, past which a viewer's scene is drawn at its canvases' scale anyway.
constexpr std::uint32_t kPreviewWidth = 1920;
constexpr std::uint32_t kPreviewHeight = 1088;
// The share of the preview's pixels below which a scene is drawn at the pane's size.
constexpr double kSmallerScene = 0.6;

// What a scene drawn smaller than the engine's preview size keeps: its pictures, planes and titles
// come out as the full picture scaled. An effect comes out alike too (it measures in the picture's
// pixels), but drawn smaller it was measured slower, not faster: a 30-pixel Blur on a 1080-line
// clip took five times as long. Effects, masks, transitions and 3D layers (cameras, lights,
// particles) leave the scene at the preview size.
struct SceneAtScale {
    bool alike = true;
    bool effects = false;
};

void ScanLayer(const project::AbstractLayer& layer, const project::Project& project, int depth,
               SceneAtScale& scene);

void ScanAsset(const project::AbstractAsset* asset, const project::Project& project, int depth,
               SceneAtScale& scene) {
    if (!asset || asset->Type() != project::AssetType::CompositionAsset)
        return;
    // Shots nest without end only in a broken file; such a one is left at the preview size.
    if (depth > 8) {
        scene.alike = false;
        return;
    }
    for (const auto& layer : static_cast<const project::CompositionAsset&>(*asset).Layers())
        if (layer && scene.alike)
            ScanLayer(*layer, project, depth + 1, scene);
}

void ScanLayer(const project::AbstractLayer& layer, const project::Project& project, int depth,
               SceneAtScale& scene) {
    if (layer.Dimensions() != project::LayerDimensions::Dimensions2D) {
        scene.alike = false;
        return;
    }
    switch (layer.Type()) {
    case project::LayerType::TextLayer: {
        const auto& text = static_cast<const project::TextLayer&>(layer);
        scene.alike = scene.alike && text.Masks().empty();
        scene.effects = scene.effects || !text.Effects().empty();
        return;
    }
    case project::LayerType::AssetLayer: {
        const auto& placed = static_cast<const project::AssetLayer&>(layer);
        scene.alike = scene.alike && placed.Masks().empty();
        scene.effects = scene.effects || !placed.Effects().empty();
        ScanAsset(placed.Asset(project.Assets()).get(), project, depth, scene);
        return;
    }
    default:
        scene.alike = false;
    }
}

SceneAtScale ScanScene(const project::Project& project, const PaneRenderLane::Target& target) {
    SceneAtScale scene;
    if (!target.sequence) {
        ScanAsset(project.Assets().GetByID(target.composition).get(), project, 0, scene);
        return scene;
    }
    const auto sequence = project.Sequence();
    if (!sequence)
        return scene;
    for (const auto& track : std::as_const(*sequence).VideoTracks()) {
        if (!track->IsVisible())
            continue;
        track->Objects().ForEach([&](const project::ConstSequenceObjectPtr& clip) {
            if (!clip || !scene.alike)
                return;
            if (clip->IncomingTransition() || clip->OutgoingTransition())
                scene.alike = false;
            scene.effects = scene.effects || !clip->Effects().empty();
            ScanAsset(clip->Asset(project.Assets()).get(), project, 0, scene);
        });
    }
    return scene;
}

} // namespace

bool GraphicsScene::LanesWanted() {
    const char* value = std::getenv("LORVEX_VIEWER_LANE");
    return !value || std::string(value) != "0";
}

PaneRenderLane* GraphicsScene::Lane() {
    Private& d = *m_d;
    if (!d.laneTried) {
        d.laneTried = true;
        if (LanesWanted()) {
            auto lane = std::make_unique<PaneRenderLane>(d.viewModel->Document());
            if (lane->IsAvailable()) {
                lane->SetFrameAccount(&d.account);
                connect(lane.get(), &PaneRenderLane::SignalStillReady, this,
                        [this](const PaneRenderLane::Picture& picture) {
                            Private& p = *m_d;
                            // A picture of playback may already be up: a still from before Play is not;
                            // nor one older than the one taken last. One older than the still asked
                            // for last is a value of a drag the lane finished on its way to the newest.
                            // The lane's next still waits for this one to be on screen; one this
                            // pane will not paint anew (not taken, nothing rendered, the picture on
                            // screen again, a pane out of sight) lets it begin at once.
                            const auto nothingToShow = [&p] {
                                if (p.lane)
                                    p.lane->PictureShown();
                            };
                            if (p.playing || picture.request > p.stillAsked ||
                                picture.request <= p.stillTaken) {
                                nothingToShow();
                                return;
                            }
                            if (!picture.view) {
                                // Nothing rendered: the picture on screen stays, the controls follow.
                                p.stillTaken = picture.request;
                                nothingToShow();
                                update();
                                return;
                            }
                            p.stillTaken = picture.request;
                            // The picture on screen handed again for a change that wrote nothing
                            // since it (PaneRenderLane::Answer, the release of a drag): shown once.
                            if (!p.lanePictures.empty() && p.viewModel->ShownView() == picture.view &&
                                p.lanePictures.back().frame == picture.frame &&
                                p.lanePictures.back().revision == picture.revision) {
                                nothingToShow();
                                update();
                                return;
                            }
                            if (views().isEmpty() || !views().front()->isVisible())
                                nothingToShow();
                            p.viewModel->SetShownView(picture.view);
                            p.lanePictures.push_back({picture.frame, picture.revision});
                            if (p.lanePictures.size() > kLanePictureLog)
                                p.lanePictures.pop_front();
                            p.controlsLayerCurrent = false;
                            p.viewModel->RenderFlags().overlayDirty = true;
                            update();
                        });
                connect(lane.get(), &PaneRenderLane::SignalPlaybackReady, this,
                        &GraphicsScene::TakeLanePlaybackPicture);
                d.lane = std::move(lane);
            }
        }
    }
    return d.lane.get();
}

void GraphicsScene::StartLanePlayback(int frame, bool editEnded) {
    Private& d = *m_d;
    PaneRenderLane::Target target;
    const AbstractViewModel& model = *d.viewModel;
    const glaro::GlaroView& view = *model.View();
    target.sequence = model.Type() == ViewModelType::Sequence;
    if (!target.sequence && model.Composition())
        target.composition = model.Composition()->ID();
    if (model.Type() == ViewModelType::Layer && model.Composition()) {
        const auto layers = std::as_const(*model.Composition()).Layers();
        const project::LayerPtr& shown = static_cast<const LayerViewModel&>(model).ShownLayer();
        target.layer = int(std::distance(layers.begin(), std::find(layers.begin(), layers.end(), shown)));
    }
    target.width = std::uint32_t(d.viewModel->ViewportSize()[2]);
    target.height = std::uint32_t(d.viewModel->ViewportSize()[3]);
    target.downsample = view.DownsampleValue();
    target.options = view.Options();
    if (view.ViewCamera())
        target.camera = std::make_shared<glaro::GlaroCamera>(*view.ViewCamera());
    else if (d.playing && model.Type() != ViewModelType::Layer) {
        const std::array<std::uint32_t, 2> shown = PlayedShownSize();
        target.shownWidth = shown[0];
        target.shownHeight = shown[1];
        const std::array<std::uint32_t, 2> own =
            glaro::GlaroView::CanvasTextureSize(target.width, target.height, target.downsample, 0, 0);
        const double rendered =
            double(std::min(own[0], kPreviewWidth)) * double(std::min(own[1], kPreviewHeight));
        const project::ProjectPtr project = model.Document()->GetProject();
        if (shown[0] > 0 && project && double(shown[0]) * double(shown[1]) <= kSmallerScene * rendered) {
            // Drawn whole at the shown size, a scene costs that much less where its clips are scaled
            // down and drawn once more anyway (past the preview size). One within the preview size
            // loses more than it saves: a picture at its own size is converted without a scaler and
            // bound, not drawn.
            const SceneAtScale scene = ScanScene(*project, target);
            target.sceneAtShownSize =
                scene.alike && !scene.effects && (own[0] > kPreviewWidth || own[1] > kPreviewHeight);
        }
    }
    d.laneShownSize = {target.shownWidth, target.shownHeight};
    d.lanePlayRevision = model.DocumentRevision();
    if (d.playing)
        d.lane->Play(target, frame, std::numeric_limits<int>::max() - 1, PaneRenderLane::PlaybackDepth());
    else
        d.stillAsked = d.lane->Ask(target, frame, editEnded);
}

std::array<std::uint32_t, 2> GraphicsScene::PlayedShownSize() const {
    // A picture the pane shows scaled down is rendered at the size it is shown: every pixel drawn
    // beyond that while playing would only be filtered away by the paint. Stills keep the view's
    // own size, for the zoom, a saved frame and the controls to meet.
    AbstractViewModel& model = *m_d->viewModel;
    const double zoom = model.ViewState().textureScale;
    if (!(zoom > 0.0 && zoom < 1.0))
        return {0, 0};
    const double aspect = std::max(1.0, model.PixelAspectRatio());
    return {std::uint32_t(std::ceil(double(model.ViewportSize()[2]) * zoom * aspect)),
            std::uint32_t(std::ceil(double(model.ViewportSize()[3]) * zoom))};
}

bool GraphicsScene::AskLane() {
    Private& d = *m_d;
    AbstractViewModel& model = *d.viewModel;
    PaneRenderLane* lane = Lane();
    if (!lane)
        return false;
    if (model.RenderFlags().viewDirty) {
        try {
            d.cameraController->RecreateView();
        } catch (const std::exception&) {
            // The previous view stays; without one there is nothing to render into.
        }
    }
    if (!model.View())
        return false;
    if (LaneFrame() < 0) {
        // A layer pane outside its layer's frames shows its grey: nothing of the lane comes over it.
        lane->Flush();
        return false;
    }
    if (!d.playing) {
        // The program's engine keeps the scene of the frame on screen for picking and the text tool;
        // it renders nothing.
        if (model.RenderFlags().documentDirty)
            model.HandOverToGlaro();
        StartLanePlayback(LaneFrame());
    } else if (!lane->IsPlaying() || d.lanePlayRevision != model.DocumentRevision() ||
               (!model.View()->ViewCamera() && model.Type() != ViewModelType::Layer &&
                PlayedShownSize() != d.laneShownSize)) {
        // Play, or an edit while playing: the frames rendered ahead go, the playhead's comes next
        // (at Play the first not shown yet: the one after the playhead's when its still is up).
        const int from = std::max(d.polledFrame, model.CurrentTimeIndicator());
        if (lane->IsPlaying())
            d.account.DiscardAsked();
        StartLanePlayback(lane->IsPlaying() ? from : std::max(from, d.account.NextUnshownFrame()));
    }
    model.RenderFlags().frameDirty = false;
    return true;
}

int GraphicsScene::LaneFrame() const {
    const AbstractViewModel& model = *m_d->viewModel;
    if (model.Type() != ViewModelType::Layer)
        return model.CurrentTimeIndicator();
    const auto& layerModel = static_cast<const LayerViewModel&>(model);
    return layerModel.ShownLayer() && layerModel.Composition() ? layerModel.LayerFrame() : -1;
}

bool GraphicsScene::StillIsPlayheadsFrame() {
    const Private& d = *m_d;
    if (!d.lane || d.lanePictures.empty())
        return false;
    AbstractViewModel& model = *d.viewModel;
    const LanePicture& shown = d.lanePictures.back();
    return d.stillTaken == d.stillAsked && shown.drawn && shown.frame == model.CurrentTimeIndicator() &&
           shown.revision >= model.DocumentRevision() && !model.RenderFlags().frameDirty &&
           !model.RenderFlags().viewDirty;
}

void GraphicsScene::TakeLanePlaybackPicture() {
    Private& d = *m_d;
    if (!d.playing || !d.lane || !d.lane->IsPlaying() || d.polledFrame < 0)
        return;
    // The picture taken last is painted before the next is taken, however late it is by then: a
    // picture taken over before its paint is a render the rasteriser did instead of a paint, and
    // the next take catches up with the clock. Once paints take longer than a frame period (a
    // software rasteriser on few threads) the lane renders only the frames the paints can show
    // (NoteLanePaint). A pane hidden, or in a window not on screen, paints nothing: its pictures
    // follow the clock without waiting for a paint.
    const QWidget* viewport = views().isEmpty() ? nullptr : views().front()->viewport();
    const QWindow* window = viewport ? viewport->window()->windowHandle() : nullptr;
    if (d.lanePictureUnpainted && window && viewport->isVisible() && window->isExposed())
        return;
    PaneRenderLane::Picture picture;
    if (!d.lane->Take(d.polledFrame, picture))
        return;
    if (!d.lanePictureUnpainted)
        d.lanePictureTakenAt = d.playbackClock.ElapsedSeconds();
    d.lanePictureUnpainted = true;
    d.viewModel->SetShownView(picture.view);
    if (picture.frame != d.viewModel->CurrentTimeIndicator())
        d.viewModel->SetCurrentTimeIndicator(picture.frame);
    d.shownPlaybackFrame = picture.frame;
    if (picture.revision < d.viewModel->DocumentRevision())
        ++d.staleFrames;
    d.lanePictures.push_back({picture.frame, picture.revision});
    if (d.lanePictures.size() > kLanePictureLog)
        d.lanePictures.pop_front();
    d.playbackFrameRendered = true;
    d.controlsLayerCurrent = false;
    d.viewModel->RenderFlags().overlayDirty = true;
    update();
}

} // namespace oxel::ui::viewer
