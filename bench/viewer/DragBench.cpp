// A value drag as a person makes it: the Blur radius dragged over 20 steps on the real property row
// (the composite shot's timeline tree), one pointer move every 16.7 ms, beside the real viewer pane
// in the same window, with the effect plug-ins built beside the program. Two shots:
//   one      a 1920 x 1080 solid layer with the Blur, one clip of it on the project's sequence;
//   heavy    420 layers of real media (four files Debian's ffmpeg writes at the start), the Blur
//            on layer 1, and 1,000 clips of that media on the project's sequence;
// (LORVEX_DRAG_SHOT=one or heavy runs that shot alone). Each mode drags once per iteration:
//   lane     the pane renders on its render lane (the program's default);
//   inline   LORVEX_VIEWER_LANE=0: the pane renders on the program's thread, as before lanes;
// and the bare baseline renders the same values with the engine alone, back to back, on the
// program's thread, the picture the pane renders (the shot's size at the pane's quality). The floor
// is the least work that gives a drag's pictures: the engine alone on the program's thread, with the
// steps at the drag's pace written between its renders, the lane's rule for giving up a render under
// way (before half the last render's time, never twice in a row) asked between its modules, and
// each picture painted into a GL widget of the pane's size; one line:
//   drag floor <shot> LP<n>: picture lag <max> ms max (<median> median), <x> and <y> bare renders;
//       <p> pictures shown during the drag; renders finished and given up per step
// Per mode, one line:
//   drag <mode> <shot> LP<n>: control lag <max> ms max (<median> median); picture lag <max> ms max
//       (<median> median), <x> and <y> bare renders; <p> pictures shown during the drag of <d> ms
//       (one every <b> bare renders); renders started <s>, finished <f> per step; last picture
//       radius <r> (dragged to <t>); settled <u> ms after the release (median <u'>; ...); decodes,
//       lane uploads, copies and follows per step; resident memory
// and, on a lane, where the time of its pictures went (write to snapshot, wake-up, render,
// hand-over, paint); then the pane's refresh of its controls, as each wake-up of the drag runs it
// (median of 20 refreshes with nothing changed since the last, as between two steps of one value).
// The control's lag of a step runs from the moment its pointer move was due to the first paint of
// the number control after that move was handled; the picture's lag to the end of the first paint
// of the pane that shows a picture of that value or a later one (a lane's picture of a snapshot at
// or after the step's revision; on the program's thread, a paint that renders after the step).
//
// Playback with writes that come without a press: the shot plays in the viewer through its real
// transport and the real playback engine (SDL's dummy device) for 5 s while a timer writes the Blur
// radius 10 times a second with no notice; one line per shot:
//   playback-writes <shot> LP<n>: <w> writes, frames shown <s>, dropped <d>, stale <z>; a write's
//       picture shown <max> ms max (<median> median) after it, <x> bare renders median
// against the frames the clock passed and the bare render. Needs an X server.

#include "AppStart.h"
#include "InterleavedRuns.h"
#include "LaneUploads.h"
#include "Machine.h"
#include "RenderEngine.h"

#include <viewer/CompositionViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerData.h>
#include <viewer/ViewerPanelWidget.h>

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTreeControlWidget.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/LabelScrubber.h>
#include <kit/ShortcutsController.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/CommandProcessor.h>
#include <propertytree/PropertyTreeWidget.h>

#include <codec/PictureReader.h>
#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>
#include <ToolMedia.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

// LORVEX_DRAG_STEPS and LORVEX_DRAG_RUNS set other steps a drag and drags a mode, for measuring
// the memory a long session holds; past 20 steps the pointer goes back and forth. Each drag is
// undone after it, and every other one goes down from the start radius instead of up: drags that
// all went one way would each draw the first one's values again (the Blur's large radii), and the
// memory after the last could not show what values the first never drew keep (small radii and 0,
// which the Blur draws by other methods).
int EnvOr(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}
const int kSteps = EnvOr("LORVEX_DRAG_STEPS", 20);
const int kRuns = EnvOr("LORVEX_DRAG_RUNS", 3);
int Offset(int step, int drag = 0) {
    const int turn = step % 40;
    const int offset = 3 * (turn < 20 ? turn + 1 : 39 - turn);
    return drag % 2 == 0 ? offset : -offset;
}
constexpr double kStepMs = 1000.0 / 60.0;
constexpr int kStartRadius = 40;
constexpr int kShotFrames = 250;
constexpr int kHeavyLayers = 420;
constexpr int kHeavyClips = 1000;
constexpr int kPlayMs = 5000;
constexpr int kWriteEveryMs = 100;

enum class Shot { One, Heavy };

const char* Name(Shot shot) {
    return shot == Shot::One ? "one" : "heavy";
}

std::vector<Shot> Shots() {
    const char* value = std::getenv("LORVEX_DRAG_SHOT");
    if (value && std::string(value) == "one")
        return {Shot::One};
    if (value && std::string(value) == "heavy")
        return {Shot::Heavy};
    return {Shot::One, Shot::Heavy};
}

double Now(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Counts the paints of a widget and keeps their times.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, const QElapsedTimer& clock) : m_clock(clock) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            times.push_back(Now(m_clock));
        return false;
    }
    std::vector<double> times;

private:
    const QElapsedTimer& m_clock;
};

// The pictures a pane put on screen: when each paint of its GL viewport ended, and the revision of
// the document the picture it drew shows.
class PictureLog : public QObject {
public:
    struct Shown {
        double at;
        std::uint64_t revision;
    };
    PictureLog(const viewer::ViewPtr& pane, const project::ProjectPtr& project, const QElapsedTimer& clock)
        : m_scene(pane->Scene()), m_project(project), m_clock(clock) {
        auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
        viewport->installEventFilter(this);
        m_swapped = QObject::connect(viewport, &QOpenGLWidget::frameSwapped, [this] {
            shown.push_back({Now(m_clock), m_drawing});
        });
        m_drawing = Drawn();
    }
    ~PictureLog() override { QObject::disconnect(m_swapped); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_drawing = Drawn();
        return false;
    }
    // The first picture on screen at or after `from` showing `revision` or a later one: when its
    // paint ended, or -1.
    double FirstShowing(std::uint64_t revision, double from) const {
        for (const Shown& s : shown)
            if (s.at >= from && s.revision >= revision)
                return s.at;
        return -1.0;
    }
    // Pictures of another document than the one before them, put on screen in [from, to).
    int NewPictures(double from, double to) const {
        int count = 0;
        std::uint64_t last = 0;
        for (const Shown& s : shown) {
            if (s.at >= from && s.at < to && s.revision != last)
                ++count;
            last = s.revision;
        }
        return count;
    }
    std::vector<Shown> shown;

private:
    // On a lane, the picture taken last; on the program's thread, the document as this paint renders
    // it (or, without a render, the picture painted before).
    std::uint64_t Drawn() const {
        if (m_scene->RenderLane()) {
            const std::vector<viewer::LanePicture> pictures = m_scene->LanePictures();
            return pictures.empty() ? 0 : pictures.back().revision;
        }
        if (m_scene->ViewModel()->RenderFlags().frameDirty)
            return m_project->Revision();
        return m_drawing;
    }

    viewer::GraphicsScene* m_scene;
    project::ProjectPtr m_project;
    const QElapsedTimer& m_clock;
    QMetaObject::Connection m_swapped;
    std::uint64_t m_drawing = 0;
};

// With LORVEX_DRAG_STALLS=<ms>, every stretch of the program's thread longer than that between two
// events it handles during a drag is printed with the events around it: what ran in the stall.
class StallLog : public QObject {
public:
    explicit StallLog(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~StallLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        m_entries.push_back({Now(m_clock), receiver, event->type()});
        return false;
    }
    // The drag's own loop marks each return from the event loop: an idle stretch is no stall.
    void Tick() { m_entries.push_back({Now(m_clock), nullptr, QEvent::None}); }
    void Print(double thresholdMs) const {
        for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
            const double gap = m_entries[i + 1].at - m_entries[i].at;
            if (gap <= thresholdMs)
                continue;
            std::printf("stall %.1f ms at %.1f ms after:", gap, m_entries[i].at);
            for (std::size_t k = i >= 3 ? i - 3 : 0; k <= i + 1; ++k)
                std::printf(" %s%s(%d)%s", k == i + 1 ? "| then " : "",
                            Describe(m_entries[k].receiver).c_str(), int(m_entries[k].type),
                            k == i ? " *" : "");
            std::printf("\n");
        }
    }

private:
    static std::string Describe(QObject* object) {
        if (!object)
            return "loop";
        std::string text = object->metaObject()->className();
        if (object->parent())
            text += std::string("<") + object->parent()->metaObject()->className();
        return text;
    }
    struct Entry {
        double at;
        QObject* receiver;
        QEvent::Type type;
    };
    const QElapsedTimer& m_clock;
    std::vector<Entry> m_entries;
};

// The floor's GL widget: paints the bare view's canvas, scaled to fit, as the pane's present does.
class FloorWidget : public QOpenGLWidget {
public:
    unsigned texture = 0;
    unsigned target = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    // The step whose value the picture painted last shows.
    int painting = -1;

protected:
    void paintGL() override {
        QOpenGLExtraFunctions& gl = *context()->extraFunctions();
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        if (!texture)
            return;
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        const int w = int(width() * devicePixelRatio());
        const int h = int(height() * devicePixelRatio());
        const double scale = std::min(double(w) / textureWidth, double(h) / textureHeight);
        const int dw = int(textureWidth * scale);
        const int dh = int(textureHeight * scale);
        gl.glBlitFramebuffer(0, 0, textureWidth, textureHeight, (w - dw) / 2, (h - dh) / 2, (w + dw) / 2,
                             (h + dh) / 2, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        gl.glDeleteFramebuffers(1, &framebuffer);
    }
};

struct FloorResult {
    double maxLag = 0.0;
    double medianLag = 0.0;
    int pictures = 0;
    double dragMs = 0.0;
    int finished = 0;
    int givenUp = 0;
};

struct DragResult {
    double maxLag = 0.0;
    double medianLag = 0.0;
    double maxPictureLag = 0.0;
    double medianPictureLag = 0.0;
    double picturesShown = 0.0;
    double dragMs = 0.0;
    double started = 0.0;
    double finished = 0.0;
    double lastPictureRadius = -1.0;
    double draggedTo = 0.0;
    double settledMs = 0.0;
    // Renders the lane began after the release, and whether one was under way at it.
    double rendersAfterRelease = 0.0;
    double busyAtRelease = 0.0;
    // Stills the lane gave up after the release, superseded part way.
    double givenUpAfterRelease = 0.0;
    // When the render of the picture the pane settled on began, counted from the release (negative
    // when it was under way at the release), and how long it lasted.
    double lastBegunAfterReleaseMs = 0.0;
    double lastRenderMs = 0.0;
    double decodes = 0.0;
    double uploads = 0.0;
    double copies = 0.0;
    double follows = 0.0;
    double residentMiB = 0.0;
    double inUseMiB = 0.0;
    // Where the time of a lane's picture went, median over the pictures of the drag's writes:
    // from the write to the program's thread reading the document for it (waiting for the lane to
    // be idle), to its render's start (the lane's wake-up), the render, back on the program's
    // thread (the hand-over) and on screen (the paint).
    double toSnapshotMs = -1.0;
    double wakeMs = -1.0;
    double renderMs = -1.0;
    double handOverMs = -1.0;
    double paintMs = -1.0;
    double stagedPictures = 0.0;
};

// What the allocator counts in use: resident memory also holds what the heaps keep free.
double InUseMiB() {
    const struct mallinfo2 counts = mallinfo2();
    return double(counts.uordblks + counts.hblkhd) / (1024.0 * 1024.0);
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// The real media of the heavy shot, written once: four files of another picture each.
const std::vector<QString>& HeavyMedia() {
    static QTemporaryDir folder;
    static std::vector<QString> files;
    if (!files.empty() || !folder.isValid())
        return files;
    const char* sources[] = {"testsrc2=s=640x360:r=25:d=10", "smptebars=s=640x360:r=25:d=10",
                             "rgbtestsrc=s=640x360:r=25:d=10", "testsrc=s=640x360:r=25:d=10"};
    for (int i = 0; i < 4; ++i) {
        const QString file = folder.filePath(QStringLiteral("media%1.mp4").arg(i));
        std::string errors;
        if (!mediatest::RunFfmpegTool({"-f", "lavfi", "-i", sources[i], "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "libx264",
                                       "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                                       file.toStdString()},
                                      &errors)) {
            std::fprintf(stderr, "ffmpeg did not write the heavy shot's media: %s\n", errors.c_str());
            files.clear();
            return files;
        }
        files.push_back(file);
    }
    return files;
}

struct Fixture {
    explicit Fixture(Shot kind) : shotKind(kind) {
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        shot->Settings().SetWidth(1920);
        shot->Settings().SetHeight(1080);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(shot);
        const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None,
                                                              kind == Shot::One ? 1 : kHeavyClips);
        project->SetSequence(sequence);
        project::VideoTrack& track = *sequence->VideoTracks()[0];
        if (kind == Shot::One) {
            const auto solid = project::SolidAsset::Create(L"Solid", {0.9f, 0.4f, 0.1f, 1.0f}, 1920, 1080,
                                                           project::PAR_Square);
            project->Assets().AddAsset(solid);
            const auto clip = project::VisualObject::Create(solid, sequence);
            clip->SetEndFrame(1);
            track.Objects().Insert(clip, 0);
            clip->SetParentTrackID(track.ID());
            layer = project::AssetLayer::Create(solid);
            layer->SetParentComposition(shot);
            layer->SetEndFrame(kShotFrames);
            shot->AddLayer(layer);
        } else {
            std::vector<project::MediaAssetPtr> media;
            for (const QString& file : HeavyMedia()) {
                media.push_back(project->Media().CreateMediaAsset(file.toStdWString()));
                project->Assets().AddAsset(media.back());
            }
            if (media.empty())
                return;
            for (int c = 0; c < kHeavyClips; ++c) {
                const auto clip =
                    project::VisualObject::Create(media[std::size_t(c) % media.size()], sequence);
                clip->SetEndFrame(c + 1);
                track.Objects().Insert(clip, c);
                clip->SetParentTrackID(track.ID());
            }
            // Spread over the frame in rows, so that every layer covers some of it.
            for (int l = 0; l < kHeavyLayers; ++l) {
                const auto heavy = project::AssetLayer::Create(media[std::size_t(l) % media.size()]);
                heavy->SetParentComposition(shot);
                heavy->SetEndFrame(kShotFrames);
                heavy->Animation().SetStaticValue(
                    project::keys::kPosition,
                    kcore::matl::KtPoint3_32f(float((l % 21) * 90 - 900), float((l / 21) * 50 - 500), 0.0f));
                shot->AddLayer(heavy);
                if (!layer)
                    layer = heavy;
            }
        }
        apptest::UseEngine(document, project);
        std::string error;
        vimra = apptest::UsePlaybackEngine(document, project, cache.path(), error);
        if (!vimra)
            std::fprintf(stderr, "no playback engine: %s\n", error.c_str());
        if (const auto plugins = document->GetPluginManager())
            for (const project::AbstractPluginPtr& plugin : plugins->Plugins())
                if (plugin->Name() == L"Blur") {
                    blur = project::EffectInstance::Create(plugin);
                    blur->SetParent(layer->ID(), shot->ID());
                    layer->AddEffect(blur);
                    blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
                }
        model = std::make_shared<composition::CompositionModel>(document, shot);
        window.resize(1500, 700);
        auto* row = new QHBoxLayout(&window);
        tree = new composition::LayerTimelinePropertyTree(kcore::KtID::Generate(), &window);
        tree->SetModel(model);
        model->Initialize();
        row->addWidget(tree, 1);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not shown: nothing is painted\n");
        // Layer 1's rows opened down to the Blur's radius: the other layers' stay shut, as a person
        // leaves them.
        QTreeWidgetItem* first = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        const std::function<bool(QTreeWidgetItem*)> open = [&](QTreeWidgetItem* item) {
            bool opened = !item->isExpanded();
            item->setExpanded(true);
            for (int c = 0; c < item->childCount(); ++c)
                opened = open(item->child(c)) || opened;
            return opened;
        };
        for (int rounds = 0; first && rounds < 20; ++rounds) {
            const bool opened = open(first);
            QCoreApplication::processEvents();
            if (!opened)
                break;
        }
        if (blur)
            if (const common::TreeItemPtr item = model->PropertyItem(blur->ID(), "radius"))
                if (auto* cell = qobject_cast<composition::CompositionPropertyTreeControlWidget*>(
                        tree->ValueWidget(item->ObjectID())))
                    if (auto* slider = qobject_cast<common::SliderControl*>(
                            dynamic_cast<QWidget*>(cell->ValueControl())))
                        scrubber = slider->Scrubber();
        if (!scrubber)
            std::fprintf(stderr, "the Blur radius row was not found: is the plug-in folder there?\n");
        bareModel =
            std::make_shared<viewer::CompositionViewModel>(model, 0, std::make_shared<viewer::ViewerData>());
        // The picture the pane renders: the shot's size at the pane's quality (full, by default).
        bareModel->CreateView(unsigned(shot->Settings().Width()), unsigned(shot->Settings().Height()),
                              bareModel->ViewState().options.quality);
        if (blur)
            bareRenderMs = BareRenderMs();
    }
    ~Fixture() {
        if (viewer)
            viewer->StopPlayback();
        viewer = nullptr;
        document->GetRenderContext()->MakeCurrent();
        bareModel.reset();
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        if (vimra) {
            vimra->ShutdownCache();
            document->SetVimra(nullptr);
        }
        document->SetProject(nullptr);
    }

    // One render of the shot by the engine alone, of the values the drag writes (the median of
    // five): the unit the picture's lags are counted in.
    double BareRenderMs() {
        const std::shared_ptr<glaro::Glaro> engine = document->GetGlaro();
        std::vector<double> times;
        for (int i = 0; i < 6; ++i) {
            QElapsedTimer clock;
            clock.start();
            blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius + i));
            bareModel->HandOverToGlaro();
            engine->Render(bareModel->View());
            document->GetRenderContext()->MakeCurrent();
            glFinish();
            // The first decodes and uploads what the others take from the engine's caches.
            if (i > 0)
                times.push_back(Now(clock));
        }
        blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
        return Median(times);
    }

    // A new viewer pane, made with the lane switched on or off.
    void ShowViewer(bool lane) {
        if (viewer) {
            viewer->StopPlayback();
            window.layout()->removeWidget(viewer);
            delete viewer;
            viewer = nullptr;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qputenv("LORVEX_VIEWER_LANE", lane ? "1" : "0");
        viewer =
            new viewer::ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        static_cast<QHBoxLayout*>(window.layout())->insertWidget(0, viewer, 2);
        viewer->SetComposition(model);
        pane = viewer->Controller()->Panes().front();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 60000 && !Settled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(500);
    }

    int Radius() const { return boost::get<int>(blur->Animation().StaticValue("radius")); }
    // The drags made so far: the next one goes up from the start radius when even, down when odd.
    int drags = 0;

    bool Settled() const {
        const viewer::GraphicsScene& scene = *pane->Scene();
        if (scene.IsResizing() || scene.ViewModel()->RenderFlags().frameDirty)
            return false;
        if (!scene.RenderLane())
            return true;
        const std::vector<viewer::LanePicture> pictures = scene.LanePictures();
        // Settled once the pane has drawn the picture of the document as it is, not only taken it.
        return !pictures.empty() && pictures.back().drawn && pictures.back().revision == project->Revision();
    }

    // With LORVEX_DRAG_TIMELINE=1, each drag's timeline on the drag's clock (ms): every step's due
    // time and write, every picture the lane handed over (the step it shows, when the program's
    // thread read the document for it, its render's start and end, its arrival and the end of its
    // paint) and the pane's paints, so that a lag can be taken apart step by step.
    void PrintTimeline(const std::vector<double>& due, const std::vector<double>& handled,
                       const std::vector<std::uint64_t>& written,
                       const std::vector<std::pair<viewer::PaneRenderLane::Picture, double>>& arrivals,
                       const PictureLog& pictures, const PaintLog& panePaints,
                       double steadyMinusClockMs) const {
        const auto onClock = [&](double steadySeconds) {
            return steadySeconds < 0.0 ? -1.0 : steadySeconds * 1000.0 - steadyMinusClockMs;
        };
        for (std::size_t s = 0; s < due.size(); ++s)
            std::printf("timeline step %2zu: due %6.1f written %6.1f revision %llu\n", s, due[s], handled[s],
                        static_cast<unsigned long long>(written[s]));
        for (const auto& [picture, arrived] : arrivals) {
            const auto step = std::find(written.begin(), written.end(), picture.revision);
            std::printf("timeline picture of step %2d: asked %6.1f begun %6.1f rendered %6.1f arrived %6.1f "
                        "shown %6.1f%s\n",
                        step == written.end() ? -1 : int(step - written.begin()), onClock(picture.askedAt),
                        onClock(picture.begunAt), onClock(picture.renderedAt), arrived,
                        pictures.FirstShowing(picture.revision, arrived), picture.view ? "" : " (none)");
        }
        std::printf("timeline pane paints:");
        for (const double at : panePaints.times)
            std::printf(" %.1f", at);
        std::printf("\ntimeline swaps:");
        for (const PictureLog::Shown& shown : pictures.shown)
            std::printf(" %.1f", shown.at);
        std::printf("\n");
    }

    DragResult Drag() {
        DragResult result;
        viewer::GraphicsScene& scene = *pane->Scene();
        const viewer::PaneRenderLane* lane = scene.RenderLane();
        const std::uint64_t started = lane ? lane->RendersStarted() : 0;
        const std::uint64_t finished = lane ? lane->RendersFinished() : 0;
        const std::uint64_t copies = lane ? lane->Copies() : 0;
        const std::uint64_t follows = lane ? lane->Follows() : 0;
        const std::uint64_t decoded = codec::PictureReaderTotals().decoded;
        // Every engine made fills the GL table afresh, the lane's among them: the count goes in once
        // the lane is made and idle (the pane settled), and out once it is idle again.
        const std::uint64_t uploaded = benchsupport::LaneUploads();
        benchsupport::StartLaneUploadCount();
        QElapsedTimer clock;
        clock.start();
        PaintLog control(scrubber, clock);
        PictureLog pictures(pane, project, clock);
        PaintLog panePaints(pane->Widget()->viewport(), clock);
        const int stallMs = EnvOr("LORVEX_DRAG_STALLS", 0);
        std::unique_ptr<StallLog> stalls = stallMs > 0 ? std::make_unique<StallLog>(clock) : nullptr;
        std::map<std::uint64_t, int> radiusOfRevision;
        viewer::PaneRenderLane::Picture lastStill;
        std::vector<std::pair<viewer::PaneRenderLane::Picture, double>> arrivals;
        QMetaObject::Connection stills;
        if (lane)
            stills = QObject::connect(lane, &viewer::PaneRenderLane::SignalStillReady,
                                      [&](const viewer::PaneRenderLane::Picture& p) {
                                          lastStill = p;
                                          arrivals.emplace_back(p, Now(clock));
                                      });
        // The lane's times are on the steady clock, the drag's on its own.
        const double steadyMinusClockMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                .count() -
            Now(clock);
        const QPoint at(60, 8);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(scrubber->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &press);
        const double pressed = Now(clock);
        std::vector<double> due(kSteps), handled(kSteps);
        std::vector<std::uint64_t> written(kSteps);
        for (int step = 0; step < kSteps; ++step) {
            due[std::size_t(step)] = (step + 1) * kStepMs;
            while (Now(clock) < due[std::size_t(step)]) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (stalls)
                    stalls->Tick();
            }
            const QPoint to = at + QPoint(Offset(step, drags), 0);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(scrubber, &move);
            handled[std::size_t(step)] = Now(clock);
            written[std::size_t(step)] = project->Revision();
            radiusOfRevision[project->Revision()] = Radius();
        }
        result.draggedTo = Radius();
        const QPoint end = at + QPoint(Offset(kSteps - 1, drags), 0);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(end), QPointF(scrubber->mapToGlobal(end)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &up);
        radiusOfRevision[project->Revision()] = Radius();
        const double released = Now(clock);
        const double releasedAt =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const std::uint64_t startedAtRelease = lane ? lane->RendersStarted() : 0;
        const std::uint64_t givenUpAtRelease = lane ? lane->RendersGivenUp() : 0;
        result.busyAtRelease = lane && lane->RendersStarted() > lane->RendersFinished() ? 1.0 : 0.0;
        while (!Settled() && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (stalls)
                stalls->Tick();
        }
        result.settledMs = Now(clock) - released;
        if (lane) {
            result.rendersAfterRelease = double(lane->RendersStarted() - startedAtRelease);
            result.givenUpAfterRelease = double(lane->RendersGivenUp() - givenUpAtRelease);
            QObject::disconnect(stills);
            if (lastStill.begunAt >= 0.0 && lastStill.renderedAt >= 0.0) {
                result.lastBegunAfterReleaseMs = (lastStill.begunAt - releasedAt) * 1000.0;
                result.lastRenderMs = (lastStill.renderedAt - lastStill.begunAt) * 1000.0;
            }
        }
        result.decodes = double(codec::PictureReaderTotals().decoded - decoded) / kSteps;
        benchsupport::StopLaneUploadCount();
        result.uploads = double(benchsupport::LaneUploads() - uploaded) / kSteps;
        if (lane) {
            result.copies = double(lane->Copies() - copies) / kSteps;
            result.follows = double(lane->Follows() - follows) / kSteps;
        }
        // One more turn, so that the control's last paint is in the log.
        QCoreApplication::processEvents();
        if (stalls) {
            stalls->Print(stallMs);
            stalls.reset();
        }
        std::vector<double> lags, pictureLags;
        for (int step = 0; step < kSteps; ++step) {
            const std::size_t s = std::size_t(step);
            const auto paint = std::lower_bound(control.times.begin(), control.times.end(), handled[s]);
            lags.push_back((paint != control.times.end() ? *paint : Now(clock)) - due[s]);
            const double shown = pictures.FirstShowing(written[s], handled[s]);
            pictureLags.push_back((shown >= 0.0 ? shown : Now(clock)) - due[s]);
        }
        result.maxLag = *std::max_element(lags.begin(), lags.end());
        result.medianLag = Median(lags);
        result.maxPictureLag = *std::max_element(pictureLags.begin(), pictureLags.end());
        result.medianPictureLag = Median(pictureLags);
        result.dragMs = released - pressed;
        std::vector<double> toSnapshot, wake, render, handOver, paint;
        for (const auto& [picture, arrived] : arrivals) {
            const auto step = std::find(written.begin(), written.end(), picture.revision);
            const double shown = pictures.FirstShowing(picture.revision, arrived);
            if (step == written.end() || !picture.view || picture.askedAt < 0.0 || shown < 0.0)
                continue;
            const auto onClock = [&](double steadySeconds) {
                return steadySeconds * 1000.0 - steadyMinusClockMs;
            };
            toSnapshot.push_back(onClock(picture.askedAt) - handled[std::size_t(step - written.begin())]);
            wake.push_back(onClock(picture.begunAt) - onClock(picture.askedAt));
            render.push_back(onClock(picture.renderedAt) - onClock(picture.begunAt));
            handOver.push_back(arrived - onClock(picture.renderedAt));
            paint.push_back(shown - arrived);
        }
        if (EnvOr("LORVEX_DRAG_TIMELINE", 0) > 0)
            PrintTimeline(due, handled, written, arrivals, pictures, panePaints, steadyMinusClockMs);
        result.toSnapshotMs = Median(toSnapshot);
        result.wakeMs = Median(wake);
        result.renderMs = Median(render);
        result.handOverMs = Median(handOver);
        result.paintMs = Median(paint);
        result.stagedPictures = double(toSnapshot.size());
        result.picturesShown = pictures.NewPictures(pressed, released);
        if (lane) {
            result.started = double(lane->RendersStarted() - started) / kSteps;
            result.finished = double(lane->RendersFinished() - finished) / kSteps;
            const std::vector<viewer::LanePicture> taken = scene.LanePictures();
            const auto found =
                taken.empty() ? radiusOfRevision.end() : radiusOfRevision.upper_bound(taken.back().revision);
            result.lastPictureRadius =
                found != radiusOfRevision.begin() && !taken.empty() ? std::prev(found)->second : -1.0;
        } else {
            // On the program's thread every paint of the pane after a change is one render begun
            // and ended; the last one reads the document as it is.
            result.started = result.finished = double(panePaints.times.size()) / kSteps;
            result.lastPictureRadius = Radius();
        }
        common::CommandProcessor::Instance().GetUndoStack()->undo();
        while (!Settled() && clock.elapsed() < 240000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        result.residentMiB = ResidentMiB();
        result.inUseMiB = InUseMiB();
        ++drags;
        return result;
    }

    // One drag of the floor: the steps' values written at their due times between renders, the
    // newest rendered and painted, a render given up by the lane's rule when a newer step is due.
    FloorResult FloorDrag(FloorWidget& widget) {
        FloorResult result;
        const std::shared_ptr<glaro::Glaro> engine = document->GetGlaro();
        const glaro::GlaroViewPtr view = bareModel->View();
        QElapsedTimer clock;
        clock.start();
        std::vector<double> due(kSteps);
        for (int step = 0; step < kSteps; ++step)
            due[std::size_t(step)] = (step + 1) * kStepMs;
        std::vector<std::pair<double, int>> shown;
        const QMetaObject::Connection swapped = QObject::connect(
            &widget, &QOpenGLWidget::frameSwapped, [&] { shown.emplace_back(Now(clock), widget.painting); });
        int written = -1;
        int rendered = -1;
        double& lastRenderMs = floorRenderMs;
        bool gaveUpLast = false;
        const auto dueStep = [&] {
            int step = written;
            const double now = Now(clock);
            while (step + 1 < kSteps && due[std::size_t(step + 1)] <= now)
                ++step;
            return step;
        };
        while (clock.elapsed() < 60000) {
            if (const int step = dueStep(); step != written) {
                written = step;
                blur->Animation().SetStaticValue("radius",
                                                 project::PropertyValue(kStartRadius + Offset(step)));
            }
            if (rendered == kSteps - 1 && !shown.empty() && shown.back().second == kSteps - 1)
                break;
            if (written <= rendered) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                continue;
            }
            const int value = written;
            bareModel->HandOverToGlaro();
            const double begun = Now(clock);
            // As the lane's: before half the last render's time and not twice in a row while the value
            // moves; at once when the last step, the drag's end, is due.
            const auto giveUp = [&] {
                const int newest = dueStep();
                return newest > value && (newest == kSteps - 1 || (!gaveUpLast && lastRenderMs > 0.0 &&
                                                                   Now(clock) - begun < 0.5 * lastRenderMs));
            };
            if (!engine->Render(view, giveUp)) {
                ++result.givenUp;
                gaveUpLast = true;
                continue;
            }
            document->GetRenderContext()->MakeCurrent();
            glFinish();
            lastRenderMs = Now(clock) - begun;
            gaveUpLast = false;
            rendered = value;
            ++result.finished;
            const kcore::gl::KtTexturePtr texture = view->Canvas()->Texture();
            widget.texture = texture->Id();
            widget.target = texture->Target();
            widget.textureWidth = int(view->Canvas()->RenderedWidth());
            widget.textureHeight = int(view->Canvas()->RenderedHeight());
            widget.painting = value;
            const std::size_t swaps = shown.size();
            widget.update();
            while (shown.size() == swaps && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QObject::disconnect(swapped);
        std::vector<double> lags;
        for (int step = 0; step < kSteps; ++step) {
            double at = Now(clock);
            for (const auto& [time, value] : shown)
                if (time >= due[std::size_t(step)] && value >= step) {
                    at = time;
                    break;
                }
            lags.push_back(at - due[std::size_t(step)]);
        }
        result.maxLag = *std::max_element(lags.begin(), lags.end());
        result.medianLag = Median(lags);
        result.dragMs = due.back();
        for (const auto& [time, value] : shown)
            if (time <= due.back())
                ++result.pictures;
        blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
        return result;
    }

    struct PlaybackResult {
        int writes = 0;
        viewer::PlaybackStatistics statistics;
        double framesPassed = 0.0;
        double maxShownMs = -1.0;
        double medianShownMs = -1.0;
    };

    // Plays the shot from its start through the transport while a timer writes the Blur radius
    // with no notice, as a worker's result or a script would.
    PlaybackResult PlayWithWrites() {
        PlaybackResult result;
        viewer::PlaybackWidget* strip = viewer->Playback();
        shot->SetCurrentTimeIndicator(0);
        QTest::qWait(600);
        QElapsedTimer clock;
        clock.start();
        PictureLog pictures(pane, project, clock);
        std::vector<std::pair<double, std::uint64_t>> writes;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            blur->Animation().SetStaticValue("radius",
                                             project::PropertyValue(kStartRadius + 1 + int(writes.size())));
            writes.emplace_back(Now(clock), project->Revision());
        });
        QTest::mouseClick(static_cast<QWidget*>(strip->PlayButton()), Qt::LeftButton);
        const double playing = Now(clock);
        timer.start(kWriteEveryMs);
        while (Now(clock) - playing < kPlayMs && viewer->IsPlaying())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        timer.stop();
        const double stopped = Now(clock);
        viewer->StopPlayback();
        QCoreApplication::processEvents();
        result.writes = int(writes.size());
        result.statistics = pane->Scene()->PlaybackStatisticsSincePlay();
        result.framesPassed = (stopped - playing) / 1000.0 * shot->Settings().FrameRate();
        std::vector<double> shownAfter;
        for (const auto& [at, revision] : writes) {
            const double shown = pictures.FirstShowing(revision, at);
            if (shown >= 0.0 && shown <= stopped)
                shownAfter.push_back(shown - at);
        }
        if (!shownAfter.empty()) {
            result.maxShownMs = *std::max_element(shownAfter.begin(), shownAfter.end());
            result.medianShownMs = Median(shownAfter);
        }
        blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
        while (!Settled() && clock.elapsed() < 240000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return result;
    }

    // A wake-up's refresh of the pane's controls, as each step of the drag makes one: the median of
    // 20, in milliseconds.
    double ControlRefreshMs() {
        viewer::ControlManager& controls = pane->Scene()->ControlManager();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            controls.Refresh();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return Median(times);
    }

    Shot shotKind;
    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, kShotFrames);
    project::AssetLayerPtr layer;
    project::EffectInstancePtr blur;
    composition::CompositionModelPtr model;
    QTemporaryDir cache;
    std::shared_ptr<vimra::Vimra> vimra;
    QWidget window;
    composition::LayerTimelinePropertyTree* tree = nullptr;
    QWidget* scrubber = nullptr;
    viewer::ViewerPanelWidget* viewer = nullptr;
    viewer::ViewPtr pane;
    std::shared_ptr<viewer::CompositionViewModel> bareModel;
    double bareRenderMs = -1.0;
    // The floor's last render, from one drag to the next, as the lane keeps its last still's.
    double floorRenderMs = 0.0;
};

std::unique_ptr<Fixture> fixture;

// The fixture of that shot: the document holds one project at a time.
Fixture& FixtureOf(Shot shot) {
    if (!fixture || fixture->shotKind != shot) {
        fixture.reset();
        fixture = std::make_unique<Fixture>(shot);
    }
    return *fixture;
}

const char* LpThreads() {
    static const std::string threads = std::to_string(benchsupport::RasteriserThreads());
    return threads.c_str();
}

void Report(benchmark::State& state, const char* mode, const Fixture& f,
            const std::vector<DragResult>& runs) {
    if (runs.empty())
        return;
    DragResult worst = runs.front();
    for (const DragResult& r : runs)
        if (r.maxPictureLag > worst.maxPictureLag)
            worst = r;
    const double bare = f.bareRenderMs > 0.0 ? f.bareRenderMs : 1.0;
    state.counters["lag_max_ms"] = worst.maxLag;
    state.counters["lag_median_ms"] = worst.medianLag;
    state.counters["picture_lag_max_ms"] = worst.maxPictureLag;
    state.counters["picture_lag_median_ms"] = worst.medianPictureLag;
    state.counters["pictures_shown"] = worst.picturesShown;
    state.counters["bare_render_ms"] = f.bareRenderMs;
    state.counters["settled_ms"] = worst.settledMs;
    std::vector<double> settles, begun, lasted;
    double after = 0.0, busy = 0.0, givenUp = 0.0;
    for (const DragResult& r : runs) {
        settles.push_back(r.settledMs);
        begun.push_back(r.lastBegunAfterReleaseMs);
        lasted.push_back(r.lastRenderMs);
        after += r.rendersAfterRelease;
        busy += r.busyAtRelease;
        givenUp += r.givenUpAfterRelease;
    }
    const double everyBare = worst.picturesShown > 0 ? worst.dragMs / worst.picturesShown / bare : -1.0;
    std::printf(
        "drag %s %s LP%s: control lag %.1f ms max (%.1f median); picture lag %.0f ms max (%.0f median), %.2f "
        "and "
        "%.2f bare renders of %.0f ms; %.0f pictures shown during the drag of %.0f ms (one every %.2f bare "
        "renders); renders started %.2f, finished %.2f per step; last picture radius %.0f (dragged to %.0f); "
        "settled %.0f ms after the release (median %.0f; %.2f renders begun after it, one under way at it in "
        "%.0f drags, %.2f given up after it; the last picture's render begun %.0f ms after the release and "
        "lasting %.0f ms); decodes %.2f, lane uploads %.2f, lane copies %.2f and follows %.2f per step; "
        "resident %.0f MiB after the first of %zu drags of %d steps and %.0f MiB after the last, in use "
        "%.0f and %.0f MiB\n",
        mode, Name(f.shotKind), LpThreads(), worst.maxLag, worst.medianLag, worst.maxPictureLag,
        worst.medianPictureLag, worst.maxPictureLag / bare, worst.medianPictureLag / bare, f.bareRenderMs,
        worst.picturesShown, worst.dragMs, everyBare, worst.started, worst.finished, worst.lastPictureRadius,
        worst.draggedTo, worst.settledMs, Median(settles), after / double(runs.size()), busy,
        givenUp / double(runs.size()), Median(begun), Median(lasted), worst.decodes, worst.uploads,
        worst.copies, worst.follows, runs.front().residentMiB, runs.size(), kSteps, runs.back().residentMiB,
        runs.front().inUseMiB, runs.back().inUseMiB);
    if (worst.stagedPictures > 0)
        std::printf(
            "drag %s %s LP%s stages of %.0f pictures (median ms): write to snapshot %.1f, lane wake-up "
            "%.1f, render %.1f, hand-over %.1f, paint %.1f\n",
            mode, Name(f.shotKind), LpThreads(), worst.stagedPictures, worst.toSnapshotMs, worst.wakeMs,
            worst.renderMs, worst.handOverMs, worst.paintMs);
    std::fflush(stdout);
}

Shot ShotOf(const benchmark::State& state) {
    return state.range(0) == 0 ? Shot::One : Shot::Heavy;
}

void DragMode(benchmark::State& state, bool lane) {
    Fixture& f = FixtureOf(ShotOf(state));
    if (!f.scrubber) {
        state.SkipWithError("no Blur radius row");
        return;
    }
    f.ShowViewer(lane);
    std::vector<DragResult> runs;
    for (auto _ : state)
        runs.push_back(f.Drag());
    Report(state, lane ? "lane" : "inline", f, runs);
    const double refreshMs = f.ControlRefreshMs();
    state.counters["control_refresh_ms"] = refreshMs;
    std::printf("drag %s %s LP%s: the pane's control refresh %.3f ms per wake-up (median of 20)\n",
                lane ? "lane" : "inline", Name(f.shotKind), LpThreads(), refreshMs);
    std::fflush(stdout);
}

void LaneDrag(benchmark::State& state) {
    DragMode(state, true);
}
void InlineDrag(benchmark::State& state) {
    DragMode(state, false);
}

void FloorDrag(benchmark::State& state) {
    Fixture& f = FixtureOf(ShotOf(state));
    if (!f.blur) {
        state.SkipWithError("no Blur plug-in");
        return;
    }
    // The window's pane would render each write on its lane beside the floor: it goes while the
    // floor runs. The floor's widget takes the pane's size.
    const QSize size = f.pane ? f.pane->Widget()->viewport()->size() : QSize(960, 540);
    f.window.hide();
    FloorWidget widget;
    widget.resize(size);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        std::fprintf(stderr, "the floor's widget was not shown: nothing is painted\n");
    QTest::qWait(200);
    std::vector<FloorResult> runs;
    for (auto _ : state)
        runs.push_back(f.FloorDrag(widget));
    widget.hide();
    f.window.show();
    if (!QTest::qWaitForWindowExposed(&f.window))
        std::fprintf(stderr, "the window was not shown again\n");
    if (runs.empty())
        return;
    // The worst drag, as the lane's line reports.
    const FloorResult worst =
        *std::max_element(runs.begin(), runs.end(),
                          [](const FloorResult& a, const FloorResult& b) { return a.maxLag < b.maxLag; });
    const double bare = f.bareRenderMs > 0.0 ? f.bareRenderMs : 1.0;
    state.counters["picture_lag_max_ms"] = worst.maxLag;
    state.counters["picture_lag_median_ms"] = worst.medianLag;
    state.counters["bare_render_ms"] = f.bareRenderMs;
    std::printf(
        "drag floor %s LP%s: picture lag %.0f ms max (%.0f median), %.2f and %.2f bare renders of %.0f "
        "ms; %d pictures shown during the drag of %.0f ms; renders finished %.2f and given up %.2f per "
        "step (a %d x %d widget)\n",
        Name(f.shotKind), LpThreads(), worst.maxLag, worst.medianLag, worst.maxLag / bare,
        worst.medianLag / bare, f.bareRenderMs, worst.pictures, worst.dragMs, double(worst.finished) / kSteps,
        double(worst.givenUp) / kSteps, size.width(), size.height());
    std::fflush(stdout);
}

void PlaybackWrites(benchmark::State& state) {
    Fixture& f = FixtureOf(ShotOf(state));
    if (!f.blur || !f.vimra) {
        state.SkipWithError("no Blur plug-in or no playback engine");
        return;
    }
    f.ShowViewer(true);
    Fixture::PlaybackResult result;
    for (auto _ : state)
        result = f.PlayWithWrites();
    const viewer::PlaybackStatistics& s = result.statistics;
    state.counters["writes"] = result.writes;
    state.counters["frames_shown"] = double(s.framesShown);
    state.counters["frames_dropped"] = double(s.framesDropped);
    state.counters["stale"] = double(s.staleFrames);
    state.counters["shown_after_write_median_ms"] = result.medianShownMs;
    std::printf(
        "playback-writes %s LP%s: %d writes, frames shown %lld, dropped %lld, stale %lld of %.0f the clock "
        "passed; a write's picture shown %.0f ms max (%.0f median) after it, %.2f bare renders of %.0f "
        "ms median\n",
        Name(f.shotKind), LpThreads(), result.writes, static_cast<long long>(s.framesShown),
        static_cast<long long>(s.framesDropped), static_cast<long long>(s.staleFrames), result.framesPassed,
        result.maxShownMs, result.medianShownMs,
        f.bareRenderMs > 0.0 ? result.medianShownMs / f.bareRenderMs : -1.0, f.bareRenderMs);
    std::fflush(stdout);
}

void BareEngineRenders(benchmark::State& state) {
    Fixture& f = FixtureOf(ShotOf(state));
    if (!f.blur) {
        state.SkipWithError("no Blur plug-in");
        return;
    }
    const std::shared_ptr<glaro::Glaro> engine = f.document->GetGlaro();
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            f.blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius + step));
            f.bareModel->HandOverToGlaro();
            engine->Render(f.bareModel->View());
        }
        f.document->GetRenderContext()->MakeCurrent();
        glFinish();
    }
    f.blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
    state.counters["s_per_render"] = benchmark::Counter(
        double(state.iterations()) * kSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RegisterDrags() {
    for (const Shot shot : Shots()) {
        const int arg = shot == Shot::One ? 0 : 1;
        for (const auto& [name, run] :
             {std::pair{"LaneDrag", &LaneDrag}, std::pair{"InlineDrag", &InlineDrag},
              std::pair{"FloorDrag", &FloorDrag}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(arg)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(kRuns);
        benchmark::RegisterBenchmark("PlaybackWrites", PlaybackWrites)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BareEngineRenders", BareEngineRenders)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchsupport::PrepareApplicationEnvironment();
    // The shots' fixtures are costly to make: each shot's benchmarks run one after another.
    std::vector<char*> args(argv, argv + argc);
    std::string inOrder = "--benchmark_enable_random_interleaving=false";
    args.push_back(inOrder.data());
    int count = int(args.size());
    args.push_back(nullptr);
    if (!benchsupport::InitializeInterleaved(count, args.data()))
        return 1;
    const auto app = benchsupport::StartApplication(argc, argv, "app_viewer_drag_bench");
    if (!app)
        return 1;
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);
    RegisterDrags();
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    std::printf("lane in all drags: %llu uploads, %llu textures made without pixels\n",
                static_cast<unsigned long long>(benchsupport::LaneUploads()),
                static_cast<unsigned long long>(benchsupport::LaneTextureAllocations()));
    return 0;
}
