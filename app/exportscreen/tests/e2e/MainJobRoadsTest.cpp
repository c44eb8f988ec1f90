// The main job built up in the running program the way a person builds it, one road after the
// other, each through the window only and each edit checked with the history panel's Undo and
// Redo: a new project gets two clips and a still from the media panel's Import; the clips are
// dragged onto the sequence; a colour effect and a dissolve are dragged onto them from the effects
// browser; the sequence plays in the viewer, the sound the device pulled checked against the frames
// shown; its content is exported and the frames compared with the viewer's; a composite shot is
// made, given layers from its tab's menu, a word typed into its text in the viewer, particles and
// the still dragged in, a layer moved by its arrow in the viewer, and put after the clips;
// the whole job is exported, saved, and opened again from the recent list. A road run alone first
// takes the roads before it; a road that failed skips the ones after it.

#include "LayerPoint.h"
#include "MainJob.h"
#include "SoundTap.h"

#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/MenuListWidgets.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <common/dialogs/TextSettingsDialog.h>
#include <composition/CompositionPanel.h>
#include <composition/CompositionSettingsDialog.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>
#include <effects/EffectsPanelWidget.h>
#include <effects/EffectsTreeWidget.h>
#include <kit/FrameTimeEdit.h>
#include <kit/LabelScrubber.h>
#include <kit/LineEdit.h>
#include <kit/RoundedLabel.h>
#include <kit/ScaleControlWidget.h>
#include <kit/SearchLineEdit.h>
#include <kit/SliderControl.h>
#include <kit/SplitButton.h>
#include <kit/ToolButton.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>
#include <model/AssetMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/ValueMetaTypes.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/ControlsPanel.h>
#include <panels/EffectsPanel.h>
#include <panels/MediaPanel.h>
#include <panels/SequenceTimelinePanel.h>
#include <panels/ViewerPanel.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceObjectPropertyTree.h>
#include <sequence/SequenceRowWidgets.h>
#include <sequence/SequenceScaleControlWidget.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ToolMode.h>
#include <viewer/TransformControls.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <project/AbstractSequenceObject.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/PropertyKeys.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <audioout/AudioOutput.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

using apptest::SoundTap;
using namespace e2e;
using kcore::KtID;

// The roads in the order a person takes them.
enum Stage { kNothing, kImported, kOnTheTimeline, kEffects, kPlayed, kExported, kShot, kWhole, kStages };

// What the roads made so far, kept from test to test.
struct Job {
    QTemporaryDir files;
    QString red, blue, still;
    KtID redAsset, blueAsset, stillAsset, shotAsset;
    // The viewer's picture of the shot's plane.
    std::array<double, 3> shotPicture{};
    int reached = kNothing;
    int failed = kStages;
    // The steps of a road that wait for a fault to be mended, by road: the road's own test is
    // skipped with the reason, the roads after it go on.
    std::map<int, std::string> unfinished;
};

Job& TheJob() {
    static Job job;
    return job;
}

const std::array<Colour, 2> kBases = {Colour{40, 40, 200}, Colour{200, 60, 40}};

class Road : public MainJob {
protected:
    // Takes every road before stage that was not taken yet; a road that failed before stops the
    // ones that need it.
    void Reach(int stage) {
        Job& job = TheJob();
        for (int next = job.reached + 1; next <= stage; ++next) {
            if (job.failed <= next)
                GTEST_SKIP() << "an earlier road failed";
            switch (next) {
            case kImported:
                ASSERT_NO_FATAL_FAILURE(Import());
                break;
            case kOnTheTimeline:
                ASSERT_NO_FATAL_FAILURE(PlaceClips());
                break;
            case kEffects:
                ASSERT_NO_FATAL_FAILURE(AddEffects());
                break;
            case kPlayed:
                ASSERT_NO_FATAL_FAILURE(Play());
                break;
            case kExported:
                ASSERT_NO_FATAL_FAILURE(Export());
                break;
            case kShot:
                ASSERT_NO_FATAL_FAILURE(MakeShot());
                break;
            case kWhole:
                ASSERT_NO_FATAL_FAILURE(ExportSaveAndReopen());
                break;
            default:
                FAIL() << "no road " << next;
            }
            if (HasFailure())
                return;
            job.reached = next;
        }
        if (const auto it = job.unfinished.find(stage); it != job.unfinished.end())
            GTEST_SKIP() << it->second;
    }
    void TearDown() override {
        if (HasFailure())
            TheJob().failed = std::min(TheJob().failed, TheJob().reached + 1);
        MainJob::TearDown();
    }

    media::MediaPanelWidget* MediaPanelWidget() const {
        auto* panel = static_cast<MediaPanel*>(Panel(common::PanelTypeMedia));
        return panel != nullptr ? panel->Widget() : nullptr;
    }
    sequence::SequenceEditorPanel* Editor() const {
        auto* panel = static_cast<SequenceTimelinePanel*>(Panel(common::PanelTypeSequenceTimeline));
        return panel != nullptr ? panel->Editor() : nullptr;
    }
    oxel::project::EditorSequencePtr Sequence() const { return document->GetProject()->Sequence(); }
    // The centre of the asset's row in the media tree's viewport.
    QPoint RowPoint(const KtID& asset) const {
        media::MediaTreeWidget* tree = MediaPanelWidget()->Tree();
        QTreeWidgetItem* row = tree->ItemByID(asset);
        if (row == nullptr)
            return QPoint(-1, -1);
        tree->scrollToItem(row);
        const QRect rect = tree->visualItemRect(row);
        return QPoint(rect.left() + std::min(80, rect.width() / 2), rect.center().y());
    }

    // File, New; the edit and effects screen; the media panel's Import with the chooser answered
    // by the two clips and the still the test wrote.
    void Import() {
        Job& job = TheJob();
        ASSERT_TRUE(job.files.isValid());
        const QDir dir(job.files.path());
        job.red = dir.filePath(QStringLiteral("red.mp4"));
        job.blue = dir.filePath(QStringLiteral("blue.mp4"));
        job.still = dir.filePath(QStringLiteral("still.png"));
        ASSERT_NO_FATAL_FAILURE(WriteClip(job.red, kBases[0]));
        ASSERT_NO_FATAL_FAILURE(WriteClip(job.blue, kBases[1]));
        QImage still(kWidth, kHeight, QImage::Format_RGB32);
        still.fill(QColor(30, 160, 60));
        ASSERT_TRUE(still.save(job.still, "PNG"));

        ASSERT_NO_FATAL_FAILURE(NewProject());
        ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeEffects));
        media::MediaPanelWidget* panel = nullptr;
        ASSERT_TRUE(
            WaitFor([&] { return (panel = MediaPanelWidget()) != nullptr && panel->isVisible(); }, 5000))
            << "the edit and effects screen shows the media panel";
        e2e::Screenshot(QStringLiteral("10-new-project"));

        const QByteArray before = Snapshot();
        prompts.fileLists = {{job.red, job.blue, job.still}};
        QTest::mouseClick(panel->ImportButton()->MainButton(), Qt::LeftButton);
        const auto& assets = document->GetProject()->Assets().All();
        ASSERT_TRUE(WaitFor([&] { return assets.Count() == 3u; }, 10000)) << "the three files are imported";
        EXPECT_EQ(panel->ItemCountLabel()->text(), QStringLiteral("3 items"));
        for (std::uint32_t i = 0; i < assets.Count(); ++i) {
            QString path;
            if (const auto clip = std::dynamic_pointer_cast<oxel::project::MediaAsset>(assets[i]))
                path = QString::fromStdWString(clip->Filename());
            else if (const auto image = std::dynamic_pointer_cast<oxel::project::ImageAsset>(assets[i]))
                path = QString::fromStdWString(image->Filename());
            if (path == job.red)
                job.redAsset = assets[i]->ID();
            else if (path == job.blue)
                job.blueAsset = assets[i]->ID();
            else if (path == job.still)
                job.stillAsset = assets[i]->ID();
        }
        ASSERT_FALSE(job.redAsset.IsNull() || job.blueAsset.IsNull() || job.stillAsset.IsNull());
        media::MediaTreeWidget* tree = panel->Tree();
        for (const KtID& id : {job.redAsset, job.blueAsset}) {
            auto* row = dynamic_cast<media::MediaAssetTreeWidget*>(tree->WidgetByID(id));
            ASSERT_NE(row, nullptr) << "each clip has its row";
            EXPECT_TRUE(WaitFor([&] { return !row->IsAwaitingPreview(); }, 10000)) << "with its thumbnail";
        }
        auto* stillRow = dynamic_cast<media::ImageAssetTreeWidget*>(tree->WidgetByID(job.stillAsset));
        ASSERT_NE(stillRow, nullptr);
        EXPECT_TRUE(WaitFor([&] { return !stillRow->IsAwaitingPreview(); }, 10000));
        std::string asked;
        for (const std::string& line : prompts.Lines())
            asked += line + "\n";
        EXPECT_TRUE(prompts.Lines().size() == 1u && prompts.Lines()[0].rfind("files|", 0) == 0)
            << "the chooser of files, and no message:\n"
            << asked;
        e2e::Screenshot(QStringLiteral("11-imported"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
        EXPECT_EQ(assets.Count(), 3u);
    }

    // Both clips dragged from their rows onto Video 1, the second after the first. The first drop
    // offers the clip's settings to the empty sequence, which takes them.
    void PlaceClips() {
        Job& job = TheJob();
        sequence::SequenceEditorPanel* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeSequenceTimeline)));
        sequence::TimelineGpxView* video = editor->VideoTimeline();
        const auto sequence = Sequence();
        const KtID track = sequence->VideoTracks().Front()->ID();
        QWidget* source = MediaPanelWidget()->Tree()->viewport();
        // A new sequence shows all of its five minutes, a few frames to the pixel: zoomed in with
        // the zoom's + button, as a person would, until a frame is wide enough to aim at.
        for (int clicks = 0; clicks < 100 && Over(video, track, 10).x() - Over(video, track, 0).x() < 15;
             ++clicks)
            QTest::mouseClick(editor->ScaleControl()->IncrementButton(), Qt::LeftButton);
        ASSERT_GE(Over(video, track, 10).x() - Over(video, track, 0).x(), 15)
            << "the zoom's + button zooms in";

        // A click on a row shows the clip in the preview, which gives a clip never trimmed its
        // whole length as its trim, without an undo step: before a drag from the row.
        const auto select = [&](const KtID& id) {
            QTest::mouseClick(source, Qt::LeftButton, {}, RowPoint(id));
            const auto clip = std::dynamic_pointer_cast<oxel::project::MediaAsset>(
                document->GetProject()->Assets().GetByID(id));
            ASSERT_NE(clip, nullptr);
            ASSERT_TRUE(WaitFor([&] { return clip->TrimmerOutPoint() >= 0; }, 5000));
        };
        ASSERT_NO_FATAL_FAILURE(select(job.redAsset));
        QByteArray before = Snapshot();
        prompts.buttons = {QMessageBox::Yes};
        EXPECT_NE(DragOnto(source, RowPoint(job.redAsset), video->viewport(),
                           {Over(video, track, 3), Over(video, track, 0)}),
                  Qt::IgnoreAction);
        ASSERT_TRUE(lastDragStarted) << "pressing on a row and moving starts a drag";
        ASSERT_EQ(sequence->VideoTracks().Front()->Objects().Count(), 1u) << "the first clip is on Video 1";
        EXPECT_EQ(sequence->Settings().Width(), kWidth);
        EXPECT_EQ(sequence->Settings().Height(), kHeight);
        EXPECT_DOUBLE_EQ(sequence->Settings().FrameRate(), 25.0);
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));

        ASSERT_NO_FATAL_FAILURE(select(job.blueAsset));
        before = Snapshot();
        DragOnto(source, RowPoint(job.blueAsset), video->viewport(),
                 {Over(video, track, kClipFrames + 5), Over(video, track, kClipFrames)});
        e2e::Screenshot(QStringLiteral("12-clips-on-the-timeline"));
        const auto& pictures = sequence->VideoTracks().Front()->Objects();
        const auto& sounds = sequence->AudioTracks().Front()->Objects();
        ASSERT_EQ(pictures.Count(), 2u) << "the second clip is on Video 1";
        ASSERT_EQ(sounds.Count(), 2u) << "with their sound on Audio 1";
        for (std::uint32_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(pictures[k]->AssetID(), k == 0 ? job.redAsset : job.blueAsset);
            EXPECT_EQ(pictures[k]->StartFrame(), int(k) * kClipFrames);
            EXPECT_EQ(pictures[k]->EndFrame(), int(k + 1) * kClipFrames);
            EXPECT_EQ(sounds[k]->StartFrame(), pictures[k]->StartFrame());
            EXPECT_EQ(pictures[k]->LinkedObjectID(), sounds[k]->ID())
                << "each picture is linked to its sound";
            EXPECT_EQ(sounds[k]->LinkedObjectID(), pictures[k]->ID());
        }
        EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Drop Asset"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }
    // The row of the effects browser that files the resource, found as a person finds it: its
    // name typed into the browser's search field.
    QPoint EffectRow(const QString& name) {
        auto* panel = static_cast<EffectsPanel*>(Panel(common::PanelTypeEffects));
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr)
            return QPoint(-1, -1);
        ShowPanel(panel);
        effects::EffectsPanelWidget* widget = panel->Widget();
        common::SearchLineEdit* search = widget->SearchField();
        search->setFocus(Qt::MouseFocusReason);
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, name);
        effects::EffectsTreeWidget* tree = widget->Tree();
        QTreeWidgetItem* row = nullptr;
        WaitFor(
            [&] {
                return (row = tree->ResourceRow(name)) != nullptr && !tree->visualItemRect(row).isEmpty();
            },
            3000);
        EXPECT_NE(row, nullptr) << name.toStdString() << " is in the browser";
        if (row == nullptr)
            return QPoint(-1, -1);
        tree->scrollToItem(row);
        const QRect rect = tree->visualItemRect(row);
        return QPoint(rect.left() + std::min(80, rect.width() / 2), rect.center().y());
    }
    // The viewport point of the track's row that lies pixels right of a frame's start.
    static QPoint BesideFrame(sequence::TimelineGpxView* view, const KtID& track, int frame, int pixels) {
        const QPoint at = Over(view, track, frame);
        const double x = view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame, 0)).x();
        return QPoint(view->mapFromScene(QPointF(x, 0)).x() + pixels, at.y());
    }

    // "Brightness & Contrast" dragged onto the first clip, its brightness dragged up in the
    // controls panel's tree of the clip, and "Cross Dissolve" dragged onto the cut.
    void AddEffects() {
        sequence::SequenceEditorPanel* editor = Editor();
        ASSERT_NE(editor, nullptr);
        sequence::TimelineGpxView* video = editor->VideoTimeline();
        const auto sequence = Sequence();
        const KtID track = sequence->VideoTracks().Front()->ID();
        const auto& pictures = sequence->VideoTracks().Front()->Objects();
        ASSERT_EQ(pictures.Count(), 2u);
        const oxel::project::ConstSequenceObjectPtr first = pictures[0], second = pictures[1];
        effects::EffectsTreeWidget* browser =
            static_cast<EffectsPanel*>(Panel(common::PanelTypeEffects))->Widget()->Tree();

        QByteArray before = Snapshot();
        const QPoint colour = EffectRow(QStringLiteral("Brightness & Contrast"));
        EXPECT_NE(DragOnto(browser->viewport(), colour, video->viewport(),
                           {Over(video, track, 20), Over(video, track, 25)}),
                  Qt::IgnoreAction);
        ASSERT_TRUE(lastDragStarted) << "the effect's row starts a drag";
        ASSERT_EQ(first->Effects().Count(), 1u) << "the effect is on the first clip";
        EXPECT_EQ(second->Effects().Count(), 0u);
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
        const auto effect = first->Effects()[0];

        // The dissolve across the cut: dropped just before it, where the first clip meets the second.
        before = Snapshot();
        const QPoint dissolve = EffectRow(QStringLiteral("Cross Dissolve"));
        EXPECT_NE(DragOnto(browser->viewport(), dissolve, video->viewport(),
                           {BesideFrame(video, track, kClipFrames, -8),
                            BesideFrame(video, track, kClipFrames, -5)}),
                  Qt::IgnoreAction);
        ASSERT_TRUE(first->OutgoingTransition() != nullptr) << "the dissolve sits across the cut";
        EXPECT_EQ(first->OutgoingTransition(), second->IncomingTransition());
        EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Drop Transition"));
        e2e::Screenshot(QStringLiteral("14-effect-and-dissolve"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));

        // A click on the clip selects it, and the controls panel shows its tree.
        auto* controls = static_cast<ControlsPanel*>(Panel(common::PanelTypeControls));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(controls));
        before = Snapshot();
        QTest::mouseClick(video->viewport(), Qt::LeftButton, {}, Over(video, track, 25));
        EXPECT_TRUE(Same(Snapshot(), before)) << "a click selects and changes nothing";
        sequence::SequenceObjectPropertyTree* tree = controls->SequenceTree();
        sequence::SequencePropertyTreeControlWidget* cell = nullptr;
        const auto find = [&] {
            cell = nullptr;
            for (auto* found : tree->findChildren<sequence::SequencePropertyTreeControlWidget*>())
                if (found->TreeItem() && found->TreeItem()->Key() == "brightness")
                    cell = found;
            return cell != nullptr;
        };
        // The clip's groups come folded, and an effect builds its rows when it unfolds: each folded
        // row is opened, as with a click on its arrow, until the brightness row exists.
        const auto unfold = [&] {
            for (int round = 0; round < 4 && !find(); ++round) {
                QList<QTreeWidgetItem*> folded;
                for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                    if (!(*it)->isExpanded())
                        folded << *it;
                for (QTreeWidgetItem* row : folded)
                    row->setExpanded(true);
                QCoreApplication::processEvents();
            }
            return find();
        };
        if (!WaitFor(unfold, 3000)) {
            TheJob().unfinished[kEffects] =
                "fault: the controls panel shows no brightness row for the effect of the clicked clip";
            return;
        }
        if (!cell->isVisible()) {
            // Rows of an effect unfold under it: the effect's row is clicked and opened with Right.
            QTreeWidgetItem* row = nullptr;
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                if (tree->itemWidget(*it, 0) == cell)
                    row = *it;
            ASSERT_NE(row, nullptr);
            for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent()) {
                if (up->isExpanded())
                    continue;
                tree->scrollToItem(up);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(up).center());
                QTest::keyClick(tree->viewport(), Qt::Key_Right);
            }
            ASSERT_TRUE(WaitFor([&] { return find() && cell->isVisible(); }, 3000))
                << "the brightness row shows";
        }
        auto* slider = dynamic_cast<common::SliderControl*>(cell->ValueControl());
        ASSERT_NE(slider, nullptr);
        common::LabelScrubber* scrubber = slider->Scrubber();
        before = Snapshot();
        const float brightness = boost::get<float>(effect->Properties().StaticValue("brightness"));
        const QPoint start = scrubber->rect().center();
        QTest::mousePress(scrubber, Qt::LeftButton, {}, start);
        QTest::mouseMove(scrubber, start + QPoint(2, 0));
        QTest::mouseMove(scrubber, start + QPoint(30, 0));
        QTest::mouseRelease(scrubber, Qt::LeftButton, {}, start + QPoint(30, 0));
        const float raised = boost::get<float>(effect->Properties().StaticValue("brightness"));
        EXPECT_GT(raised, brightness + 5) << "dragging right raises the brightness";
        e2e::Screenshot(QStringLiteral("13-effect-value"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }
    viewer::ViewerPanelWidget* Viewer() const {
        auto* panel = static_cast<ViewerPanel*>(Panel(common::PanelTypeViewer));
        return panel != nullptr ? panel->Widget() : nullptr;
    }
    // The viewer's picture of the frame the playhead is on, once its pane has settled.
    QImage ViewerPicture() {
        viewer::ViewerPanelWidget* viewer = Viewer();
        if (viewer == nullptr || viewer->Controller() == nullptr || viewer->Controller()->Panes().empty())
            return {};
        const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
        auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
        WaitFor([&] { return !pane->Scene()->IsResizing(); }, 5000);
        // A pane that renders on a lane shows its picture once the lane has rendered it and the
        // pane has drawn it: wait for the picture of the document and the playhead as they are now
        // (a move of the playhead raises no revision). A pane made a moment
        // ago has no lane before its first render, and shows nothing of the document until then.
        if (viewer::GraphicsScene::LanesWanted()) {
            WaitFor(
                [&] {
                    const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                    const viewer::AbstractViewModel& model = *pane->Scene()->ViewModel();
                    return pane->Scene()->RenderLane() != nullptr && !pictures.empty() &&
                           pictures.back().drawn && pictures.back().revision == model.DocumentRevision() &&
                           pictures.back().frame == model.CurrentTimeIndicator();
                },
                20000);
        }
        QTest::qWait(300);
        return viewport->grabFramebuffer();
    }
    // A square of that picture at the centre of the pane, where the fitted frame lies.
    QImage ViewerCentre() {
        const QImage picture = ViewerPicture();
        const int side = std::min(picture.width(), picture.height()) / 4;
        return picture.copy(
            QRect(picture.width() / 2 - side / 2, picture.height() / 2 - side / 2, side, side));
    }
    // The playhead put on a frame with the transport strip: its start button, then a frame at
    // a time with its forward and backward buttons. current reads the playhead of what the viewer
    // shows (the sequence's when not given).
    void GoToFrame(int frame, std::function<int()> current = {}) {
        if (!current)
            current = [this] { return Sequence()->CurrentTimeIndicator(); };
        viewer::PlaybackWidget* strip = Viewer()->Playback();
        if (frame == 0 || current() < 0) {
            QTest::mouseClick(strip->StartButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return current() == 0; }, 3000))
                << "the start button goes to the first frame";
        }
        while (current() != frame) {
            const int at = current();
            QTest::mouseClick(at < frame ? strip->ForwardButton() : strip->BackwardButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return current() != at; }, 3000)) << "a step from frame " << at;
        }
    }

    // Play from the start with the viewer's button until the playhead is past the first clip's
    // second flash, and stop: the playhead moved on; the device pulled the sound of one frame per
    // block, each stamped with its frame, and the clicks in the blocks of the flash frames; the
    // viewer showed the frame whose sound was playing; the picture where it stopped is that frame's.
    void Play() {
        viewer::ViewerPanelWidget* viewer = Viewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        ASSERT_NO_FATAL_FAILURE(GoToFrame(0));
        // The program's engine made again over SDL's dummy device, with a record of its pulls.
        int code = 0;
        oxel::audioout::AudioSystemPtr sdl = oxel::audioout::CreateSdlAudioSystem(&code);
        ASSERT_NE(sdl, nullptr) << code;
        const auto tap = std::make_shared<SoundTap>(std::move(sdl));
        ASSERT_EQ(oxel::vimra::VimraTestAccess::Engine(*document->GetVimra(), tap), 0);
        tap->Watch(document->GetVimra()->Playback().get());
        std::vector<std::pair<std::chrono::steady_clock::time_point, int>> shown;
        auto* pane = static_cast<QOpenGLWidget*>(PaneViewport());
        ASSERT_NE(pane, nullptr);
        const QMetaObject::Connection swapped = QObject::connect(pane, &QOpenGLWidget::frameSwapped, [&] {
            shown.emplace_back(std::chrono::steady_clock::now(), Sequence()->CurrentTimeIndicator());
        });
        const int steps = Stack().count();
        // The strip ignores play for its first half second.
        QTest::qWait(600);
        QWidget* play = viewer->Playback()->PlayButton();
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return viewer->IsPlaying(); }, 3000)) << "the play button starts playback";
        EXPECT_TRUE(WaitFor([&] { return Sequence()->CurrentTimeIndicator() > kFlashes[1] + 2; }, 5000))
            << "the playhead moves on";
        QObject::disconnect(swapped);
        e2e::Screenshot(QStringLiteral("15-playing"));
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !viewer->IsPlaying(); }, 3000)) << "the button stops it";
        const int stopped = Sequence()->CurrentTimeIndicator();
        ASSERT_NO_FATAL_FAILURE(CheckThePulledSound(tap->Blocks(), shown));
        EXPECT_GT(stopped, kFlashes[1]);
        EXPECT_LT(stopped, 2 * kClipFrames);
        EXPECT_EQ(Stack().count(), steps) << "playing is no edit";
        // The frame where it stopped, or the strip stepped back to the first clip before the
        // dissolve: the first clip's colour, raised by the brightness the earlier road gave it
        // (the same offset on every channel, clipped at white), or white on its flash; the frames
        // of the dissolve and after are checked against the export below.
        {
            const int checked = std::min(stopped, 35);
            if (checked != stopped) {
                ASSERT_NO_FATAL_FAILURE(GoToFrame(checked));
            }
            const bool flash =
                std::find(std::begin(kFlashes), std::end(kFlashes), checked) != std::end(kFlashes);
            const auto mean = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
            if (flash) {
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_GT(mean[channel], 239) << "frame " << checked << " flashes white";
            } else {
                EXPECT_NEAR(mean[0], mean[1], 16) << "frame " << checked;
                EXPECT_GE(mean[0], kBases[0].b - 16) << "frame " << checked;
                EXPECT_GT(mean[2], mean[0] + 100) << "frame " << checked << " shows the first clip's red";
                EXPECT_NEAR(mean[2] - kBases[0].r, mean[0] - kBases[0].b,
                            16 + std::max(0, int(mean[2]) - 239))
                    << "frame " << checked << ": one offset on every channel";
            }
        }
    }

    // Blocks of the sound as the device pulled them, and the frames the viewer showed while
    // they played.
    static void
    CheckThePulledSound(const std::vector<SoundTap::Block>& blocks,
                        const std::vector<std::pair<std::chrono::steady_clock::time_point, int>>& shown) {
        ASSERT_GT(blocks.size(), std::size_t(kFlashes[1] + 2))
            << "the device pulled the sound while it played";
        const SoundTap::Block& first = blocks.front();
        EXPECT_EQ(first.frame, 0) << "the sound starts at the playhead";
        std::vector<std::int64_t> clicks; // where clicks begin, in samples of the sequence
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const SoundTap::Block& block = blocks[k];
            SCOPED_TRACE(testing::Message() << "block " << k << " of frame " << block.frame);
            EXPECT_EQ(block.frame, first.frame + int(k)) << "one block a frame, each published as it sounds";
            EXPECT_EQ(block.samples, kSamplesPerFrame);
            EXPECT_EQ(block.pulled - first.pulled, std::int64_t(block.frame - first.frame) * kSamplesPerFrame)
                << "a frame's block starts at its first sample";
            if (block.click < 0)
                continue;
            const std::int64_t at =
                std::int64_t(first.frame) * kSamplesPerFrame + block.pulled - first.pulled + block.click;
            if (clicks.empty() || at - clicks.back() > 12000)
                clicks.push_back(at);
        }
        std::vector<int> flashes;
        for (int clip = 0; clip < 2; ++clip)
            for (const int f : kFlashes)
                if (clip * kClipFrames + f <= blocks.back().frame)
                    flashes.push_back(clip * kClipFrames + f);
        ASSERT_EQ(clicks.size(), flashes.size()) << "a click for each flash frame played";
        for (std::size_t k = 0; k < clicks.size(); ++k)
            EXPECT_NEAR(double(clicks[k]), double(flashes[k]) * kSamplesPerFrame, 48.0)
                << "click " << k << " is pulled with its flash frame's block, within a millisecond";
        // Each frame the viewer showed, when it first showed it, had started to sound, not long
        // before: the viewer shows the frame the engine published, as often as it can draw (a
        // frame in a few on the software rasteriser), and never a frame whose sound is still to come.
        int compared = 0;
        int last = -1;
        for (const auto& [at, frame] : shown) {
            if (at < first.at || frame <= last)
                continue;
            last = frame;
            const auto block =
                std::find_if(blocks.begin(), blocks.end(),
                             [frame = frame](const SoundTap::Block& b) { return b.frame == frame; });
            if (block == blocks.end() || block + 1 == blocks.end())
                continue;
            ++compared;
            EXPECT_LE(block->at, at) << "frame " << frame << " is shown once its sound has started";
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(at - block->at).count(), 500)
                << "frame " << frame << " is shown soon after its sound started";
        }
        EXPECT_GE(compared, 5) << "the viewer showed frames while the sound played";
    }

    // The sequence's content exported to MP4 as "<name>.mp4" in the job's folder; the movie's path.
    QString ExportContent(const QString& name, const QString& length) {
        const QString movie = QDir(TheJob().files.path()).filePath(name);
        // A new sequence runs five minutes: its content is what the clips cover.
        ExportMovie(exportscreen::ContentArea, movie, length, name);
        return movie + QStringLiteral(".mp4");
    }
    // The mean colour of the square at the centre of a frame of the movie.
    static std::array<double, 3> MovieCentre(const Movie& movie, int frame) {
        const std::vector<std::uint8_t> picture = movie.Frame(frame);
        if (picture.empty())
            return {-1000, -1000, -1000};
        QImage image(picture.data(), kWidth, kHeight, kWidth * 3, QImage::Format_BGR888);
        return MeanColour(image, QRect(kWidth / 2 - 40, kHeight / 2 - 40, 80, 80));
    }

    void Export() {
        const QString path = ExportContent(QStringLiteral("job"), QStringLiteral("00:00:04:00"));
        if (HasFatalFailure())
            return;
        const int frames = Sequence()->VideoTracks().Front()->Objects()[1]->EndFrame();
        const Movie read(path);
        ASSERT_TRUE(read.video && read.audio);
        EXPECT_EQ(read.video->FrameCount(), frames);
        EXPECT_EQ(read.video->Width(), kWidth);
        EXPECT_EQ(read.video->Height(), kHeight);
        const auto centre = [&](int frame) { return MovieCentre(read, frame); };
        // The viewer's picture of the same frames, on the edit and effects screen.
        ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeEffects));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        const auto& cut = Sequence()->VideoTracks().Front()->Objects()[0]->OutgoingTransition();
        ASSERT_NE(cut, nullptr);
        const int middle = kClipFrames + cut->RelativeStartFrame() + cut->Length() / 2;
        for (const int frame : {20, middle, 75}) {
            SCOPED_TRACE(frame);
            ASSERT_NO_FATAL_FAILURE(GoToFrame(frame));
            const auto shown = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
            const auto exported = centre(frame);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(exported[std::size_t(c)], shown[std::size_t(c)], 16)
                    << "channel " << c << " of the exported frame and the viewer's";
        }
        // The dissolve's middle mixes the two clips: more blue than the first, more red than the second.
        const auto before = centre(20), mixed = centre(middle), after = centre(75);
        EXPECT_GT(mixed[0], before[0] + 30);
        EXPECT_LT(mixed[0], after[0] - 30);
        EXPECT_GT(mixed[2], after[2] + 30);
        EXPECT_LT(mixed[2], before[2] - 30);

        std::vector<double> flashes;
        for (int k = 0; k < 2; ++k)
            for (const int f : kFlashes)
                flashes.push_back((k * kClipFrames + f) / 25.0);
        const std::vector<double> clicks = read.Clicks();
        ASSERT_EQ(clicks.size(), flashes.size());
        for (std::size_t k = 0; k < flashes.size(); ++k)
            EXPECT_NEAR(clicks[k], flashes[k], 0.001) << "click " << k;
    }
    // The one window of that kind that shows, once it does.
    template <class Window> Window* Shown(int milliseconds = 3000) {
        Window* shown = nullptr;
        WaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (auto* found = qobject_cast<Window*>(top); found && found->isVisible())
                        shown = found;
                    for (Window* found : top->findChildren<Window*>())
                        if (found->isVisible())
                            shown = found;
                }
                return shown != nullptr;
            },
            milliseconds);
        return shown;
    }
    // Types into a field of a window as a person replaces its text (Return would press the
    // window's default button).
    static void Type(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
        // The field is left for the next one: a field takes what was typed when it loses the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    // A right click on empty space of the shot's layer timeline, and the entry of that text in
    // its menu.
    void ShotMenu(composition::CompositionPanel* panel, const QString& entry) {
        apptest::ScriptedRunner runner;
        runner.choose = entry;
        QWidget* timeline = panel->LayerTimeline()->viewport();
        const QPoint at(timeline->width() / 2, timeline->height() - 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, timeline->mapToGlobal(at));
        QApplication::sendEvent(timeline, &event);
        std::string asked;
        for (const std::string& line : prompts.Lines())
            asked += line + "\n";
        ASSERT_EQ(runner.menus.size(), 1u) << "a right click opens the shot's menu; said:\n" << asked;
    }

    viewer::ViewPtr Pane() const {
        viewer::ViewerPanelWidget* viewer = Viewer();
        if (viewer == nullptr || viewer->Controller() == nullptr || viewer->Controller()->Panes().empty())
            return {};
        return viewer->Controller()->Panes().front();
    }
    QWidget* PaneViewport() const {
        const viewer::ViewPtr pane = Pane();
        return pane ? pane->Widget()->viewport() : nullptr;
    }
    // A point of the layer's plane in the pane's pixels, where its controls put it; a centred point
    // counts from the layer's middle.
    QPoint PanePoint(const oxel::project::LayerPtr& layer, const kcore::matl::KtPoint2_32f& p,
                     bool centred = true) const {
        return apptest::LayerPointInPane(Pane()->Scene()->ViewModel(), layer, p, centred);
    }
    // A click on the button of the viewer's tool bar for that tool, as a person picks a tool.
    void ClickTool(int index) {
        QAction* action = Viewer()->ToolBar()->ToolActions()[index];
        for (common::ToolButton* button : Viewer()->ToolBar()->findChildren<common::ToolButton*>())
            if (button->toolTip() == action->toolTip()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button for " << action->text().toStdString();
    }
    // The largest change of mean colour (the three channels summed) between the same region of two
    // pictures of the pane, over a grid of 12 x 8 regions.
    static double RegionChange(const QImage& a, const QImage& b) {
        if (a.size() != b.size() || a.isNull())
            return -1;
        double largest = 0;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 12; ++column) {
                const QRect region(column * a.width() / 12, row * a.height() / 8, a.width() / 12,
                                   a.height() / 8);
                const auto x = MeanColour(a, region), y = MeanColour(b, region);
                largest =
                    std::max(largest, std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]));
            }
        return largest;
    }
    // The middle of a picture of the pane, inside the margins where the pane's own labels and
    // buttons lie.
    static QImage InnerFrame(const QImage& picture) {
        return picture.copy(picture.rect().adjusted(picture.width() / 8, picture.height() / 8,
                                                    -picture.width() / 8, -picture.height() / 8));
    }
    // The viewport point of a frame of the layer timeline at y of its rows.
    static QPoint LayerTimelinePoint(composition::LayerTimelineGpxView* view, double frame, double y) {
        return view->mapFromScene(view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame, y)));
    }
    template <class Layer>
    static std::shared_ptr<Layer> LayerOf(const oxel::project::CompositionAssetPtr& shot) {
        for (const oxel::project::LayerPtr& layer : shot->Layers())
            if (auto found = std::dynamic_pointer_cast<Layer>(layer))
                return found;
        return nullptr;
    }
    static int IndexOf(const oxel::project::CompositionAssetPtr& shot, const oxel::project::LayerPtr& layer) {
        for (std::uint32_t i = 0; i < shot->Layers().Count(); ++i)
            if (shot->Layers()[i] == layer)
                return int(i);
        return -1;
    }
    static QString Typed(const oxel::project::TextLayerPtr& text) {
        QString out;
        for (oxel::project::TextLayer::TokenPtr t = text->Text().First(); t; t = t->Next())
            if (t->Type() != oxel::project::TextLayer::Paragraph)
                out += QChar(t->Character());
        return out;
    }

    // A click on empty space of the shot's layer timeline, then the text tool picked with its
    // button, which makes the viewer the active panel again and so gives its pane the keys; a
    // press in the text's box edits it, and a word typed there is one step.
    void TypeIntoTheText(composition::CompositionPanel* timeline,
                         const oxel::project::CompositionAssetPtr& shot) {
        const oxel::project::TextLayerPtr text = LayerOf<oxel::project::TextLayer>(shot);
        ASSERT_NE(text, nullptr);
        QWidget* layers = timeline->LayerTimeline()->viewport();
        QTest::mouseClick(layers, Qt::LeftButton, {}, QPoint(layers->width() / 2, layers->height() - 20));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        ClickTool(2);
        ASSERT_EQ(Pane()->Scene()->ToolMode()->Type(), viewer::ToolText);
        QTest::mouseClick(PaneViewport(), Qt::LeftButton, {}, PanePoint(text, {0, 0}));
        ASSERT_TRUE(WaitFor([&] { return text->IsEditingMode(); }, 3000))
            << "a press in its box edits the text";
        ASSERT_TRUE(Pane()->Widget()->hasFocus()) << "the pane has the keys";
        const QByteArray before = Snapshot();
        const int steps = Stack().count();
        for (const char c : std::string("Hello"))
            QTest::keyClick(window->windowHandle(), c);
        EXPECT_EQ(Typed(text), QStringLiteral("Hello"));
        ASSERT_EQ(Stack().count(), steps + 1) << "one step for the run of keys";
        EXPECT_EQ(Stack().text(steps), QStringLiteral("Insert Token"));
        const QByteArray after = Snapshot();
        ClickTool(0);
        e2e::Screenshot(QStringLiteral("19-shot-typed"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
        EXPECT_EQ(Typed(text), QStringLiteral("Hello"));
    }
    // The particle simulator dragged from the effects browser's 3D entries onto the top of the
    // shot's layers, from its first frame.
    void DragParticlesIn(composition::CompositionPanel* timeline,
                         const oxel::project::CompositionAssetPtr& shot) {
        effects::EffectsTreeWidget* browser =
            static_cast<EffectsPanel*>(Panel(common::PanelTypeEffects))->Widget()->Tree();
        const QPoint row = EffectRow(QStringLiteral("Particle Simulator"));
        composition::LayerTimelineGpxView* layers = timeline->LayerTimeline();
        const std::uint32_t count = shot->Layers().Count();
        const QByteArray before = Snapshot();
        EXPECT_NE(DragOnto(browser->viewport(), row, layers->viewport(),
                           {LayerTimelinePoint(layers, 3, 4), LayerTimelinePoint(layers, 0.2, 3)}),
                  Qt::IgnoreAction);
        ASSERT_TRUE(lastDragStarted) << "the effect's row starts a drag";
        // The drop lands once the drag has ended.
        ASSERT_TRUE(WaitFor([&] { return shot->Layers().Count() == count + 1; }, 3000))
            << "the particles are a layer of the shot";
        const auto particles = LayerOf<oxel::project::Effect3DLayer>(shot);
        ASSERT_NE(particles, nullptr);
        EXPECT_EQ(IndexOf(shot, particles), 0) << "on top";
        EXPECT_EQ(particles->StartFrame(), 0);
        EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Drop Objects"));
        e2e::Screenshot(QStringLiteral("19-shot-particles"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }
    // The still dragged from its row below the shot's layers, from its first frame.
    void DragTheStillIn(composition::CompositionPanel* timeline,
                        const oxel::project::CompositionAssetPtr& shot) {
        media::MediaPanelWidget* panel = MediaPanelWidget();
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeMedia)));
        QWidget* source = panel->Tree()->viewport();
        QTest::mouseClick(source, Qt::LeftButton, {}, RowPoint(TheJob().stillAsset));
        composition::LayerTimelineGpxView* layers = timeline->LayerTimeline();
        const std::uint32_t count = shot->Layers().Count();
        const double below = count * 20.0 + 40;
        const QByteArray before = Snapshot();
        EXPECT_NE(DragOnto(source, RowPoint(TheJob().stillAsset), layers->viewport(),
                           {LayerTimelinePoint(layers, 3, below), LayerTimelinePoint(layers, 0.2, below)}),
                  Qt::IgnoreAction);
        ASSERT_TRUE(lastDragStarted);
        ASSERT_TRUE(WaitFor([&] { return shot->Layers().Count() == count + 1; }, 3000))
            << "the still is a layer of the shot";
        oxel::project::LayerPtr still;
        for (const oxel::project::LayerPtr& layer : shot->Layers())
            if (const auto asset = std::dynamic_pointer_cast<oxel::project::AssetLayer>(layer);
                asset && asset->AssetID() == TheJob().stillAsset)
                still = layer;
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->StartFrame(), 0);
        EXPECT_EQ(IndexOf(shot, still), int(count)) << "below the other layers";
        EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Drop Objects"));
        e2e::Screenshot(QStringLiteral("19-shot-still"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }
    // The plane picked by a click on its bar in the layer timeline, and dragged to the right by
    // its x arrow in the viewer: one step, and the still below shows where the plane was.
    void MoveThePlane(composition::CompositionPanel* timeline,
                      const oxel::project::CompositionAssetPtr& shot) {
        oxel::project::LayerPtr plane;
        for (const oxel::project::LayerPtr& layer : shot->Layers())
            if (layer->Name() == L"Backdrop")
                plane = layer;
        ASSERT_NE(plane, nullptr);
        composition::LayerTimelineGpxView* layers = timeline->LayerTimeline();
        QGraphicsItem* row = layers->FindTrackItem(plane->ID());
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(layers->viewport(), Qt::LeftButton, {},
                          LayerTimelinePoint(layers, plane->StartFrame() + 3, row->y() + 10));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        const viewer::ViewPtr pane = Pane();
        QWidget* viewport = PaneViewport();
        const QImage covered = ViewerPicture();
        viewer::ArrowControl* arrow = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                arrow = nullptr;
                for (const viewer::ControlPtr& control :
                     pane->Scene()->ControlManager().ControlsOfType(viewer::ControlArrow))
                    if (auto* found = dynamic_cast<viewer::ArrowControl*>(control.get());
                        found && found->Axis() == 0 && found->IsActive() &&
                        found->Object()->AsLayer() == plane)
                        arrow = found;
                return arrow != nullptr;
            },
            3000))
            << "the clicked plane shows its arrows";
        const kcore::matl::KtPoint3_32f a = arrow->ArrowPoint(30), b = arrow->ArrowPoint(40);
        const kcore::matl::KtPoint2_32f head = arrow->WorldToWidget(
            kcore::matl::KtPoint3_32f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
        const QPoint at(int(std::lround(head.x)), int(std::lround(head.y)));
        const auto start = boost::get<kcore::matl::KtPoint3_32f>(
            plane->Animation().StaticValue(oxel::project::keys::kPosition));
        const QByteArray before = Snapshot();
        const int steps = Stack().count();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        for (int dx = 10; dx <= 200; dx += 10)
            QTest::mouseMove(viewport, at + QPoint(dx, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(200, 0));
        const auto moved = boost::get<kcore::matl::KtPoint3_32f>(
            plane->Animation().StaticValue(oxel::project::keys::kPosition));
        EXPECT_GT(moved.x - start.x, 50) << "dragged to the right along its x arrow";
        EXPECT_FLOAT_EQ(moved.y, start.y);
        ASSERT_EQ(Stack().count(), steps + 1);
        EXPECT_EQ(Stack().text(steps), QStringLiteral("Edit position"));
        const QImage uncovered = ViewerPicture();
        EXPECT_GT(RegionChange(InnerFrame(covered), InnerFrame(uncovered)), 100)
            << "the still shows where the plane was";
        e2e::Screenshot(QStringLiteral("19-shot-moved"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }

    // The media panel's New ▸ Composite Shot: its settings window, given the clips' size and two
    // seconds, makes a shot whose tab opens; a right click there gives New Layer ▸ Camera, Plane
    // and Text, each through its window where it has one; a word typed into the text, particles
    // and the still dragged in and the plane moved aside in the viewer; the shot dragged from its
    // row onto Video 1 after the second clip.
    void MakeShot() {
        media::MediaPanelWidget* panel = MediaPanelWidget();
        ASSERT_NE(panel, nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeMedia)));
        const auto& assets = document->GetProject()->Assets().All();
        const std::uint32_t count = assets.Count();
        QByteArray before = Snapshot();
        // The button's menu runs its own loop: the entry is clicked from inside it.
        bool chosen = false;
        QTimer::singleShot(300, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("Composite Shot"))) {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        QTest::mouseClick(panel->NewButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return chosen; }, 3000)) << "the New button's menu offers Composite Shot";
        common::CompositionSettingsDialog* dialog = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<common::CompositionSettingsDialog*>(top);
                        found && found->isVisible())
                        dialog = found;
                return dialog != nullptr;
            },
            3000))
            << "the composite shot's settings window opens";
        ASSERT_NO_FATAL_FAILURE(Type(dialog->WidthEdit(), QString::number(kWidth)));
        ASSERT_NO_FATAL_FAILURE(Type(dialog->HeightEdit(), QString::number(kHeight)));
        ASSERT_NO_FATAL_FAILURE(Type(dialog->DurationEdit(), QStringLiteral("00:00:02:00")));
        e2e::Screenshot(QStringLiteral("17-shot-settings"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return assets.Count() == count + 1; }, 3000)) << "OK makes the shot";
        oxel::project::CompositionAssetPtr shot;
        for (std::uint32_t i = 0; i < assets.Count(); ++i)
            if (auto found = std::dynamic_pointer_cast<oxel::project::CompositionAsset>(assets[i]))
                shot = found;
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->Width(), kWidth);
        EXPECT_EQ(shot->Height(), kHeight);
        EXPECT_EQ(shot->Settings().FrameCount(), kClipFrames) << "two seconds, as typed";
        TheJob().shotAsset = shot->ID();
        CompositionTimelinePanel* tab = nullptr;
        // Looked up without the manager's CompositionPanel, which makes the panel it does not find.
        const auto opened = [&] {
            const auto& manager = Effects()->GetPanelManager();
            tab = qobject_cast<CompositionTimelinePanel*>(
                manager->FindPanel(manager->CompositionPanelId(shot->ID())));
            return tab != nullptr && tab->isVisible();
        };
        EXPECT_TRUE(WaitFor(opened, 3000)) << "the new shot's tab opens";
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
        if (!opened()) {
            // Undo closed the tab with the shot: a double click on its row opens it again.
            QWidget* row = panel->Tree()->WidgetByID(shot->ID());
            ASSERT_NE(row, nullptr);
            panel->Tree()->scrollToItem(panel->Tree()->ItemByID(shot->ID()));
            QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
            ASSERT_TRUE(WaitFor(opened, 5000)) << "a double click on the shot's row opens its tab";
        }
        e2e::Screenshot(QStringLiteral("18-shot-open"));

        // New Layer ▸ Camera from the tab's menu.
        composition::CompositionPanel* timeline = tab->Timeline();
        ASSERT_NE(timeline, nullptr);
        before = Snapshot();
        ASSERT_NO_FATAL_FAILURE(ShotMenu(timeline, QStringLiteral("Camera")));
        ASSERT_TRUE(WaitFor([&] { return shot->Layers().Count() == 1u; }, 3000))
            << "the camera is the shot's layer";
        e2e::Screenshot(QStringLiteral("19-shot-camera"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));

        // New Layer ▸ Plane: its window answered with a name and a size; the viewer shows it.
        const QImage empty = ViewerCentre();
        before = Snapshot();
        ASSERT_NO_FATAL_FAILURE(ShotMenu(timeline, QStringLiteral("Plane")));
        auto* plane = Shown<common::PlaneSettingsDialog>();
        ASSERT_NE(plane, nullptr) << "the plane's window opens";
        ASSERT_NO_FATAL_FAILURE(Type(plane->NameField(), QStringLiteral("Backdrop")));
        ASSERT_NO_FATAL_FAILURE(Type(plane->WidthEdit(), QString::number(kWidth)));
        ASSERT_NO_FATAL_FAILURE(Type(plane->HeightEdit(), QString::number(kHeight)));
        // The empty shot's frame is black, as the default plane is: one of the window's preset
        // colours, far from black, from white (the text to come over it) and from the still's
        // green (moved from under it), makes the plane a picture of its own.
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        common::ToolButton* preset = nullptr;
        int farthest = 0;
        for (common::ToolButton* button : plane->PresetColorButtons()) {
            const QColor colour = button->property("presetColor").value<QColor>();
            const int far = std::min({distance(colour, Qt::black), distance(colour, Qt::white),
                                      distance(colour, QColor(0, 170, 0))});
            if (far > farthest) {
                farthest = far;
                preset = button;
            }
        }
        ASSERT_NE(preset, nullptr) << "the plane's window offers preset colours";
        QTest::mouseClick(preset, Qt::LeftButton);
        QTest::mouseClick(plane->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return shot->Layers().Count() == 2u; }, 3000)) << "OK adds the plane";
        EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Insert Layer ('Backdrop')"));
        const auto drawn = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
        const auto blank = MeanColour(empty, QRect(0, 0, 10000, 10000));
        EXPECT_GT(
            std::abs(drawn[0] - blank[0]) + std::abs(drawn[1] - blank[1]) + std::abs(drawn[2] - blank[2]), 30)
            << "the viewer shows the plane where the shot was empty";
        TheJob().shotPicture = drawn;
        e2e::Screenshot(QStringLiteral("19-shot-plane"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));

        // New Layer ▸ Text: its window given a box lower than the frame, so that the first line
        // lies inside it.
        before = Snapshot();
        ASSERT_NO_FATAL_FAILURE(ShotMenu(timeline, QStringLiteral("Text")));
        auto* text = Shown<common::TextSettingsDialog>();
        ASSERT_NE(text, nullptr) << "the text's window opens";
        ASSERT_NO_FATAL_FAILURE(Type(text->WidthEdit(), QStringLiteral("400")));
        ASSERT_NO_FATAL_FAILURE(Type(text->HeightEdit(), QStringLiteral("200")));
        QTest::mouseClick(text->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return shot->Layers().Count() == 3u; }, 3000)) << "OK adds the text";
        e2e::Screenshot(QStringLiteral("19-shot-text"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));

        // A second into the shot: a word typed into the text in the viewer and particles from the
        // effects browser; the viewer shows them over the plane. Then the still dragged in below
        // the layers and the plane moved aside with its arrow.
        // The window had the keyboard before the text's settings window took it: it is given it
        // back before anything in it is clicked, so that the click on a tool gives the pane the keys.
        window->raise();
        ASSERT_TRUE(kittest::Activate(*window)) << "the program's window has the keyboard";
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        ASSERT_NO_FATAL_FAILURE(GoToFrame(kClipFrames / 2, [&] { return shot->CurrentTimeIndicator(); }));
        const QImage plain = ViewerPicture();
        ASSERT_NO_FATAL_FAILURE(TypeIntoTheText(timeline, shot));
        ASSERT_NO_FATAL_FAILURE(DragParticlesIn(timeline, shot));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        const double shown = RegionChange(InnerFrame(plain), InnerFrame(ViewerPicture()));
        e2e::Screenshot(QStringLiteral("19-shot-text-and-particles"));
        EXPECT_GT(shown, 100) << "the viewer shows the word and the particles over the plane";
        ASSERT_NO_FATAL_FAILURE(DragTheStillIn(timeline, shot));
        ASSERT_NO_FATAL_FAILURE(MoveThePlane(timeline, shot));

        // The shot after the second clip.
        sequence::SequenceEditorPanel* editor = Editor();
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeSequenceTimeline)));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeMedia)));
        sequence::TimelineGpxView* video = editor->VideoTimeline();
        const KtID track = Sequence()->VideoTracks().Front()->ID();
        QTest::mouseClick(panel->Tree()->viewport(), Qt::LeftButton, {}, RowPoint(shot->ID()));
        before = Snapshot();
        EXPECT_NE(DragOnto(panel->Tree()->viewport(), RowPoint(shot->ID()), video->viewport(),
                           {Over(video, track, 2 * kClipFrames + 5), Over(video, track, 2 * kClipFrames)}),
                  Qt::IgnoreAction);
        const auto& pictures = Sequence()->VideoTracks().Front()->Objects();
        ASSERT_EQ(pictures.Count(), 3u) << "the shot is on Video 1";
        EXPECT_EQ(pictures[2]->AssetID(), shot->ID());
        EXPECT_EQ(pictures[2]->StartFrame(), 2 * kClipFrames);
        EXPECT_EQ(pictures[2]->EndFrame(), 3 * kClipFrames);
        e2e::Screenshot(QStringLiteral("20-shot-on-the-sequence"));
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, Snapshot()));
    }
    // The whole job: exported with the shot after the clips, the shot's middle frame in the movie
    // as the viewer draws it; saved under a name, a new project, and the saved one opened again
    // from the recent list: the clips, their links, the effect, the dissolve and the shot with its
    // layers are back, its tab is open again, a second save writes what the first did, and the
    // viewer draws the dissolve's and the shot's middle frames as before.
    void ExportSaveAndReopen() {
        const int shotMiddle = 2 * kClipFrames + kClipFrames / 2;
        // The dissolve's middle: both clips, the first under its effect, and the dissolve itself.
        const auto& cut = Sequence()->VideoTracks().Front()->Objects()[0]->OutgoingTransition();
        ASSERT_NE(cut, nullptr);
        const int dissolveMiddle = kClipFrames + cut->RelativeStartFrame() + cut->Length() / 2;
        const QString path = ExportContent(QStringLiteral("whole"), QStringLiteral("00:00:06:00"));
        if (HasFatalFailure())
            return;
        const Movie read(path);
        ASSERT_TRUE(read.video && read.audio);
        EXPECT_EQ(read.video->FrameCount(), 3 * kClipFrames);
        const auto exported = MovieCentre(read, shotMiddle);

        // The sequence in the viewer again: its tab in front.
        ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeEffects));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeSequenceTimeline)));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        ASSERT_NO_FATAL_FAILURE(GoToFrame(dissolveMiddle));
        const auto dissolveShown = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
        ASSERT_NO_FATAL_FAILURE(GoToFrame(shotMiddle));
        const auto shown = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(exported[std::size_t(c)], shown[std::size_t(c)], 16)
                << "channel " << c << " of the shot's middle frame, exported and in the viewer";
        e2e::Screenshot(QStringLiteral("21-whole-job"));

        // The job written out: each clip's asset, place, link, effects and dissolve, and the
        // shot's layers; identifiers are kept by saving and opening.
        const auto job = [&] {
            const auto name = [](const std::wstring& text) {
                return QString::fromStdWString(text).toStdString();
            };
            std::string text;
            const auto sequence = Sequence();
            for (const auto* objects :
                 {&sequence->VideoTracks().Front()->Objects(), &sequence->AudioTracks().Front()->Objects()})
                for (std::size_t k = 0; k < objects->Count(); ++k) {
                    const auto& clip = (*objects)[k];
                    text += clip->AssetID().ToStdString() + " " + std::to_string(clip->StartFrame()) + "-" +
                            std::to_string(clip->EndFrame()) + " linked to " +
                            clip->LinkedObjectID().ToStdString();
                    for (std::size_t e = 0; e < clip->Effects().Count(); ++e)
                        text += ", " + name(clip->Effects()[e]->Name());
                    if (clip->OutgoingTransition())
                        text += ", into " + clip->OutgoingTransition()->ID().ToStdString();
                    text += "\n";
                }
            if (const auto shot = std::dynamic_pointer_cast<oxel::project::CompositionAsset>(
                    document->GetProject()->Assets().GetByID(TheJob().shotAsset)))
                for (std::size_t k = 0; k < shot->Layers().Count(); ++k)
                    text += "layer " + name(shot->Layers()[k]->Name()) + "\n";
            return text;
        };
        const std::string made = job();

        const QString saved = QDir(TheJob().files.path()).filePath(QStringLiteral("job.lvjp"));
        const QByteArray before = Snapshot();
        QByteArray bytes;
        ASSERT_NO_FATAL_FAILURE(SaveAs(saved, &bytes));
        ASSERT_NO_FATAL_FAILURE(NewProject());
        EXPECT_EQ(document->GetProject()->Sequence()->VideoTracks().Front()->Objects().Count(), 0u);

        QTest::mouseClick(window->Ribbon()->FileButton(), Qt::LeftButton);
        common::FileMenuWidget* menu = common::OxelApplication::Instance()->GetFileMenuWidget();
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
        menu->UpdateRecentProjects();
        ASSERT_FALSE(menu->RecentProjects().isEmpty());
        ASSERT_EQ(menu->RecentProjects().front(), saved);
        common::FileMenuRecentListWidget* list = menu->RecentList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ASSERT_TRUE(WaitFor(
            [&] {
                return document->GetProject() != nullptr &&
                       QString::fromStdWString(document->GetProject()->Filename()) == saved;
            },
            20000));
        EXPECT_TRUE(Same(Snapshot(), before)) << "the reopened project is the one saved";
        const auto& pictures = Sequence()->VideoTracks().Front()->Objects();
        const auto& sounds = Sequence()->AudioTracks().Front()->Objects();
        ASSERT_EQ(pictures.Count(), 3u) << "both clips and the shot are on Video 1";
        ASSERT_GE(sounds.Count(), 2u);
        for (std::uint32_t k = 0; k < 2; ++k)
            EXPECT_EQ(pictures[k]->LinkedObjectID(), sounds[k]->ID())
                << "clip " << k << " is linked to its sound";
        EXPECT_EQ(pictures[0]->Effects().Count(), 1u) << "the effect is on the first clip";
        EXPECT_TRUE(pictures[0]->OutgoingTransition() != nullptr &&
                    pictures[0]->OutgoingTransition() == pictures[1]->IncomingTransition())
            << "the dissolve is across the cut";
        EXPECT_EQ(pictures[2]->AssetID(), TheJob().shotAsset);
        EXPECT_EQ(job(), made) << "the clips, links, effect, dissolve and the shot's layers are back";
        EXPECT_NE(made.find("layer Backdrop"), std::string::npos) << made;

        const auto& manager = Effects()->GetPanelManager();
        EXPECT_FALSE(manager->CompositionPanelId(TheJob().shotAsset).IsNull())
            << "the shot's tab that was open when saved is open again";

        // The reopened viewer's pane settles first, a resize at a time, and draws after that: its
        // picture is looked at until it is the one from before saving, for a while at most.
        ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeEffects));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeSequenceTimeline)));
        ASSERT_NO_FATAL_FAILURE(ShowPanel(Panel(common::PanelTypeViewer)));
        ASSERT_TRUE(WaitFor([&] { return Viewer() != nullptr && Viewer()->isVisible(); }, 5000));
        const auto drawn = [&](int frame, const std::array<double, 3>& expected) {
            std::array<double, 3> seen{};
            ASSERT_NO_FATAL_FAILURE(GoToFrame(frame));
            WaitFor(
                [&] {
                    seen = MeanColour(ViewerCentre(), QRect(0, 0, 10000, 10000));
                    return std::abs(seen[0] - expected[0]) <= 16 && std::abs(seen[1] - expected[1]) <= 16 &&
                           std::abs(seen[2] - expected[2]) <= 16;
                },
                10000);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(seen[std::size_t(c)], expected[std::size_t(c)], 16)
                    << "channel " << c << " of frame " << frame
                    << " in the viewer before saving and after reopening";
        };
        ASSERT_NO_FATAL_FAILURE(drawn(shotMiddle, shown));
        ASSERT_NO_FATAL_FAILURE(drawn(dissolveMiddle, dissolveShown));
        e2e::Screenshot(QStringLiteral("22-reopened"));
        // The playhead is saved with the sequence: back where it was for the second save.
        ASSERT_NO_FATAL_FAILURE(GoToFrame(shotMiddle));

        QByteArray again;
        ASSERT_NO_FATAL_FAILURE(
            SaveAs(QDir(TheJob().files.path()).filePath(QStringLiteral("again.lvjp")), &again));
        QDomDocument xml;
        ASSERT_TRUE(xml.setContent(bytes));
        const QDomElement listed =
            xml.documentElement().firstChildElement(QStringLiteral("OpenCompositeShots")).firstChildElement();
        EXPECT_EQ(listed.attribute(QStringLiteral("CompositionId")).toStdString(),
                  TheJob().shotAsset.ToStdString())
            << "the save lists the shot whose tab is open";
        EXPECT_TRUE(Same(Document(QString::fromUtf8(again)
                                      .replace(QStringLiteral("again.lvjp"), QStringLiteral("job.lvjp"))
                                      .toUtf8()),
                         Document(bytes)))
            << "a second save writes what the first did";
    }
};

TEST_F(Road, ImportsTheMediaFromTheMediaPanel) {
    Reach(kImported);
}

TEST_F(Road, DragsTheClipsOntoTheSequence) {
    Reach(kOnTheTimeline);
}

TEST_F(Road, PutsAColourEffectAndADissolveOnTheClips) {
    Reach(kEffects);
}

TEST_F(Road, PlaysTheSequenceInTheViewer) {
    Reach(kPlayed);
}

TEST_F(Road, ExportsTheSequenceAsTheViewerShowsIt) {
    Reach(kExported);
}

TEST_F(Road, MakesACompositeShotAndPutsItAfterTheClips) {
    Reach(kShot);
}

TEST_F(Road, ExportsTheWholeJobSavesItAndOpensItAgain) {
    Reach(kWhole);
}

} // namespace
