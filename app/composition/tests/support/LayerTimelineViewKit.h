#pragma once
// The layer timeline view over the small shot, shown in a real window and built from the model's
// own notices, with the ways its tests reach rows, bars and points; a failed test leaves a picture
// of the view named after it.

#include "CompositionTestKit.h"

#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>

#include <common/timeline/SnappingOverlayWidget.h>
#include <common/timeline/TimelineConversions.h>
#include <model/ObjectTypeCodes.h>

#include <WidgetTestSupport.h>

#include <QApplication>

#include <memory>

#include <project/PropertyKeys.h>

namespace comptest {

class LayerTimelineViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<LayerTimelineGpxView>();
        view->SetModel(f.model);
        view->SetLength(f.shot->Settings().FrameCount());
        view->SetFrameRate(f.shot->Settings().FrameRate());
        view->resize(viewSize);
        f.Start();
        ASSERT_TRUE(kittest::ShowExposed(*view));
    }
    void TearDown() override {
        if (HasFailure())
            view->grab().save(
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                QStringLiteral("-failure.png"));
        view.reset();
    }
    TrackGpxItem* Row(const KtID& id) const { return view->FindTrackItem(id); }
    LayerBarGpxItem* Bar(const project::LayerPtr& layer) const {
        return static_cast<LayerTrackGpxItem*>(Row(layer->ID()))->Bar();
    }
    common::TreeItemPtr LayerRow(const project::LayerPtr& layer) const {
        return f.model->FindObjectInfo(layer->ID());
    }
    // As the layer-timeline tree unfolds a layer: its row, and the rows down to the given one shown.
    void Reveal(const project::LayerPtr& layer, const common::TreeItemPtr& row, bool expanded,
                common::DataField field) {
        row->SetVisible(true);
        for (common::TreeItemPtr up = row->Parent().lock(); up && up != LayerRow(layer);
             up = up->Parent().lock()) {
            up->SetVisible(true);
            up->SetExpanded(true);
        }
        LayerRow(layer)->SetExpanded(expanded);
        f.model->NotifyDataChanged(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                                   layer->ID(), field, 1, QVariant());
    }
    void Expand(const project::LayerPtr& layer, bool expanded, common::DataField field) {
        Reveal(layer, f.model->PropertyItem(layer->ID(), project::keys::kOpacity), expanded, field);
    }
    // The viewport point of a frame at a height of the root item.
    QPoint At(double frame, double y) const {
        return view->mapFromScene(view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame, y)));
    }
    QPoint Global(double frame, double y) const { return view->viewport()->mapToGlobal(At(frame, y)); }
    // A point in the middle of the layer's row, at a frame.
    QPoint OnRow(const KtID& id, double frame, int down = 10) const { return At(frame, Row(id)->y() + down); }
    // Whether the snap overlay draws a line of the colour at the frame.
    bool LineAt(int frame, const QColor& color) const {
        common::SnappingOverlayWidget* overlay = view->SnapOverlay();
        const QImage picture = overlay->grab().toImage();
        const int x = overlay->mapFromGlobal(Global(frame, 0)).x();
        for (int dx = -1; dx <= 1; ++dx)
            if (kittest::CloseTo(picture.pixelColor(x + dx, picture.height() / 2), color, 2))
                return true;
        return false;
    }

    QSize viewSize{900, 300};
    ShotFixture f;
    std::unique_ptr<LayerTimelineGpxView> view;
};

// The whole shot in sight at five pixels a frame (snaps reach two frames), with the layers spread:
// A 0-100, the camera 0-250, the grade 40-120.
class WideLayerTimelineFixture : public LayerTimelineViewFixture {
protected:
    WideLayerTimelineFixture() {
        viewSize = QSize(1400, 200);
        f.asset->SetStartFrame(0);
        f.asset->SetEndFrame(100);
        f.camera->SetStartFrame(0);
        f.camera->SetEndFrame(250);
        f.grade->SetStartFrame(40);
        f.grade->SetEndFrame(120);
    }
    void SetUp() override {
        LayerTimelineViewFixture::SetUp();
        view->SlotSetScale(0.125);
    }
};

} // namespace comptest
