#pragma once
// A viewer pane's pictures, rendered on a render lane of its own so that the program's thread
// never waits for a render, at any size of the project. The lane renders from its own copy of the
// project, so that the document is only ever read on the program's thread: made once from a
// snapshot of the project (as an export lane's is, common::LoadProjectCopy, with an expression
// engine of its own), then brought to the snapshot the program's thread takes for each picture,
// which swaps in only the assets and clips changed since (common::FollowProjectCopy), and given the
// shots' playheads of that moment, which its expressions read (common::GivePlayheads); the copy is
// made anew only when the tracks change. A still picture asked for supersedes every one asked for
// before: one not begun is never rendered, one under way is given up part way, or shown first when it
// is of the same picture and well on its way (a value dragged); while playing, the lane
// renders the frames after the playhead into a short queue, which a flush empties (an edit, a jump, a stop).
// GUI thread only, but for the lane's own work.

#include <settings/LorvexAppApi.h>
#include <viewer/PlaybackFrameAccount.h>

#include <glaro/GlaroCamera.h>
#include <glaro/GlaroCanvas.h>

#include <kcore/KtID.h>
#include <project/PanelRenderState.h>

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro {
class GlaroView;
}

namespace oxel::ui::common {
class OxelDocument;
}

namespace oxel::ui::viewer {

class LORVEX_APP_API PaneRenderLane : public QObject {
    Q_OBJECT

public:
    // The render lanes a pane renders on.
    static constexpr int kLanes = 1;
    // A picture this many frames behind the clock is still worth showing when the ones after it
    // are not on screen yet: one render or paint slower than a frame period (a picture decoded out
    // of order at 50 fps, a busy moment of the program's thread) then costs lateness, which the
    // next paints make up, rather than a frame.
    static constexpr int kFramesLateShown = 1;
    // While playing: twice as many finished pictures waiting for the clock as the lanes render at
    // once, beside the ones under way; the depth Play takes. LORVEX_VIEWER_QUEUE sets another
    // depth for benchmarks.
    static int PlaybackDepth(int lanes = kLanes);

    // What is shown: the editor sequence, or the composite shot of that ID, or one layer of that
    // shot by itself (a layer pane's: the layer's place in the shot, its frames counted from its
    // start).
    struct Target {
        bool sequence = true;
        kcore::KtID composition;
        int layer = -1;
        // The view the pane renders into today, whose size, downsample, options and camera the
        // lane's pictures take.
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        glaro::Downsample downsample = 0;
        // While playing, the size the pane shows the picture at (0 x 0: the view's own), which
        // its canvas is rendered at where that is smaller (GlaroView::Create).
        std::uint32_t shownWidth = 0;
        std::uint32_t shownHeight = 0;
        // The whole scene is drawn at the shown size, its clips decoded to it, not only the last
        // copy (GlaroView::SetSceneAtCanvasSize): for a scene whose every part draws alike at any
        // scale.
        bool sceneAtShownSize = false;
        project::PanelRenderState::RenderOptions options;
        // A copy, when the view has a camera.
        glaro::GlaroCameraPtr camera;
    };

    struct Picture {
        std::shared_ptr<glaro::GlaroView> view;
        int frame = -1;
        // The revision of the snapshot of the project it was rendered from.
        std::uint64_t revision = 0;
        // The request it answers.
        std::uint64_t request = 0;
        // When the program's thread read the document for it, and when its render began and ended on
        // the lane (seconds on the steady clock).
        double askedAt = -1.0;
        double begunAt = -1.0;
        double renderedAt = -1.0;
    };

    // The way one frame of the playback queue went, for a benchmark to say where a dropped frame's
    // time went: seconds on the steady clock, negative for a step never reached.
    struct FrameTrail {
        enum class Fate : std::uint8_t {
            Waiting,
            Taken,
            // Dropped before its render began: the clock was past it.
            SkippedLate,
            // Finished, but the clock had reached a newer finished picture when it was taken.
            PassedOver,
        };
        int frame = -1;
        double askedAt = -1.0;
        double begunAt = -1.0;
        double renderedAt = -1.0;
        // Back on the program's thread.
        double arrivedAt = -1.0;
        double takenAt = -1.0;
        Fate fate = Fate::Waiting;
    };

    // The lane is made now; IsAvailable is false when its context could not be made (the pane then
    // renders on the program's thread, as it did).
    explicit PaneRenderLane(const std::shared_ptr<common::OxelDocument>& document, QObject* parent = nullptr);
    // Waits for the render under way (never longer than one), then ends the lane.
    ~PaneRenderLane() override;

    bool IsAvailable() const;

    // A still picture of the frame, of the document as it is now (read at once, never waiting for
    // the lane). Supersedes every still picture asked for before: one not begun is never rendered.
    // A still under way of another frame or target is given up at its next layer or effect, so that
    // the lane is soon free for this one. One of the same frame and target (a value dragged) is given
    // up only while less than half the last still's render time has passed, and never two in a row;
    // otherwise it runs to its end and comes as SignalStillReady (of its own request) before this
    // one. With editEnded (the release of a drag) it is given up all the same: no step comes after
    // this one, whose picture is then one render away. Asked for again of the same target, frame and document
    // (its project's revision and media unchanged), the still under way or handed over last answers. Gives
    // the request.
    std::uint64_t Ask(const Target& target, int frame, bool editEnded = false);

    // The still picture handed over last is on screen: the next still begins. Until then (or 250 ms
    // at most, on the lane, whether the program's thread runs its event loop or not) it waits, so
    // that its render does not keep that picture's paint waiting for the rasteriser.
    void PictureShown();

    // Playback: renders frames first, first + 1, ... up to last, at most depth pictures finished or
    // under way at once. SignalPlaybackReady tells of pictures come in; Take hands the one of a frame over.
    void Play(const Target& target, int first, int last, int depth);
    // The account told of every playback frame asked for and of each one dropped on the lane's side
    // (late before its render, superseded, no picture); null for none. It must outlive the lane's
    // playback or be taken back first.
    void SetFrameAccount(PlaybackFrameAccount* account);
    // The frames asked for from now on while playing are every stride-th (at least 1): a pane
    // whose paints are slower than the frames shows only some of them, and a render of a frame
    // it would pass over takes the rasteriser from the paints and renders it does show.
    void SetPlaybackStride(int stride);
    int PlaybackStride() const;
    // A finished picture of the frame or one before it, dropping every one older: the oldest not
    // more than a frame behind the clock's, else the newest; none when no picture up to the frame
    // is ready.
    bool Take(int frame, Picture& picture);
    // Drops every picture asked for or finished, stills among them; a still under way is given up,
    // and the playback pictures under way are thrown away when they come. Ask and Play flush first; a pane
    // about to render on the program's thread flushes, so that no still of the lane lands over its picture.
    void Flush();
    bool IsPlaying() const;
    // While playing: as many pictures back since Play as the queue holds, or every frame asked
    // for; a clock started now finds its first frames ready.
    bool IsPrimed() const;
    // The frames of the playback queue finished and waiting.
    std::vector<int> ReadyFrames() const;
    // The trails of the frames asked for since Play, oldest first (the last 1024).
    std::vector<FrameTrail> PlaybackTrail() const;

    // Playback is over: the lane's engine drops the pictures it decoded ahead, without waiting.
    void EndPlayback();
    // The clips the lane's engine reads ahead for playback and the pictures they hold, as they were
    // after its last render or the end of playback.
    int ReadAheadClips() const;
    int ReadAheadPictures() const;

    // Counts since the lane was made.
    std::uint64_t RendersStarted() const;
    std::uint64_t RendersFinished() const;
    // Of the renders finished, the stills given up part way.
    std::uint64_t RendersGivenUp() const;
    // Copies read from the project's text, and snapshots the copy was brought to since.
    std::uint64_t Copies() const;
    std::uint64_t Follows() const;

signals:
    // A still picture (without a view when nothing could be rendered), or a playback picture
    // ready for Take.
    void SignalStillReady(const oxel::ui::viewer::PaneRenderLane::Picture& picture);
    void SignalPlaybackReady();

private:
    struct Work;
    struct Private;
    void Fill();
    void QueueStill(const Target& target, int frame);
    // The request, when the still queued last is of this target and frame and of the document as
    // it is now: it answers this ask too, nothing is rendered or given up. 0 otherwise.
    std::uint64_t Answer(const Target& target, int frame);
    void PostRun();
    void Arrived(const Picture& picture, std::uint64_t epoch, bool still);

    std::shared_ptr<Private> m_d;
};

} // namespace oxel::ui::viewer
