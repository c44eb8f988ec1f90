// The edit and effects screen of the real main window over a project opened from disk (an editor
// sequence with a red plate at 10 s, a composite shot with a plane), as a person uses it: every key
// of the program's shortcut table pressed where the table gives it, the viewer's transport keys,
// and the viewer's picture after edits under the stopped playhead. A failing test leaves a picture
// of the window beside its output.

#include "MainWindowFixture.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "ToolMedia.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <common/timeline/TimelineConversions.h>
#include <composition/CompositionPanel.h>
#include <composition/LayerTimelineGpxView.h>
#include <docking/WindowSystemModel.h>
#include <kit/ShortcutsController.h>
#include <media/MediaPanelWidget.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/ScreenType.h>
#include <model/SequenceMetaTypes.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/MediaPanel.h>
#include <panels/SequenceTimelinePanel.h>
#include <panels/ViewerPanel.h>
#include <screens/EffectsScreen.h>
#include <sequence/ObjectGpxItems.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/TimelineGpxView.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackControllers.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>
#include <window/EventFilter.h>
#include <window/MainAppWindow.h>
#include <window/ScreenManager.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <vimra/Vimra.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <functional>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

constexpr int kPlateStart = 250; // 10 s at 25 frames per second
constexpr int kPlateLength = 125;

class EditingRoad : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        qApp->installEventFilter(&filter);
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
        ASSERT_TRUE(folder.isValid());
        // As the program starts it.
        ASSERT_EQ(document->GetVimra()->InitializePlaybackEngine(nullptr), 0);
        {
            const auto made = project::Project::Create(document->GetPluginManager());
            made->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 500));
            const auto red =
                project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
            made->Assets().AddAsset(red);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(red));
            // The plate is a movie of a red picture, read and decoded as any movie.
            const QString movie = folder.filePath(QStringLiteral("plate.mp4"));
            std::string errors;
            ASSERT_TRUE(
                mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "color=c=red:s=320x256:r=25:d=6", "-c:v",
                                          "libx264", "-pix_fmt", "yuv444p", movie.toStdString()},
                                         &errors))
                << errors;
            const project::AssetPtr plate = made->Media().CreateMediaAsset(movie.toStdWString());
            ASSERT_TRUE(plate);
            made->Assets().AddAsset(plate);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(plate));
            const project::EditorSequencePtr sequence = made->Sequence();
            const auto clip = project::VisualObject::Create(plate, sequence);
            clip->SetName(L"Plate");
            clip->SetEndFrame(kPlateStart + kPlateLength);
            project::AbstractSequenceTrack& track = *sequence->VideoTracks()[0];
            track.Objects().Insert(clip, kPlateStart);
            clip->SetParentTrackID(track.ID());
            plate->AddInstance(project::AssetInstanceWeakPtr(clip));
            clipId = clip->ID();
            const auto shot =
                project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 50);
            shot->Settings().SetPixelAspectRatio(project::PAR_Square);
            const auto layer = project::AssetLayer::Create(red);
            layer->SetParentComposition(shot);
            layer->SetEndFrame(shot->Settings().FrameCount());
            shot->AddLayer(layer);
            made->Assets().AddAsset(shot);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
            shotId = shot->ID();
            ASSERT_EQ(
                WriteProjectFile(folder.filePath("road.lvjp"), made, QString(), QString(), QString(), "2"),
                ProjectFileOk);
        }
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.SlotLoadProject(folder.filePath("road.lvjp"));
        ASSERT_NE(document->GetProject(), nullptr) << (messages.empty() ? "" : messages.front());
        ShowEffectsScreen();
        screen = window.findChild<EffectsScreen*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                viewer = window.findChild<viewer::ViewerPanelWidget*>();
                return viewer != nullptr && viewer->isVisible() && viewer->Controller() != nullptr &&
                       !viewer->Controller()->Panes().empty();
            },
            8000))
            << "the effects screen shows the sequence in the viewer";
        ASSERT_TRUE(MakeActive());
    }
    ::testing::AssertionResult MakeActive() {
        window.raise();
        return kittest::Activate(window);
    }
    // A key as the window system gives it to the program's window.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // A click as a person makes one, which gives the keys to the panel under it.
    void Click(QWidget* target, const QPoint& where) {
        QTest::mouseClick(target, Qt::LeftButton, {}, where);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        qApp->removeEventFilter(&filter);
        apptest::MainWindowFixture::TearDown();
    }

    void ShowEffectsScreen() {
        window.Model()->SetCurrentScreen(ScreenTypeEffects);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
    }
    template <class T> T* Panel(PanelType type) const {
        return qobject_cast<T*>(screen->GetPanelManager()->Panel(type));
    }
    project::EditorSequencePtr Sequence() const { return document->GetProject()->Sequence(); }
    project::VisualObjectPtr Clip() const {
        project::VisualObjectPtr found;
        for (const auto& track : Sequence()->VideoTracks())
            track->Objects().ForEach([&](const project::SequenceObjectPtr& object) {
                if (object->ID() == clipId)
                    found = std::dynamic_pointer_cast<project::VisualObject>(object);
            });
        return found;
    }
    sequence::TimelineGpxView* VideoTimeline() const {
        return Panel<SequenceTimelinePanel>(PanelTypeSequenceTimeline)->Editor()->VideoTimeline();
    }
    QWidget* ViewerPane() const { return viewer->Controller()->Panes().front()->Widget()->viewport(); }
    // A colour of the sequence's frame as the pane draws it.
    QColor ViewerCentre() const {
        auto* viewport = static_cast<QOpenGLWidget*>(ViewerPane());
        const QImage picture = viewport->grabFramebuffer();
        // Off the middle, where a selected clip's handles are drawn.
        return picture.isNull() ? QColor()
                                : picture.pixelColor(picture.width() * 5 / 8, picture.height() * 5 / 8);
    }
    ::testing::AssertionResult ViewerShows(const QColor& want) const {
        QColor got;
        const bool seen = kittest::WaitFor(
            [&] {
                got = ViewerCentre();
                return std::abs(got.red() - want.red()) <= 24 && std::abs(got.green() - want.green()) <= 24 &&
                       std::abs(got.blue() - want.blue()) <= 24;
            },
            4000);
        if (seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the viewer shows " << got.name().toStdString() << ", not " << want.name().toStdString();
    }

    ui::EventFilter filter;
    MainAppWindow window;
    QTemporaryDir folder;
    kcore::KtID clipId;
    kcore::KtID shotId;
    EffectsScreen* screen = nullptr;
    viewer::ViewerPanelWidget* viewer = nullptr;
};

// Where the table gives a key: the panel a person clicks before pressing it.
enum class Place { Window, SequenceTimeline, ShotTimeline, Media, SequenceViewer, ShotViewer };

const char* PlaceName(Place place) {
    switch (place) {
    case Place::Window:
        return "the window";
    case Place::SequenceTimeline:
        return "the sequence timeline";
    case Place::ShotTimeline:
        return "the shot's timeline";
    case Place::Media:
        return "the media panel";
    case Place::SequenceViewer:
        return "the viewer on the sequence";
    case Place::ShotViewer:
        return "the viewer on the shot";
    }
    return "";
}

// The table's groups by identifier range, as the table file lays them out.
std::vector<Place> PlacesOf(int id) {
    if (id < 1000)
        return {Place::Window}; // general keys and the effects screen's
    if (id < 2000)
        return {Place::SequenceTimeline, Place::ShotTimeline}; // every timeline
    if (id < 3000)
        return {Place::SequenceTimeline};
    if (id < 4000)
        return {Place::ShotTimeline};
    if (id < 5000)
        return {Place::Media};
    if (id >= 5003 && id <= 5005) // the viewer's transport, which its timeline serves too
        return {Place::SequenceViewer, Place::ShotViewer, Place::SequenceTimeline, Place::ShotTimeline};
    if (id <= 5005)
        return {Place::SequenceViewer, Place::ShotViewer}; // tools and transport of both
    if (id < 6000)
        return {Place::ShotViewer}; // text, mask and orbit tools: a shot's only
    return {Place::Window};         // screens
}

// A key that another identifier serves where this one's is given: the viewer shares the current
// timeline's play/pause, which plays the viewer.
int ServedBy(int id) {
    return id == ShortcutPlayForwardsOrPause ? ShortcutTimelinePlayForwardsOrPause : id;
}

// Ripple, roll and time stretch: the table keeps keys for them, but the sequence timeline has no
// such tools.
const QSet<int> kNoSuchTool = {ShortcutSequenceRippleTool, ShortcutSequenceRollTool,
                               ShortcutSequenceTimeStretchTool};

// Pressed last, in this order: they leave the screen or the window.
bool LeavesTheScreen(int id) {
    return id == 7 || (id >= 6000 && id < 7000);
}

TEST_F(EditingRoad, EveryKeyOfTheShortcutTableRunsItsActionWhereTheTableGivesIt) {
    apptest::ScriptedPrompts prompts;
    screen->SlotOpenCompositionPanel(shotId);
    ASSERT_TRUE(
        kittest::WaitFor([&] { return screen->GetPanelManager()->FindPanel(shotId) != nullptr; }, 5000));
    auto* shotPanel = qobject_cast<CompositionTimelinePanel*>(screen->GetPanelManager()->FindPanel(shotId));
    ASSERT_NE(shotPanel, nullptr);
    ShortcutsController& shortcuts = *document->GetShortcutsController();
    // One edit to take back, so that undo and redo have something to do.
    Clip()->SetName(L"Plate");
    CommandProcessor::Instance().GetUndoStack()->push(new QUndoCommand(QStringLiteral("Edit")));

    // Dialogs and menus an action opens are closed as a person would, so that the walk goes on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);

    // A click on the place, as a person makes the panel the one keys go to; the viewer shows what
    // the timeline clicked last holds.
    const auto clickOn = [&](Place place) {
        const bool onShot = place == Place::ShotTimeline || place == Place::ShotViewer;
        if (onShot)
            screen->SlotOpenCompositionPanel(shotId);
        else
            screen->SlotSetCurrentPanel(PanelTypeSequenceTimeline);
        QCoreApplication::processEvents();
        QWidget* timeline =
            onShot ? shotPanel->Timeline()->LayerTimeline()->viewport() : VideoTimeline()->viewport();
        // A press on the empty part under the rows: it picks nothing and moves no playhead.
        const auto clickEmpty = [&](QWidget* target) {
            Click(target, QPoint(target->width() / 2, target->height() - 4));
        };
        clickEmpty(timeline);
        if (place == Place::Media) {
            screen->SlotSetCurrentPanel(PanelTypeMedia);
            QCoreApplication::processEvents();
            clickEmpty(Panel<MediaPanel>(PanelTypeMedia)->Widget());
        } else if (place == Place::SequenceViewer || place == Place::ShotViewer) {
            ASSERT_TRUE(kittest::WaitFor([&] {
                return viewer->Controller()->Kind() ==
                       (onShot ? viewer::ViewModelType::Composition : viewer::ViewModelType::Sequence);
            }));
            // The selection tool, as a person picks it again: the text tool keeps letters for the text.
            viewer->ToolBar()->ToolActions()[0]->trigger();
            Click(ViewerPane(), QPoint(10, 10));
        }
    };

    const QList<std::int32_t> table = shortcuts.ShortcutIds();
    std::vector<int> ids(table.begin(), table.end());
    std::sort(ids.begin(), ids.end(), [](int a, int b) {
        return LeavesTheScreen(a) != LeavesTheScreen(b) ? LeavesTheScreen(b) : a < b;
    });
    ASSERT_GT(ids.size(), 90u) << "the built-in table is read";
    int pressed = 0;
    for (const int id : ids) {
        const QList<QKeySequence> sequences = shortcuts.Sequences(id);
        for (const Place place : PlacesOf(id)) {
            for (const QKeySequence& sequence : sequences) {
                SCOPED_TRACE(::testing::Message()
                             << "shortcut " << id << " \"" << sequence.toString().toStdString() << "\" in "
                             << PlaceName(place));
                ShowEffectsScreen();
                // A dialog that an earlier action opened and the walk closed may have kept the focus.
                ASSERT_TRUE(MakeActive());
                ASSERT_NO_FATAL_FAILURE(clickOn(place));
                if (kNoSuchTool.contains(id))
                    continue;
                const QList<QAction*> actions = shortcuts.Actions(ServedBy(id));
                if (actions.isEmpty()) {
                    ADD_FAILURE() << "no action is registered for it";
                    continue;
                }
                std::vector<std::unique_ptr<QSignalSpy>> spies;
                for (QAction* action : actions)
                    spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
                const QKeyCombination key = sequence[0];
                Press(key.key(), key.keyboardModifiers());
                int ran = 0;
                for (const auto& spy : spies)
                    ran += int(spy->count());
                std::string states;
                for (QAction* action : actions)
                    states += (action->isEnabled() ? " enabled" : " disabled") +
                              std::string(action->isVisible() ? " visible " : " hidden ") +
                              std::to_string(action->shortcuts().size()) + " keys;";
                EXPECT_EQ(ran, 1) << "its action runs once; its actions:" << states;
                ++pressed;
            }
        }
    }
    EXPECT_GT(pressed, 100);
}

// The viewer's transport keys, pressed in the viewer or in the timeline it shows.
TEST_F(EditingRoad, JPlaysBackwardsKPausesAndLPlaysForwardsInTheViewer) {
    viewer::PlaybackWidget* strip = viewer->Playback();
    const project::EditorSequencePtr sequence = Sequence();
    const std::pair<const char*, std::function<void()>> places[] = {
        {"the viewer",
         [&] {
             // A click on the viewer's picture makes it the panel keys go to.
             Click(ViewerPane(), QPoint(10, 10));
             ASSERT_TRUE(
                 kittest::WaitFor([&] { return Panel<ViewerPanel>(PanelTypeViewer)->IsActivePanel(); }));
         }},
        {"the timeline",
         [&] {
             // A press on the empty part under the rows: it picks nothing and moves no playhead.
             QWidget* area = VideoTimeline()->viewport();
             Click(area, QPoint(area->width() / 2, area->height() - 4));
             ASSERT_TRUE(kittest::WaitFor(
                 [&] { return Panel<SequenceTimelinePanel>(PanelTypeSequenceTimeline)->IsActivePanel(); }));
         }},
    };
    for (const auto& [name, focus] : places) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(focus());
        strip->Controller()->SetCurrentTimeIndicator(100, 1);
        Press(Qt::Key_J);
        ASSERT_TRUE(strip->IsPlayingBackwards()) << "j plays backwards";
        ASSERT_TRUE(kittest::WaitFor([&] { return sequence->CurrentTimeIndicator() <= 95; }, 3000))
            << "the playhead runs back: " << sequence->CurrentTimeIndicator();
        Press(Qt::Key_K);
        EXPECT_FALSE(strip->IsPlaying()) << "k pauses";
        const int paused = sequence->CurrentTimeIndicator();
        QTest::qWait(200);
        EXPECT_EQ(sequence->CurrentTimeIndicator(), paused) << "paused, the playhead stays";
        Press(Qt::Key_K);
        EXPECT_FALSE(strip->IsPlaying()) << "k only ever pauses";

        // The strip takes no new start within half a second of a stop.
        QTest::qWait(600);
        Press(Qt::Key_L);
        EXPECT_TRUE(strip->IsPlaying()) << "l plays forwards";
        EXPECT_FALSE(strip->IsPlayingBackwards());
        Press(Qt::Key_L);
        EXPECT_TRUE(strip->IsPlaying()) << "l again keeps playing forwards";
        Press(Qt::Key_J);
        EXPECT_TRUE(strip->IsPlayingBackwards()) << "j turns forward playback round";
        Press(Qt::Key_K);
        EXPECT_FALSE(strip->IsPlaying());

        // Backwards playback stops by itself at the first frame.
        strip->Controller()->SetCurrentTimeIndicator(3, 1);
        Press(Qt::Key_J);
        EXPECT_TRUE(kittest::WaitFor([&] { return !strip->IsPlaying(); }, 2000));
        EXPECT_EQ(sequence->CurrentTimeIndicator(), 0);
        QTest::qWait(600);
    }
}

TEST_F(EditingRoad, EveryEditThatChangesThePictureUnderTheStoppedPlayheadRedrawsTheViewer) {
    sequence::TimelineGpxView* timeline = VideoTimeline();
    QWidget* area = timeline->viewport();
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    ASSERT_EQ(Sequence()->CurrentTimeIndicator(), 0);
    ASSERT_TRUE(ViewerShows(Qt::black)) << "nothing lies under the playhead at first";

    const auto clipItem = [&]() -> QGraphicsItem* {
        for (QGraphicsItem* item : timeline->scene()->items())
            if (item->type() == sequence::VisualObjGpxItem::ItemType &&
                item->data(kItemIdDataKey).value<kcore::KtID>() == clipId)
                return item;
        return nullptr;
    };
    // A frame of the clip's row in the area's pixels.
    const auto pointAt = [&](double frame) {
        const QGraphicsItem* root = timeline->RootItem();
        const double x = root->mapToScene(QPointF(frame * kPixelsPerFrame, 0)).x();
        return timeline->mapFromScene(QPointF(x, clipItem()->sceneBoundingRect().center().y()));
    };
    // A clip carried across the area goes through the window system's drag and drop: the drag is
    // carried to the area as the server would deliver it there.
    apptest::ScriptedRunner runner;
    const auto drag = [&](const QPoint& from, const QPoint& to) {
        runner.deliver = [&, from, to](const QMimeData& data) {
            return apptest::ScriptedRunner::DeliverDrag(area, data, {from, (from + to) / 2, to});
        };
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(area, from + (to - from) * step / 8);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    };
    const auto keyOnTimeline = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        Click(area, pointAt(Clip()->StartFrame() + kPlateLength / 2));
        Press(key, modifiers);
    };

    struct Step {
        const char* edit;
        std::function<void()> make;
        QColor shown;
    };
    const std::vector<Step> steps = {
        {"the clip dragged from 10 s to the start",
         [&] {
             const double middle = Clip()->StartFrame() + kPlateLength / 2.0;
             drag(pointAt(middle), pointAt(middle - kPlateStart));
         },
         Qt::red},
        {"undo", [&] { keyOnTimeline(Qt::Key_Z, Qt::ControlModifier); }, Qt::black},
        {"redo", [&] { keyOnTimeline(Qt::Key_Y, Qt::ControlModifier); }, Qt::red},
        {"its start trimmed past the playhead",
         [&] { drag(pointAt(Clip()->StartFrame() + 0.3), pointAt(Clip()->StartFrame() + 20.3)); }, Qt::black},
        {"the trim undone", [&] { keyOnTimeline(Qt::Key_Z, Qt::ControlModifier); }, Qt::red},
        {"the clip deleted", [&] { keyOnTimeline(Qt::Key_Delete, Qt::NoModifier); }, Qt::black},
        {"the deletion undone", [&] { stack.undo(); }, Qt::red},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.edit);
        const int before = stack.index();
        step.make();
        EXPECT_NE(stack.index(), before) << "the edit was made";
        EXPECT_EQ(Sequence()->CurrentTimeIndicator(), 0) << "the playhead stays";
        EXPECT_TRUE(ViewerShows(step.shown));
    }
}

} // namespace
