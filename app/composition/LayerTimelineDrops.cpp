/*
 * Decides whether a drag over the layer timeline can land, where it would land, and what the drop
 * then inserts. The drag's formats are sorted into one kind: layer drags are placed by row and
 * frame, effect drags by the layer under the pointer. IsValidDrop has to accept a layer drag
 * before DropIndex is asked, because it builds the drop areas that DropIndex searches. DropFrame
 * snaps the frame, and the delegate's Insert removes the snap lines and routes the made objects by
 * data type.
 */
#include <composition/LayerTimelineDrops.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>
#include <composition/SlicingAndDrops.h>

#include <common/timeline/TimelineConversions.h>
#include <model/CodedObjects.h>
#include <model/DragMimeType.h>
#include <propertytree/TreeItemCache.h>

#include <project/CompositionAsset.h>

#include <algorithm>

namespace oxel::ui::composition {

namespace {

namespace kind = common::DragKind;
using common::DropManager;

enum class DragKind { Layers, VisualEffects, AudioEffects, Other };

QStringList Formats(std::initializer_list<const char*> kinds) {
    QStringList formats;
    for (const char* k : kinds)
        formats << common::DragMimeType(k);
    return formats;
}

// Built on the first call and kept, as are the two lists below, so the returned reference stays
// valid.
const QStringList& LayerFormats() {
    static const QStringList formats =
        Formats({kind::MediaTree, kind::MediaTrimmer, kind::Effect3D, kind::Preset3D});
    return formats;
}

const QStringList& VisualFormats() {
    static const QStringList formats = Formats(
        {kind::VisualEffect, kind::VisualEffectCompOnly, kind::VisualPreset, kind::VisualPresetCompOnly});
    return formats;
}

const QStringList& AudioFormats() {
    static const QStringList formats =
        Formats({kind::AudioEffect, kind::AudioEffectCompOnly, kind::AudioPreset, kind::AudioPresetCompOnly});
    return formats;
}

// The first match wins: a drag that offers both a media format and a visual effect format counts
// as Layers.
DragKind KindOf(const QStringList& present) {
    const auto any = [&](const QStringList& formats) {
        return std::any_of(formats.begin(), formats.end(),
                           [&](const QString& f) { return present.contains(f); });
    };
    if (any(LayerFormats()))
        return DragKind::Layers;
    if (any(VisualFormats()))
        return DragKind::VisualEffects;
    if (any(AudioFormats()))
        return DragKind::AudioEffects;
    return DragKind::Other;
}

// Asset, grade and text layers keep a list of effects; the others have none.
bool HasEffectList(const project::LayerPtr& layer) {
    const project::LayerType type = layer->Type();
    return type == project::LayerType::AssetLayer || type == project::LayerType::GradeLayer ||
           type == project::LayerType::TextLayer;
}

// The cast is unchecked, so the rows given to SetRows must be TrackGpxItem objects. The test
// relies on the layer data types being contiguous.
bool IsLayerRow(const QGraphicsItem* row) {
    const int type = static_cast<const TrackGpxItem*>(row)->TreeItem()->ObjectType();
    return type >= common::DataTypeAssetLayer && type <= common::DataTypeTextLayer;
}

} // namespace

// An effect or property row climbs to the layer that holds it, so the pointer need not be on the
// layer's bar.
project::LayerPtr TargetLayer(const LayerTimelineGpxView* view, const QPoint& global) {
    const common::TreeItemPtr row = view->ObjectAt(view->viewport()->mapFromGlobal(global));
    if (!row || row->ObjectType() == common::DataTypeNone)
        return nullptr;
    const common::TreeItemPtr top = row->TopLevelItem().lock();
    const auto model = std::dynamic_pointer_cast<CompositionModel>(view->Model());
    return top && model && model->ObjectIndex().Contains(top->ObjectID()) ? model->GetLayer(top->ObjectID())
                                                                          : nullptr;
}

// --- validator ---------------------------------------------------------------------------------

QStringList LayerTimelineDropValidator::AcceptedFormats() {
    return Formats({kind::MediaTree, kind::MediaTrimmer, kind::VisualEffect, kind::VisualEffectCompOnly,
                    kind::VisualPreset, kind::VisualPresetCompOnly, kind::AudioEffect,
                    kind::AudioEffectCompOnly, kind::AudioPreset, kind::AudioPresetCompOnly, kind::Effect3D,
                    kind::Preset3D});
}

bool LayerTimelineDropValidator::IsValidDrop(DropManager::DropData& data) {
    const CompositionModelPtr model = m_view->TimelineModel();
    if (!model)
        return false;
    const DragKind drag = KindOf(data.Formats);
    if (drag == DragKind::Layers) {
        m_layerDrop = true;
        const QPointF scene = common::MapGlobalToScene(data.GlobalPosition, m_view);
        if (m_view->IsInLeftMargin(scene) || m_view->IsInRightMargin(scene))
            return false;
        const int frame = common::SceneXToItemFrame(scene, m_view->RootItem());
        // Frames count from zero: a shot of 100 frames takes drops at 0 to 99.
        if (frame < 0 || frame > model->Composition()->Settings().FrameCount() - 1)
            return false;
        // Rebuilt at each accepted position, since rows can open, close or change zoom while the
        // drag goes on.
        BuildDropRows();
        return true;
    }
    if (drag == DragKind::Other)
        return false;
    m_layerDrop = false;
    const project::LayerPtr layer = TargetLayer(m_view, data.GlobalPosition);
    if (!layer)
        return false;
    if (drag == DragKind::AudioEffects)
        return LayerTakesEffect(layer, common::DataTypeAudioEffect);
    // Visual effects need a layer with an effect list as well; audio effects are judged by
    // LayerTakesEffect alone.
    return HasEffectList(layer) && LayerTakesEffect(layer, common::DataTypeVisualEffect);
}

void LayerTimelineDropValidator::BuildDropRows() {
    m_dropRows.clear();
    const CompositionModelPtr model = m_view->TimelineModel();
    if (!model)
        return;
    // The root item's m11 is the horizontal zoom, so the areas are as wide as the shot is drawn.
    const int width =
        int(common::FramesToPixels(model->Composition()->Settings().FrameCount(), common::kPixelsPerFrame) *
            m_view->RootItem()->transform().m11());
    int index = 0;
    for (const QGraphicsItem* row : std::as_const(m_rows)) {
        if (IsLayerRow(row)) {
            // The index counts layers, not rows. The rows layer, effect, property, layer give two
            // areas, index 0 three rows high and index 1 one row high.
            m_dropRows.append({index++, QRectF(row->scenePos(), QSizeF(width, kTrackRowHeight))});
        } else if (!m_dropRows.isEmpty()) {
            m_dropRows.last().rect.setHeight(m_dropRows.last().rect.height() + kTrackRowHeight);
        }
    }
}

int LayerTimelineDropValidator::DropIndex(DropManager::DropData& data) {
    const CompositionModelPtr model = m_view->TimelineModel();
    if (!model)
        return 0;
    const project::CompositionAssetPtr shot = model->Composition();
    // Without layers there is no row to aim at: the indicator goes to the top of the scene and the
    // index is 0.
    if (shot->Layers().Count() == 0) {
        data.IndicatorPosition.setY(common::MapSceneToGlobal(QPointF(0, 0), m_view).y());
        return 0;
    }
    const DragKind drag = KindOf(data.Formats);
    if (drag == DragKind::Layers) {
        const QPointF scene = common::MapGlobalToScene(data.GlobalPosition, m_view);
        for (const DropRow& row : std::as_const(m_dropRows)) {
            if (!row.rect.contains(scene))
                continue;
            // The half of the area under the pointer decides: over the area with index 2, the
            // upper half gives 2 and the lower half 3. The exact centre counts as upper.
            const bool below = scene.y() > row.rect.center().y();
            data.IndicatorPosition.setY(
                common::MapSceneToGlobal(below ? row.rect.bottomLeft() : row.rect.topLeft(), m_view).y());
            return below ? row.index + 1 : row.index;
        }
        if (m_dropRows.isEmpty())
            return 0;
        // The pointer is over no layer's area, so the drop goes behind the last layer: with five
        // layers the index is 5.
        data.IndicatorPosition.setY(
            common::MapSceneToGlobal(m_dropRows.last().rect.bottomLeft(), m_view).y());
        return int(shot->Layers().Count());
    }
    if (drag == DragKind::Other)
        return 0;
    // Before the last effect, as the sequence editor places a dropped effect.
    const project::LayerPtr layer = TargetLayer(m_view, data.GlobalPosition);
    const int effects =
        layer && HasEffectList(layer) ? int(common::DataUtilities::GetLayerEffects(layer).Count()) : 0;
    // With three effects this gives 2; with one effect, or none, it gives 0.
    return effects == 0 ? 0 : effects - 1;
}

int LayerTimelineDropValidator::DropFrame(DropManager::DropData& data) {
    if (KindOf(data.Formats) != DragKind::Layers)
        return 0;
    const int frame =
        common::SceneXToItemFrame(common::MapGlobalToScene(data.GlobalPosition, m_view), m_view->RootItem());
    // Starts as the pointer's frame because SnapStart writes it only when it finds a snap. The
    // range 0 to 0 stands in for the dropped object's length, which is not known here.
    int snapped = frame;
    m_view->SnapStart(frame, 0, 0, snapped, false);
    data.IndicatorPosition.setX(
        common::MapSceneToGlobal(common::ItemFrameToScene(snapped, m_view->RootItem()), m_view).x());
    return snapped;
}

// --- delegate ----------------------------------------------------------------------------------

void LayerTimelineDropDelegate::Insert(const QHash<int, QList<QVariant>>& objects,
                                       const DropManager::DropData& data) {
    // DropFrame may have left snap lines on the view during the drag; they go even when there is
    // no model to insert into.
    m_view->ShowStartSnap(0, 0);
    m_view->ShowEndSnap(0, 0);
    const CompositionModelPtr model = m_view->TimelineModel();
    if (!model)
        return;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        switch (it.key()) {
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            // The target is looked up again from the drop's position; nothing is remembered from
            // the validation.
            InsertEffects(model, it.value(), TargetLayer(m_view, data.GlobalPosition),
                          model->SelectedIds({common::DataTypeAssetLayer, common::DataTypeGradeLayer,
                                              common::DataTypeTextLayer}),
                          data.DropIndex);
            break;
        case common::DataTypeAssetLayer:
        case common::DataType3DEffectLayer:
        case common::DataTypeCameraLayer:
            InsertDroppedLayers(model, it.value(), data.DropIndex, data.DropFrame, true);
            break;
        default:
            break;
        }
    }
}

} // namespace oxel::ui::composition
