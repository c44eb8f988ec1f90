#include <viewer/PaneRenderLane.h>

#include <viewer/CanvasDrawing.h>

#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/HandOver.h>
#include <common/lanes/ProjectCopies.h>
#include <common/lanes/RenderLane.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtTexture.h>
#include <project/AbstractLayer.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectSnapshot.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <QOpenGLContext>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace oxel::ui::viewer {

namespace {

constexpr std::int32_t kViewBpc = 1000;

// The pane samples the picture from another context: it must be whole before it goes.
void FinishPicture() {
    if (QOpenGLContext::currentContext())
        FinishOnLane();
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr std::size_t kTrailLength = 1024;

// How a camera places and projects, taken as values: a copy of a camera shares the one it was
// copied from, so a camera kept since may have moved with the view's.
struct CameraLook {
    bool present = false;
    glaro::GlaroCameraType type{};
    float zoom = 0.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    kcore::matl::KtPoint3_32f position{};
    kcore::matl::KtPoint3_32f euler{};
    kcore::matl::KtMatrix44_32f eyeModel;
    kcore::matl::KtMatrix44_32f eyeView;
    kcore::matl::KtMatrix44_32f clip;
    kcore::matl::KtMatrix44_32f clipEye;

    static CameraLook Of(const glaro::GlaroCameraPtr& camera) {
        CameraLook look;
        if (!camera)
            return look;
        look.present = true;
        look.type = camera->GetCameraType();
        look.zoom = camera->Zoom();
        look.width = camera->ImagePlaneWidth();
        look.height = camera->ImagePlaneHeight();
        look.position = camera->Position();
        look.euler = camera->EulerAngles();
        look.eyeModel = camera->EyeMatrixModel();
        look.eyeView = camera->EyeMatrixView();
        look.clip = camera->ClipMatrix();
        look.clipEye = camera->ClipEyeMatrix();
        return look;
    }
    bool operator==(const CameraLook& other) const {
        if (!present || !other.present)
            return present == other.present;
        return type == other.type && zoom == other.zoom && width == other.width && height == other.height &&
               position == other.position && euler == other.euler && eyeModel == other.eyeModel &&
               eyeView == other.eyeView && clip == other.clip && clipEye == other.clipEye;
    }
};

bool SameTarget(const PaneRenderLane::Target& a, const CameraLook& aCamera, const PaneRenderLane::Target& b) {
    return a.sequence == b.sequence && (a.sequence || a.composition == b.composition) && a.layer == b.layer &&
           a.width == b.width && a.height == b.height && a.downsample == b.downsample &&
           a.shownWidth == b.shownWidth && a.shownHeight == b.shownHeight &&
           a.sceneAtShownSize == b.sceneAtShownSize && a.options == b.options &&
           aCamera == CameraLook::Of(b.camera);
}

// Views a lane renders into beyond the playback queue's: one shown, one being rendered.
constexpr std::size_t kSpareViews = 2;

// The longest a still waits for the pane to put the still before it on screen (PictureShown). The
// pane says so as well for a picture it will not paint; this only bounds a program's thread kept
// from its event loop.
constexpr std::chrono::milliseconds kShownWait{250};

} // namespace

struct PaneRenderLane::Work {
    std::uint64_t request = 0;
    std::uint64_t epoch = 0;
    bool still = true;
    Target target;
    int frame = 0;
    // The playback queue's depth (1 for a still).
    int depth = 1;
    double askedAt = -1.0;
    // The project as its snapshot, taken on the program's thread when the work was asked for, with
    // the frames its readers count of each media file; and the snapshot the lane's copy is made
    // from, which the copy follows to this one.
    project::ProjectSnapshotPtr snapshot;
    std::shared_ptr<const common::CountedMediaFrames> mediaFrames;
    // The shots' playheads as they were then, which the snapshot does not follow.
    std::shared_ptr<const common::Playheads> playheads;
    project::ProjectSnapshotPtr baseSnapshot;
    std::shared_ptr<project::AbstractPluginManager> plugins;
};

struct PaneRenderLane::Private {
    std::shared_ptr<common::OxelDocument> document;
    std::unique_ptr<common::RenderLane> lane;
    std::shared_ptr<project::FontCache> fontCache;
    std::wstring registryKey;
    bool engineLog = false;

    // Between the threads.
    std::mutex mutex;
    std::deque<Work> queue;
    bool runPosted = false;
    std::atomic<std::uint64_t> started{0};
    std::atomic<std::uint64_t> finished{0};
    std::atomic<std::uint64_t> givenUp{0};
    // The program thread's epoch, for the lane to see a still under way superseded.
    std::atomic<std::uint64_t> liveEpoch{0};
    // A still of this request or an older one is given up at its next layer or effect.
    std::atomic<std::uint64_t> giveUpThrough{0};
    std::atomic<int> readAheadClips{0};
    std::atomic<int> readAheadPictures{0};
    // The frame the playback clock last asked for: a frame more than kFramesLateShown before it
    // is too late to be shown, and the lane skips it rather than spend a render on a picture nobody
    // will see.
    std::atomic<int> clockFrame{-1};

    // The program's thread only.
    std::uint64_t nextRequest = 1;
    std::uint64_t epoch = 0;
    // The newest still asked for, whose picture is handed to the pane as the request of the ask it
    // answers last (an ask of the document as it was rendered takes over the still under way or on
    // screen: see Answer). An older still of the same epoch that ran to its end is handed over too,
    // as its own request: it is newer than the picture on screen.
    std::uint64_t stillRequest = 0;
    std::uint64_t stillAnswer = 0;
    // The newest still handed to the pane.
    std::uint64_t handedStill = 0;
    // How long the last still that ran to its end took, and whether the render of a still was given
    // up since: two in a row would leave a value moving faster than the lane without a picture.
    double stillSeconds = 0.0;
    bool gaveUpLast = false;
    // The still queued last, as the document was when its snapshot was taken, while it is under
    // way (no view yet) and once it arrived (the view the pane was handed, while someone holds it).
    struct LastStill {
        bool valid = false;
        std::uint64_t epoch = 0;
        Target target;
        CameraLook camera;
        int frame = 0;
        std::weak_ptr<project::Project> project;
        std::uint64_t revision = 0;
        std::shared_ptr<const common::CountedMediaFrames> mediaFrames;
        std::shared_ptr<const common::Playheads> playheads;
        bool arrived = false;
        Picture picture;
        std::weak_ptr<glaro::GlaroView> view;
    } lastStill;
    // The project the lane's copy is made of, the snapshot it is made from, and the last snapshot
    // with the frames counted at it.
    std::weak_ptr<project::Project> copiedProject;
    project::ProjectSnapshotPtr baseSnapshot;
    project::ProjectSnapshotPtr lastSnapshot;
    std::shared_ptr<const common::CountedMediaFrames> writtenFrames;
    std::shared_ptr<const common::Playheads> playheads;
    bool playing = false;
    Target playTarget;
    int nextPlayFrame = 0;
    int lastPlayFrame = 0;
    int stride = 1;
    int depth = 2;
    int inFlight = 0;
    // The playback pictures back from the lane since Play, rendered or not.
    int arrivedSincePlay = 0;
    std::map<int, Picture> ready;
    std::map<int, FrameTrail> trail;
    // Told of every playback frame asked for and of the ones dropped (SetFrameAccount).
    PlaybackFrameAccount* account = nullptr;

    // The lane's thread only, but for its counts.
    common::LaneProjectCopy copy;
    // The copy the lane's engine renders.
    std::weak_ptr<project::Project> engineCopy;
    std::vector<std::shared_ptr<glaro::GlaroView>> views;
    // Under the lock: the views of pictures the pane still holds.
    std::set<const glaro::GlaroView*> busy;
    // Under the lock: the still whose render is under way (0 for none) and when it began (steady
    // seconds).
    std::uint64_t runningStill = 0;
    double runningSince = 0.0;
    // Under the lock: a still picture was handed over and is not on screen yet. The rasteriser
    // is one for the whole program: a still begun now would keep the pane's paint and the window's
    // composition waiting behind its render, and the picture handed over would come late. The
    // lane waits until then, and no later than shownBy; PictureShown wakes it.
    bool awaitingShown = false;
    std::chrono::steady_clock::time_point shownBy;
    std::condition_variable shown;
    bool playbackMode = false;

    FrameTrail* Trail(int frame) {
        const auto found = trail.find(frame);
        return found == trail.end() ? nullptr : &found->second;
    }

    void NoteReadAhead(const glaro::Glaro& engine) {
        readAheadClips = engine.PlaybackReadAheadClips();
        readAheadPictures = engine.PlaybackReadAheadPictures();
    }

    Work Prepare(const Target& target, int frame, bool still) {
        Work work;
        work.askedAt = SteadySeconds();
        work.request = nextRequest++;
        work.epoch = epoch;
        work.still = still;
        work.target = target;
        work.frame = frame;
        const project::ProjectPtr project = document->GetProject();
        if (!project) {
            copiedProject.reset();
            baseSnapshot = lastSnapshot = nullptr;
            writtenFrames = std::make_shared<const common::CountedMediaFrames>();
            playheads = std::make_shared<const common::Playheads>();
        } else {
            // Moving a playhead writes nothing the snapshot sees, yet the expressions read it.
            if (common::Playheads now = common::TakePlayheads(*project); !playheads || now != *playheads)
                playheads = std::make_shared<const common::Playheads>(std::move(now));
            // Every picture reads the document as it is now: a snapshot costs what changed since
            // the last one. The copy is made anew only for a project the lane has no copy of yet,
            // or one whose tracks changed, which a copy cannot follow.
            const project::ProjectSnapshotPtr snapshot = project->Snapshot();
            // A file cut short since the project read it shows as the project shows it, offline
            // where its frames are lost, and not black past its new end: the copy is read anew
            // with the new counts, as nothing of the document changed for it to follow.
            auto frames =
                std::make_shared<const common::CountedMediaFrames>(common::CountMediaFrames(*project));
            const bool recounted = !writtenFrames || *frames != *writtenFrames;
            if (recounted)
                writtenFrames = std::move(frames);
            if (recounted || copiedProject.lock() != project || !baseSnapshot ||
                !project::ProjectSnapshot::CanFollow(*baseSnapshot, *snapshot)) {
                copiedProject = project;
                baseSnapshot = snapshot;
            }
            lastSnapshot = snapshot;
        }
        work.snapshot = lastSnapshot;
        work.baseSnapshot = baseSnapshot;
        work.mediaFrames = writtenFrames;
        work.playheads = playheads;
        work.plugins = document->GetPluginManager();
        return work;
    }

    // On the lane: a view of the pool that no picture handed out holds, made or remade to fit.
    std::shared_ptr<glaro::GlaroView> FreeView(const Target& target) {
        std::size_t index = views.size();
        {
            const std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < views.size(); ++i)
                if (busy.count(views[i].get()) == 0) {
                    index = i;
                    break;
                }
        }
        // Every view may be held for a moment beyond the pool's size: by pictures on their way to the
        // pane in calls it has not run yet, superseded or flushed ones among them. A picture asked
        // for is never dropped for that (the pane would keep an older one for good): one more view
        // is made, and Trim lets it go once the pane has.
        const auto create = [&target] {
            return glaro::GlaroView::Create(target.width, target.height, target.downsample, kViewBpc,
                                            target.shownWidth, target.shownHeight);
        };
        if (index == views.size())
            views.push_back(create());
        std::shared_ptr<glaro::GlaroView>& view = views[index];
        const glaro::GlaroCanvas& canvas = *view->Canvas();
        const std::array<std::uint32_t, 2> texture = glaro::GlaroView::CanvasTextureSize(
            target.width, target.height, target.downsample, target.shownWidth, target.shownHeight);
        const bool fits = canvas.Texture() && view->DownsampleValue() == target.downsample &&
                          canvas.AssetWidth() == target.width && canvas.AssetHeight() == target.height &&
                          canvas.Texture()->Width() == std::int32_t(texture[0]) &&
                          canvas.Texture()->Height() == std::int32_t(texture[1]);
        if (!fits)
            view = create();
        return view;
    }

    // On the lane: a view of the pool for the target, set to it and cleared.
    std::shared_ptr<glaro::GlaroView> ViewFor(const Target& target) {
        std::shared_ptr<glaro::GlaroView> view = FreeView(target);
        view->Canvas()->Update(target.width, target.height, target.downsample);
        view->Options() = target.options;
        view->SetViewCamera(target.camera);
        view->SetSceneAtCanvasSize(target.sceneAtShownSize);
        // The engine leaves a canvas as it was when it has no scene to draw (an empty sequence): a
        // pool view must not show what it held for an older frame.
        if (QOpenGLContext::currentContext())
            view->Canvas()->Clear();
        return view;
    }

    // On the lane: the views beyond the pool's size for this depth that no picture holds go, under
    // the lane's context.
    void Trim(int depth) {
        const std::size_t size = std::size_t(std::max(depth, 1)) + kSpareViews;
        std::vector<std::shared_ptr<glaro::GlaroView>> unused;
        {
            const std::lock_guard lock(mutex);
            for (std::size_t i = views.size(); i-- > 0 && views.size() > size;)
                if (busy.count(views[i].get()) == 0) {
                    unused.push_back(std::move(views[i]));
                    views.erase(views.begin() + std::ptrdiff_t(i));
                }
        }
    }

    // On the lane: the view as the pane gets it, its picture whole. The pool keeps owning it, and
    // the last copy the pane lets go of gives it back to the pool under the lock, so that the lane
    // never renders into a picture the pane may still draw.
    std::shared_ptr<glaro::GlaroView> HandOut(const std::shared_ptr<glaro::GlaroView>& view,
                                              const std::shared_ptr<Private>& self) {
        FinishPicture();
        {
            const std::lock_guard lock(mutex);
            busy.insert(view.get());
        }
        return std::shared_ptr<glaro::GlaroView>(
            view.get(), [pool = std::weak_ptr<Private>(self)](glaro::GlaroView* given) {
                if (const std::shared_ptr<Private> owner = pool.lock()) {
                    const std::lock_guard lock(owner->mutex);
                    owner->busy.erase(given);
                }
            });
    }

    // On the lane: the lane's engine, rendering the copy given.
    glaro::Glaro& EngineFor(const project::ProjectPtr& project, common::RenderLane& lane) {
        if (engineCopy.lock() != project) {
            if (lane.Engine())
                lane.Engine()->SetProject(project);
            else
                lane.SetEngine(
                    common::MakeEngine(lane.Context(), project, fontCache, registryKey, engineLog));
            engineCopy = project;
        }
        return *lane.Engine();
    }

    // On the lane: the work's sequence or shot drawn from the copy into a view of the pool set to the
    // work's target and cleared. The engine is asked in one run: the playback mode, the scene bound at
    // the frame, its render. No view when the copy has nothing there, or when the render was given up
    // (abandoned then set).
    std::shared_ptr<glaro::GlaroView> DrawScene(const Work& work, project::Project& project,
                                                glaro::Glaro& engine, bool& abandoned) {
        std::shared_ptr<glaro::GlaroView> view = ViewFor(work.target);
        project::EditorSequencePtr sequence;
        std::shared_ptr<project::CompositionAsset> composition;
        std::optional<project::LayerPtr> layer;
        if (work.target.sequence) {
            sequence = project.Sequence();
        } else {
            composition = std::dynamic_pointer_cast<project::CompositionAsset>(
                project.Assets().GetByID(work.target.composition));
            if (composition && work.target.layer >= 0) {
                const project::LayerList& layers = composition->Layers();
                if (std::size_t(work.target.layer) < layers.size())
                    layer = layers[std::size_t(work.target.layer)];
                else
                    composition.reset();
            }
        }
        if (playbackMode != !work.still) {
            playbackMode = !work.still;
            engine.SetPlaybackMode(playbackMode);
        }
        // An empty sequence or shot binds no scene: the one of an older frame or copy must not stay.
        engine.Clear();
        if (sequence) {
            engine.SetSequence(sequence, work.frame, view);
        } else if (composition) {
            engine.SetComposition(composition, layer ? 0 : work.frame, view);
        } else {
            return nullptr;
        }
        if (layer) {
            // One layer by itself, as the layer pane shows it; such a render is not given up.
            engine.RenderLayer(*layer, work.frame, view, 3);
        } else {
            // A still of an older epoch is never handed over (Arrived): once the program's thread
            // has flushed, it only keeps the lane from the newer one. Playback pictures run to
            // their end.
            const std::function<bool()> superseded = [this, still = work.still, epoch = work.epoch,
                                                      request = work.request] {
                return still && (liveEpoch.load(std::memory_order_relaxed) != epoch ||
                                 giveUpThrough.load(std::memory_order_relaxed) >= request);
            };
            if (superseded() || !engine.Render(view, superseded)) {
                abandoned = true;
                return nullptr;
            }
        }
        NoteReadAhead(engine);
        return view;
    }

    // On the lane: the work's picture, handed out to the pane; null when nothing could be rendered,
    // or when the render was given up (abandoned then set).
    std::shared_ptr<glaro::GlaroView> Render(const Work& work, common::RenderLane& lane,
                                             const std::shared_ptr<Private>& self, bool& abandoned) {
        abandoned = false;
        // The playhead of the shot shown stands on the frame rendered, as the program's does on the
        // one it shows: playback renders frames ahead of it.
        std::optional<std::pair<kcore::KtID, int>> shown;
        if (!work.target.sequence && work.target.layer < 0)
            shown.emplace(work.target.composition, work.frame);
        const project::ProjectPtr project =
            common::ReadyProjectCopy(copy, work.baseSnapshot, work.snapshot, work.plugins,
                                     work.mediaFrames ? *work.mediaFrames : common::CountedMediaFrames(),
                                     work.playheads ? *work.playheads : common::Playheads(), shown);
        if (!project)
            return nullptr;
        const std::shared_ptr<glaro::GlaroView> view =
            DrawScene(work, *project, EngineFor(project, lane), abandoned);
        return view ? HandOut(view, self) : nullptr;
    }
};

PaneRenderLane::PaneRenderLane(const std::shared_ptr<common::OxelDocument>& document, QObject* parent)
    : QObject(parent), m_d(std::make_shared<Private>()) {
    m_d->document = document;
    m_d->fontCache = document->GetFontCache();
    m_d->registryKey = common::GetGlobalOptionsRegistryKey().toStdWString();
    m_d->engineLog = common::GetGlaroLog();
    std::vector<std::unique_ptr<common::RenderLane>> lanes = common::RenderLane::MakeLanes(kLanes);
    if (!lanes.empty())
        m_d->lane = std::move(lanes.front());
}

PaneRenderLane::~PaneRenderLane() {
    if (!m_d->lane)
        return;
    {
        const std::lock_guard lock(m_d->mutex);
        m_d->queue.clear();
    }
    m_d->shown.notify_all();
    m_d->ready.clear();
    // The views, the copy and the engine go on the lane, under its context.
    m_d->lane->Post([d = m_d](common::RenderLane& lane) {
        d->views.clear();
        lane.SetEngine(nullptr);
        d->engineCopy.reset();
        d->copy.project.reset();
        d->copy.base.reset();
        d->copy.at.reset();
    });
    m_d->lane->Drain();
    m_d->lane.reset();
}

bool PaneRenderLane::IsAvailable() const {
    return m_d->lane != nullptr;
}

std::uint64_t PaneRenderLane::Ask(const Target& target, int frame, bool editEnded) {
    Private& d = *m_d;
    if (editEnded && !d.playing) {
        // The release of a drag: a still under way older than the one asked for last (of a step
        // before the last, kept while the value moved) is given up, whether the last one answers
        // this ask or a new one is asked for below.
        std::uint64_t running = 0;
        {
            const std::lock_guard lock(d.mutex);
            running = d.runningStill;
        }
        if (running != 0 && running < d.stillRequest) {
            d.giveUpThrough.store(running, std::memory_order_relaxed);
            d.gaveUpLast = true;
        }
    }
    if (const std::uint64_t answered = Answer(target, frame))
        return answered;
    const Private::LastStill& last = d.lastStill;
    // A still of another picture than this one (another frame, size or camera) is not worth
    // showing: it goes, under way or not. One of this picture, of the document a step of a value
    // drag ago, is newer than the picture on screen.
    if (d.playing || !last.valid || last.epoch != d.epoch || last.frame != frame ||
        !SameTarget(last.target, last.camera, target)) {
        Flush();
    } else if (d.handedStill < d.stillRequest) {
        std::uint64_t running = 0;
        double since = 0.0;
        {
            const std::lock_guard lock(d.mutex);
            running = d.runningStill;
            since = d.runningSince;
        }
        // Given up early, the render under way costs little and this one begins at once; past half
        // its time, what is left of it is shorter than the wait for a whole render of this one, and
        // its picture shows the value a step sooner. Never twice in a row: a value moving faster
        // than the lane renders would have no picture until it stops. The end of an edit has no
        // step after it: its picture comes soonest with the render under way given up. A still not
        // begun yet is replaced below and never rendered.
        const bool early =
            !d.gaveUpLast && d.stillSeconds > 0.0 && SteadySeconds() - since < 0.5 * d.stillSeconds;
        if (running == d.stillRequest && (editEnded || early)) {
            d.giveUpThrough.store(running, std::memory_order_relaxed);
            d.gaveUpLast = true;
        }
    }
    const std::uint64_t request = d.nextRequest++;
    d.stillRequest = request;
    d.stillAnswer = request;
    // The snapshot is taken now, whatever the lane does: taking it calls no module and waits for
    // no lock.
    QueueStill(target, frame);
    return request;
}

std::uint64_t PaneRenderLane::Answer(const Target& target, int frame) {
    Private& d = *m_d;
    const Private::LastStill& last = d.lastStill;
    if (!d.lane || d.playing || !last.valid || last.epoch != d.epoch || last.frame != frame ||
        !SameTarget(last.target, last.camera, target))
        return 0;
    const project::ProjectPtr project = d.document->GetProject();
    if (!project || last.project.lock() != project || project->Revision() != last.revision)
        return 0;
    std::shared_ptr<glaro::GlaroView> view;
    if (last.arrived && !(view = last.view.lock()))
        return 0;
    // A file cut short since is read anew even when nothing of the document changed; so is a
    // playhead moved since, which an expression may read.
    if (!last.mediaFrames || common::CountMediaFrames(*project) != *last.mediaFrames)
        return 0;
    if (!last.playheads || common::TakePlayheads(*project) != *last.playheads)
        return 0;
    // The still under way, or the one on screen, is the picture of the document as it is: a
    // notice that wrote nothing (the release of a drag) costs no render, and the render under way
    // is not given up for its own picture.
    const std::uint64_t request = d.nextRequest++;
    d.stillAnswer = request;
    if (last.arrived) {
        Picture picture = last.picture;
        picture.view = std::move(view);
        // After the pane has the request.
        common::HandOver(this, [this, picture, epoch = d.epoch] { Arrived(picture, epoch, true); });
    }
    return request;
}

void PaneRenderLane::QueueStill(const Target& target, int frame) {
    Private& d = *m_d;
    Work work = d.Prepare(target, frame, true);
    work.request = d.stillRequest;
    d.lastStill = {};
    if (work.snapshot) {
        d.lastStill.valid = true;
        d.lastStill.epoch = work.epoch;
        d.lastStill.target = target;
        d.lastStill.camera = CameraLook::Of(target.camera);
        d.lastStill.frame = frame;
        d.lastStill.project = d.copiedProject;
        d.lastStill.revision = work.snapshot->Revision();
        d.lastStill.mediaFrames = work.mediaFrames;
        d.lastStill.playheads = work.playheads;
    }
    {
        const std::lock_guard lock(d.mutex);
        // Whatever still waits is superseded: it will never be rendered.
        d.queue.clear();
        d.queue.push_back(std::move(work));
    }
    PostRun();
}

int PaneRenderLane::PlaybackDepth(int lanes) {
    const char* value = std::getenv("LORVEX_VIEWER_QUEUE");
    const int forced = value ? std::atoi(value) : 0;
    if (forced > 0)
        return std::min(forced, 16);
    // With one finished picture only, a render that takes most of a frame period on a loaded
    // machine leaves no slack (half the frames late); two a lane keep it ahead.
    const int rendering = std::max(lanes, 1);
    return 2 * rendering + rendering;
}

void PaneRenderLane::Play(const Target& target, int first, int last, int depth) {
    Flush();
    m_d->playing = true;
    m_d->playTarget = target;
    m_d->nextPlayFrame = first;
    m_d->lastPlayFrame = last;
    m_d->depth = std::max(1, depth);
    m_d->stride = 1;
    m_d->clockFrame = first - 1;
    m_d->arrivedSincePlay = 0;
    m_d->trail.clear();
    Fill();
}

bool PaneRenderLane::IsPrimed() const {
    const Private& d = *m_d;
    // A frame that came back without a picture (past the end, a render that failed) is done with
    // all the same: waiting on would hold the clock for nothing.
    return d.playing &&
           (d.arrivedSincePlay >= d.depth || (d.inFlight == 0 && d.nextPlayFrame > d.lastPlayFrame));
}

void PaneRenderLane::Fill() {
    Private& d = *m_d;
    if (!d.playing || !d.lane)
        return;
    bool posted = false;
    // A lane behind the clock goes on from the frame after the clock's: with nothing of its own
    // ahead of the clock it is slower than the clock, and a picture of the clock's frame would
    // only come a render late.
    d.nextPlayFrame = std::max(d.nextPlayFrame, d.clockFrame.load() + 1);
    while (d.inFlight + int(d.ready.size()) < d.depth && d.nextPlayFrame <= d.lastPlayFrame) {
        if (d.trail.size() >= kTrailLength)
            d.trail.erase(d.trail.begin());
        FrameTrail& trail = d.trail[d.nextPlayFrame];
        trail = FrameTrail{};
        trail.frame = d.nextPlayFrame;
        trail.askedAt = SteadySeconds();
        if (d.account)
            d.account->Asked(d.nextPlayFrame);
        Work work = d.Prepare(d.playTarget, d.nextPlayFrame, false);
        d.nextPlayFrame += d.stride;
        work.depth = d.depth;
        const std::lock_guard lock(d.mutex);
        d.queue.push_back(std::move(work));
        ++d.inFlight;
        posted = true;
    }
    if (posted)
        PostRun();
}

void PaneRenderLane::SetFrameAccount(PlaybackFrameAccount* account) {
    m_d->account = account;
}

void PaneRenderLane::SetPlaybackStride(int stride) {
    m_d->stride = std::max(1, stride);
}

int PaneRenderLane::PlaybackStride() const {
    return m_d->stride;
}

bool PaneRenderLane::Take(int frame, Picture& picture) {
    Private& d = *m_d;
    d.clockFrame = frame;
    auto shown = d.ready.upper_bound(frame);
    if (shown == d.ready.begin()) {
        if (d.playing && frame >= d.nextPlayFrame) {
            // The clock is past everything asked for (a jump, or a lane slower than the clock):
            // the frames not begun are not asked for any more, and the lane goes on from the
            // frame after the clock's, which it may still finish in time.
            std::vector<int> dropped;
            {
                const std::lock_guard lock(d.mutex);
                for (const Work& work : d.queue)
                    dropped.push_back(work.frame);
                d.queue.clear();
            }
            for (const int skipped : dropped) {
                if (FrameTrail* trail = d.Trail(skipped))
                    trail->fate = FrameTrail::Fate::SkippedLate;
                if (d.account)
                    d.account->Dropped(skipped, PlaybackFrames::Late);
            }
            d.inFlight = std::max(0, d.inFlight - int(dropped.size()));
            d.nextPlayFrame = frame + 1;
        }
        Fill();
        return false;
    }
    --shown;
    // The oldest picture not too late to be shown comes first, the ones after it at the next
    // takes; when every picture is older, the newest of them. The ones before it go.
    if (const auto first = d.ready.lower_bound(frame - kFramesLateShown);
        first != d.ready.end() && first->first <= frame)
        shown = first;
    picture = shown->second;
    const double now = SteadySeconds();
    for (auto passed = d.ready.begin(); passed != std::next(shown); ++passed) {
        if (FrameTrail* trail = d.Trail(passed->first)) {
            trail->fate = passed == shown ? FrameTrail::Fate::Taken : FrameTrail::Fate::PassedOver;
            trail->takenAt = now;
        }
        if (d.account && passed != shown)
            d.account->Dropped(passed->first, PlaybackFrames::Superseded);
    }
    d.ready.erase(d.ready.begin(), std::next(shown));
    Fill();
    return true;
}

void PaneRenderLane::Flush() {
    Private& d = *m_d;
    ++d.epoch;
    d.liveEpoch.store(d.epoch, std::memory_order_relaxed);
    d.playing = false;
    d.inFlight = 0;
    d.ready.clear();
    const std::lock_guard lock(d.mutex);
    d.queue.clear();
}

void PaneRenderLane::EndPlayback() {
    Flush();
    if (!m_d->lane)
        return;
    m_d->lane->Post([d = m_d](common::RenderLane& lane) {
        if (d->playbackMode && lane.Engine()) {
            d->playbackMode = false;
            lane.Engine()->SetPlaybackMode(false);
            d->NoteReadAhead(*lane.Engine());
        }
    });
}

int PaneRenderLane::ReadAheadClips() const {
    return m_d->readAheadClips.load();
}
int PaneRenderLane::ReadAheadPictures() const {
    return m_d->readAheadPictures.load();
}

bool PaneRenderLane::IsPlaying() const {
    return m_d->playing;
}

std::vector<int> PaneRenderLane::ReadyFrames() const {
    std::vector<int> frames;
    for (const auto& [frame, picture] : m_d->ready)
        frames.push_back(frame);
    return frames;
}

std::vector<PaneRenderLane::FrameTrail> PaneRenderLane::PlaybackTrail() const {
    std::vector<FrameTrail> trails;
    for (const auto& [frame, trail] : m_d->trail)
        trails.push_back(trail);
    return trails;
}

std::uint64_t PaneRenderLane::RendersStarted() const {
    return m_d->started.load();
}
std::uint64_t PaneRenderLane::RendersFinished() const {
    return m_d->finished.load();
}
std::uint64_t PaneRenderLane::RendersGivenUp() const {
    return m_d->givenUp.load();
}
std::uint64_t PaneRenderLane::Copies() const {
    return m_d->copy.made.load();
}
std::uint64_t PaneRenderLane::Follows() const {
    return m_d->copy.followed.load();
}

void PaneRenderLane::PictureShown() {
    Private& d = *m_d;
    {
        const std::lock_guard lock(d.mutex);
        if (!d.awaitingShown)
            return;
        d.awaitingShown = false;
    }
    d.shown.notify_all();
}

void PaneRenderLane::PostRun() {
    Private& d = *m_d;
    if (!d.lane)
        return;
    {
        const std::lock_guard lock(d.mutex);
        if (d.runPosted)
            return;
        d.runPosted = true;
    }
    // The lane's work ends before this object does (the destructor drains the lane), and Qt drops
    // the calls still queued for an object it destroys.
    d.lane->Post([self = this, dp = m_d](common::RenderLane& lane) {
        Private& s = *dp;
        for (;;) {
            Work work;
            {
                std::unique_lock lock(s.mutex);
                while (s.awaitingShown && !s.queue.empty() && s.queue.front().still)
                    if (s.shown.wait_until(lock, s.shownBy) == std::cv_status::timeout)
                        s.awaitingShown = false;
                if (s.queue.empty()) {
                    s.runPosted = false;
                    return;
                }
                work = std::move(s.queue.front());
                s.queue.pop_front();
                if (work.still) {
                    s.runningStill = work.request;
                    s.runningSince = SteadySeconds();
                }
            }
            Picture picture;
            if (!work.still && work.frame < s.clockFrame.load() - kFramesLateShown) {
                // Late before it began: it comes back without a picture, so that its place in the
                // queue goes to a frame still ahead of the clock.
                picture.frame = work.frame;
                common::HandOver(
                    self, [self, picture, epoch = work.epoch] { self->Arrived(picture, epoch, false); });
                continue;
            }
            ++s.started;
            picture.askedAt = work.askedAt;
            picture.begunAt = SteadySeconds();
            picture.frame = work.frame;
            picture.revision = work.snapshot ? work.snapshot->Revision() : 0;
            picture.request = work.request;
            bool abandoned = false;
            try {
                picture.view = s.Render(work, lane, dp, abandoned);
                s.Trim(work.depth);
            } catch (const std::exception& error) {
                std::cerr << "viewer lane: frame " << work.frame << " could not be rendered: " << error.what()
                          << std::endl;
            }
            picture.renderedAt = SteadySeconds();
            if (work.still) {
                const std::lock_guard lock(s.mutex);
                s.runningStill = 0;
                s.awaitingShown = !abandoned && picture.view != nullptr;
                s.shownBy = std::chrono::steady_clock::now() + kShownWait;
            }
            if (abandoned) {
                // Superseded: the program's thread wants nothing of it.
                ++s.givenUp;
                ++s.finished;
                continue;
            }
            ++s.finished;
            common::HandOver(self, [self, picture, epoch = work.epoch, still = work.still] {
                self->Arrived(picture, epoch, still);
            });
        }
    });
}

void PaneRenderLane::Arrived(const Picture& picture, std::uint64_t epoch, bool still) {
    Private& d = *m_d;
    if (still) {
        // A still under way when a still of another picture was asked for, or when the pane
        // rendered on the program's thread (a flush), is older than what the pane shows or is about
        // to: shown late, it would stay on screen over the newer picture. One of the same picture
        // comes before the newer still, which the lane renders after it.
        if (epoch != d.epoch || picture.request > d.stillRequest ||
            (picture.request != d.stillRequest && picture.request <= d.handedStill)) {
            PictureShown();
            return;
        }
        d.handedStill = picture.request;
        if (picture.view) {
            d.stillSeconds = picture.renderedAt - picture.begunAt;
            d.gaveUpLast = false;
        }
        if (picture.request != d.stillRequest) {
            if (picture.view)
                emit SignalStillReady(picture);
            else
                PictureShown();
            return;
        }
        Private::LastStill& last = d.lastStill;
        if (!picture.view) {
            last.valid = false;
        } else if (last.valid && last.epoch == epoch) {
            // Held weakly: a picture the pane let go of goes back to the pool.
            last.arrived = true;
            last.view = picture.view;
            last.picture = picture;
            last.picture.view.reset();
        }
        Picture answer = picture;
        answer.request = d.stillAnswer;
        emit SignalStillReady(answer);
        return;
    }
    if (epoch != d.epoch || !d.playing)
        return;
    if (FrameTrail* trail = d.Trail(picture.frame)) {
        trail->begunAt = picture.begunAt;
        trail->renderedAt = picture.renderedAt;
        trail->arrivedAt = SteadySeconds();
        if (picture.begunAt < 0.0)
            trail->fate = FrameTrail::Fate::SkippedLate;
    }
    if (d.account && !picture.view)
        d.account->Dropped(picture.frame,
                           picture.begunAt < 0.0 ? PlaybackFrames::Late : PlaybackFrames::RenderFailed);
    d.inFlight = std::max(0, d.inFlight - 1);
    ++d.arrivedSincePlay;
    if (picture.view)
        d.ready[picture.frame] = picture;
    emit SignalPlaybackReady();
    Fill();
}

} // namespace oxel::ui::viewer
