#pragma once
// The layer timeline of a composite shot: the graphics view beside the layer-timeline tree, with a
// row per tree row, a bar per layer and an icon per key frame. It owns the drag managers the items
// hand their edits to, the caches that find an item by the identifier of the object it shows, and
// the snapping of dragged bar edges to the other layers, the in and out points and the playhead.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <composition/LayerTimelineHost.h>

#include <common/AbstractTimelineGpxView.h>

#include <project/KeyFrame.h>

#include <kcore/KtID.h>

#include <QHash>

#include <memory>
#include <stdexcept>

namespace oxel::ui::composition {

class KeyFrameGpxItem;
class KeyFrameManager;
class LayerManager;
class TrackGpxItem;

class LayerTimelineGpxView : public common::AbstractTimelineGpxView,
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

    CommonModel::Observer& TimelineObserver() override { return *this; }
    KeyFrameManager& TimelineKeyFrameManager() override { return GetKeyFrameManager(); }
    void ShowStartSnap(int flags, int frame) override { AbstractTimelineGpxView::ShowStartSnap(flags, frame); }
    void ShowEndSnap(int flags, int frame) override { AbstractTimelineGpxView::ShowEndSnap(flags, frame); }

private:
    int Snap(bool atStart, int frame, int start, int end, int& snapped, bool resize);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// Re-places the icon of each key frame of one property it is called with, and draws it for the key
// frame's interpolation; a key frame without an icon is passed over.
class UpdateKeyFrameFlyweightFunctor {
public:
    UpdateKeyFrameFlyweightFunctor(const LayerTimelineGpxView::KeyFrameCache& cache, int layerStartFrame,
                                   double frameRate);
    void operator()(const project::KeyFrame& keyFrame) const;

private:
    const LayerTimelineGpxView::KeyFrameCache* m_cache;
    int m_startFrame;
    double m_frameRate;
};

} // namespace oxel::ui::composition
