#pragma once
// What the layer timeline takes from the media and effects panels. Media, 3D effects and 3D presets
// become new layers at the row and frame under the pointer; 2D effects and presets go onto the
// layer under the pointer and onto the other selected layers. The view's drop manager asks the
// validator while the drag moves and hands the made objects to the delegate on the drop.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <propertytree/DropManager.h>

#include <QList>
#include <QRectF>

class QGraphicsItem;

namespace oxel::ui::composition {

class LayerTimelineGpxView;

// The layer whose rows lie under a global point; empty over empty space.
project::LayerPtr TargetLayer(const LayerTimelineGpxView* view, const QPoint& global);

class LayerTimelineDropValidator : public common::DropManager::Validator {
public:
    // A layer's drop area: its row and the rows shown below it, in scene coordinates.
    struct DropRow {
        int index = 0;
        QRectF rect;
    };

    explicit LayerTimelineDropValidator(LayerTimelineGpxView* view) : m_view(view) {}

    QStringList AcceptedFormats() override;
    bool IsValidDrop(common::DropManager::DropData& data) override;
    int DropIndex(common::DropManager::DropData& data) override;
    int DropFrame(common::DropManager::DropData& data) override;

    // The shown rows from the top, as the view last laid them out.
    void SetRows(const QList<QGraphicsItem*>& rows) { m_rows = rows; }
    // Whether the drag last validated makes layers (rather than effects).
    bool IsLayerDrop() const { return m_layerDrop; }
    const QList<DropRow>& DropRows() const { return m_dropRows; }

private:
    void BuildDropRows();

    LayerTimelineGpxView* m_view;
    QList<QGraphicsItem*> m_rows;
    bool m_layerDrop = false;
    QList<DropRow> m_dropRows;
};

class LORVEX_APP_API LayerTimelineDropDelegate : public common::DropManager::Delegate {
public:
    explicit LayerTimelineDropDelegate(LayerTimelineGpxView* view) : m_view(view) {}

    void Insert(const QHash<int, QList<QVariant>>& objects,
                const common::DropManager::DropData& data) override;

private:
    LayerTimelineGpxView* m_view;
};

} // namespace oxel::ui::composition
