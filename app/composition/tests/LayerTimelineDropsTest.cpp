// Drops on the layer timeline: which drags it takes where, the row and frame a drop lands on with
// the indicator's place, the tool tip of drags that make layers, and whole drags through the
// viewport's drop manager, each drop one undo step.

#include "LayerTimelineViewKit.h"

#include <composition/LayerTimelineDrops.h>

#include <common/timeline/Snapping.h>
#include <model/CodedObjects.h>
#include <model/DragMimeType.h>
#include <model/LayerMakers.h>
#include <model/ObjectTypeCodes.h>

#include <media/MediaTransfer.h>
#include <project/PropertyKeys.h>

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

namespace comptest {
namespace {

using common::DropManager;

QString Format(const char* kind) {
    return common::DragMimeType(kind);
}

// Drags are tested at two levels. Most tests hand the view's validator a DropData built by Drag
// and read its answers directly; the media and scrolling tests send real Qt drag events to the
// viewport, so the drop manager does the asking.
class LayerTimelineDropsTest : public WideLayerTimelineFixture {
protected:
    // DropData holds a global position, so points given as a frame and a height, or as a viewport
    // point, are mapped to global ones before they come here.
    DropManager::DropData Drag(const char* kind, const QPoint& global) const {
        DropManager::DropData data;
        data.Formats = {Format(kind)};
        data.GlobalPosition = global;
        return data;
    }
    // The drop manager's answers, in its order.
    std::pair<int, int> IndexAndFrame(DropManager::DropData& data) {
        // The data goes in by reference because the validator writes the indicator's place into
        // it. A test can therefore check IndicatorPosition only after this call, and on the same
        // object.
        LayerTimelineDropValidator& validator = view->DropValidator();
        EXPECT_TRUE(validator.IsValidDrop(data));
        const int index = validator.DropIndex(data);
        return {index, validator.DropFrame(data)};
    }
    // Only the height matters to the callers; the frame 0 is a filler.
    int GlobalY(double rootY) const { return Global(0, rootY).y(); }
    QWidget* Viewport() const { return view->viewport(); }
    // sendEvent delivers synchronously, so the caller can keep the event on its stack and read its
    // accepted flag right after this returns.
    void Send(QEvent* event) { QApplication::sendEvent(Viewport(), event); }
};

TEST_F(LayerTimelineDropsTest, LayersDropBetweenTheLayerAreasAndThePropertyRowsBelongToTheirLayer) {
    struct Case {
        double y;
        int index;
        double indicatorY;
    };
    // Rows: A 0-20, camera 20-40, grade 40-60.
    for (const Case& c :
         {Case{5, 0, 0}, Case{15, 1, 20}, Case{35, 2, 40}, Case{55, 3, 60}, Case{90, 3, 60}}) {
        DropManager::DropData data = Drag(common::DragKind::MediaTree, Global(60, c.y));
        EXPECT_EQ(IndexAndFrame(data).first, c.index) << c.y;
        EXPECT_EQ(data.IndicatorPosition.y(), GlobalY(c.indicatorY)) << c.y;
    }

    // A's property rows widen its area: its last shown row lies in its lower half.
    Expand(f.asset, true, common::DataFieldRowExpanded);
    const double opacityY =
        Row(f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID())->y();
    // The camera is the next layer down, so the top of its row is where A's area, property rows
    // included, ends.
    const double areaBottom = Row(f.camera->ID())->y();
    // With rows 20 high, a bottom above 40 is at least 60, which puts the middle at 30 or lower
    // down. Height 25 below is then in A's upper half, although the same height was on the
    // camera's row before A was expanded.
    ASSERT_GT(areaBottom, 40);
    DropManager::DropData upper = Drag(common::DragKind::MediaTree, Global(60, 25));
    EXPECT_EQ(IndexAndFrame(upper).first, 0);
    EXPECT_EQ(upper.IndicatorPosition.y(), GlobalY(0));
    DropManager::DropData lower = Drag(common::DragKind::MediaTree, Global(60, opacityY + 10));
    // Guards the case itself: were the opacity row in the upper half, index 0 would be the right
    // answer and the check below would prove nothing.
    ASSERT_GT(opacityY + 10, areaBottom / 2);
    EXPECT_EQ(IndexAndFrame(lower).first, 1);
    EXPECT_EQ(lower.IndicatorPosition.y(), GlobalY(areaBottom));
}

TEST_F(LayerTimelineDropsTest, AShotWithoutLayersTakesTheDropAtTheTopOfItsContent) {
    // The loop walks a copy, because RemoveLayer changes the shot's own list during the walk.
    for (const project::LayerPtr& layer :
         std::vector<project::LayerPtr>(f.shot->Layers().begin(), f.shot->Layers().end())) {
        // The model hears of the removal while the shot still has the layer; only then is the
        // layer taken out.
        f.model->NotifyRemoved(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                               layer->ID(), Hold(layer));
        f.shot->RemoveLayer(layer);
    }
    DropManager::DropData data = Drag(common::DragKind::MediaTree, Global(30, 50));
    // Height 50 is far below the empty content and still gives index 0. No layer edge is left to
    // snap to, so the frame stays at 30.
    EXPECT_EQ(IndexAndFrame(data), std::pair(0, 30));
    EXPECT_EQ(data.IndicatorPosition.y(), common::MapSceneToGlobal(QPointF(0, 0), view.get()).y());
}

TEST_F(LayerTimelineDropsTest, LayerDragsLandOnTheShotsFramesAndOffTheMargins) {
    const QRectF scene = view->sceneRect();
    // Takes scene coordinates, unlike Global, which counts in frames, since the margins are given
    // by the edges of the scene rectangle.
    const auto global = [&](double sceneX) {
        return common::MapSceneToGlobal(QPointF(sceneX, 30), view.get());
    };
    // The position is rounded to the nearest frame: 249.4 becomes 249, the last of the shot's 250
    // frames, while 249.6 in the table becomes 250 and is refused. At the other end 0.4 becomes 0
    // and is taken.
    const QPoint lastFrame = Global(249.4, 30);
    struct Case {
        const char* what;
        QPoint at;
        bool valid;
    };
    for (const Case& c :
         {Case{"left margin", global(scene.left() + 5), false},
          Case{"right margin", global(scene.right() - 5), false},
          Case{"the frame count", Global(249.6, 30), false}, Case{"the last frame", lastFrame, true},
          Case{"the first frame", Global(0.4, 30), true}})
        for (const char* kind : {common::DragKind::MediaTree, common::DragKind::MediaTrimmer,
                                 common::DragKind::Effect3D, common::DragKind::Preset3D}) {
            DropManager::DropData data = Drag(kind, c.at);
            EXPECT_EQ(view->DropValidator().IsValidDrop(data), c.valid) << c.what << " " << kind;
            // IsLayerDrop takes no drag: it answers for the one last given to IsValidDrop. It
            // tells the kind only, so it is true even where the place was refused.
            EXPECT_TRUE(view->DropValidator().IsLayerDrop());
        }
    // The layer kinds were just accepted at this very point, so the refusal here comes from the
    // kind and not from the place.
    DropManager::DropData other = Drag(common::DragKind::CompositionMask, lastFrame);
    EXPECT_FALSE(view->DropValidator().IsValidDrop(other));
}

TEST_F(LayerTimelineDropsTest, EffectsAreTakenByLayersWithAPictureOrSoundAndLandBeforeTheLastEffect) {
    // Footage and sound need separate layers here: the footage row refuses audio effects, and the
    // sound-only row refuses visual ones.
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const project::LayerPtr audio = f.AddLayer(project::AssetLayer::Create(sound));
    const project::LayerPtr text = f.AddLayer(common::CreateTextLayer(QStringLiteral("Title"), 0, 100, 50));
    const auto over = [&](const project::LayerPtr& layer) {
        return view->viewport()->mapToGlobal(OnRow(layer->ID(), 60));
    };
    // Twenty units below the end of the root item's content, where no row lies.
    const QPoint empty = Global(60, view->RootItem()->boundingRect().height() + 20);
    struct Case {
        const char* what;
        QPoint at;
        bool visual;
        bool audio;
    };
    for (const Case& c :
         {Case{"footage", over(f.asset), true, false}, Case{"camera", over(f.camera), false, false},
          Case{"grade", over(f.grade), true, false}, Case{"text", over(text), true, false},
          Case{"sound only", over(audio), false, true}, Case{"empty space", empty, false, false}}) {
        for (const char* kind : {common::DragKind::VisualEffect, common::DragKind::VisualEffectCompOnly,
                                 common::DragKind::VisualPreset, common::DragKind::VisualPresetCompOnly}) {
            DropManager::DropData data = Drag(kind, c.at);
            EXPECT_EQ(view->DropValidator().IsValidDrop(data), c.visual) << c.what << " " << kind;
            EXPECT_FALSE(view->DropValidator().IsLayerDrop());
        }
        for (const char* kind : {common::DragKind::AudioEffect, common::DragKind::AudioPresetCompOnly}) {
            DropManager::DropData data = Drag(kind, c.at);
            EXPECT_EQ(view->DropValidator().IsValidDrop(data), c.audio) << c.what << " " << kind;
        }
    }

    // The index: 0 on a layer without effects, else before its last one; no frame, no indicator.
    const auto second = project::EffectInstance::Create(f.plugin);
    // Two effects are needed to tell "before the last" from "at the top": with two, the last is at
    // 1 and so is the answer, while one effect would give 0, as on a layer without any.
    f.grade->AddEffect(project::EffectInstance::Create(f.plugin));
    f.grade->AddEffect(second);
    for (const auto& [layer, index] :
         {std::pair{project::LayerPtr(f.camera), 0}, std::pair{project::LayerPtr(f.grade), 1}}) {
        DropManager::DropData data = Drag(common::DragKind::VisualEffect, over(layer));
        // An arbitrary mark that must survive both calls, which shows that effect drags leave the
        // indicator's place untouched.
        data.IndicatorPosition = QPoint(-7, -7);
        EXPECT_EQ(view->DropValidator().DropIndex(data), index);
        EXPECT_EQ(view->DropValidator().DropFrame(data), 0);
        EXPECT_EQ(data.IndicatorPosition, QPoint(-7, -7));
    }

    // Dropped on the grade, an effect lands there at that index; the other selected layers get copies.
    Select(f.model,
           {{common::DataTypeGradeLayer, {f.grade->ID()}}, {common::DataTypeTextLayer, {text->ID()}}});
    const auto dropped = project::EffectInstance::Create(f.plugin);
    DropManager::DropData data = Drag(common::DragKind::VisualEffect, over(f.grade));
    // The delegate is called directly, without the drop manager, so the test fills in the index
    // and opens the transaction itself.
    data.DropIndex = 1;
    const QStringList steps = NewSteps([&] {
        // The transaction ends with the lambda, so the step is complete when NewSteps looks for
        // it. It holds both the insertion and the copy for the text layer, and one undo below
        // takes back both.
        common::ScopedTransaction transaction(QStringLiteral("Drop Objects"));
        LayerTimelineDropDelegate(view.get()).Insert({{common::DataTypeVisualEffect, {Hold(dropped)}}}, data);
    });
    EXPECT_EQ(steps, QStringList{"Drop Objects"});
    ASSERT_EQ(f.grade->Effects().Count(), 3u);
    // The dropped effect itself lands on the grade, not a copy, and pushes the former last effect
    // from 1 to 2.
    EXPECT_EQ(f.grade->Effects()[1], dropped);
    EXPECT_EQ(common::DataUtilities::GetLayerEffects(text).Count(), 1u);
    Stack().undo();
    EXPECT_EQ(f.grade->Effects().Count(), 2u);
    EXPECT_EQ(common::DataUtilities::GetLayerEffects(text).Count(), 0u);
}

TEST_F(LayerTimelineDropsTest, TheDropFrameSnapsLikeAMovedBarsStart) {
    // The grade starts at 40: a drop at 41 lands there, with the indicator and the red line there too.
    DropManager::DropData data = Drag(common::DragKind::MediaTree, Global(41, 30));
    EXPECT_EQ(IndexAndFrame(data).second, 40);
    EXPECT_EQ(data.IndicatorPosition.x(), Global(40, 0).x());
    EXPECT_EQ(view->StartSnapFlags().flags, common::SnapLayer);
    EXPECT_TRUE(LineAt(40, QColor(255, 0, 0)));

    f.shot->SetTimelineSnapMode(project::SnapMode_Off);
    // The same point as before, in a fresh drag, so that the indicator of the snapped drop cannot
    // pass for this one's.
    data = Drag(common::DragKind::MediaTree, Global(41, 30));
    EXPECT_EQ(IndexAndFrame(data).second, 41);
    EXPECT_EQ(data.IndicatorPosition.x(), Global(41, 0).x());
    // Working out the new frame also clears what the earlier snap left: both its record and its
    // red line.
    EXPECT_EQ(view->StartSnapFlags().flags, 0);
    EXPECT_FALSE(LineAt(40, QColor(255, 0, 0)));
}

TEST_F(LayerTimelineDropsTest, AMediaDragShowsWhereItLandsAndItsDropIsOneUndoStep) {
    QSignalSpy accepted(view.get(), &LayerTimelineGpxView::SignalDragAccepted);
    QSignalSpy moved(view.get(), &LayerTimelineGpxView::SignalDragMoved);
    QSignalSpy rejected(view.get(), &LayerTimelineGpxView::SignalDragRejected);
    QMimeData mime;
    mime.setData(Format(common::DragKind::MediaTree), media::MediaTransfer::CreateDragData({}, {f.plane}));
    const QPoint at = OnRow(f.camera->ID(), 60, 15); // the camera's lower half, away from every snap

    // A drag has to enter before it can move or drop, so each drag here starts with this event.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&move);
    EXPECT_TRUE(move.isAccepted());
    ASSERT_EQ(moved.size(), 1);
    const auto data = moved.front().front().value<DropManager::DropData>();
    // Fifteen down the camera's row (20-40) is height 35, past its middle: the drop goes below the
    // camera, at index 2, and the indicator lies on the row's lower edge at 40.
    EXPECT_EQ(data.DropIndex, 2);
    EXPECT_EQ(data.DropFrame, 60);
    EXPECT_EQ(data.IndicatorPosition, QPoint(Global(60, 0).x(), GlobalY(40)));
    EXPECT_TRUE(view->IsAutoScrolling());
    ASSERT_TRUE(kittest::WaitFor([] { return QToolTip::isVisible(); }));
    // At 25 frames a second, frame 60 is two seconds (50 frames) and 10 frames more.
    EXPECT_EQ(QToolTip::text(), "<p style='white-space:pre'>Index: <span style='color:green;'>2</span> Time: "
                                "<span style='color:green;'>00:00:02:10</span></p>");
    // Shown in frames, the time is the frame number.
    f.shot->SetTimelineTimeFormat(project::TimeFormat_Frames);
    // The tip is written anew on a move, so the same event is sent again to pick up the changed
    // time format.
    Send(&move);
    EXPECT_TRUE(QToolTip::text().contains("<span style='color:green;'>60</span>"))
        << QToolTip::text().toStdString();

    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&drop);
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_FALSE(view->IsAutoScrolling()) << "the drag has landed";
    // The layer need not be there when the drop event returns, so the count is awaited.
    ASSERT_TRUE(kittest::WaitFor([&] { return f.shot->Layers().Count() == 4; }));
    const project::LayerPtr added = f.shot->Layers()[2];
    ASSERT_EQ(added->Type(), project::LayerType::AssetLayer);
    EXPECT_EQ(std::static_pointer_cast<project::AssetLayer>(added)->AssetID(), f.plane->ID());
    EXPECT_EQ(added->StartFrame(), 60);
    EXPECT_EQ(added->EndFrame(), 250); // a still ends with the shot
    EXPECT_NE(Row(added->ID()), nullptr);
    // The undo stack's index points behind the last step done, hence the minus one.
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Drop Objects");
    Stack().undo();
    EXPECT_EQ(f.shot->Layers().Count(), 3u);
    EXPECT_EQ(Row(added->ID()), nullptr);
    Stack().redo();
    // Redo brings back the same layer object, not an equal one; the test's own pointer kept it
    // alive meanwhile.
    EXPECT_EQ(f.shot->Layers()[2], added);

    // Off the shot the next drag is refused, and the tip and the snap line go.
    EXPECT_EQ(rejected.size(), 0);
    // The drop ended the first drag, so a new one has to enter. The tip is awaited before the drag
    // goes off the shot, or its absence afterwards would prove nothing.
    QDragEnterEvent again(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&again);
    Send(&move);
    ASSERT_TRUE(kittest::WaitFor([] { return QToolTip::isVisible(); }));
    QDragMoveEvent off(At(-1.5, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&off);
    EXPECT_FALSE(off.isAccepted());
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_TRUE(kittest::WaitFor([] { return !QToolTip::isVisible(); }));
    EXPECT_EQ(view->StartSnapFlags().flags, 0);
}

TEST_F(LayerTimelineDropsTest, EffectDragsShowNoToolTipAndStayWithTheView) {
    QSignalSpy moved(view.get(), &LayerTimelineGpxView::SignalDragMoved);
    QSignalSpy accepted(view.get(), &LayerTimelineGpxView::SignalDragAccepted);
    // The tool tip is shared by the whole application and hides with a delay, so one left by an
    // earlier test has to be gone before this one starts.
    QToolTip::hideText();
    ASSERT_TRUE(kittest::WaitFor([] { return !QToolTip::isVisible(); }));
    DropManager::DropData data =
        Drag(common::DragKind::VisualEffect, view->viewport()->mapToGlobal(OnRow(f.grade->ID(), 60)));
    // Besides checking the drag, this tells the validator its kind; the slots called next depend
    // on that, and SlotDragAccepted is given no data of its own.
    ASSERT_TRUE(view->DropValidator().IsValidDrop(data));
    view->SlotDragMoved(data);
    view->SlotDragAccepted();
    // Lets anything the slots may have queued run before the checks that nothing happened.
    QApplication::processEvents();
    EXPECT_EQ(moved.size(), 0);
    EXPECT_EQ(accepted.size(), 0);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(LayerTimelineDropsTest, ScrollingUnderAHeldDragMovesItsDropFrame) {
    // At this scale a frame is 40 pixels wide, which the scroll distances below rely on.
    view->SlotSetScale(1.0);
    QMimeData mime;
    mime.setData(Format(common::DragKind::MediaTree), media::MediaTransfer::CreateDragData({}, {f.plane}));
    QSignalSpy moved(view.get(), &LayerTimelineGpxView::SignalDragMoved);
    const QPoint at = OnRow(f.camera->ID(), 10, 15);
    // A scroll brings no drag event with a position, so the real pointer is put where the events
    // say the drag is.
    QCursor::setPos(Viewport()->mapToGlobal(at));
    ASSERT_TRUE(kittest::WaitFor([&] { return QCursor::pos() == Viewport()->mapToGlobal(at); }));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Send(&move);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.back().front().value<DropManager::DropData>().DropFrame, 10);
    ASSERT_TRUE(view->IsAutoScrolling());
    view->StopAutoScroll(); // the scroll below is the only one

    // 400 pixels are ten frames: the pointer stays put while the content moves under it, and the
    // drop frame goes from 10 to 20. The one new signal comes from the scroll alone.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 400);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.back().front().value<DropManager::DropData>().DropFrame, 20);

    // Once the drag has left, scrolling changes nothing.
    QDragLeaveEvent leave;
    // Leaving ends the held drag and its automatic scrolling, so the next scroll must add no third
    // signal.
    Send(&leave);
    EXPECT_FALSE(view->IsAutoScrolling());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 400);
    EXPECT_EQ(moved.size(), 2);
}

} // namespace
} // namespace comptest
