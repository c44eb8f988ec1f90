// The asset preview over the fixture's real bin, on the X server: what it shows for each kind of
// asset, the pictures from its real worker with the request rules, the painted picture, box and
// handles, trimming with the mouse and the keys (one undo step per change), the trimmed-asset
// drag, play and stop through a recording engine and the real one, and the waveform.

#include "PanelTestSupport.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "WidgetTestSupport.h"

#include <media/AssetPreviewWidget.h>
#include <media/MediaTransfer.h>

#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <model/DragMimeType.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>

#include <kit/UiTheme.h>

#include <project/MediaAudioStream.h>

#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QContextMenuEvent>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>

#include <thread>

namespace {

using namespace paneltest;
using oxel::ui::common::TrimmerWidget;

// A width of 410 leaves a picture area of 400, with 5 pixels at each side for the handles. For the
// ten-frame clip that gives 399 / 9, about 44.33 pixels from one frame to the next.
constexpr int kWidth = 410;
constexpr int kHeight = 300;

// Gives each test a preview in an exposed window with its surroundings under control: the engine
// records its calls, the clock reads now, and pointer moves are collected instead of made. Time
// passes for the preview only when a test changes now, so the millisecond rules do not depend on
// the machine's speed.
class PreviewTest : public PanelFixture {
protected:
    PreviewTest() {
        preview = new AssetPreviewWidget(model, &host.window);
        preview->resize(kWidth, kHeight);
        preview->SetModel(model, {DataTypeMediaAsset, DataTypeImageAsset}, CommonModel::kDeferredObserver);
        playback = engine.get();
        preview->SetPlayback(engine);
        preview->SetClock([this] { return now; });
        preview->SetPointerMover([this](const QPoint& at) { pointer.push_back(at); });
        EXPECT_TRUE(kittest::ShowExposed(host.window));
    }
    ~PreviewTest() override {
        // The preview is also a child of host.window, which as the first member is destroyed last.
        // Deleting it here ends it while now and pointer, which its callbacks use, still exist.
        // Tests that deleted it themselves leave a null pointer, which is harmless to delete.
        delete preview;
        // The override cursor belongs to the whole application; a test that ends on a handle would
        // otherwise pass its cursor on to the next test.
        QGuiApplication::restoreOverrideCursor();
    }

    // Also true at once when nothing was requested, so it tells that no request is outstanding,
    // not which picture is shown. False after five seconds.
    bool WaitForPicture() {
        return kittest::WaitFor([&] { return !preview->IsFramePending(); }, 5000);
    }
    // Shows the asset and waits for its first picture.
    void Show(const KtID& id) {
        preview->SetAsset(id);
        ASSERT_TRUE(WaitForPicture());
        // Handles what was still queued when the picture came, such as repaints, before the test
        // looks at the widget.
        QCoreApplication::processEvents();
    }
    // The frame's own colour at a pixel of the 16 x 16 pattern movies.
    static QColor Pattern(int x, int y, int frame) {
        const mediatest::Rgb rgb = mediatest::PatternPixel(x, y, frame);
        return QColor(rgb.r, rgb.g, rgb.b);
    }
    // 275 with the 25-pixel trimmer: the lower end of the picture area.
    int AreaBottom() const { return kHeight - preview->Trimmer()->height(); }
    // A left (or given) button press, moves and release on the picture, as a user drags.
    void DragOnPicture(const QPoint& from, std::initializer_list<QPoint> through,
                       Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(preview, QEvent::MouseButtonPress, from, button, button, modifiers);
        // The release happens where the last move ended, or at the press when there were no moves.
        QPoint last = from;
        for (const QPoint& at : through) {
            Mouse(preview, QEvent::MouseMove, at, Qt::NoButton, button, modifiers);
            last = at;
        }
        Mouse(preview, QEvent::MouseButtonRelease, last, button, Qt::NoButton, modifiers);
    }
    // Two pixels into a handle, halfway down. The in handle starts at InX() and the out handle at
    // OutX() + 5, hence 2 here and 7 below.
    QPoint InHandle() const { return QPoint(preview->InX() + 2, AreaBottom() / 2); }
    QPoint OutHandle() const { return QPoint(preview->OutX() + 7, AreaBottom() / 2); }
    // The track's x of a frame, as the handles map it.
    int XOf(int frame) const { return 5 + static_cast<int>(frame * preview->PixelsPerFrame()); }

    // The program's own engine on SDL's dummy device, its cache in the folder, playing a converted
    // tone of so many samples through the preview's Play button.
    void PlayOnTheRealEngine(const QTemporaryDir& cache, int samples) {
        // The assertions here leave only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop their test as well.
        std::string error;
        vimra = oxel::vimra::Vimra::Create(cache.filePath("cache.db").toStdWString(),
                                           cache.filePath("files").toStdWString(), &error);
        ASSERT_NE(vimra, nullptr) << error;
        ASSERT_EQ(vimra->InitializePlaybackEngine(nullptr), 0);
        document->SetVimra(vimra);
        tone = WriteAndImportWav("tone.wav", samples);
        // Called once the tone is in the project; the sound has to be converted when this returns,
        // as the next line asserts.
        vimra->SetProject(project, {}, true);
        ASSERT_TRUE(tone->AudioStream()->ReadyToPreview());
        preview->SetPlayback(DocumentPlayback(document));
        // The preview ignores Play during the first 500 ms of its clock, so a click at 0 would
        // start nothing.
        now = 1000;
        preview->SetAsset(tone->ID());
        preview->PlayButton()->click();
    }
    // Call this before the test ends: the cache folder is a local of the test, while vimra is a
    // fixture member that outlives it.
    void EndTheRealEngine() {
        vimra->ShutdownCache();
        document->SetVimra(nullptr);
    }

    kittest::BackgroundWindow host{QSize(kWidth + 20, kHeight + 20)};
    AssetPreviewWidget* preview = nullptr;
    std::shared_ptr<RecordingPlayback> engine = std::make_shared<RecordingPlayback>();
    // The same object as engine, kept to set results and read the recorded calls even after
    // another engine was given to the preview.
    RecordingPlayback* playback = nullptr;
    // The preview's time in milliseconds; it moves only when a test moves it.
    std::int64_t now = 0;
    // The global positions to which the preview wanted to take the mouse pointer, oldest first.
    std::vector<QPoint> pointer;
    std::shared_ptr<oxel::vimra::Vimra> vimra;
    project::MediaAssetPtr tone;
};

TEST_F(PreviewTest, EachKindOfAssetGetsItsPreviewAndOnlyClipsGetTheTrimmer) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav");
    // No such file is written, so the import gives a clip whose media is missing.
    const project::MediaAssetPtr gone = ImportClip(dir.filePath("gone.avi"));
    ASSERT_EQ(gone->MediaFileStatus(), project::MediaAsset::Missing);
    struct Case {
        std::string name;
        KtID id;
        PreviewKind kind;
        bool trimmer;
    };
    const std::vector<Case> cases = {
        {"video", clip->ID(), PreviewKind::Video, true},
        {"still", still->ID(), PreviewKind::Image, false},
        {"plane", plane->ID(), PreviewKind::None, false},
        {"shot", shot->ID(), PreviewKind::None, false},
        {"sound", tone->ID(), PreviewKind::Audio, true},
        {"offline", gone->ID(), PreviewKind::Offline, false},
        {"nothing", KtID(), PreviewKind::None, false},
        {"unknown", KtID::Generate(), PreviewKind::None, false},
    };
    for (const Case& c : cases) {
        preview->SetAsset(c.id);
        EXPECT_EQ(preview->Kind(), c.kind) << c.name;
        EXPECT_EQ(preview->Trimmer()->isVisible(), c.trimmer) << c.name;
        EXPECT_EQ(preview->PlayButton()->isVisible(), c.trimmer) << c.name;
        EXPECT_EQ(preview->HandlesShown(), c.trimmer) << c.name;
        if (c.kind == PreviewKind::None) {
            EXPECT_EQ(preview->CurrentImage(), preview->PlaceholderImage()) << c.name;
        }
        // An identifier the model does not know is reported as a null one. The plane and the shot
        // keep theirs although they too have no preview, so a kind of None alone does not mean
        // that no asset is set.
        EXPECT_EQ(preview->AssetID(), c.kind == PreviewKind::None && !model->FindAsset(c.id) ? KtID() : c.id)
            << c.name;
        // The result does not matter; this only lets a request finish before the next case starts
        // its own.
        WaitForPicture();
    }
    // The placeholder: dark grey with the grey box in the middle of the area.
    preview->SetAsset(KtID());
    const QImage shot = kittest::Grab(*preview);
    const QSize area = preview->AreaSize();
    EXPECT_EQ(area, QSize(kWidth - 10, kHeight)) << "no trimmer, no room kept for it";
    EXPECT_TRUE(kittest::PixelIs(shot, QPoint(5 + 10, 10), QColor(51, 51, 51), 2, "placeholder-grey"));
    // The area is 400 wide and the box 200, so its left edge lies at 5 + 100 = 105.
    const int boxLeft = 5 + static_cast<int>((area.width() - 200) / 2.0);
    EXPECT_TRUE(kittest::PixelIs(shot, QPoint(boxLeft, area.height() / 2), QColor(153, 153, 153), 40,
                                 "placeholder-box"));
}

TEST_F(PreviewTest, AClipShownTheFirstTimeGetsItsWholeLengthAsItsRangeWithoutAnUndoStep) {
    // -1 marks points that were never set. Showing the ten-frame clip writes 0 and 9 straight into
    // the asset, and the unchanged stack index proves that no command did it.
    ASSERT_EQ(clip->TrimmerInPoint(), -1);
    ASSERT_EQ(clip->TrimmerOutPoint(), -1);
    const int steps = Stack().index();
    Show(clip->ID());
    EXPECT_EQ(clip->TrimmerInPoint(), 0);
    EXPECT_EQ(clip->TrimmerOutPoint(), 9);
    EXPECT_EQ(preview->Duration(), 10);
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(preview->Trimmer()->Maximum(), 9);

    // The remembered position is where it starts; a new frame rate starts it at frame 0 again.
    model->SetPreviewPosition(clip->ID(), 4);
    Show(clip->ID());
    EXPECT_EQ(preview->Trimmer()->Position(), 4);
    EXPECT_EQ(preview->CurrentImage().pixelColor(3, 3), Pattern(3, 3, 4));
    // Only the notice is sent and the rate itself stays as it was, so it is the notice that takes
    // the position from 4 back to 0.
    model->NotifyDataChanged(DataTypeMediaAsset, clip->ID(), DataFieldMediaFrameRate, 1, QVariant());
    ASSERT_TRUE(WaitForPicture());
    EXPECT_EQ(model->PreviewPosition(clip->ID()), 0);
    EXPECT_EQ(preview->Trimmer()->Position(), 0);
}

TEST_F(PreviewTest, TheFrameIsScaledIntoTheAreaUnderTheRangeAndItsHandles) {
    Show(clip->ID());
    QCoreApplication::processEvents();
    const QSize area = preview->AreaSize();
    EXPECT_EQ(area, QSize(kWidth - 10, kHeight - 25));
    EXPECT_EQ(preview->DisplaySize(), QSize(16, 16));
    // The height decides here: 275 / 16 = 17.1875 is less than 400 / 16 = 25.
    EXPECT_FLOAT_EQ(preview->Scale(), std::min(area.width() / 16.0f, area.height() / 16.0f));
    // Ten frames have nine steps between them, so the last frame lies at the far end of the 399
    // pixels.
    EXPECT_DOUBLE_EQ(preview->PixelsPerFrame(), (area.width() - 1) / 9.0);
    EXPECT_EQ(preview->InX(), 0);
    EXPECT_EQ(preview->OutX(), static_cast<int>(9 * preview->PixelsPerFrame()));

    const QImage shot = kittest::Grab(*preview);
    // The picture is 275 pixels square and starts at int(62.5 + 5) = 67 from the left and 0 from
    // the top. Source pixel (12, 8) therefore has its centre near (281, 146).
    const int side = static_cast<int>(16 * preview->Scale());
    const int left = static_cast<int>((area.width() - side) * 0.5 + 5);
    const int top = static_cast<int>((area.height() - side) * 0.5);
    // The centre of source pixel (12, 8): the smooth scaling leaves a flat pattern's pixel nearly as is.
    const double cell = side / 16.0;
    EXPECT_TRUE(kittest::PixelIs(
        shot, QPoint(left + static_cast<int>(12.5 * cell), top + static_cast<int>(8.5 * cell)),
        Pattern(12, 8, 0), 6, "frame-pixel"));
    // The range's outline down the left edge, below the tab.
    EXPECT_TRUE(
        kittest::PixelIs(shot, QPoint(5, area.height() - 3), QColor(64, 127, 255), 2, "range-outline"));
    // The in tab's fill beside its edge, in the middle of the handle's height.
    const int y0 = static_cast<int>((kHeight - 25 - 35) * 0.5);
    EXPECT_TRUE(kittest::PixelIs(shot, QPoint(2, y0 + 17), QColor(64, 127, 255), 2, "in-tab"));
    EXPECT_EQ(preview->InHandleRect(), QRect(0, 0, 6, area.height()));
    EXPECT_EQ(preview->OutHandleRect(), QRect(preview->OutX() + 5, 0, 6, area.height()));
}

TEST_F(PreviewTest, TheBoxShowsTheDraggedPointAndElidesInTheMiddleWhenNarrow) {
    const project::MediaAssetPtr longClip = WriteAndImportMovie("long.avi", 100);
    longClip->SetTrimmerInPoint(30);
    longClip->SetTrimmerOutPoint(79);
    Show(longClip->ID());
    EXPECT_EQ(preview->OverlayText(), "long.avi");
    Mouse(preview, QEvent::MouseButtonPress, InHandle(), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(preview->ActiveHandle(), 1);
    // At 25 frames a second, frame 30 is one second and 5 frames. The range from 30 to 79 counts
    // both ends, so it lasts 50 frames or two seconds.
    EXPECT_EQ(preview->OverlayText(), "In: 00:00:01:05   Duration: 00:00:02:00");
    QString shown;
    QRect box = preview->OverlayBox(&shown);
    const QFontMetrics metrics(oxel::ui::HeadingFont(11));
    // Wide enough for the text plus 20 pixels, and centred in the area.
    EXPECT_EQ(box.width(), metrics.horizontalAdvance(preview->OverlayText()) + 20);
    EXPECT_EQ(box.x(), (preview->AreaSize().width() - box.width()) / 2);
    EXPECT_EQ(shown, preview->OverlayText());
    Mouse(preview, QEvent::MouseButtonRelease, InHandle(), Qt::LeftButton, Qt::NoButton);

    // The area shrinks to 120 pixels, too narrow for the text: the box becomes 70 wide from x 15,
    // and the text is cut to 55.
    preview->resize(130, kHeight);
    Mouse(preview, QEvent::MouseButtonPress, OutHandle(), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(preview->ActiveHandle(), 2);
    EXPECT_EQ(preview->OverlayText(), "Out: 00:00:03:04   New Duration: 00:00:02:00");
    box = preview->OverlayBox(&shown);
    EXPECT_EQ(box, QRect(15, 10, 120 - 50, 15));
    // Measured with the font the box uses, so the expected text holds whichever font the machine
    // supplies; the next check makes sure that something really was cut.
    EXPECT_EQ(shown, metrics.elidedText(preview->OverlayText(), Qt::ElideMiddle, box.width() - 15));
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    Mouse(preview, QEvent::MouseButtonRelease, OutHandle(), Qt::LeftButton, Qt::NoButton);
}

TEST_F(PreviewTest, VideoRequestsWithinFiveMillisecondsAreDroppedButNeverTheEnds) {
    Show(clip->ID());
    // The clock stood still while Show waited, so to the preview only 2 ms have passed since its
    // last request.
    now += 2;
    preview->SlotRequestFrame(3);
    EXPECT_FALSE(preview->IsFramePending()) << "dropped without an answer; the next may go out";
    preview->SlotRequestFrame(9);
    EXPECT_TRUE(preview->IsFramePending()) << "the last frame is never dropped";
    // Sent while frame 9 is still on its way. It is neither sent nor kept for later, which is why
    // the picture below is frame 9.
    preview->SlotRequestFrame(5);
    ASSERT_TRUE(WaitForPicture());
    EXPECT_EQ(preview->CurrentImage().pixelColor(2, 2), Pattern(2, 2, 9)) << "one request at a time";
    // Past the five milliseconds, so a frame in the middle of the clip goes out again.
    now += 6;
    preview->SlotRequestFrame(4);
    EXPECT_TRUE(preview->IsFramePending());
    ASSERT_TRUE(WaitForPicture());
    EXPECT_EQ(preview->CurrentImage().pixelColor(2, 2), Pattern(2, 2, 4));
}

TEST_F(PreviewTest, AFailedAnswerReturnsToThePlaceholderAndHidesTheTrimmer) {
    struct Case {
        int status;
        int code;
        bool image;
    };
    // Each case has one reason to fail: a status other than 0, a code other than 0, or an empty
    // image. Showing the clip again at the top must undo the failure of the case before.
    for (const Case& c : {Case{9, 0, true}, Case{0, 3, true}, Case{0, 0, false}}) {
        Show(clip->ID());
        ASSERT_EQ(preview->Kind(), PreviewKind::Video);
        preview->SlotDisplayFrame(c.status, c.code, c.image ? QImage(4, 4, QImage::Format_ARGB32) : QImage());
        EXPECT_EQ(preview->Kind(), PreviewKind::None) << c.status << " " << c.code;
        EXPECT_FALSE(preview->Trimmer()->isVisible());
        EXPECT_EQ(preview->CurrentImage(), preview->PlaceholderImage());
    }
}

TEST_F(PreviewTest, AnAnswerForTheAssetShownBeforeIsNeverShownForTheNext) {
    // A's picture arrives while a plane is shown: it is dropped.
    preview->SetAsset(clip->ID());
    // Without a request on its way there would be no late answer, and the rest would prove
    // nothing.
    ASSERT_TRUE(preview->IsFramePending());
    preview->SetAsset(plane->ID());
    // The right outcome is that nothing changes, so there is no condition to wait for; the event
    // loop simply gets time to deliver the late answer.
    QTest::qWait(300);
    EXPECT_EQ(preview->Kind(), PreviewKind::None);
    EXPECT_EQ(preview->CurrentImage(), preview->PlaceholderImage());

    // B's own request goes out at once though A's is still outstanding, and B's picture shows.
    const project::MediaAssetPtr wide = WriteAndImportMovie("wide.avi", 4, 32, 8);
    preview->SetAsset(clip->ID());
    preview->SetAsset(wide->ID());
    EXPECT_TRUE(preview->IsFramePending());
    EXPECT_TRUE(preview->CurrentImage().isNull()) << "A's earlier picture is not kept for B";
    ASSERT_TRUE(WaitForPicture());
    // Leaves time for the first clip's answer to come in after the second's and, if it were taken,
    // to replace it.
    QTest::qWait(100);
    EXPECT_EQ(preview->CurrentImage().size(), QSize(32, 8));
    EXPECT_EQ(preview->DisplaySize(), QSize(32, 8));
}

TEST_F(PreviewTest, AOneFrameClipKeepsBothHandlesAtTheStart) {
    const project::MediaAssetPtr single = WriteAndImportMovie("single.avi", 1);
    Show(single->ID());
    EXPECT_EQ(preview->FrameCount(), 1);
    // With one frame there is no step between frames; the value is plain zero, and each x then
    // maps to frame 0.
    EXPECT_EQ(preview->PixelsPerFrame(), 0.0);
    EXPECT_EQ(preview->InX(), 0);
    EXPECT_EQ(preview->OutX(), 0);
    EXPECT_EQ(preview->FrameAtX(250), 0);
    DragOnPicture(OutHandle(), {QPoint(300, 40), QPoint(-40, 40)});
    EXPECT_EQ(single->TrimmerInPoint(), 0);
    EXPECT_EQ(single->TrimmerOutPoint(), 0);
    EXPECT_EQ(preview->CurrentImage().size(), QSize(16, 16));
    // The image is not compared; this runs the painting once with zero pixels per frame.
    kittest::Grab(*preview);
}

TEST_F(PreviewTest, DraggingAHandleStaysInsideTheClipAndEachReleaseIsOneUndoStep) {
    Show(clip->ID());
    const int y = AreaBottom() / 2;
    struct Case {
        std::string name;
        bool inHandle;
        std::vector<int> through; // x positions
        int in, out;
    };
    // Some drags pass an inner frame before they leave the clip, so the limit is met by a handle
    // already on the move. Dragged past each other, the handles meet on one frame, 9 or 0, and
    // never cross.
    const std::vector<Case> cases = {
        {"in to frame 3", true, {XOf(3)}, 3, 9},
        {"in past the out handle", true, {XOf(5), kWidth + 20}, 9, 9},
        {"in to the left edge", true, {XOf(2), -30}, 0, 9},
        {"out to frame 6", false, {XOf(6)}, 0, 6},
        {"out beyond the right edge", false, {kWidth + 40}, 0, 9},
        {"out past the in handle", false, {XOf(4), -10}, 0, 0},
    };
    for (const Case& c : cases) {
        // Written straight into the asset, which adds no undo step; Show then makes the preview
        // read the points again before the steps are counted.
        clip->SetTrimmerInPoint(0);
        clip->SetTrimmerOutPoint(9);
        Show(clip->ID());
        const int steps = Stack().index();
        const QPoint from = c.inHandle ? InHandle() : OutHandle();
        // Emptied just before the press, so the first recorded call belongs to the press and the
        // last to the end of the drag.
        playback->calls.clear();
        Mouse(preview, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "the blank cursor while a handle is held";
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
        for (int x : c.through)
            Mouse(preview, QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(preview->OverlayText().startsWith(c.inHandle ? "In: " : "Out: ")) << c.name;
        Mouse(preview, QEvent::MouseButtonRelease, QPoint(c.through.back(), y), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(preview->InFrame(), c.in) << c.name;
        EXPECT_EQ(preview->OutFrame(), c.out) << c.name;
        EXPECT_EQ(clip->TrimmerInPoint(), c.in) << c.name;
        EXPECT_EQ(clip->TrimmerOutPoint(), c.out) << c.name;
        EXPECT_EQ(preview->Duration(), c.out - c.in + 1) << c.name;
        // One step however many moves were made. The two cases that end where they began, in at 0
        // and out at 9, add their step as well.
        ASSERT_EQ(Stack().index(), steps + 1) << c.name;
        EXPECT_EQ(Stack().text(Stack().index() - 1).toStdString(),
                  std::string(c.inHandle ? "Set Trimmer In Point (" : "Set Trimmer Out Point (") +
                      std::to_string(c.inHandle ? c.in : c.out) + ")")
            << c.name;
        EXPECT_EQ(playback->calls.front(), "Initialize Clip 01")
            << "pressing prepares the sound of scrubbing";
        EXPECT_EQ(playback->calls.back(), "PlayFrame " + std::to_string(c.inHandle ? c.in : c.out)) << c.name;
        EXPECT_EQ(preview->ActiveHandle(), 0);
        // Undone through the command processor, not through the widget, so the handles can return
        // only if the preview follows changes made to the asset from outside.
        Processor().Undo();
        EXPECT_EQ(clip->TrimmerInPoint(), 0) << c.name;
        EXPECT_EQ(clip->TrimmerOutPoint(), 9) << c.name;
        EXPECT_EQ(preview->InFrame(), 0) << "undo shows the point it gives back: " << c.name;
        EXPECT_EQ(preview->OutFrame(), 9) << c.name;
        WaitForPicture();
    }
}

TEST_F(PreviewTest, FineTrimmingStepsOneFramePerTickWithThePointerHeldAtTheScreenCentre) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav", 48000);
    // Marks the sound as converted without converting it, so that Show gets its waveform.
    tone->AudioStream()->SetReadyToPreview(true);
    Show(tone->ID());
    // Room for the steps below, so that none of them is stopped by the end of the sound.
    ASSERT_GT(preview->FrameCount(), 20);
    apptest::ScriptedRunner runner;
    const QPoint centre = preview->ScreenCentre();
    // 40 pixels to either side give a step of one frame, so here the side counts and not the
    // distance.
    const QPoint right = centre + QPoint(40, 0);
    const QPoint left = centre - QPoint(40, 0);
    const QPoint from = InHandle();

    // The right button: fine mode at once, the pointer taken to the centre.
    Mouse(preview, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(preview->IsFineMode());
    ASSERT_FALSE(pointer.empty());
    EXPECT_EQ(pointer.back(), centre);
    pointer.clear();
    // The local position stays on the handle; the last argument is the global position, and fine
    // mode works by its distance from the centre.
    Mouse(preview, QEvent::MouseMove, from, Qt::NoButton, Qt::RightButton, Qt::NoModifier, right);
    EXPECT_EQ(preview->InFrame(), 0) << "no step before the tick";
    EXPECT_EQ(pointer.back(), centre) << "every move takes the pointer back";
    for (int tick = 1; tick <= 2; ++tick) {
        preview->SlotSlowDrag();
        Mouse(preview, QEvent::MouseMove, from, Qt::NoButton, Qt::RightButton, Qt::NoModifier, right);
        // A second move within the same tick must not step again; if it did, the frame would run
        // ahead of the tick count.
        Mouse(preview, QEvent::MouseMove, from, Qt::NoButton, Qt::RightButton, Qt::NoModifier, right);
        EXPECT_EQ(preview->InFrame(), tick) << "one step per tick";
    }
    // The next tick allows one more step, this time to the left: from frame 2 back to 1.
    preview->SlotSlowDrag();
    Mouse(preview, QEvent::MouseMove, from, Qt::NoButton, Qt::RightButton, Qt::NoModifier, left);
    EXPECT_EQ(preview->InFrame(), 1);
    const int steps = Stack().index();
    Mouse(preview, QEvent::MouseButtonRelease, from, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(tone->TrimmerInPoint(), 1);
    EXPECT_FALSE(preview->IsFineMode());
    // The press was 2 pixels into the handle while InX() was 0. The handle has moved since, and
    // the pointer returns to the same 2 pixels inside it.
    EXPECT_EQ(pointer.back(), preview->mapToGlobal(QPoint(preview->InX() + (from.x() - 0), from.y())))
        << "the pointer goes back onto the handle";
    // The right button's release brings a context menu: it is swallowed once, the next one opens.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, from, preview->mapToGlobal(from));
    QApplication::sendEvent(preview, &menu);
    EXPECT_TRUE(runner.menus.empty());
    QApplication::sendEvent(preview, &menu);
    EXPECT_EQ(runner.menus.size(), 1u);

    // Ctrl with the left button enters it while dragging; letting go of Ctrl puts the pointer back.
    pointer.clear();
    Mouse(preview, QEvent::MouseButtonPress, InHandle(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(preview->IsFineMode());
    Mouse(preview, QEvent::MouseMove, InHandle(), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(preview->IsFineMode());
    EXPECT_EQ(pointer.back(), centre);
    Mouse(preview, QEvent::MouseMove, InHandle(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(preview->IsFineMode());
    EXPECT_EQ(pointer.back(), preview->mapToGlobal(InHandle()));
    Mouse(preview, QEvent::MouseButtonRelease, InHandle(), Qt::LeftButton, Qt::NoButton);
}

TEST_F(PreviewTest, TheKeyboardActionsStepTheScrubberAndSetThePoints) {
    Show(clip->ID());
    struct Step {
        std::string name;
        // A plain function rather than a member pointer: GCC 12's vptr check under the sanitizer
        // build tests a stale stack slot at a call through a member pointer here, and crashes.
        void (*slot)(AssetPreviewWidget&);
        int position;
    };
    // The steps build on each other, so their order matters. A jump is five frames and stops at
    // the ends: 1 goes to 6 and then to 9 rather than 11, and 8 goes to 3 and then to 0.
    const std::vector<Step> moves = {
        {"right", [](AssetPreviewWidget& p) { p.SlotMoveRScrub(); }, 1},
        {"jump right", [](AssetPreviewWidget& p) { p.SlotJumpRScrub(); }, 6},
        {"jump right", [](AssetPreviewWidget& p) { p.SlotJumpRScrub(); }, 9},
        {"right at the end", [](AssetPreviewWidget& p) { p.SlotMoveRScrub(); }, 9},
        {"left", [](AssetPreviewWidget& p) { p.SlotMoveLScrub(); }, 8},
        {"jump left", [](AssetPreviewWidget& p) { p.SlotJumpLScrub(); }, 3},
        {"jump left", [](AssetPreviewWidget& p) { p.SlotJumpLScrub(); }, 0},
        {"end", [](AssetPreviewWidget& p) { p.SlotEndScrub(); }, 9},
        {"start", [](AssetPreviewWidget& p) { p.SlotStartScrub(); }, 0},
    };
    playback->calls.clear();
    for (const Step& step : moves) {
        step.slot(*preview);
        EXPECT_EQ(preview->Trimmer()->Position(), step.position) << step.name;
        EXPECT_EQ(model->PreviewPosition(clip->ID()), step.position) << step.name;
    }
    // Show may have prepared the engine, so the calls were cleared before the first step.
    EXPECT_TRUE(playback->calls.empty()) << "stepping plays no sound";

    // Out at 5, then In at 7: the out point goes to the last frame first, in two steps.
    const int steps = Stack().index();
    preview->Trimmer()->SetPosition(5);
    preview->SlotSetOutAction();
    preview->Trimmer()->SetPosition(7);
    preview->SlotSetInAction();
    EXPECT_EQ(clip->TrimmerInPoint(), 7);
    EXPECT_EQ(clip->TrimmerOutPoint(), 9);
    // One step for out at 5, one that moves out from 5 to 9 because in at 7 would lie behind it,
    // and one for in at 7. The range from 7 to 9 then lasts three frames.
    EXPECT_EQ(Stack().index(), steps + 3);
    EXPECT_EQ(preview->Duration(), 3);
    // Out before the in point takes the in point back to the start.
    preview->Trimmer()->SetPosition(2);
    preview->SlotSetOutAction();
    // In was at 7, behind the new out point at 2, so it returns to 0 rather than to 2.
    EXPECT_EQ(clip->TrimmerInPoint(), 0);
    EXPECT_EQ(clip->TrimmerOutPoint(), 2);
    EXPECT_EQ(preview->Trimmer()->Position(), 2);

    // Nothing without a clip.
    preview->SetAsset(plane->ID());
    preview->SlotSetInAction();
    preview->SlotEndScrub();
    // The clip must not change either: with a plane shown, the actions may not reach the clip that
    // was shown before.
    EXPECT_EQ(clip->TrimmerInPoint(), 0);
}

TEST_F(PreviewTest, TheTrimmedClipIsDraggedOutAsItsAssetAndOnlyAgainAfterANewPress) {
    Show(clip->ID());
    apptest::ScriptedRunner runner;
    QSignalSpy ended(document->GetSignalSlotController().get(),
                     &SignalSlotController::SignalExternalDragComplete);
    // Well away from both handles, which lie near x 0 and x 404, so the press starts a drag of the
    // asset and not a trim.
    const QPoint from(200, 120);
    // Two pixels more than Qt's own threshold, so a single move is enough to start the drag.
    const QPoint far = from + QPoint(QApplication::startDragDistance() + 2, 0);
    Mouse(preview, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(preview, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(runner.drags.size(), 1u);
    const auto& drag = runner.drags.front();
    const QString type = DragMimeType(DragKind::MediaTrimmer);
    ASSERT_TRUE(drag.data.count(type));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(drag.data.at(type)));
    EXPECT_EQ(xml.documentElement().tagName(), "Asset");
    EXPECT_EQ(xml.documentElement().attribute("ID").toStdString(), clip->ID().ToStdString());
    EXPECT_EQ(drag.supported, Qt::MoveAction);
    EXPECT_EQ(drag.defaultAction, Qt::MoveAction);
    // The end of the drag is announced even though nothing accepted it.
    EXPECT_EQ(ended.count(), 1);
    Mouse(preview, QEvent::MouseMove, far + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(runner.drags.size(), 1u) << "nobody took it: no second drag before a new press";
    Mouse(preview, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);

    // A range that ends before it starts cannot be dragged.
    clip->SetTrimmerInPoint(6);
    clip->SetTrimmerOutPoint(4);
    Show(clip->ID());
    Mouse(preview, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(preview, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    Mouse(preview, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(runner.drags.size(), 1u);
}

TEST_F(PreviewTest, PlayAndStopKeepHalfASecondBetweenAStopAndTheNextClick) {
    Show(clip->ID());
    QAbstractButton& play = *preview->PlayButton();
    EXPECT_TRUE(IconIs(play, ":/Icons/16/control.png"));
    preview->Trimmer()->SetPosition(4);
    playback->calls.clear();
    // The guard counts from 0 when the preview is new: 200 is too early, 600 is past the 500 ms.
    now = 200;
    play.click();
    EXPECT_TRUE(playback->calls.empty()) << "within half a second of the construction";
    now = 600;
    play.click();
    // Play starts at the scrubber's frame, and the engine is prepared for the clip first.
    EXPECT_EQ(playback->calls, (std::vector<std::string>{"Initialize Clip 01", "Play 4"}));
    EXPECT_TRUE(IconIs(play, ":/Icons/16/control-stop-square.png"));
    EXPECT_FALSE(preview->HandlesShown());
    EXPECT_TRUE(preview->IsPlaybackTimerActive());

    // While playing the scrubber and the picture follow the engine.
    playback->frame = 6;
    preview->SlotPlaybackUpdate();
    EXPECT_EQ(preview->Trimmer()->Position(), 6);
    ASSERT_TRUE(WaitForPicture());
    EXPECT_EQ(preview->CurrentImage().pixelColor(1, 1), Pattern(1, 1, 6));

    now = 900;
    play.click();
    EXPECT_EQ(playback->calls.back(), "Stop") << "300 ms after the start: the guard counts from stops only";
    EXPECT_TRUE(IconIs(play, ":/Icons/16/play.png"));
    EXPECT_TRUE(preview->HandlesShown());
    // 400 ms after the stop at 900, so the click is ignored; 1500 below is 600 ms after it and
    // counts.
    now = 1300;
    play.click();
    EXPECT_EQ(playback->calls.back(), "Stop") << "a click within half a second of the stop does nothing";
    // The stop leaves the timer running. The next update finds the engine idle and ends it.
    preview->SlotPlaybackUpdate();
    EXPECT_FALSE(preview->IsPlaybackTimerActive()) << "the timer ends once the engine stopped";

    // From the last frame it starts at the beginning.
    preview->SlotEndScrub();
    now = 1500;
    play.click();
    EXPECT_EQ(playback->calls.back(), "Play 0");
}

TEST_F(PreviewTest, AStartTheEngineRefusesLeavesThePreviewStopped) {
    now = 1000;
    Show(clip->ID());
    QAbstractButton& play = *preview->PlayButton();
    struct Case {
        int initialize;
        int play;
    };
    // The engine refuses in the first case while being prepared and in the other two when asked to
    // play; 0 is success in both calls.
    for (const Case& c : {Case{4, 0}, Case{0, 10}, Case{0, 13}}) {
        playback->initializeResult = c.initialize;
        playback->playResult = c.play;
        play.click();
        // The icon is that of a preview that never played, not the one a stop leaves behind.
        EXPECT_TRUE(IconIs(play, ":/Icons/16/control.png")) << c.initialize << " " << c.play;
        EXPECT_TRUE(preview->HandlesShown());
        EXPECT_FALSE(preview->IsPlaybackTimerActive());
    }
}

TEST_F(PreviewTest, APlaybackOfOneClipDoesNotMoveTheScrubberOfAnother) {
    const project::MediaAssetPtr other = WriteAndImportMovie("other.avi", 8);
    now = 1000;
    Show(clip->ID());
    preview->PlayButton()->click();
    ASSERT_TRUE(playback->playing);
    Show(other->ID());
    // Frame 5 exists in the eight-frame clip too, so a position of 0 shows that the preview checks
    // whose playback it is, not merely whether the frame fits.
    playback->frame = 5;
    preview->SlotPlaybackUpdate();
    EXPECT_EQ(preview->Trimmer()->Position(), 0);
    EXPECT_FALSE(preview->IsFramePending());
    EXPECT_TRUE(preview->IsPlaybackTimerActive()) << "the playback itself goes on";
}

TEST_F(PreviewTest, TheEndOfPlaybackReachesTheWidgetOnItsOwnThreadAndNeverAfterItIsGone) {
    now = 1000;
    Show(clip->ID());
    preview->PlayButton()->click();
    ASSERT_TRUE(playback->finished);
    // The callback runs on a thread of its own, as an audio thread would call it. After the join
    // it has surely returned, yet the icon is unchanged, because the widget's own event loop has
    // not run.
    std::thread([callback = playback->finished, context = playback->finishedContext] {
        callback(context);
    }).join();
    EXPECT_TRUE(IconIs(*preview->PlayButton(), ":/Icons/16/control-stop-square.png"))
        << "not from the audio thread";
    ASSERT_TRUE(kittest::WaitFor([&] { return IconIs(*preview->PlayButton(), ":/Icons/16/play.png"); }));

    // Gets past the half second that follows the end of a playback, so the second click starts
    // again.
    now += 1000;
    playback->playing = false;
    preview->PlayButton()->click();
    ASSERT_TRUE(playback->playing);
    // Copied out before the preview goes, to play an engine that reports the end too late. The
    // call below must then not reach the deleted widget.
    const auto callback = playback->finished;
    delete preview;
    preview = nullptr;
    EXPECT_EQ(playback->calls.back(), "Stop") << "the preview stops the engine that plays its clip";
    std::thread([callback] { callback(nullptr); }).join();
    // Runs whatever the late call may have queued, so that a use of the deleted widget would show
    // up in this test.
    QTest::qWait(50);
}

TEST_F(PreviewTest, PlayingASoundNotYetConvertedAsksToTryAgainLater) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav");
    ASSERT_FALSE(tone->AudioStream()->ReadyToPreview());
    apptest::ScriptedPrompts prompts;
    // SetAsset instead of Show: the waveform waits for the conversion, and Show would insist on a
    // picture.
    preview->SetAsset(tone->ID());
    preview->PlayButton()->click();
    ASSERT_EQ(prompts.Lines().size(), 1u);
    // The recorded line is the kind of prompt, its title and its text, joined by bars.
    EXPECT_EQ(prompts.Lines()[0],
              "information|Audio Preview|" + PromptTitle().toStdString() +
                  " is creating the audio preview for this file.\n\nPlease try again in a "
                  "few moments.");
    EXPECT_TRUE(playback->calls.empty()) << "nothing started";
}

TEST_F(PreviewTest, TheWaveformStylesAreChosenFromTheMenuOfSoundPreviewsOnly) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav", 48000);
    tone->AudioStream()->SetReadyToPreview(true);
    apptest::ScriptedRunner runner;
    Show(clip->ID());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(100, 100),
                           preview->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(preview, &menu);
    EXPECT_TRUE(runner.menus.empty()) << "no menu over a video";

    preview->SetAsset(tone->ID());
    ASSERT_TRUE(kittest::WaitFor([&] { return !preview->WaveformImage().isNull(); }, 5000));
    EXPECT_EQ(preview->WaveformImage().size(), QSize(600, 300));
    EXPECT_EQ(preview->WaveformImage().format(), QImage::Format_ARGB32);
    // Keeps the first style's picture for the comparison further down.
    const QImage list = preview->WaveformImage();
    const QList<QAction*> styles = preview->StyleMenu()->actions();
    ASSERT_EQ(styles.size(), 3);
    EXPECT_TRUE(styles[0]->isChecked());
    // The entry the runner picks when the next menu opens; its place in the list, 2, is the style
    // expected afterwards.
    runner.choose = "RMS Amplitude";
    QApplication::sendEvent(preview, &menu);
    ASSERT_EQ(runner.menus.size(), 1u);
    EXPECT_EQ(runner.menus[0],
              (std::vector<std::string>{"Channel List", "Channel Composite", "RMS Amplitude"}));
    EXPECT_EQ(preview->WaveformStyle(), 2);
    EXPECT_TRUE(styles[2]->isChecked());
    // This works only if the choice empties the old image at once; were it kept, the wait would
    // end immediately and the comparison below would fail.
    ASSERT_TRUE(kittest::WaitFor([&] { return !preview->WaveformImage().isNull(); }, 5000));
    EXPECT_NE(preview->WaveformImage(), list) << "drawn again in the other style";
    const QImage shot = kittest::Grab(*preview);
    EXPECT_EQ(preview->Kind(), PreviewKind::Audio);
    // Tolerance 0 asks only that the pixel is not exactly the placeholder's grey, whatever the
    // waveform draws there.
    EXPECT_FALSE(kittest::PixelIs(shot, QPoint(5 + 2, 2), QColor(51, 51, 51), 0, "waveform-covers"));
}

TEST_F(PreviewTest, ScrubbingASoundWhoseWaveformIsBeingDrawnAsksForItOnce) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav", 48000);
    // The direct connection runs the lambda on whichever thread emits the signal, so the counter
    // has to be atomic.
    std::atomic<int> answers{0};
    QObject::connect(
        preview, &AssetPreviewWidget::SignalFrameExtracted, preview, [&] { ++answers; },
        Qt::DirectConnection);
    preview->SetAsset(tone->ID());
    // These arrive while the waveform is waiting for its sound; the flag set after the loop lets
    // it be drawn.
    for (int frame : {3, 7, 11, 2})
        preview->SlotRequestFrame(frame);
    tone->AudioStream()->SetReadyToPreview(true);
    ASSERT_TRUE(kittest::WaitFor([&] { return !preview->WaveformImage().isNull(); }, 5000));
    // Gives surplus answers time to arrive; checked right after the first picture, the count could
    // be 1 too early.
    QTest::qWait(300);
    EXPECT_EQ(answers.load(), 1);
}

TEST_F(PreviewTest, ClosingWhileAWaveformWaitsForItsSoundReturnsAtOnce) {
    const project::MediaAssetPtr tone = WriteAndImportWav("tone.wav");
    ASSERT_FALSE(tone->AudioStream()->ReadyToPreview());
    preview->SetAsset(tone->ID());
    // Lets the wait for the sound get under way before the preview is deleted.
    QTest::qWait(150);
    QElapsedTimer timer;
    timer.start();
    delete preview;
    preview = nullptr;
    // Nothing ever marks this sound as ready, so the destructor has to break the wait off rather
    // than see it through.
    EXPECT_LT(timer.elapsed(), 200);
}

TEST_F(PreviewTest, ReleasingOverAnOfflineClipAsksWhereItsFileWent) {
    const project::MediaAssetPtr gone = ImportClip(dir.filePath("gone.avi"));
    apptest::ScriptedPrompts prompts;
    preview->SetAsset(gone->ID());
    ASSERT_EQ(preview->Kind(), PreviewKind::Offline);
    Mouse(preview, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    // Pressed with the left button but released with the right: the button of the release decides.
    Mouse(preview, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(prompts.asked.empty()) << "the right button does not relink";
    Mouse(preview, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    Mouse(preview, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, apptest::ScriptedPrompts::Asked::File);
}

TEST_F(PreviewTest, HoveringAHandleShowsTheRippleCursorAndTheTrimmerGivesItBack) {
    Show(clip->ID());
    Mouse(preview, QEvent::MouseMove, InHandle(), Qt::NoButton, Qt::NoButton);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(16, 16));
    Mouse(preview, QEvent::MouseMove, QPoint(200, 100), Qt::NoButton, Qt::NoButton);
    // No override at all is left, so the cursor set on the handle was given back exactly once.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Mouse(preview, QEvent::MouseMove, OutHandle(), Qt::NoButton, Qt::NoButton);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The pointer goes from the handle straight onto the trimmer, so the preview gets no move that
    // would take the cursor back; entering the trimmer has to do it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(preview->Trimmer(), &enter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The program's own engine on SDL's dummy device: a converted sound plays to its end.
TEST_F(PreviewTest, TheRealEnginePlaysAConvertedSoundToItsEnd) {
    QTemporaryDir cache;
    // 9600 samples make 0.2 seconds at 48 kHz, short enough to wait for the natural end.
    ASSERT_NO_FATAL_FAILURE(PlayOnTheRealEngine(cache, 9600));
    EXPECT_TRUE(IconIs(*preview->PlayButton(), ":/Icons/16/control-stop-square.png"));
    EXPECT_TRUE(vimra->Playback()->IsPlaying());
    EXPECT_EQ(vimra->Playback()->InitializedObjectID(), tone->ID());
    EXPECT_TRUE(kittest::WaitFor([&] { return IconIs(*preview->PlayButton(), ":/Icons/16/play.png"); }, 5000))
        << "0.2 s of sound ends by itself";
    EXPECT_FALSE(vimra->Playback()->IsPlaying());
    EndTheRealEngine();
}

// Another owner takes the program's engine while the preview plays (the viewer preparing the
// sequence, as it does when its panel is made): the run stops without the end's notice, and the
// preview shows it stopped rather than a Stop button over nothing playing.
TEST_F(PreviewTest, APreviewWhoseEngineIsTakenByAnotherOwnerShowsItStopped) {
    QTemporaryDir cache;
    // 96000 samples are two seconds, so the sound is still playing when the engine is taken over.
    ASSERT_NO_FATAL_FAILURE(PlayOnTheRealEngine(cache, 96000));
    ASSERT_TRUE(vimra->Playback()->IsPlaying());
    // Prepares the same engine for the sequence behind the preview's back. No end callback
    // follows, so the preview has to find out by itself that its run is over.
    ASSERT_EQ(vimra->Playback()->Initialize(project, project->Sequence()), oxel::vimra::PlaybackEngine::Ok);
    EXPECT_TRUE(kittest::WaitFor([&] { return IconIs(*preview->PlayButton(), ":/Icons/16/play.png"); }, 2000))
        << "the Stop button stays over nothing playing";
    EXPECT_FALSE(preview->IsPlaybackTimerActive());
    EndTheRealEngine();
}

} // namespace
