#pragma once
// The layer timeline of a composite shot: the graphics view beside the layer-timeline tree, with a
// row per tree row, a bar per layer and an icon per key frame. It owns the drag managers the items
// hand their edits to, the caches that find an item by the identifier of the object it shows, and
// the snapping of dragged bar edges to the other layers, the in and out points and the playhead.
// Media and effects dragged from the panels drop onto it; the slice tool cuts layers on it; a
// double click on a key frame moves the playhead there.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <composition/LayerTimelineHost.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTimelineGpxView.h>
#include <common/timeline/SnappingOverlayWidget.h>
#include <model/KtIDMetaType.h>
#include <propertytree/DropManager.h>

#include <project/KeyFrame.h>
#include <project/PropertyManager.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QSet>

#include <memory>
#include <stdexcept>

namespace oxel::ui::composition {

class KeyFrameGpxItem;
class KeyFrameManager;
class LayerManager;
class LayerTimelineDropValidator;
class TrackGpxItem;

class LORVEX_APP_API LayerTimelineGpxView : public common::AbstractTimelineGpxView,
                                            public CompositionModelObserver,
                                            public LayerTimelineHost {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    using TrackCache = QHash<kcore::KtID, TrackGpxItem*>;
    using KeyFrameCache = QHash<kcore::KtID, KeyFrameGpxItem*>;

    explicit LayerTimelineGpxView(QWidget* parent = nullptr);
    // The managers go before the caches they may still reach.
    ~LayerTimelineGpxView() override;

    LayerManager& GetLayerManager();
    KeyFrameManager& GetKeyFrameManager();
    bool IsPanelActive() const { return IsActive(); }

    TrackCache& TrackItems();
    KeyFrameCache& KeyFrameItems();
    // The cached item; for an identifier not cached, null, or with strict std::domain_error
    // "item id not cached".
    template <typename Item>
    static Item* FindItem(const QHash<kcore::KtID, Item*>& cache, const kcore::KtID& id, bool strict) {
        const auto it = cache.constFind(id);
        if (it != cache.constEnd())
            return it.value();
        if (strict)
            throw std::domain_error("item id not cached");
        return nullptr;
    }
    // The row item of the object, null when there is none.
    TrackGpxItem* FindTrackItem(const kcore::KtID& id) const;

    // Snap of a dragged start (end) edge: the snap flags, non-zero when a target lay within ten
    // screen pixels, the target in snapped. start and end are the edited range as the drag found
    // it; resize is set when one edge moves alone, clear when the whole range moves.
    int SnapStart(int frame, int start, int end, int& snapped, bool resize);
    int SnapEnd(int frame, int start, int end, int& snapped, bool resize);

    // The row of the object under a viewport point: the root row over empty space, the layer's row
    // over its bar, the property row over a key-frame icon.
    common::TreeItemPtr ObjectAt(const QPoint& viewportPoint) const;
    bool IsSelectableObject(QGraphicsItem* item) const override;
    // Turns what the user picked into the model's selection.
    void ApplySelection(const QList<kcore::KtID>& ids, int selectionFlags) override;
    // Marks the bars of the layers in layerIds as holding a selected object, and clears the rest.
    void MarkLayersWithSelection(const QSet<kcore::KtID>& layerIds);
    // Stacks the shown rows; inside an open transaction only remembers to, until it ends.
    void LayoutGraphicsItems();

    using CompositionModelObserver::OnDataChanged;
    using CompositionModelObserver::OnInserted;
    using CompositionModelObserver::OnKeyFrameInserted;
    using CompositionModelObserver::OnKeyFrameRemoved;
    using CompositionModelObserver::OnModelChanged;
    using CompositionModelObserver::OnPropertyChanged;
    using CompositionModelObserver::OnRemoved;
    using CompositionModelObserver::OnSelectionChanged;
    void OnInserted(const CommonModel::Notification& n) override;
    void OnRemoved(const CommonModel::Notification& n) override;
    void OnDataChanged(const CommonModel::Notification& n) override;
    void OnKeyFrameInserted(const CommonModel::Notification& n) override;
    void OnPropertyChanged(const CommonModel::Notification& n) override;
    void OnKeyFrameRemoved(const CommonModel::Notification& n) override;
    void OnSelectionChanged(const CommonModel::SelectionByType& selection, DataType type,
                            const kcore::KtID& id) override;
    // Drops land in the new model's shot and project.
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;

    CommonModel::Observer& TimelineObserver() override { return *this; }
    KeyFrameManager& TimelineKeyFrameManager() override { return GetKeyFrameManager(); }
    void ShowStartSnap(int flags, int frame) override {
        AbstractTimelineGpxView::ShowStartSnap(flags, frame);
    }
    void ShowEndSnap(int flags, int frame) override { AbstractTimelineGpxView::ShowEndSnap(flags, frame); }

    common::SnappingOverlayWidget* SnapOverlay() const;
    // The pictures beside the items an edge snapped to, in the view's coordinates.
    QList<common::SnapIndicator> SnapMarkers(const SnapState& record) const;

    common::DropManager& GetDropManager();
    LayerTimelineDropValidator& DropValidator();

signals:
    // A drag that makes layers entered (or dropped), moved to a valid place, or left it.
    void SignalDragAccepted();
    void SignalDragMoved(const oxel::ui::common::DropManager::DropData& data);
    void SignalDragRejected();

public slots:
    // From the drop manager: scroll while the drag nears an edge; for drags that make layers, the
    // drop row and frame in a tool tip and passed on to the panel.
    void SlotDragAccepted();
    void SlotDragMoved(const oxel::ui::common::DropManager::DropData& data);
    void SlotDragRejected();
    // Places the key frames and lays out the rows that a transaction changed.
    void SlotTransactionEnd();
    // Draw or clear the snap line and its pictures for the start (end) record.
    void SlotObjectStartSnap(int viewType, const QPoint& globalPoint);
    void SlotObjectStartSnap(int viewType);
    void SlotObjectEndSnap(int viewType, const QPoint& globalPoint);
    void SlotObjectEndSnap(int viewType);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void leaveEvent(QEvent* event) override;
    // Sees the viewport's drag events before the drop manager takes them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompositionModelPtr ShotModel() const;
    // The topmost item at a viewport point, a bar's handle standing for its bar.
    QGraphicsItem* ItemUnder(const QPoint& viewportPoint) const;
    // The layer whose bar lies under a viewport point (its handles do not count).
    project::LayerPtr LayerAt(const QPoint& viewportPoint) const;
    // The nearest snap target of the frame, leaving out the excluded layers; no flags while the
    // shot's snapping is off.
    int FindSnap(int frame, const QList<kcore::KtID>& excluded, int& snapped,
                 QList<project::LayerPtr>& layers) const;
    // True when the press was the view's own (a right press on a row, a cut with the slice tool).
    bool HandlePress(QMouseEvent* event);
    void ShowSliceIndicator(const QPoint& viewportPoint);
    void JumpToKeyFrame(const KeyFrameGpxItem& icon);
    // The key frame an icon shows, with the layer that owns its property (null for none).
    const project::KeyFrame& KeyFrameOf(const KeyFrameGpxItem& icon, project::LayerPtr& layer) const;
    TrackGpxItem* CreateRowItem(const common::TreeItemPtr& row);
    void AddRowItems(const common::TreeItemPtr& row);
    void RemoveRowItems(const common::TreeItemPtr& row);
    // Builds (or takes down) the rows of the object and lays the view out again.
    void ChangeRows(const kcore::KtID& id, bool add);
    void CollectVisibleRows(const common::TreeItemPtr& row, QList<QGraphicsItem*>& rows);
    bool AncestorsOpen(const common::TreeItemPtr& row) const;
    void PlaceKeyFrames(const project::PropertyManager& manager, int layerStart, double frameRate);
    void PlaceLayerKeyFrames(const project::LayerPtr& layer, double frameRate);
    // The row item showing the property's key frames, null when the property has none.
    TrackGpxItem* PropertyRowItem(const kcore::KtID& object, const std::string& key) const;
    void NotePending(const common::TreeItemPtr& row, int field);
    void ShowSnap(bool atStart, const QPoint& globalPoint);
    int Snap(bool atStart, int frame, int start, int end, int& snapped, bool resize);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// Re-places the icon of each key frame of one property it is called with, and draws it for the key
// frame's interpolation; a key frame without an icon is passed over.
class UpdateKeyFrameFlyweightFunctor {
public:
    LORVEX_APP_API UpdateKeyFrameFlyweightFunctor(const LayerTimelineGpxView::KeyFrameCache& cache,
                                                  int layerStartFrame, double frameRate);
    LORVEX_APP_API void operator()(const project::KeyFrame& keyFrame) const;

private:
    const LayerTimelineGpxView::KeyFrameCache* m_cache;
    int m_startFrame;
    double m_frameRate;
};

} // namespace oxel::ui::composition
