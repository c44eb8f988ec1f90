// The sequence editor panel over the kit's sequence, shown in a real window: what it makes of its
// clip views' drops and double clicks.

#include "SequenceTestKit.h"

#include <WidgetTestSupport.h>

#include <sequence/SequenceEditorPanel.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>

#include <common/DragMimeType.h>
#include <common/SignalSlotController.h>
#include <common/TimelineConversions.h>

#include <project/CompositionAsset.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace seqtest {
namespace {

class EditorPanelTest : public SequenceFixture {
protected:
    EditorPanelTest() {
        shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
        project->Assets().All().Append(shot);
        Name(shot->ID(), "Shot");
        s = Cut<project::VisualObject>(Video(1), shot, "S", 120, 170);
    }
    // The middle of the clip in its view's viewport.
    static QPoint Middle(TimelineGpxView* view, const KtID& clip) {
        return view->mapFromScene(view->ObjectSceneRect(clip).center());
    }

    project::CompositionAssetPtr shot;
    project::VisualObjectPtr s;
    KtID panelId = KtID::Generate();
};

TEST_F(EditorPanelTest, ADropMakesThePanelActiveAndADoubleClickOpensOnlyACompositeShot) {
    SequenceEditorPanel panel(model, panelId);
    panel.resize(1200, 500);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    common::SignalSlotController* hub = document->GetSignalSlotController().get();
    QSignalSpy opened(hub, &common::SignalSlotController::SignalOpenComposition);
    QSignalSpy activated(hub,
                         QOverload<kcore::KtID>::of(&common::SignalSlotController::SignalSetPanelActive));
    TimelineGpxView* video = panel.VideoTimeline();

    QTest::mouseDClick(video->viewport(), Qt::LeftButton, {}, Middle(video, v->ID()));
    EXPECT_EQ(opened.size(), 0);
    QTest::mouseDClick(video->viewport(), Qt::LeftButton, {}, Middle(video, s->ID()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].at(0).value<KtID>(), shot->ID());

    // The plane dropped from the media panel after S.
    QMimeData mime;
    mime.setData(common::DragMimeType(common::DragKind::MediaTree),
                 QStringLiteral("<MediaData><Asset ID=\"%1\"/></MediaData>")
                     .arg(QString::fromStdString(plane->ID().ToStdString()))
                     .toUtf8());
    const QRectF clip = video->ObjectSceneRect(s->ID());
    const QPoint at = video->mapFromScene(QPointF(clip.right() + 20, clip.center().y()));
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &drop);
    EXPECT_EQ(Video(1).Objects().Count(), 2u);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0].at(0).value<KtID>(), panelId);
}

} // namespace
} // namespace seqtest
