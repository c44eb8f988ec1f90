#pragma once
// The items of a composite shot's layer timeline: one row per row of the layer-timeline tree, the
// bar of a layer on its row, and one icon per key frame of a property row. The bar and the icons
// leave the mouse handling to the timeline kit and hand every edit to the view's layer and
// key-frame managers, which write the project and record the undo step.

#include <composition/CompositionFlyweights.h>
#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTrackObject.h>
#include <model/TreeItem.h>

#include <kcore/KtID.h>

#include <QGraphicsItem>
#include <QPixmap>

namespace oxel::ui::composition {

class LayerBarGpxItem;
class LayerTimelineGpxView;

// Item kinds of the layer timeline, added to QGraphicsItem::UserType (the row kinds add the DataType).
inline constexpr int kLayerTrackKind = 1000;
inline constexpr int kKeyFrameItemKind = 2300;
inline constexpr int kTrackRowHeight = 20;

class TrackGpxItem : public QGraphicsItem {
public:
    LORVEX_APP_API TrackGpxItem(const common::TreeItemPtr& treeItem, const CompositionModelPtr& model);
    ~TrackGpxItem() override;

    common::TreeItemPtr TreeItem() const { return m_treeItem; }
    const CompositionModelPtr& Model() const { return m_model; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override;

protected:
    // The rectangle the row paints in: the bounding rectangle less its last column and row.
    QRectF PaintRect() const;

private:
    common::TreeItemPtr m_treeItem;
    CompositionModelPtr m_model;
};

class LayerTrackGpxItem : public TrackGpxItem {
public:
    // Fails as CompositionModel::GetLayer does when the row's layer is not cached.
    LORVEX_APP_API LayerTrackGpxItem(const common::TreeItemPtr& treeItem, LayerTimelineGpxView* view);
    LORVEX_APP_API ~LayerTrackGpxItem() override;

    LayerBarGpxItem* Bar() const { return m_bar; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return QGraphicsItem::UserType + kLayerTrackKind; }

private:
    LayerBarGpxItem* m_bar = nullptr;
};

class LayerBarGpxItem : public common::AbstractTrackObject, public LayerFlyweight {
public:
    LayerBarGpxItem(const project::LayerPtr& layer, LayerTimelineGpxView* view, QGraphicsItem* parent);
    ~LayerBarGpxItem() override;

    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return m_highlighted; }
    // The source's length in frames at the shot's rate; 0 for a layer without media or shot source.
    int SourceLength() const { return m_sourceLength; }
    void UpdateSourceLength();
    // The frames of the bar, from its start, that have source material.
    LORVEX_APP_API int CoveredLength() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override;

    void ConstrainStart(int& frame) override;
    void ConstrainEnd(int& frame) override;
    void ConstrainMove(int& frame) override;
    bool SnapStart(int frame, int& snapped) override;
    bool SnapEnd(int frame, int& snapped) override;
    // Snaps the span of every selected layer: its start first, then its end.
    bool SnapMove(int frame, int& snapped) override;
    void HandleDragStarted(int kind) override;
    void HandleDragFinished(int kind) override;
    void StartChanged(int state) override;
    void StartCommitted() override;
    void EndChanged(int state) override;
    void EndCommitted() override;
    void Moved(int state) override;
    void MoveCommitted() override;
    void SelectedInModelChanged() override;

    common::DataType Type() const override;
    const kcore::KtID& ID() const override;
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

private:
    // While the bar applies its own edit, the notifications it causes must not re-place it.
    class Applying;

    LayerTimelineGpxView* m_view;
    int m_dragSourceStart = 0;
    int m_sourceLength = 0;
    bool m_applying = false;
    bool m_highlighted = false;
};

class KeyFrameGpxItem : public common::TrackObjectHandleItem {
public:
    LORVEX_APP_API KeyFrameGpxItem(const kcore::KtID& keyFrame, TrackGpxItem* track,
                                   LayerTimelineGpxView* view);
    ~KeyFrameGpxItem() override;

    LORVEX_APP_API kcore::KtID KeyFrameId() const;
    TrackGpxItem* TrackItem() const { return m_track; }
    // Any type draws: see KeyFrameIconOffset.
    LORVEX_APP_API void SetInterpolation(int type);
    // The icon number (1000-1019) currently drawn when active.
    int IconNumber() const { return m_iconNumber; }

    int type() const override { return QGraphicsItem::UserType + kKeyFrameItemKind; }

    void DragStarted() override;
    void ConstrainFrame(int& frame) override;
    void PositionChanged(int state) override;
    void Committed() override;
    void SelectedInModelChanged() override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void Show(int state);

    TrackGpxItem* m_track;
    LayerTimelineGpxView* m_view;
    QPixmap m_pixmaps[4];
    int m_offset = 0;
    int m_iconNumber = 1000;
};

} // namespace oxel::ui::composition
