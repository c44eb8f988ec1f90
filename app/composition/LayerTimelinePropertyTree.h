#pragma once
// The left half of a composite shot's timeline: the layers, their sub-objects and their
// key-framable properties, row for row beside the tracks of the layer timeline. It scrolls with
// the timeline both ways without echo, selects rows with a rubber band, and announces a row's
// expansion so that the timeline lays its tracks out again.

#include <composition/CompositionPropertyTree.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

namespace oxel::ui::composition {

class LORVEX_APP_API LayerTimelinePropertyTree : public CompositionPropertyTree {
    Q_OBJECT

public:
    LayerTimelinePropertyTree(const kcore::KtID& owner, QWidget* parent = nullptr);
    ~LayerTimelinePropertyTree() override;

    bool CanStartRubberBand(const QPoint& pos) override;
    void RubberBandChanged(const QRect& rect) override;
    void ItemExpansionChanged(const common::TreeItemPtr& item, bool expanded) override;

    using CompositionPropertyTree::OnDataChanged;
    using CompositionPropertyTree::OnInserted;
    using CompositionPropertyTree::OnRemoved;
    void OnInserted(const Notification& n) override;
    void OnRemoved(const Notification& n) override;
    void OnDataChanged(const Notification& n) override;

signals:
    void SignalScrolledX(int value);
    void SignalScrolledY(int value);

public slots:
    void SlotScrollX(int value);
    void SlotScrollY(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
};

} // namespace oxel::ui::composition
