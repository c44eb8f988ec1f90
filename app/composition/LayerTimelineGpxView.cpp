/*
 * Draws a composite shot's layers as rows of bars with key-frame icons and turns mouse gestures
 * into model changes. Model notices arrive in the On... handlers, which update two caches of
 * graphics items, one by row id and one by key-frame id, and then restack the rows. Inside a
 * transaction, stacking and key-frame placement are only noted, and SlotTransactionEnd does them
 * once. Presses, drags and snaps run the other way: they pick items under the pointer, map them to
 * model objects and edit the model, whose notices bring the result back here.
 */
#include <composition/LayerTimelineGpxView.h>

#include <composition/CompositionActions.h>
#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineDrops.h>
#include <composition/LayerTimelineItems.h>
#include <composition/SlicingAndDrops.h>

#include <common/timeline/KeyFrameTimes.h>
#include <common/timeline/Snapping.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/ScopeGuards.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameUtilities.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>

#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/TimeCode.h>

#include <pyrel/EmitterSystem.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcLayerTimeline, "lorvex.composition.timeline")

namespace oxel::ui::composition {

// The rubber band's style is the auto-scrolling base's. Destroyed in reverse: managers before caches.
struct LayerTimelineGpxView::Private {
    explicit Private(LayerTimelineGpxView* view) : validator(view), delegate(view) {}

    // Both caches hold plain pointers to items that live in the scene. An item has to leave its
    // cache when it is deleted, or later lookups return a dangling pointer.
    TrackCache tracks;
    KeyFrameCache keyFrames;
    LayerTimelineDropValidator validator;
    LayerTimelineDropDelegate delegate;
    std::unique_ptr<common::DropManager> dropManager;
    std::unique_ptr<LayerManager> layerManager;
    std::unique_ptr<KeyFrameManager> keyFrameManager;
    // What an open transaction changed: the rows whose key frames need placing, whether a time or
    // an interpolation was among the changes at all (a later value change must not hide it), and
    // whether the rows need stacking again.
    QHash<kcore::KtID, common::TreeItemPtr> pendingRows;
    bool placementPending = false;
    bool layoutPending = false;
    common::SnappingOverlayWidget* overlay = nullptr;
    // The drop manager accepts a drop as it accepts an entering drag; a drop must not scroll on.
    bool dragLanding = false;
};

namespace {

using common::IsLayerType;

// Model notices arrive from Qt's event handling: a failure is logged and the notice dropped.
template <typename Call> void Guarded(const char* what, Call&& call) {
    // Only exceptions derived from std::exception stop here, among them the domain_error of
    // InsertStrict and RemoveStrict. What the call did before it threw is not undone.
    try {
        call();
    } catch (const std::exception& e) {
        qCWarning(lcLayerTimeline) << what << "failed:" << e.what();
    }
}

template <typename Item>
void InsertStrict(QHash<kcore::KtID, Item*>& cache, const kcore::KtID& id, Item* item) {
    // QHash::insert would silently replace the old pointer and leave its item in the scene with no
    // way to find it by id.
    if (cache.contains(id))
        throw std::domain_error("item already cached");
    cache.insert(id, item);
}

template <typename Item> void RemoveStrict(QHash<kcore::KtID, Item*>& cache, const kcore::KtID& id) {
    // A removal that finds nothing means cache and scene have drifted apart, so it is reported
    // rather than ignored.
    if (cache.remove(id) == 0)
        throw std::domain_error("item not cached");
}

// An item's type is UserType plus its data type, so bars of all layer types fall in one range and
// can be told apart from other items without a cast.
constexpr int kBarTypeFirst = QGraphicsItem::UserType + static_cast<int>(common::DataTypeAssetLayer);
constexpr int kBarTypeLast = QGraphicsItem::UserType + static_cast<int>(common::DataTypeTextLayer);
constexpr int kKeyFrameItemType = QGraphicsItem::UserType + kKeyFrameItemKind;
constexpr int kToolModeSlice = common::CompositionToolSlice;

} // namespace

LayerTimelineGpxView::LayerTimelineGpxView(QWidget* parent)
    : AbstractTimelineGpxView(ViewLayerTimeline, Margins | RubberBandSelection, parent),
      m_d(std::make_unique<Private>(this)) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    SetRootItem(nullptr);
    m_d->dropManager =
        std::make_unique<common::DropManager>(kcore::KtID(), &m_d->validator, &m_d->delegate, this);
    m_d->layerManager = std::make_unique<LayerManager>(*this);
    m_d->keyFrameManager = std::make_unique<KeyFrameManager>(*this);
    m_d->overlay = new common::SnappingOverlayWidget(this);
    // Qt runs the filter installed last first. So eventFilter has marked a drop as landing before
    // the drop manager sees it and reports the drag as accepted.
    viewport()->installEventFilter(m_d->dropManager.get());
    // Installed last, so it runs first.
    viewport()->installEventFilter(this);
    connect(m_d->dropManager.get(), &common::DropManager::SignalDragMoved, this,
            &LayerTimelineGpxView::SlotDragMoved);
    connect(m_d->dropManager.get(), &common::DropManager::SignalDragAccepted, this,
            &LayerTimelineGpxView::SlotDragAccepted);
    connect(m_d->dropManager.get(), &common::DropManager::SignalDragRejected, this,
            &LayerTimelineGpxView::SlotDragRejected);
    // The processor is shared by the whole application. With the view as the receiver, Qt cuts the
    // connection when the view is destroyed.
    connect(&common::CommandProcessor::Instance(), &common::CommandProcessor::SignalTransactionEnd, this,
            &LayerTimelineGpxView::SlotTransactionEnd);
    // The slot has two overloads, so the one that takes the point has to be named explicitly.
    connect(this, &AbstractTimelineGpxView::SignalObjectStartSnap, this,
            qOverload<int, const QPoint&>(&LayerTimelineGpxView::SlotObjectStartSnap));
    connect(this, &AbstractTimelineGpxView::SignalObjectEndSnap, this,
            qOverload<int, const QPoint&>(&LayerTimelineGpxView::SlotObjectEndSnap));
}

common::SnappingOverlayWidget* LayerTimelineGpxView::SnapOverlay() const {
    return m_d->overlay;
}

void LayerTimelineGpxView::showEvent(QShowEvent* event) {
    AbstractTimelineGpxView::showEvent(event);
    // The overlay belongs to the view, not to the viewport, so it has to be laid over the viewport
    // again after each show and resize. SnapMarkers maps its points to the view for the same
    // reason.
    m_d->overlay->setGeometry(viewport()->geometry());
}

void LayerTimelineGpxView::resizeEvent(QResizeEvent* event) {
    AbstractTimelineGpxView::resizeEvent(event);
    m_d->overlay->setGeometry(viewport()->geometry());
}

void LayerTimelineGpxView::scrollContentsBy(int dx, int dy) {
    AbstractTimelineGpxView::scrollContentsBy(dx, dy);
    // A drag held still while the view scrolls under it lands somewhere else now.
    Guarded("following a drag while scrolling", [&] { m_d->dropManager->UpdateDragPosition(); });
}

bool LayerTimelineGpxView::eventFilter(QObject* watched, QEvent* event) {
    // Once the drag has gone, or landed, nothing goes on scrolling the view towards the pointer.
    if (watched == viewport())
        switch (event->type()) {
        case QEvent::DragEnter:
            // A new drag starts with the flag cleared; otherwise the landing of the previous one
            // would keep it from scrolling the view.
            m_d->dragLanding = false;
            break;
        case QEvent::DragLeave:
            StopAutoScroll();
            break;
        case QEvent::Drop:
            StopAutoScroll();
            // The drop manager reports a drop as accepted too, and SlotDragAccepted would then
            // start the scrolling that was stopped just now.
            m_d->dragLanding = true;
            break;
        default:
            break;
        }
    return AbstractTimelineGpxView::eventFilter(watched, event);
}

void LayerTimelineGpxView::leaveEvent(QEvent* event) {
    AbstractTimelineGpxView::leaveEvent(event);
    // The slice tool's line belongs to the pointer over a bar.
    if (const CompositionModelPtr model = ShotModel(); model && model->ToolMode() == kToolModeSlice)
        m_d->overlay->HideStartSnap();
}

common::DropManager& LayerTimelineGpxView::GetDropManager() {
    return *m_d->dropManager;
}

LayerTimelineDropValidator& LayerTimelineGpxView::DropValidator() {
    return m_d->validator;
}

// Defined here because the unique_ptr can delete Private only where that type is complete.
LayerTimelineGpxView::~LayerTimelineGpxView() = default;

CompositionModelPtr LayerTimelineGpxView::ShotModel() const {
    // The result is empty when the view has no model or has one of another class.
    return std::dynamic_pointer_cast<CompositionModel>(Model());
}

LayerManager& LayerTimelineGpxView::GetLayerManager() {
    return *m_d->layerManager;
}

KeyFrameManager& LayerTimelineGpxView::GetKeyFrameManager() {
    return *m_d->keyFrameManager;
}

LayerTimelineGpxView::TrackCache& LayerTimelineGpxView::TrackItems() {
    return m_d->tracks;
}

LayerTimelineGpxView::KeyFrameCache& LayerTimelineGpxView::KeyFrameItems() {
    return m_d->keyFrames;
}

TrackGpxItem* LayerTimelineGpxView::FindTrackItem(const kcore::KtID& id) const {
    return FindItem(m_d->tracks, id, false);
}

// --- rows ---------------------------------------------------------------------------------------

TrackGpxItem* LayerTimelineGpxView::CreateRowItem(const common::TreeItemPtr& row) {
    // Rows that the list tree does not show get no graphics item, and callers take nullptr as the
    // normal answer for them.
    if ((row->RowOptions() & common::TreeItem::ShownInListTree) == 0)
        return nullptr;
    const int type = row->ObjectType();
    if (IsLayerType(type))
        return new LayerTrackGpxItem(row, this);
    switch (type) {
    // These rows get no item of their own, but AddRowItems still goes on to their children.
    case common::DataTypeEffect3D:
    case common::DataTypeLayerPropertiesGroup:
    case common::DataTypeFieldRow:
        return nullptr;
    case common::DataTypeEmitterSystem:
        // Of the emitter systems only root emitters get a row.
        if (!TimelineModel()->GetEmitterSystem(row->ObjectID())->IsRootEmitter())
            return nullptr;
        break;
    default:
        break;
    }
    return new TrackGpxItem(row, TimelineModel());
}

void LayerTimelineGpxView::AddRowItems(const common::TreeItemPtr& row) {
    // Rows that already have an item are passed over, so the call can be repeated on a layer whose
    // rows were rebuilt and adds only the new ones.
    if (!m_d->tracks.contains(row->ObjectID()))
        if (TrackGpxItem* item = CreateRowItem(row)) {
            InsertStrict(m_d->tracks, row->ObjectID(), item);
            // Rows hang directly below the root item rather than below their parent row. Nesting
            // shows only in the order in which LayoutGraphicsItems stacks them.
            item->setParentItem(RootItem());
            if (auto* layerRow = dynamic_cast<LayerTrackGpxItem*>(item)) {
                LayerBarGpxItem* bar = layerRow->Bar();
                bar->CreateHandles();
                // The higher value lies on top. Where the handles of a short bar overlap, the end
                // handle gets the press before the start handle, and both before the body.
                bar->StartHandle()->setZValue(8000);
                bar->BodyHandle()->setZValue(7000);
                bar->EndHandle()->setZValue(9000);
                bar->RefreshAll();
            }
        }
    for (const common::TreeItemPtr& child : row->Children())
        AddRowItems(child);
}

void LayerTimelineGpxView::RemoveRowItems(const common::TreeItemPtr& row) {
    // Children go first, and they are walked even when this row has no item itself.
    for (const common::TreeItemPtr& child : row->Children())
        RemoveRowItems(child);
    TrackGpxItem* item = FindItem(m_d->tracks, row->ObjectID(), false);
    if (item == nullptr)
        return;
    // The row's key-frame icons go with it: the cache must not keep them.
    for (QGraphicsItem* child : item->childItems())
        if (child->type() == kKeyFrameItemType)
            m_d->keyFrames.remove(static_cast<KeyFrameGpxItem*>(child)->KeyFrameId());
    // The entry goes before the item is deleted, so the cache at no time points to a deleted row.
    RemoveStrict(m_d->tracks, row->ObjectID());
    // Deleting takes the row out of the scene with its children one by one, which a bar needs:
    // its handles are its row's children too, and it deletes them itself.
    delete item;
}

void LayerTimelineGpxView::LayoutGraphicsItems() {
    if (common::CommandProcessor::Instance().IsInTransaction()) {
        // A transaction can change many rows. Each request only sets this flag, and
        // SlotTransactionEnd stacks the rows once.
        m_d->layoutPending = true;
        return;
    }
    const CompositionModelPtr model = TimelineModel();
    QList<QGraphicsItem*> rows;
    if (model)
        CollectVisibleRows(model->RootItem(), rows);
    // The validator builds its drop areas from this same list, so they match the rows and the
    // order on the screen. Without a model the list is empty.
    m_d->validator.SetRows(rows);
    StackItems(rows, StackDownwards);
    UpdateSceneRect();
    m_d->layoutPending = false;
}

void LayerTimelineGpxView::CollectVisibleRows(const common::TreeItemPtr& row, QList<QGraphicsItem*>& rows) {
    if (TrackGpxItem* item = FindItem(m_d->tracks, row->ObjectID(), false)) {
        // Layer rows are stacked without any visibility test. Other rows need open ancestors and
        // must be visible themselves; those that fail stay in the scene as hidden items and take
        // no space.
        if (IsLayerType(row->ObjectType())) {
            rows << item;
        } else {
            const bool shown = AncestorsOpen(row) && row->IsVisible();
            item->setVisible(shown);
            if (shown)
                rows << item;
        }
    }
    // Parents come before their children, so the list has the order in which the tree is read from
    // the top.
    for (const common::TreeItemPtr& child : row->Children())
        CollectVisibleRows(child, rows);
}

bool LayerTimelineGpxView::AncestorsOpen(const common::TreeItemPtr& row) const {
    for (common::TreeItemPtr parent = row->Parent().lock(); parent; parent = parent->Parent().lock()) {
        // A row without a parent is the root, which cannot be closed, so reaching it means nothing
        // on the way up was closed.
        if (!parent->Parent().lock())
            return true; // the root
        // Only an ancestor with a graphics item can hide what lies below it. A property under a
        // collapsed layer is hidden, while a group without an item in between is passed over
        // whatever its state.
        if ((parent->RowOptions() & common::TreeItem::ShownInListTree) &&
            m_d->tracks.contains(parent->ObjectID()) && !(parent->IsVisible() && parent->IsExpanded()))
            return false;
    }
    return true;
}

// --- key frames ---------------------------------------------------------------------------------

void LayerTimelineGpxView::PlaceKeyFrames(const project::PropertyManager& manager, int layerStart,
                                          double frameRate) {
    // One functor serves all the properties of the object, since they share the layer's start and
    // the frame rate.
    const UpdateKeyFrameFlyweightFunctor place(m_d->keyFrames, layerStart, frameRate);
    for (const std::string& name : manager.PropertyNames())
        manager.KeyFrames(name.c_str()).ForEach(place);
}

void LayerTimelineGpxView::PlaceLayerKeyFrames(const project::LayerPtr& layer, double frameRate) {
    // Objects inside the layer have property managers of their own, and their keys are placed from
    // the start of the layer, not from a start of their own.
    for (const KeyFrameManager::Walked& object : KeyFrameManager::WalkLayer(layer))
        PlaceKeyFrames(common::DataUtilities::GetPropertyManager(object.type, object.object),
                       layer->StartFrame(), frameRate);
}

TrackGpxItem* LayerTimelineGpxView::PropertyRowItem(const kcore::KtID& object, const std::string& key) const {
    const CompositionModelPtr model = ShotModel();
    // A property's row is found by an identifier made from the object's id and the property's key.
    // The result is nullptr when there is no model, no such row, or no item for the row.
    const common::TreeItemPtr row =
        model ? model->ItemByKey(common::DataUtilities::FieldIdentifier(object, key)) : nullptr;
    return row ? FindItem(m_d->tracks, row->ObjectID(), false) : nullptr;
}

void LayerTimelineGpxView::NotePending(const common::TreeItemPtr& row, int field) {
    if (!row || row->ItemKind() == common::TreeItem::KindRoot)
        return;
    // Keyed by the row, so fifty changes to one property lead to one recalculation. Value changes
    // are noted as well: once some other change asks for placement, the automatic control points
    // of this row are recalculated too.
    m_d->pendingRows.insert(row->ObjectID(), row);
    if (field == common::DataFieldKeyFrameTime || field == common::DataFieldKeyFrameType)
        m_d->placementPending = true;
}

void LayerTimelineGpxView::SlotTransactionEnd() {
    Guarded("placing the key frames of a transaction", [&] {
        const CompositionModelPtr model = TimelineModel();
        // When only values changed, no icon has moved, and the noted rows are dropped without
        // work.
        if (model && m_d->placementPending) {
            const double rate = model->Composition()->Settings().FrameRate();
            for (const common::TreeItemPtr& row : std::as_const(m_d->pendingRows)) {
                // An object changed in the transaction can also have been removed in it; its row
                // is still noted here, but there is nothing left to place.
                if (!model->ObjectIndex().Contains(row->OwnerID()))
                    continue;
                const common::TreeItemPtr owner = model->FindObjectInfo(row->OwnerID());
                const QVariant object = model->ObjectAsVariant(row->OwnerID());
                project::PropertyManager& manager =
                    common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
                common::KeyFrameUtilities::RecalculateAutoControlPoints(manager, row->Key().c_str());
                const project::LayerPtr layer = model->OwnerLayer(owner->ObjectType(), object);
                // The whole property manager is placed, not just the noted row. An object without
                // an owning layer counts its frames from 0.
                PlaceKeyFrames(manager, layer ? layer->StartFrame() : 0, rate);
            }
        }
        if (m_d->layoutPending)
            LayoutGraphicsItems();
    });
    // Cleared outside the guarded call, so a failure in the middle does not carry old rows into
    // the next transaction.
    m_d->pendingRows.clear();
    m_d->placementPending = false;
    m_d->layoutPending = false;
}

const project::KeyFrame& LayerTimelineGpxView::KeyFrameOf(const KeyFrameGpxItem& icon,
                                                          project::LayerPtr& layer) const {
    // There are no checks in here: the caller needs a model, and the icon's row must still have
    // its owner in the index. The key is returned by reference and the layer through the
    // parameter, which is left empty for an object outside a layer.
    const CompositionModelPtr model = ShotModel();
    const common::TreeItemPtr row = icon.TrackItem()->TreeItem();
    const common::TreeItemPtr owner = model->ObjectIndex().Item(row->OwnerID());
    const QVariant object = model->ObjectAsVariant(row->OwnerID());
    layer = model->OwnerLayer(owner->ObjectType(), object);
    return common::DataUtilities::GetPropertyManager(owner->ObjectType(), object)
        .KeyFrames(row->Key().c_str())
        .GetByID(icon.KeyFrameId());
}

// --- model notices ------------------------------------------------------------------------------

void LayerTimelineGpxView::OnInserted(const CommonModel::Notification& n) {
    Guarded("showing an inserted object", [&] { ChangeRows(n.id, true); });
}

void LayerTimelineGpxView::OnRemoved(const CommonModel::Notification& n) {
    // The model drops the object's rows after its observers: they are still there to walk.
    Guarded("taking down a removed object", [&] { ChangeRows(n.id, false); });
}

void LayerTimelineGpxView::ChangeRows(const kcore::KtID& id, bool add) {
    const CompositionModelPtr model = TimelineModel();
    const common::TreeItemPtr row = model ? model->FindObjectInfo(id) : nullptr;
    if (!row)
        return;
    // Adding or deleting items can make the scene report selection changes; these must not be
    // taken for choices of the user. The repaint is held back until the rows are stacked again.
    const common::SignalBlocker sceneSignals(scene());
    const common::UpdatesBlocker updates(this);
    add ? AddRowItems(row) : RemoveRowItems(row);
    LayoutGraphicsItems();
}

void LayerTimelineGpxView::OnDataChanged(const CommonModel::Notification& n) {
    Guarded("following a data change", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (!model)
            return;
        const common::UpdatesBlocker updates(this);
        // Keeps the view from being notified in turn of what it does while handling this change.
        const common::ObserverBlocker blocked(*this);
        const project::CompositionAssetPtr shot = model->Composition();
        // Bars follow only the fields of layers. Notices about other objects, or about a layer
        // without a row, end here.
        const auto passToBar = [&] {
            if (!IsLayerType(n.type))
                return;
            if (auto* row = dynamic_cast<LayerTrackGpxItem*>(FindItem(m_d->tracks, n.id, false)))
                row->Bar()->RefreshField(n.field);
        };
        switch (int(n.field)) {
        // An icon's place depends on the frame rate, so a new rate moves the icons of every layer
        // as well as the bars.
        case common::DataFieldCompositionFrameRate: {
            const double rate = shot->Settings().FrameRate();
            SetFrameRate(rate);
            for (const project::LayerPtr& layer : shot->Layers()) {
                if (auto* row = dynamic_cast<LayerTrackGpxItem*>(FindItem(m_d->tracks, layer->ID(), true)))
                    row->Bar()->RefreshField(n.field);
                PlaceLayerKeyFrames(layer, rate);
            }
            break;
        }
        case common::DataFieldCompositionInPoint:
        case common::DataFieldCompositionOutPoint:
            SetShadedRange(shot->InPoint(), shot->OutPoint());
            scene()->update();
            break;
        case common::DataFieldCompositionTimeFormat:
            SetDisplayTimeFormat(shot->TimelineTimeFormat());
            break;
        case common::DataFieldLayerStart:
            // Icons are placed from the layer's start, so a moved layer takes them along. While
            // the start edge itself is being edited they are left where they are, and only the bar
            // follows.
            if (GetLayerManager().EditModeValue() != LayerManager::EditStart)
                PlaceLayerKeyFrames(model->GetLayer(n.id), shot->Settings().FrameRate());
            passToBar();
            break;
        case common::DataFieldLayerDimensions: // the model rebuilt the rows
        case common::DataFieldAssetLayerAlignment:
        case common::DataFieldCameraAlignment:
        case common::DataFieldLightType:
        case common::DataFieldIgnored:
            // Only rows without an item are added. The stacking runs even when the object has no
            // row.
            if (const common::TreeItemPtr row = model->FindObjectInfo(n.id))
                AddRowItems(row);
            LayoutGraphicsItems();
            break;
        case common::DataFieldLayerIndex:
        case common::DataFieldMaskIndex:
        case common::DataFieldEffectIndex:
        case common::DataFieldEmitterSystemIndex:
        case common::DataFieldDeflectorIndex:
        case common::DataFieldForceIndex:
        case common::DataFieldParticleSystemIndex:
        case common::DataFieldRowExpanded:
        case common::DataFieldRowVisible:
            LayoutGraphicsItems();
            break;
        case common::DataFieldToolMode:
            if (model->ToolMode() != kToolModeSlice)
                m_d->overlay->HideStartSnap(); // the slice tool's line
            // Dragging and interaction are turned off first and each tool turns on what it needs,
            // so a tool not listed below leaves both off. Only the selection tool lets items react
            // to the mouse.
            setDragMode(QGraphicsView::NoDrag);
            setInteractive(false);
            switch (model->ToolMode()) {
            case common::CompositionToolSelection:
                viewport()->unsetCursor();
                setInteractive(true);
                break;
            case common::CompositionToolHand:
                setDragMode(QGraphicsView::ScrollHandDrag);
                break;
            case common::CompositionToolSlice:
                viewport()->setCursor(Qt::CrossCursor);
                break;
            default:
                break;
            }
            break;
        default:
            passToBar();
            break;
        }
    });
}

void LayerTimelineGpxView::OnKeyFrameInserted(const CommonModel::Notification& n) {
    Guarded("showing an inserted key frame", [&] {
        TrackGpxItem* track = PropertyRowItem(n.id, n.key);
        // A property whose row has no graphics item shows no icons, so there is nothing to keep up
        // to date.
        if (track == nullptr)
            return;
        const CompositionModelPtr model = TimelineModel();
        const common::SignalBlocker sceneSignals(scene());
        const common::UpdatesBlocker updates(this);
        const QVariant object = model->ObjectAsVariant(n.id);
        const project::KeyFrame& key =
            common::DataUtilities::GetKeyFrameByID(n.type, object, n.key, n.keyFrame);
        auto* item = new KeyFrameGpxItem(n.keyFrame, track, this);
        // Cached before the transaction test, because the placement at the end of the transaction
        // finds icons only through the cache.
        InsertStrict(m_d->keyFrames, n.keyFrame, item);
        if (common::CommandProcessor::Instance().IsInTransaction()) {
            // Noted as a time change, though the key is new, because that is what makes
            // SlotTransactionEnd place icons.
            NotePending(track->TreeItem(), common::DataFieldKeyFrameTime);
            return;
        }
        const project::LayerPtr layer = model->OwnerLayer(n.type, object);
        // Outside a transaction no later call would place the icon, so it is done at once through
        // the same functor.
        UpdateKeyFrameFlyweightFunctor(m_d->keyFrames, layer ? layer->StartFrame() : 0,
                                       model->Composition()->Settings().FrameRate())(key);
    });
}

void LayerTimelineGpxView::OnPropertyChanged(const CommonModel::Notification& n) {
    Guarded("following a key-frame change", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (!model)
            return;
        // Inside a transaction a key may move several times; only its final place matters, so the
        // row is noted and the icon left alone.
        if (common::CommandProcessor::Instance().IsInTransaction()) {
            if (n.field != common::DataFieldNone)
                NotePending(model->PropertyItem(n.id, n.key), n.field);
            return;
        }
        // A changed value alters neither the icon's place nor its shape.
        if (n.field != common::DataFieldKeyFrameTime && n.field != common::DataFieldKeyFrameType)
            return;
        KeyFrameGpxItem* item = FindItem(m_d->keyFrames, n.keyFrame, false);
        if (item == nullptr)
            return;
        project::LayerPtr layer;
        const project::KeyFrame& key = KeyFrameOf(*item, layer);
        if (n.field == common::DataFieldKeyFrameTime) {
            item->setX(common::KeyFrameTimeToPixels(key.Time(), layer ? layer->StartFrame() : 0,
                                                    model->Composition()->Settings().FrameRate(),
                                                    common::kPixelsPerFrame));
        } else {
            item->SetInterpolation(key.Type());
        }
    });
}

void LayerTimelineGpxView::OnKeyFrameRemoved(const CommonModel::Notification& n) {
    Guarded("taking down a removed key frame", [&] {
        KeyFrameGpxItem* item = FindItem(m_d->keyFrames, n.keyFrame, false);
        if (item == nullptr)
            return;
        // Fetched while the icon still exists: the row is needed after the deletion below.
        const common::TreeItemPtr row = item->TrackItem()->TreeItem();
        {
            const common::SignalBlocker sceneSignals(scene());
            const common::UpdatesBlocker updates(this);
            // Taking the item out of the scene hands it to the caller, which is why it is deleted
            // explicitly.
            scene()->removeItem(item);
            RemoveStrict(m_d->keyFrames, n.keyFrame);
            delete item;
        }
        if (common::CommandProcessor::Instance().IsInTransaction())
            NotePending(row, common::DataFieldKeyFrameTime);
    });
}

void LayerTimelineGpxView::OnSelectionChanged(const CommonModel::SelectionByType& selection, DataType,
                                              const kcore::KtID&) {
    Guarded("showing the selection", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (!model)
            return;
        // The notice carries the whole selection, so the old marks go first and what is no longer
        // selected needs no search.
        ClearModelSelection();
        QSet<kcore::KtID> holders;
        for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
            if (IsLayerType(it.key())) {
                for (const kcore::KtID& id : it.value())
                    if (auto* row = dynamic_cast<LayerTrackGpxItem*>(FindItem(m_d->tracks, id, false)))
                        row->Bar()->SetSelectedInModel(true);
            } else if (it.key() == common::DataTypeKeyFrame) {
                for (const kcore::KtID& id : it.value())
                    if (KeyFrameGpxItem* item = FindItem(m_d->keyFrames, id, false))
                        item->SetSelectedInModel(true);
            } else {
                // Masks, effects and other objects inside a layer have no bar to select. The layer
                // that holds them is highlighted instead, once however many of them are selected.
                for (const kcore::KtID& id : it.value())
                    if (model->ObjectIndex().Contains(id))
                        if (const common::TreeItemPtr top =
                                model->ObjectIndex().Item(id)->TopLevelItem().lock())
                            holders.insert(top->ObjectID());
            }
        }
        // Called with an empty set too, which removes the highlights of the previous selection.
        MarkLayersWithSelection(holders);
    });
}

void LayerTimelineGpxView::MarkLayersWithSelection(const QSet<kcore::KtID>& layerIds) {
    const CompositionModelPtr model = TimelineModel();
    if (!model)
        return;
    // Every layer is visited, not just those in the set, since layers outside it have to lose
    // their highlight.
    for (const project::LayerPtr& layer : model->Composition()->Layers())
        if (auto* row = dynamic_cast<LayerTrackGpxItem*>(FindItem(m_d->tracks, layer->ID(), false)))
            row->Bar()->SetHighlighted(layerIds.contains(layer->ID()));
}

// --- picking ------------------------------------------------------------------------------------

common::TreeItemPtr LayerTimelineGpxView::ObjectAt(const QPoint& viewportPoint) const {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return nullptr;
    // Qt lists the items from the topmost down, so the first one that stands for an object
    // decides.
    for (QGraphicsItem* item : items(viewportPoint)) {
        const int type = item->type();
        // Handles and the auto-scroll item lie above the rows and stand for no object, so the
        // search looks through them.
        if (type == common::TrackObjectHandleItem::Type ||
            type == QGraphicsItem::UserType + common::kAutoScrollItemKind)
            continue;
        if (item == RootItem())
            break;
        if (type >= kBarTypeFirst && type <= kBarTypeLast)
            return model->ObjectIndex().Item(item->data(common::kItemIdDataKey).value<kcore::KtID>());
        // A key frame has no tree row, so the property it belongs to is returned. Callers that
        // need the key itself use ItemUnder.
        if (type == kKeyFrameItemType)
            return static_cast<KeyFrameGpxItem*>(item)->TrackItem()->TreeItem();
        if (auto* track = dynamic_cast<TrackGpxItem*>(item))
            return track->TreeItem();
        break;
    }
    // Empty space gives the root row, not an empty pointer; the pointer is empty only without a
    // model or when a bar's or icon's row is.
    return model->ObjectIndex().RootItem();
}

bool LayerTimelineGpxView::IsSelectableObject(QGraphicsItem* item) const {
    // No item gives type 0, which lies below UserType and so outside both tests.
    const int type = item != nullptr ? item->type() : 0;
    return (type >= kBarTypeFirst && type <= kBarTypeLast) || type == kKeyFrameItemType;
}

void LayerTimelineGpxView::ApplySelection(const QList<kcore::KtID>& ids, int selectionFlags) {
    Guarded("selecting", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (!model)
            return;
        CommonModel::DataRecord record;
        record.type = common::DataTypeNone;
        QSet<kcore::KtID> holders;
        for (const kcore::KtID& id : ids) {
            // Icons are tried first because key frames are recorded under a type of their own.
            // They leave the record's type and id alone, so a selection of key frames only keeps
            // DataTypeNone.
            if (KeyFrameGpxItem* item = FindItem(m_d->keyFrames, id, false)) {
                record.selection[common::DataTypeKeyFrame].append(id);
                if (const common::TreeItemPtr top = item->TrackItem()->TreeItem()->TopLevelItem().lock())
                    holders.insert(top->ObjectID());
                continue;
            }
            const common::TreeItemPtr row = model->FindObjectInfo(id);
            if (!row)
                continue;
            QList<kcore::KtID>& list = record.selection[row->ObjectType()];
            if (!list.contains(id))
                list.append(id);
            // The last row in the list becomes the record's main object: for layer A, a key frame
            // and layer B, both layers are listed and B is the main one.
            record.type = row->ObjectType();
            record.id = id;
        }
        // Only key frames add holders here; the model's own notice then marks the layers for the
        // full selection.
        MarkLayersWithSelection(holders);
        record.modifiers = QApplication::keyboardModifiers();
        // Without flags the payload stays unset, which is not the same as a payload of 0.
        if (selectionFlags != 0)
            record.payload = selectionFlags;
        model->SetSelection(record);
    });
}

// --- snapping -----------------------------------------------------------------------------------

void LayerTimelineGpxView::SlotObjectStartSnap(int, const QPoint& globalPoint) {
    ShowSnap(true, globalPoint);
}

void LayerTimelineGpxView::SlotObjectStartSnap(int viewType) {
    SlotObjectStartSnap(viewType, QPoint());
}

void LayerTimelineGpxView::SlotObjectEndSnap(int, const QPoint& globalPoint) {
    ShowSnap(false, globalPoint);
}

void LayerTimelineGpxView::SlotObjectEndSnap(int viewType) {
    SlotObjectEndSnap(viewType, QPoint());
}

void LayerTimelineGpxView::ShowSnap(bool atStart, const QPoint& globalPoint) {
    Guarded("showing a snap", [&] {
        common::SnappingOverlayWidget* overlay = m_d->overlay;
        // The record was filled by Snap for this edge; only the point comes with the signal.
        const SnapState& record = atStart ? StartSnapFlags() : EndSnapFlags();
        atStart ? overlay->SetStartSnapFlags(record.flags) : overlay->SetEndSnapFlags(record.flags);
        const QPoint point = mapFromGlobal(globalPoint);
        const QList<common::SnapIndicator> markers = SnapMarkers(record);
        atStart ? overlay->SetStartSnapIndicators(markers) : overlay->SetEndSnapIndicators(markers);
        // The playhead and the shot's ends alone move the edge but draw nothing.
        if (!(record.flags & (common::SnapLayer | common::SnapInPoint | common::SnapOutPoint))) {
            atStart ? overlay->HideStartSnap() : overlay->HideEndSnap();
            return;
        }
        // Blue stands for the in and out points, red for a layer's edge. When both meet at one
        // frame, blue wins.
        const QColor color = (record.flags & (common::SnapInPoint | common::SnapOutPoint))
                                 ? QColor(0, 0, 255, 255)
                                 : QColor(255, 0, 0, 255);
        atStart ? overlay->ShowStartSnap(point, color) : overlay->ShowEndSnap(point, color);
    });
}

QList<common::SnapIndicator> LayerTimelineGpxView::SnapMarkers(const SnapState& record) const {
    QList<common::SnapIndicator> markers;
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return markers;
    const QSize size = m_d->overlay->IndicatorSize();
    const int w = size.width();
    const int h = size.height();
    const QRect visible = viewport()->geometry();
    // Scene points map to the viewport, but the overlay's markers are placed in the view's
    // coordinates.
    const auto inView = [this](const QPoint& viewportPoint) {
        return viewport()->mapTo(this, viewportPoint);
    };
    const auto fits = [&](const QPoint& at) { return visible.contains(QRect(at, size)); };
    if (record.flags & common::SnapLayer) {
        for (const kcore::KtID& id : record.ids) {
            auto* row = dynamic_cast<LayerTrackGpxItem*>(FindItem(m_d->tracks, id, false));
            if (row == nullptr)
                continue;
            const LayerBarGpxItem* bar = row->Bar();
            const QPoint topLeft = inView(mapFromScene(bar->scenePos()));
            const QRect r(topLeft,
                          QSize(int(bar->boundingRect().width()), int(bar->boundingRect().height())));
            const project::LayerPtr layer = model->GetLayer(id);
            int x0 = 0;
            // The marker goes to the end of the target that lies at the snapped frame, the start
            // being tried first. A layer with neither end there gets none, which can happen when
            // it changed after the record was filled.
            if (layer->StartFrame() == record.frame)
                x0 = r.left();
            else if (layer->EndFrame() == record.frame)
                x0 = r.right();
            else
                continue;
            // Centres the marker on the edge: with a width of 10 and the edge at 100, it starts at
            // 96.
            const int x = int(x0 - w / 2.0 + 1);
            const QPoint upper(x, r.top() + 1);
            const QPoint lower(x, r.bottom() - h);
            bool any = false;
            if (fits(upper)) {
                markers << common::SnapIndicator{0, upper};
                any = true;
            }
            if (fits(lower)) {
                markers << common::SnapIndicator{1, lower};
                any = true;
            }
            if (any)
                continue;
            // Neither corner is in view. If both lie above the lower border, the marker goes to
            // the upper border; if both lie below the upper border, it goes to the lower one. The
            // user can still see that a layer out of view is the target.
            if (upper.y() < visible.bottom() && lower.y() < visible.bottom())
                markers << common::SnapIndicator{1, QPoint(x, visible.top())};
            else if (upper.y() > visible.top() && lower.y() > visible.top())
                markers << common::SnapIndicator{0, QPoint(x, int(visible.bottom() - h))};
        }
    }
    const project::CompositionAssetPtr shot = model->Composition();
    for (const auto& [flag, frame] :
         {std::pair{common::SnapInPoint, shot->InPoint()}, std::pair{common::SnapOutPoint, shot->OutPoint()}})
        if (record.flags & flag)
            markers << common::SnapIndicator{
                1, QPoint(int(inView(common::ItemFrameToView(frame, this, RootItem())).x() - w / 2.0), 0)};
    return markers;
}

int LayerTimelineGpxView::SnapStart(int frame, int start, int end, int& snapped, bool resize) {
    return Snap(true, frame, start, end, snapped, resize);
}

int LayerTimelineGpxView::SnapEnd(int frame, int start, int end, int& snapped, bool resize) {
    return Snap(false, frame, start, end, snapped, resize);
}

int LayerTimelineGpxView::Snap(bool atStart, int frame, int start, int end, int& snapped, bool resize) {
    // The edge being snapped ("this") and the opposite edge of the edited range ("other").
    const auto showThis = [&](int flags, int at) {
        atStart ? ShowStartSnap(flags, at) : ShowEndSnap(flags, at);
    };
    const auto showOther = [&](int flags, int at) {
        atStart ? ShowEndSnap(flags, at) : ShowStartSnap(flags, at);
    };
    SnapState& thisRecord = atStart ? StartSnapFlags() : EndSnapFlags();
    SnapState& otherRecord = atStart ? EndSnapFlags() : StartSnapFlags();

    // The opposite edge starts without a snap and is shown again only if it turns out to coincide
    // with something below.
    showOther(0, 0);
    QList<project::LayerPtr> layers;
    int found = frame;
    // The selected layers are left out, or a dragged layer would snap to its own edges.
    const int flags = FindSnap(frame, GetLayerManager().SelectedLayerIds(), found, layers);
    if (flags == 0) {
        showThis(0, 0);
        // Without a snap the result is 0 and snapped is not written, so callers set it to the
        // unsnapped frame beforehand.
        return 0;
    }
    if (resize && found == (atStart ? end : start)) {
        // The edge would meet the other one: the object would have no frames left.
        showThis(0, 0);
        showOther(0, 0);
        return 0;
    }
    snapped = found;
    // Filled before showThis, because ShowSnap takes the frame and the layer ids for its markers
    // from this record.
    thisRecord.frame = found;
    thisRecord.ids.clear();
    for (const project::LayerPtr& layer : layers)
        thisRecord.ids << layer->ID();
    showThis(flags, found);

    const project::CompositionAssetPtr shot = TimelineModel()->Composition();
    if (flags & common::SnapLayer) {
        // Moving 10 to 30 so that the start snaps to 15 puts the other edge at 35 with length 20.
        // Resizing the start to 15 leaves the other edge at 30 with length 15. Snapping the end of
        // a move to 35 gives 35 - 20 = 15.
        const int other =
            resize ? (atStart ? end : start) : (atStart ? found + (end - start) : found - (end - start));
        const int length = resize ? (atStart ? end - found : found - start) : end - start;
        int otherFlags = 0;
        QList<kcore::KtID> coinciding;
        for (const project::LayerPtr& layer : layers) {
            const int edge = atStart ? layer->StartFrame() : layer->EndFrame();
            // A target counts for the other edge as well only if it starts or ends with the object
            // and is as long. Moving to 15 to 35, a layer at 15 to 35 is marked at both ends, one
            // at 15 to 40 only at the start.
            if (edge == found && layer->EndFrame() - layer->StartFrame() == length)
                coinciding << layer->ID();
        }
        if (!coinciding.isEmpty())
            otherFlags |= common::SnapLayer;
        // The playhead and the shot's in and out points are compared exactly, without a search
        // around the edge: this edge has settled the place already.
        if (other == shot->CurrentTimeIndicator())
            otherFlags |= common::SnapCurrentTime;
        if (other == shot->InPoint())
            otherFlags |= common::SnapInPoint;
        if (other == shot->OutPoint())
            otherFlags |= common::SnapOutPoint;
        if (otherFlags != 0) {
            otherRecord.frame = other;
            otherRecord.ids = coinciding;
            showOther(otherFlags, other);
        }
    }
    return flags;
}

int LayerTimelineGpxView::FindSnap(int frame, const QList<kcore::KtID>& excluded, int& snapped,
                                   QList<project::LayerPtr>& layers) const {
    const CompositionModelPtr model = ShotModel();
    const project::CompositionAssetPtr shot = model ? model->Composition() : nullptr;
    if (!shot || shot->TimelineSnapMode() == project::SnapMode_Off)
        return 0;
    const double scale = RootItem() != nullptr ? RootItem()->transform().m11() : 1.0;
    // The zoom is passed on as its inverse: at a scale of 2 it is 0.5. A scale of zero or less
    // would make that meaningless, so 1 is used.
    return common::FindCompositionSnap(shot, scale > 0 ? 1.0 / scale : 1.0, frame, snapped, layers, excluded);
}

// --- drops --------------------------------------------------------------------------------------

void LayerTimelineGpxView::OnModelChanged(const CompositionModelPtr&, const CompositionModelPtr& newModel) {
    // Both are set to null without a model, so the drop manager does not hold on to a shot that is
    // no longer shown.
    m_d->dropManager->SetDropTarget(newModel ? newModel->Document() : nullptr);
    m_d->dropManager->SetComposition(newModel ? newModel->Composition() : nullptr);
}

void LayerTimelineGpxView::SlotDragAccepted() {
    // Effect drags scroll the view too, which is why this stands before the test for layer drags;
    // only the landing drop is left out.
    if (!m_d->dragLanding)
        StartAutoScroll(ScrollModeScrollOnly, 10);
    if (!m_d->validator.IsLayerDrop())
        return;
    emit SignalDragAccepted();
    QToolTip::hideText();
}

void LayerTimelineGpxView::SlotDragMoved(const common::DropManager::DropData& data) {
    if (!m_d->validator.IsLayerDrop())
        return;
    emit SignalDragMoved(data);
    Guarded("showing the drop place", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (!model)
            return;
        const project::CompositionAssetPtr shot = model->Composition();
        // The tip shows the frame in the format the timeline uses, as a time code or as a plain
        // number.
        const QString time =
            shot->TimelineTimeFormat() == project::TimeFormat_TimeCode
                ? QString::fromStdString(
                      project::TimeCode::FromFrame(data.DropFrame, shot->Settings().FrameRate()).ToString())
                : QString::number(data.DropFrame);
        QToolTip::showText(data.GlobalPosition,
                           tr("<p style='white-space:pre'>Index: <span style='color:green;'>%1</span> Time: "
                              "<span style='color:green;'>%2</span></p>")
                               .arg(data.DropIndex)
                               .arg(time),
                           viewport(), viewport()->rect());
    });
}

void LayerTimelineGpxView::SlotDragRejected() {
    if (!m_d->validator.IsLayerDrop())
        return;
    emit SignalDragRejected();
    QToolTip::hideText();
    // DropFrame showed snap lines while the drag was valid; they would stay on the view after the
    // rejection.
    ShowStartSnap(0, 0);
    ShowEndSnap(0, 0);
}

// --- gestures -----------------------------------------------------------------------------------

QGraphicsItem* LayerTimelineGpxView::ItemUnder(const QPoint& viewportPoint) const {
    for (QGraphicsItem* item : items(viewportPoint)) {
        if (item->type() == QGraphicsItem::UserType + common::kAutoScrollItemKind)
            continue;
        if (item->type() == common::TrackObjectHandleItem::Type)
            if (common::AbstractTrackObject* owner =
                    static_cast<common::TrackObjectHandleItem*>(item)->Owner())
                return owner;
        return item;
    }
    return nullptr;
}

project::LayerPtr LayerTimelineGpxView::LayerAt(const QPoint& viewportPoint) const {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return nullptr;
    // The search looks through whatever covers the bar, such as handles and icons, so a cut can be
    // made on top of a key frame.
    for (QGraphicsItem* item : items(viewportPoint))
        if (item->type() >= kBarTypeFirst && item->type() <= kBarTypeLast)
            return model->GetLayer(item->data(common::kItemIdDataKey).value<kcore::KtID>());
    return nullptr;
}

void LayerTimelineGpxView::mousePressEvent(QMouseEvent* event) {
    bool handled = false;
    // If HandlePress throws, handled is still false and the base class gets the press as usual.
    Guarded("pressing on the layer timeline", [&] { handled = HandlePress(event); });
    if (handled)
        event->accept();
    else
        AbstractTimelineGpxView::mousePressEvent(event);
}

bool LayerTimelineGpxView::HandlePress(QMouseEvent* event) {
    const CompositionModelPtr model = TimelineModel();
    if (!model)
        return false;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const common::TreeItemPtr object = ObjectAt(pos);
        int type = object ? object->ObjectType() : common::DataTypeNone;
        // The graphics item is the better witness: over an icon ObjectAt gives the property's row,
        // while the item's type tells that a key frame was hit.
        if (const QGraphicsItem* item = ItemUnder(pos))
            type = item->type() - QGraphicsItem::UserType;
        // Bars and key frames are chosen the way a left click chooses them.
        if (IsLayerType(type) || type == common::DataTypeKeyFrame)
            return false;
        // Any other row (a mask, an effect, a property) is chosen alone, for its context menu.
        if (type != common::DataTypeNone) {
            if (object)
                ApplySelection({object->ObjectID()},
                               CompositionModel::SelectionClick | CompositionModel::SelectionExtend);
            return true;
        }
    }
    if (model->ToolMode() != kToolModeSlice)
        return false;
    const project::LayerPtr layer = LayerAt(pos);
    // Off the bars the slice tool leaves the press to the base class.
    if (!layer)
        return false;
    const int frame = common::SceneXToItemFrame(mapToScene(pos), RootItem());
    int cut = frame;
    int snapped = frame;
    QList<project::LayerPtr> targets;
    // Near its own edge the pointer's frame is meant: a cut at an edge would change nothing.
    if (FindSnap(frame, {}, snapped, targets) != 0 && snapped != layer->StartFrame() &&
        snapped != layer->EndFrame())
        cut = snapped;
    if (event->modifiers() & Qt::AltModifier) {
        // The transaction needs a name: an unnamed one would end on this line, before the slicing
        // starts.
        const common::ScopedTransaction transaction(tr("Slice All Layers"));
        SliceAllLayers(model, GetKeyFrameManager(), cut);
    } else {
        const common::ScopedTransaction transaction(tr("Slice Layer"));
        SliceLayer(model, GetKeyFrameManager(), layer, cut);
    }
    return true;
}

void LayerTimelineGpxView::mouseMoveEvent(QMouseEvent* event) {
    Guarded("showing the cut", [&] {
        const CompositionModelPtr model = TimelineModel();
        if (model && model->ToolMode() == kToolModeSlice)
            ShowSliceIndicator(event->position().toPoint());
    });
    AbstractTimelineGpxView::mouseMoveEvent(event);
}

void LayerTimelineGpxView::ShowSliceIndicator(const QPoint& viewportPoint) {
    // Hidden first, so that leaving the bar or the reach of a snap needs no step of its own to
    // remove the old line.
    m_d->overlay->HideStartSnap();
    const project::LayerPtr layer = LayerAt(viewportPoint);
    if (!layer)
        return;
    int snapped = 0;
    QList<project::LayerPtr> targets;
    // The line shows only snapped cuts that fall strictly inside the layer. For a layer from 10 to
    // 40, snaps at 11 to 39 draw it, and snaps at 10 or 40 do not.
    if (FindSnap(common::SceneXToItemFrame(mapToScene(viewportPoint), RootItem()), {}, snapped, targets) ==
            0 ||
        snapped <= layer->StartFrame() || snapped >= layer->EndFrame())
        return;
    m_d->overlay->ShowStartSnap(viewport()->mapTo(this, common::ItemFrameToView(snapped, this, RootItem())),
                                Qt::red);
}

void LayerTimelineGpxView::mouseDoubleClickEvent(QMouseEvent* event) {
    AbstractTimelineGpxView::mouseDoubleClickEvent(event);
    Guarded("moving to a key frame", [&] {
        const QGraphicsItem* item = ItemUnder(event->position().toPoint());
        if (item != nullptr && item->type() == kKeyFrameItemType)
            JumpToKeyFrame(*static_cast<const KeyFrameGpxItem*>(item));
    });
}

void LayerTimelineGpxView::JumpToKeyFrame(const KeyFrameGpxItem& icon) {
    const CompositionModelPtr model = TimelineModel();
    if (!model)
        return;
    project::LayerPtr layer;
    const project::KeyFrame& key = KeyFrameOf(icon, layer);
    // The key's time counts within its layer, so without one there is no frame of the shot to go
    // to.
    if (!layer)
        return;
    const project::CompositionAssetPtr shot = model->Composition();
    const double rate = shot->Settings().FrameRate();
    int frame =
        qRound(layer->RelativeTimeToGlobalFrameF(key.Time(), model->Document()->GetProject()->Assets()));
    // Between two frames the icon's place is the frame the user sees it on.
    if (common::KeyFrameUtilities::KeyFrameOffFrameGrid(key, rate))
        frame = common::PixelsToFrames(
            common::KeyFrameTimeToPixels(key.Time(), layer->StartFrame(), rate, common::kPixelsPerFrame),
            common::kPixelsPerFrame);
    // A key can lie outside the shot, for instance on a layer that starts before it: a key at
    // frame -12 moves the playhead to 0.
    frame = std::clamp(frame, 0, shot->Settings().FrameCount());
    shot->SetCurrentTimeIndicator(frame);
    // The frame was set on the shot directly, so the model's observers have to be told separately.
    model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(), common::DataFieldCompositionCti, 1,
                             frame);
}

void LayerTimelineGpxView::contextMenuEvent(QContextMenuEvent* event) {
    Guarded("showing the context menu", [&] {
        const CompositionModelPtr model = TimelineModel();
        const CompositionActionsPtr actions = model ? model->Actions() : nullptr;
        if (!actions)
            return;
        if (const QGraphicsItem* item = ItemUnder(event->pos()))
            actions->ShowContextMenu(item->type() - QGraphicsItem::UserType, ObjectAt(event->pos()),
                                     event->globalPos());
        else
            actions->ShowContextMenu(common::DataTypeNone, model->RootItem(), event->globalPos());
    });
    // Accepted even when nothing was shown, so the event does not travel on to the parent widget
    // and open a menu there.
    event->accept();
}

// ---------------------------------------------------------------------------------------------

UpdateKeyFrameFlyweightFunctor::UpdateKeyFrameFlyweightFunctor(
    const LayerTimelineGpxView::KeyFrameCache& cache, int layerStartFrame, double frameRate)
    : m_cache(&cache), m_startFrame(layerStartFrame), m_frameRate(frameRate) {}

void UpdateKeyFrameFlyweightFunctor::operator()(const project::KeyFrame& keyFrame) const {
    // The functor holds a pointer to the cache, which has to outlive it. Keys without an icon,
    // such as those of properties without a row, are passed over, so callers can hand in all the
    // keys of a manager.
    KeyFrameGpxItem* item = LayerTimelineGpxView::FindItem(*m_cache, keyFrame.ID(), false);
    if (item == nullptr)
        return;
    item->setX(
        common::KeyFrameTimeToPixels(keyFrame.Time(), m_startFrame, m_frameRate, common::kPixelsPerFrame));
    item->SetInterpolation(int(keyFrame.Type()));
}

} // namespace oxel::ui::composition
