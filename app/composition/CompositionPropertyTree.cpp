/*
 * Builds the widgets of a composition's property rows and keeps them in step with the model.
 * CreateRowWidget picks a widget by the row's type, and for field and property rows by the type of
 * the owning object. Model notifications then come in through the insert, remove, data and
 * property handlers, which find a row's widget by id and call its refresh methods through
 * VisitFlyweight. A time change takes a path of its own, RefreshTimedRows, with a cached list of
 * cells. During a command transaction painting and layer link refreshes are held back; the end
 * signal or a zero timer lets them go. The lists and flags these methods share live in Private.
 */
#include <composition/CompositionPropertyTree.h>

#include <composition/CompositionActions.h>
#include <composition/CompositionFlyweights.h>
#include <composition/CompositionPropertyTreeControlWidgetT.h>
#include <composition/CompositionRowWidgets.h>
#include <composition/TextureListWidget.h>
#include <composition/TreeDropDelegates.h>

#include <kit/ColorChannelWidget.h>
#include <kit/ColorControlWidget.h>
#include <kit/ScopeGuards.h>
#include <kit/ToolButton.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/GuardedCall.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/PanelType.h>
#include <model/SignalSlotController.h>
#include <propertytree/DropManager.h>
#include <propertytree/PropertyTreeControlWidget.h>

#include <project/AssetLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/MuzzleFlash3DEffect.h>

#include <QContextMenuEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace oxel::ui::composition {

using common::DataField;
using common::DataType;
using common::TreeItem;
using kcore::KtID;

namespace {

using common::IsLayerType;

// The object rows whose widgets hear about every field of their object.
bool HasObjectRowFields(int type) {
    using namespace common;
    // ApplyDataChange consults this before it passes a changed field to the widget in column 0 of
    // the object's own row. DataTypeEffect3D is not named here but in the two lists below, so its
    // changes reach the value cells.
    return CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer},
                         DataTypeMask,
                         {DataTypeEmitterSystem, DataTypeParticleSystem},
                         {DataTypeDeflector, DataTypeFreeParticleSystem},
                         DataTypeVisualEffect,
                         DataTypeAudioEffect,
                         DataTypeTracker});
}

// The owners whose field rows hear about their fields.
bool HasFieldRows(int type) {
    using namespace common;
    // ApplyDataChange asks this before it looks up the rows of one field. Trackers are named for
    // object rows but not here, and DataTypeEffect3D is the other way round, so the lists can't be
    // merged.
    return CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer},
                         DataTypeMask,
                         DataTypeEffect3D,
                         {DataTypeEmitterSystem, DataTypeForce},
                         {DataTypeDeflectorCollider, DataTypeForceStrategy},
                         DataTypeVisualEffect,
                         DataTypeAudioEffect});
}

// The owners whose property rows follow their properties.
bool HasPropertyRows(int type) {
    using namespace common;
    // Used twice: ApplyPropertyChange tests the type in the notification, RefreshTimedRows the
    // owner type that a value cell reports. An owner type left out here gets neither property nor
    // playhead refreshes, even if its rows can be key-framed.
    return CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer},
                         DataTypeMask,
                         DataTypeEffect3D,
                         {DataTypeEmitterSystem, DataTypeFreeParticleSystem},
                         {DataTypeDeflectorCollider, DataTypeForceStrategy},
                         DataTypeVisualEffect,
                         DataTypeAudioEffect,
                         DataTypeTrackingPoint});
}

// Tells RefreshItem which rows to refresh through their column 0 widget. It names the same codes
// as HasObjectRowFields plus the entry from colliders to force strategies.
bool RefreshesAsObjectRow(int type) {
    using namespace common;
    return CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer},
                         DataTypeMask,
                         {DataTypeEmitterSystem, DataTypeParticleSystem},
                         {DataTypeDeflector, DataTypeFreeParticleSystem},
                         {DataTypeDeflectorCollider, DataTypeForceStrategy},
                         DataTypeVisualEffect,
                         DataTypeAudioEffect,
                         DataTypeTracker});
}

// The time of rows that belong to no layer.
constexpr int kNoTime = std::numeric_limits<int>::min();

// A true answer is necessary but not sufficient for a texture list: TextureListOf still returns
// null for a 3D effect other than the muzzle flash.
bool IsTextureOwner(int type) {
    return type == common::DataTypeEffect3D || type == common::DataTypeParticleSystem ||
           type == common::DataTypeFreeParticleSystem;
}

// Row widgets can be made again for the same row id, so a plain append would list the row twice
// and refresh it twice per pass. The search is linear.
void AppendOnce(QList<KtID>& list, const KtID& id) {
    if (!list.contains(id))
        list.append(id);
}

// The value control need not be a widget, or may not exist at all. Both casts pass null through,
// so such a cell, or one with another kind of control, is left as it is. The cell itself must not
// be null.
void GiveColorDepth(common::PropertyTreeControlWidget* cell, int depth) {
    QWidget* control = dynamic_cast<QWidget*>(cell->ValueControl());
    if (auto* color = qobject_cast<common::ColorControlWidget*>(control))
        color->SetColorBitDepth(depth);
    else if (auto* channel = qobject_cast<common::ColorChannelWidget*>(control))
        channel->SetColorBitDepth(depth);
}

} // namespace

// The state behind the tree's methods. Rows are remembered by id and looked up again at each use,
// because their widgets may be replaced or removed in between; the cached cells are the exception
// and carry a version instead.
struct CompositionPropertyTree::Private {
    explicit Private(CompositionPropertyTree* tree) : dragDelegate(tree), dropDelegate(tree) {}

    TreeDragDelegate dragDelegate;
    TreeDropDelegate dropDelegate;
    // Ids of rows whose control picks a layer, entered by CreateRowWidget. Removing a row does not
    // touch this list; RefreshLayerLinks drops an id once no cell is found for it.
    QList<KtID> layerLinkRows;
    // Ids of the rows without a control, entered whether or not a texture list was made for them.
    // ForEachTextureList sorts out those that have none and drops those whose cell has gone.
    QList<KtID> textureRows;
    common::DropManager* dropManager = nullptr;
    // Set when RefreshLayerLinks is called inside a transaction, cleared at the end of a refresh
    // that ran. However many layers one transaction changes, the links are refreshed once
    // afterwards.
    bool refreshPending = false;
    // True while painting and spans are held. Both the transaction end and the catch-up timer
    // release them, and clearing this flag keeps the timer from doing so after the end signal has.
    bool updatesHeld = false;
    // At most one catch-up timer is waiting at a time, however often a transaction asks for one.
    bool catchUpScheduled = false;
    // Histogram requests of rows made but not yet entered in the tree's tables: the answer has to
    // find their widget.
    QList<Notification> pendingRequests;

    // What a walk of the whole tree found, kept for the next time change while the tree's row
    // widgets stay as they were: the value cells of the key-framable rows in walking order, layer
    // by layer. A time change then goes straight from cell to cell, without the model's rows, the
    // tree's cell table or a cast for each row.
    struct TimedCell {
        // A plain pointer that does not notice when the widget is deleted. It may be used just
        // while the tree's row widget version equals the one stored with the list.
        CompositionPropertyTreeControlWidget* cell = nullptr;
        common::TreeItemPtr maskRow; // a mask's rows refresh the mask's own row too
    };
    struct TimedLayer {
        KtID layer;
        // An index into the one cell list all layers share. With three cells for the first layer
        // and two for the second, the ends are 3 and 5, and the second layer's cells are 3 and 4.
        std::size_t end = 0; // past this layer's last cell
    };
    struct TimedCells {
        // Weak, so that the cache does not keep an old model's tree alive. Once that root is gone
        // the lock gives null, which can't equal the root being refreshed, so the list is rebuilt.
        std::weak_ptr<common::TreeItem> root;
        std::uint64_t rowWidgetsVersion = 0;
        std::vector<TimedCell> cells;
        std::vector<TimedLayer> layers;
    };
    // Shared, so that a walk keeps its list should a refresh start another walk.
    std::shared_ptr<const TimedCells> timedCells;
};

CompositionPropertyTree::CompositionPropertyTree(int mode, const KtID& owner, QWidget* parent)
    : ModelPropertyTree(mode, owner, parent), m_d(std::make_unique<Private>(this)) {
    // The drop manager works through the two delegates in Private, so these have to exist first;
    // the initializer list has seen to that.
    m_d->dropManager = new common::DropManager(owner, &m_d->dragDelegate, &m_d->dropDelegate, this);
    // Qt delivers the drag, drop and mouse events of a scroll area to its viewport, so a filter on
    // the tree itself would miss them.
    viewport()->installEventFilter(m_d->dropManager);
    if (mode == ControlsMode)
        ShowDropIndicatorOf(m_d->dropManager);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CompositionPropertyTree::SlotItemDoubleClicked);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    connect(&processor, &common::CommandProcessor::SignalTransactionBegin, this,
            &CompositionPropertyTree::SlotTransactionBegin);
    connect(&processor, &common::CommandProcessor::SignalTransactionEnd, this,
            &CompositionPropertyTree::SlotTransactionEnd);
}

CompositionPropertyTree::~CompositionPropertyTree() {
    // The model can outlive the tree and would go on notifying it, so the tree signs off here. If
    // the model went first there is nothing to do.
    if (const CompositionModelPtr model = CompositionModelOf())
        model->RemoveObserver(this);
}

QObject* CompositionPropertyTree::GetDropManager() const {
    return m_d->dropManager;
}

CompositionModelPtr CompositionPropertyTree::CompositionModelOf() const {
    return TypedModel();
}

const QList<KtID>& CompositionPropertyTree::LayerLinkRows() const {
    return m_d->layerLinkRows;
}

const QList<KtID>& CompositionPropertyTree::TextureRows() const {
    return m_d->textureRows;
}

// --- model -------------------------------------------------------------------------------------

void CompositionPropertyTree::OnModelChanged(const CompositionModelPtr& oldModel,
                                             const CompositionModelPtr& newModel) {
    common::GuardedCall("Property tree model change", [&] {
        if (oldModel)
            if (const CompositionActionsPtr actions = oldModel->Actions())
                disconnect(actions.get(), &CompositionActions::SignalRename, this,
                           &PropertyTree::SlotRenameAction);
        // Requests still waiting name objects of the old model and must not be posted to the new
        // one.
        m_d->pendingRequests.clear();
        if (!newModel)
            return;
        // The unique connection matters when the same model is set again: without it one rename
        // signal would run the slot twice.
        if (const CompositionActionsPtr actions = newModel->Actions())
            connect(actions.get(), &CompositionActions::SignalRename, this, &PropertyTree::SlotRenameAction,
                    Qt::UniqueConnection);
    });
}

// --- row widgets -------------------------------------------------------------------------------

namespace {

// The owner decides the class, since a property row edits its owner's object and the row's own
// type says nothing about that. Each class made here must derive from PropertyTreeControlWidget,
// because CreateRowWidget casts the result without a check.
common::PropertyTreeWidget* MakeControlRow(const CompositionModelPtr& model, const common::TreeItemPtr& owner,
                                           const common::TreeItemPtr& item, QTreeWidgetItem* row, int mode) {
    const KtID& id = owner->ObjectID();
    const int type = owner->ObjectType();
    switch (type) {
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return new EffectControlRow(type, model->GetEffectInstance(id), item, model, row, mode);
    case common::DataTypeMask:
        return new MaskControlRow(type, model->GetMask(id), item, model, row, mode);
    case common::DataTypeTrackingPoint:
        return new TrackingPointControlRow(type, model->GetTrackingPoint(id), item, model, row, mode);
    case common::DataTypeEffect3D:
        return new Effect3DControlRow(type, model->GetEffect3D(id), item, model, row, mode);
    case common::DataTypeEmitterSystem:
        return new EmitterSystemControlRow(type, model->GetEmitterSystem(id), item, model, row, mode);
    case common::DataTypeEmitterShape:
        return new EmitterShapeControlRow(type, model->GetEmitterShape(id), item, model, row, mode);
    case common::DataTypeDirectionStrategy:
        return new DirectionStrategyControlRow(type, model->GetDirectionStrategy(id), item, model, row, mode);
    // Both kinds of particle system share one row class, so the type passed along is what tells
    // them apart later, for instance when VisitFlyweight is given the cell's type.
    case common::DataTypeParticleSystem:
    case common::DataTypeFreeParticleSystem:
        return new ParticleSystemControlRow(type, model->GetParticleSystem(id), item, model, row, mode);
    case common::DataTypeDeflector:
        return new DeflectorControlRow(type, model->GetDeflector(id), item, model, row, mode);
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        return new ColliderControlRow(type, model->GetCollider(id), item, model, row, mode);
    case common::DataTypeForce:
        return new ForceControlRow(type, model->GetForce(id), item, model, row, mode);
    case common::DataTypeForceStrategy:
        return new ForceStrategyControlRow(type, model->GetForceStrategy(id), item, model, row, mode);
    // Any owner type not listed above is taken for a layer, so a new kind of owner needs a case of
    // its own. The layer has to exist, and the type handed on is worked out from the layer itself,
    // not from the owner's row.
    default: {
        const project::LayerPtr layer = model->GetLayer(id);
        return new LayerControlRow(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                                   layer, item, model, row, mode);
    }
    }
}

// The owner's object must be in the model, as it is used without a test. Null means that the owner
// has no texture list, and the caller then leaves the row without a detail widget.
pyrel::TextureListPtr TextureListOf(const CompositionModelPtr& model, const common::TreeItemPtr& owner) {
    const int type = owner->ObjectType();
    if (type == common::DataTypeParticleSystem || type == common::DataTypeFreeParticleSystem)
        return model->GetParticleSystem(owner->ObjectID())->TextureList();
    if (type == common::DataTypeEffect3D) {
        const project::Effect3DPtr effect = model->GetEffect3D(owner->ObjectID());
        if (effect->EffectID() == pyrel::EffectGUID::MuzzleFlash3DEffect)
            if (auto* flash = dynamic_cast<pyrel::MuzzleFlash3DEffect*>(effect.get()))
                return flash->TextureList();
    }
    return nullptr;
}

} // namespace

// Returns null for a row that gets no widget in this mode, for an unknown type and for a missing
// model. Besides making the widget it records the row in the lists that later refreshes work from,
// so a widget made elsewhere would miss those.
common::PropertyTreeWidget* CompositionPropertyTree::CreateRowWidget(const common::TreeItemPtr& item,
                                                                     QTreeWidgetItem* row, QWidget*) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model || !item)
        return nullptr;
    const int mode = TreeMode();
    const int type = item->ObjectType();
    const KtID& id = item->ObjectID();
    common::PropertyTreeWidget* widget = nullptr;
    common::GuardedCall("Property row", [&] {
        switch (type) {
        case common::DataTypeAssetLayer:
        case common::DataType3DEffectLayer:
        case common::DataTypeCameraLayer:
        case common::DataTypeLightLayer:
        case common::DataTypeGradeLayer:
        case common::DataTypePointLayer:
        case common::DataTypeTextLayer:
            // The Controls panel shows one layer at a time and needs no layer row.
            if (mode == ListMode)
                widget = new LayerPropertyTreeLayerWidget(model->GetLayer(id), model, item, row, mode);
            break;
        case common::DataTypeMask:
            widget = new LayerPropertyTreeMaskWidget(model, item, row, mode);
            break;
        case common::DataTypeEmitterSystem:
            // A free emitter is shown by its particle system's row.
            if (model->GetEmitterSystem(id)->IsRootEmitter())
                widget = new LayerPropertyTreeEmitterSystemWidget(model, item, row, mode);
            break;
        case common::DataTypeEmitterShape:
            widget = new LayerPropertyTreeEmitterShapeWidget(model, item, row, mode);
            break;
        case common::DataTypeDirectionStrategy:
            widget = new LayerPropertyTreeDirectionStrategyWidget(model, item, row, mode);
            break;
        case common::DataTypeParticleSystem:
        case common::DataTypeFreeParticleSystem:
            widget = new LayerPropertyTreeParticleSystemWidget(model, item, row, mode);
            break;
        case common::DataTypeParticleSystemLifeTime:
            widget = new LayerPropertyTreeParticleSystemLifeTimeWidget(model, item, row, mode);
            break;
        case common::DataTypeDeflector:
            widget = new LayerPropertyTreeDeflectorWidget(model, item, row, mode);
            break;
        case common::DataTypeForce:
            widget = new LayerPropertyTreeForceWidget(model, item, row, mode);
            break;
        case common::DataTypeDeflectorCollider:
            widget = new LayerPropertyTreeDeflectorColliderWidget(model, item, row, mode);
            break;
        case common::DataTypeForceCollider:
            widget = new LayerPropertyTreeForceColliderWidget(model, item, row, mode);
            break;
        case common::DataTypeForceStrategy:
            widget = new LayerPropertyTreeForceStrategyWidget(model, item, row, mode);
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            widget = new LayerPropertyTreeEffect2DWidget(model, item, row, mode);
            break;
        case common::DataTypeLayerPropertiesGroup:
            // The reverse of the layer rows above: this group has a widget in the Controls panel
            // and none in the timeline.
            if (mode == ControlsMode)
                widget = new common::PropertyTreeWidget(item, row, mode);
            break;
        case common::DataTypePropertyGroup:
        case common::DataTypeTrackingPoint:
            widget = new common::PropertyTreeWidget(item, row, mode);
            break;
        case common::DataTypeMasksGroup:
            widget = new LayerPropertyTreeMaskGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeEffectsGroup:
            widget = new LayerPropertyTreeEffect2DGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeEmittersGroup:
            widget = new EmitterSystemGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeDeflectorsGroup:
            widget = new DeflectorGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeForcesGroup:
            widget = new ForceGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeParticleSystemsGroup:
        case common::DataTypeMobileEmittersGroup:
            widget = new LayerPropertyTreeParticleGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeTracker:
            widget = new TrackerWidget(model, item, row, mode);
            break;
        case common::DataTypeTracksGroup:
            widget = new TrackerGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeFieldRow:
        case common::DataTypePropertyRow: {
            // The layer timeline edits no data fields.
            if (type == common::DataTypeFieldRow && mode == ListMode)
                break;
            // The row's own id names the row, not an object with data; the owner's id leads to the
            // object. If the index does not know the owner there is nothing to edit, and the row
            // stays without a widget.
            const common::TreeItemPtr owner = model->FindObjectInfo(item->OwnerID());
            if (!owner)
                break;
            auto* cell = static_cast<common::PropertyTreeControlWidget*>(
                MakeControlRow(model, owner, item, row, mode));
            widget = cell;
            switch (item->ControlType()) {
            case TreeItem::ControlColor:
            case TreeItem::ControlColorChannel:
                // A new colour control has to be told the project's bit depth, because the
                // notification that spreads a change of depth may have come before the control was
                // made.
                if (const project::ProjectPtr project = model->Project())
                    GiveColorDepth(cell, project->Settings().ColorBitDepth());
                break;
            case TreeItem::ControlHistogramLevels:
                // Posted by the next RefreshItem, which InsertObjectRows calls after the rows are
                // added. Values for a histogram come back through ApplyPropertyChange, which looks
                // the row up by owner id and key.
                m_d->pendingRequests.append(Notification{owner->ObjectType(), owner->ObjectID(), QVariant(),
                                                         common::DataFieldPluginUIAnnounce, item->Key(),
                                                         KtID(), 1});
                break;
            case TreeItem::ControlLayer:
            case TreeItem::ControlPluginLayer:
                AppendOnce(m_d->layerLinkRows, id);
                break;
            case TreeItem::ControlNoControl:
                if (IsTextureOwner(owner->ObjectType()))
                    if (const pyrel::TextureListPtr textures = TextureListOf(model, owner))
                        cell->SetDetailWidget(new TextureListWidget(model, textures));
                // Recorded outside the test above, so rows of other owners land in the list as
                // well. They cost a lookup and nothing more, as they have no texture list to
                // visit.
                AppendOnce(m_d->textureRows, id);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    });
    if (widget == nullptr)
        return nullptr;
    // Rows without a reset button can't ask for a group reset and are left unconnected.
    if (widget->ResetButton() != nullptr)
        if (const CompositionActionsPtr actions = model->Actions())
            connect(widget, &common::PropertyTreeWidget::SignalResetGroup, actions.get(),
                    &CompositionActions::SlotResetSelection);
    // The row may have been selected before its widget existed, above all where DefersRowWidget
    // put it off, so the new widget is brought up to the current selection here.
    ShowRowSelected(row, item, *model);
    return widget;
}

// Tells which rows may stay without a widget for now. In the timeline a property row with a plain
// colour control can wait, while one with histogram levels can't; in the Controls panel none wait.
// Code that meets a row without a widget must therefore ask AwaitsRowWidget before it takes the
// row for an empty one, as contextMenuEvent does.
bool CompositionPropertyTree::DefersRowWidget(const common::TreeItemPtr& item) const {
    if (TreeMode() != ListMode || !item)
        return false;
    const int type = item->ObjectType();
    if (type == common::DataTypePropertyRow) {
        // A control with a line of its own below the row is made with its row.
        const TreeItem::Control control = item->ControlType();
        return control != TreeItem::ControlNoControl && control != TreeItem::ControlHistogramLevels &&
               control != TreeItem::ControlColorCorrection;
    }
    return IsLayerType(type) ||
           common::CodeIn(type, {common::DataTypeMask, common::DataTypeVisualEffect,
                                 common::DataTypeAudioEffect, common::DataTypePropertyGroup,
                                 common::DataTypeMasksGroup, common::DataTypeEffectsGroup});
}

void CompositionPropertyTree::SendPendingRequests() {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model || m_d->pendingRequests.isEmpty())
        return;
    // The list is emptied before the first post. An answer can lead through ApplyPropertyChange
    // and RefreshItem back into this method, which would otherwise send the same requests again
    // and change the list during the loop.
    const QList<Notification> requests = std::exchange(m_d->pendingRequests, {});
    // The answers are for this tree's own rows, so it listens even where it is blocked.
    const bool blocked = IsBlocked();
    SetBlocked(false);
    for (const Notification& request : requests)
        model->PostPropertyChanged(request);
    // Puts back the state found, not simply true: the method is reached both from handlers that
    // block the tree and from callers that don't.
    SetBlocked(blocked);
}

// Refreshes the row and then, depth first, everything below it. A row without a widget is passed
// over but its children are still visited. The nested calls also reach SendPendingRequests, which
// returns at once when the list is empty.
void CompositionPropertyTree::RefreshItem(const common::TreeItemPtr& item) {
    if (!item)
        return;
    SendPendingRequests();
    const int type = item->ObjectType();
    const KtID& id = item->ObjectID();
    if (RefreshesAsObjectRow(type)) {
        if (QWidget* widget = RowWidget(id, 0))
            VisitFlyweight(widget, DataType(type), [](auto& flyweight) { flyweight.RefreshAll(); });
    } else if (type == common::DataTypeFieldRow || type == common::DataTypePropertyRow) {
        if (auto* cell = qobject_cast<CompositionPropertyTreeControlWidget*>(ValueWidget(id))) {
            // The cell reports its owner's type, which is what selects the flyweight class; the
            // row's own type would just say that it is a field or property row.
            VisitFlyweight(cell, cell->Type(), [](auto& flyweight) { flyweight.RefreshAll(); });
            // The textures are entries of a detail widget, not rows of the tree, so the walk over
            // the children below would not reach them.
            if (item->ControlType() == TreeItem::ControlNoControl && IsTextureOwner(cell->Type()))
                if (auto* textures = qobject_cast<TextureListWidget*>(cell->DetailWidget()))
                    textures->Load();
        }
    }
    for (const common::TreeItemPtr& child : item->Children())
        RefreshItem(child);
}

// --- insertions and removals -------------------------------------------------------------------

void CompositionPropertyTree::ForEachTextureList(const std::function<void(TextureListWidget&)>& visit) {
    // Last to first, dropping the rows whose widget has gone.
    for (int i = m_d->textureRows.size() - 1; i >= 0; --i) {
        // Going backwards keeps the index right after a removal. With rows 0, 1 and 2 and row 1
        // gone, removeAt(1) shifts row 2, which has been visited, and the loop goes on with row 0.
        auto* cell = qobject_cast<common::PropertyTreeControlWidget*>(ValueWidget(m_d->textureRows.at(i)));
        if (cell == nullptr) {
            m_d->textureRows.removeAt(i);
            continue;
        }
        if (auto* textures = qobject_cast<TextureListWidget*>(cell->DetailWidget()))
            visit(*textures);
    }
}

void CompositionPropertyTree::InsertObjectRows(const Notification& n) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    // The tree misses the begin signal if it had no model at that moment, since the slot then
    // returns early. Calling the slot here makes sure that painting is held for the rest of the
    // transaction; holding twice is harmless to the flags.
    if (common::CommandProcessor::Instance().IsInTransaction())
        SlotTransactionBegin();
    // A particle texture has no row of its own. It goes to the texture lists, and the row code
    // below would not apply to it.
    if (n.type == common::DataTypeParticleTexture) {
        ForEachTextureList([&](TextureListWidget& textures) { textures.InsertTextureItem(n.id, n.value); });
        return;
    }
    const common::TreeItemPtr item = model->FindObjectInfo(n.id);
    if (!item)
        return;
    // Adding comes first: the refresh finds widgets through the tree's tables, and the histogram
    // requests gathered while rows are made are sent from it.
    AddItem(item);
    RefreshItem(item);
    // Other layers' parent lists and layer controls offer the new layer as a choice, so they have
    // to be refreshed too.
    if (IsLayerType(n.type))
        RefreshLayerLinks();
}

void CompositionPropertyTree::RemoveObjectRows(const Notification& n) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    // Taking out a selected row changes the widget's selection. With signals blocked this is not
    // mistaken for a choice of the user and published to the model.
    common::SignalBlocker blocker(this);
    if (n.type == common::DataTypeParticleTexture) {
        ForEachTextureList([&](TextureListWidget& textures) { textures.RemoveTextureItem(n.id); });
        return;
    }
    // The model must still know the object at this point: the row is found through its index, and
    // for an id already dropped from there nothing is removed.
    const common::TreeItemPtr item = model->FindObjectInfo(n.id);
    if (!item)
        return;
    RemoveItem(item);
    if (IsLayerType(n.type))
        RefreshLayerLinks();
}

// --- data and property changes -----------------------------------------------------------------

void CompositionPropertyTree::ApplyDataChange(const Notification& n) {
    // Works in two stages. The switch deals with changes to the rows themselves, such as order,
    // name, visibility and expansion; after it, whatever the field was, the object's row and its
    // field rows get the chance to refresh. A case must therefore leave with break, since a return
    // would skip the second stage.
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    const auto objectRow = [&](const KtID& id) {
        return qobject_cast<common::PropertyTreeWidget*>(RowWidget(id, 0));
    };
    // The highlight is set again from the model's selection after the move, so it does not depend
    // on what the moved row's widgets kept.
    const auto moveRow = [&] {
        MoveItem(model->FindObjectInfo(n.id));
        HighlightSelection(model->Selection());
    };
    switch (int(n.field)) {
    case common::DataFieldProjectColorBitDepth:
        if (const project::ProjectPtr project = model->Project())
            SetColorBitDepth(project->Settings().ColorBitDepth());
        break;
    case common::DataFieldCompositionCti:
    case common::DataFieldLayerEnd:
        // The playhead or a layer's extent has changed, which can alter the value shown in each
        // key-framed row. Starting at the root allows the cached cell list to be used.
        RefreshTimedRows(model->RootItem());
        break;
    case common::DataFieldLayerName:
    case common::DataFieldLayerDimensions:
        RefreshLayerLinks();
        break;
    case common::DataFieldLayerIndex:
        // The row moves before the links are refreshed. Unlike the indexes below, a layer's place
        // also matters to the other layers' lists, hence the second call.
        moveRow();
        RefreshLayerLinks();
        break;
    case common::DataFieldMaskIndex:
    case common::DataFieldEffectIndex:
    case common::DataFieldEmitterSystemIndex:
    case common::DataFieldDeflectorIndex:
    case common::DataFieldForceIndex:
    case common::DataFieldParticleSystemIndex:
        moveRow();
        break;
    case common::DataFieldIgnored:
    case common::DataFieldRowExpanded: {
        // The timeline tree's own expansion notice, as any other tree hears it.
        if (n.field == common::DataFieldIgnored && TreeMode() != ListMode)
            break;
        const common::TreeItemPtr item = model->FindObjectInfo(n.id);
        QTreeWidgetItem* row = TreeWidgetItem(n.id);
        // A row already in the wanted state ends the case here, so a tree that expanded the row
        // itself does not build and refresh the children again.
        if (!item || row == nullptr || row->isExpanded() == item->IsExpanded())
            break;
        {
            // setExpanded emits the same signal as a click on the arrow, which would report the
            // change as a new one. The block is limited to this call so that the rows built next
            // are not affected.
            common::SignalBlocker blocker(this);
            row->setExpanded(item->IsExpanded());
        }
        if (item->IsExpanded()) {
            // The rows below a folded row may not have been built yet.
            AddItem(item);
            RefreshItem(item);
        }
        if (common::PropertyTreeWidget* widget = objectRow(n.id))
            widget->SetExpandButtonChecked(item->IsExpanded());
        break;
    }
    case common::DataFieldRowVisible:
        if (const common::TreeItemPtr item = model->FindObjectInfo(n.id)) {
            // The Controls panel shows the rows of its shown layer only.
            const bool shown = TreeMode() == ListMode || item->TopLevelItem().lock() == CurrentObjectItem();
            UpdateRowVisibility(item, item->IsVisible() && shown);
        }
        break;
    case common::DataFieldRowName:
        if (const common::TreeItemPtr item = model->FindObjectInfo(n.id)) {
            // A row may have a widget in column 0, a value cell or both, so each is looked up and
            // updated on its own. The control mode case below does the same.
            if (common::PropertyTreeWidget* widget = objectRow(n.id))
                widget->SetName(item->Name());
            if (common::PropertyTreeWidget* cell = ValueWidget(n.id))
                cell->SetName(item->Name());
        }
        break;
    case common::DataFieldRowControlMode:
        if (const common::TreeItemPtr item = model->FindObjectInfo(n.id)) {
            if (common::PropertyTreeWidget* widget = objectRow(n.id))
                widget->SetControlMode(item->ControlMode());
            if (common::PropertyTreeWidget* cell = ValueWidget(n.id))
                cell->SetControlMode(item->ControlMode());
        }
        break;
    case common::DataFieldRowModified: // row animated
        if (common::PropertyTreeWidget* widget = objectRow(n.id))
            if (widget->ResetButton() != nullptr)
                widget->UpdateResetButton();
        break;
    default:
        break;
    }

    if (HasObjectRowFields(n.type))
        if (QWidget* widget = RowWidget(n.id, 0))
            VisitFlyweight(widget, n.type, [&](auto& flyweight) { flyweight.RefreshField(n.field); });
    // One field can be shown by several rows, and rows whose cell does not exist are skipped. The
    // cell's own type picks the flyweight, as it can differ in detail from the type in the
    // notification.
    if (HasFieldRows(n.type))
        for (const common::TreeItemPtr& item : model->FieldItems(n.id, n.field))
            if (auto* cell =
                    qobject_cast<CompositionPropertyTreeControlWidget*>(ValueWidget(item->ObjectID())))
                VisitFlyweight(cell, cell->Type(), [&](auto& flyweight) { flyweight.RefreshField(n.field); });
}

void CompositionPropertyTree::ApplyPropertyChange(const Notification& n) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    // Histogram data goes straight to the row's control. A new value also refreshes the row and
    // those below it, while a stored value announced again does not.
    if (n.field == common::DataFieldPluginUIValue || n.field == common::DataFieldPluginUIStoredValue) {
        const common::TreeItemPtr item = model->PropertyItem(n.id, n.key);
        SetHistogramControlValue(item, n.field, n.value);
        if (n.field == common::DataFieldPluginUIValue)
            RefreshItem(item);
        return;
    }
    // A moved key frame is handled like a moved playhead: all timed rows are refreshed instead of
    // working out which values the move has changed.
    if (n.field == common::DataFieldKeyFrameTime) {
        RefreshTimedRows(model->RootItem());
        return;
    }
    const project::ProjectPtr project = model->Project();
    if (!project || !HasPropertyRows(n.type))
        return;
    const common::TreeItemCache& index = model->ObjectIndex();
    for (const common::TreeItemPtr& item : model->PropertyItems(n.id, n.key)) {
        if (item->ItemKind() == TreeItem::KindRoot)
            continue;
        // The layer supplies the time for the refresh. A row with no top item, one whose top item
        // has left the index or one that hangs below something other than a layer has no such
        // time, so it is left out before GetLayer is called.
        const common::TreeItemPtr top = item->TopLevelItem().lock();
        if (!top || !index.Contains(top->ObjectID()) || !IsLayerType(top->ObjectType()))
            continue;
        const int time = model->GetLayer(top->ObjectID())->PlayheadRelativeTime(project->Assets());
        if (auto* cell = qobject_cast<CompositionPropertyTreeControlWidget*>(ValueWidget(item->ObjectID())))
            VisitFlyweight(cell, cell->Type(),
                           [&](auto& flyweight) { flyweight.RefreshProperty(n.key, time); });
        // The mask's own row is refreshed with the property as well as the value cell.
        // RefreshTimedRows follows the same rule, and the two must stay alike.
        if (n.type == common::DataTypeMask)
            if (QWidget* widget = RowWidget(item->OwnerID(), 0))
                VisitFlyweight(widget, common::DataTypeMask,
                               [&](auto& flyweight) { flyweight.RefreshProperty(n.key, time); });
    }
}

// Takes one of three paths. The root uses the cached cells, a top-level item walks its rows at its
// own layer's time, and any deeper item walks at the time of the layer above it. Without a layer
// the time is kNoTime, and the walk then refreshes nothing.
void CompositionPropertyTree::RefreshTimedRows(const common::TreeItemPtr& item) {
    const CompositionModelPtr model = CompositionModelOf();
    const project::ProjectPtr project = model ? model->Project() : nullptr;
    if (!item || !project)
        return;
    const common::TreeItemCache& index = model->ObjectIndex();
    // The one walk over every row: each row is refreshed at once, at its layer's time, which is
    // worked out once per layer. A row's owner is known from its value cell, which is built with
    // it, so that the walk asks no index but the tree's own of its cells.
    const auto timedCell = [&](const common::TreeItemPtr& row) -> CompositionPropertyTreeControlWidget* {
        auto* cell = qobject_cast<CompositionPropertyTreeControlWidget*>(ValueWidget(row->ObjectID()));
        return cell != nullptr && HasPropertyRows(cell->Type()) ? cell : nullptr;
    };
    const auto refreshCell = [&](CompositionPropertyTreeControlWidget* cell,
                                 const common::TreeItemPtr& maskRow, int time) {
        // Every value cell is its owner's flyweight, whose property refresh is this one.
        cell->RefreshValueAt(time);
        if (maskRow)
            if (QWidget* widget = RowWidget(maskRow->OwnerID(), 0))
                VisitFlyweight(widget, common::DataTypeMask,
                               [&](auto& flyweight) { flyweight.RefreshProperty(maskRow->Key(), time); });
    };
    const auto isTimed = [](const common::TreeItemPtr& row) {
        return row->ObjectType() == common::DataTypePropertyRow &&
               (row->RowOptions() & TreeItem::CanKeyFrame);
    };
    // The lambda gets itself as an argument because it can't name itself, and the return type is
    // written out because a recursive call can't wait for it to be deduced.
    const auto walk = [&](const auto& self, const common::TreeItemPtr& row, int time) -> void {
        if (isTimed(row) && time != kNoTime)
            if (CompositionPropertyTreeControlWidget* cell = timedCell(row))
                refreshCell(cell, cell->Type() == common::DataTypeMask ? row : nullptr, time);
        // Read as const: the model's child lists may be shared, and a walk must not copy them.
        for (const common::TreeItemPtr& child : std::as_const(*row).Children())
            self(self, child, time);
    };
    const auto layerTime = [&](const KtID& layer) {
        return model->GetLayer(layer)->PlayheadRelativeTime(project->Assets());
    };
    if (item->ItemKind() == TreeItem::KindRoot) {
        std::shared_ptr<const Private::TimedCells> timed = m_d->timedCells;
        // All three tests are needed: there may be no list yet, a cell pointer may be out of date,
        // or the list may belong to another root even though the row widget version is the same.
        if (!timed || timed->rowWidgetsVersion != RowWidgetsVersion() || timed->root.lock() != item) {
            // A layer's rows hang below it under the root: its time holds for its whole subtree.
            auto found = std::make_shared<Private::TimedCells>();
            found->root = item;
            found->rowWidgetsVersion = RowWidgetsVersion();
            const auto collect = [&](const auto& self, const common::TreeItemPtr& row) -> void {
                if (isTimed(row))
                    if (CompositionPropertyTreeControlWidget* cell = timedCell(row))
                        found->cells.push_back({cell, cell->Type() == common::DataTypeMask ? row : nullptr});
                for (const common::TreeItemPtr& child : std::as_const(*row).Children())
                    self(self, child);
            };
            // Top rows that are no layers are left out, which agrees with the walk further down,
            // where they get kNoTime and are not refreshed either.
            for (const common::TreeItemPtr& top : std::as_const(*item).Children()) {
                if (!IsLayerType(top->ObjectType()))
                    continue;
                const std::size_t begin = found->cells.size();
                collect(collect, top);
                // A layer without timed cells gets no entry, so no time is worked out for it. If
                // three cells were there before and still are, begin and size are both 3 and the
                // layer is dropped.
                if (found->cells.size() != begin)
                    found->layers.push_back({top->ObjectID(), found->cells.size()});
            }
            m_d->timedCells = timed = std::move(found);
        }
        const std::uint64_t version = timed->rowWidgetsVersion;
        // Runs on across the layers and is not reset for each one. With ends of 3 and 5 the first
        // layer refreshes cells 0 to 2 and the second goes on at 3.
        std::size_t next = 0;
        for (const Private::TimedLayer& layer : timed->layers) {
            const int time = layerTime(layer.layer);
            for (; next < layer.end; ++next) {
                // A refresh that changed the tree's rows leaves the rest to a walk of the model.
                if (RowWidgetsVersion() != version) {
                    // The remaining pointers may refer to deleted widgets, so the list is given up
                    // and the model walked from the top. Cells already done are refreshed a second
                    // time, with the same layer time. The test stands before each cell because any
                    // refresh may change the rows.
                    for (const common::TreeItemPtr& top : std::as_const(*item).Children())
                        walk(walk, top,
                             IsLayerType(top->ObjectType()) ? layerTime(top->ObjectID()) : kNoTime);
                    return;
                }
                refreshCell(timed->cells[next].cell, timed->cells[next].maskRow, time);
            }
        }
        return;
    }
    const common::TreeItemPtr top = item->TopLevelItem().lock();
    if (top == item) {
        // A detached row has no layer time.
        const common::TreeItemPtr parent = item->Parent().lock();
        walk(walk, item, parent && IsLayerType(item->ObjectType()) ? layerTime(item->ObjectID()) : kNoTime);
        return;
    }
    int time = kNoTime;
    // The index is asked before layerTime, which uses the layer without a test. A row whose layer
    // is no longer indexed keeps kNoTime.
    if (top && IsLayerType(top->ObjectType()) && index.Contains(top->ObjectID()))
        time = layerTime(top->ObjectID());
    walk(walk, item, time);
}

// Inserting or removing a key frame can change the property's value at the playhead, so both are
// treated as a property change. The tree is blocked as an observer meanwhile, so that
// notifications set off by the refresh don't come back to it; SendPendingRequests lifts that block
// for its own answers.
void CompositionPropertyTree::OnKeyFrameInserted(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Property tree key frame", [&] { ApplyPropertyChange(n); });
}

void CompositionPropertyTree::OnPropertyChanged(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Property tree property", [&] { ApplyPropertyChange(n); });
}

void CompositionPropertyTree::OnKeyFrameRemoved(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Property tree key frame", [&] { ApplyPropertyChange(n); });
}

// --- layer links and transactions --------------------------------------------------------------

void CompositionPropertyTree::RefreshLayerLinks() {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    if (common::CommandProcessor::Instance().IsInTransaction()) {
        // Inside a transaction the work is just noted. The timer is started too, so the refresh
        // does not depend on the end signal alone.
        m_d->refreshPending = true;
        ScheduleCatchUp();
        return;
    }
    // Backwards for the same reason as in ForEachTextureList: a vanished row is removed from the
    // list during the loop.
    for (int i = m_d->layerLinkRows.size() - 1; i >= 0; --i) {
        auto* cell =
            qobject_cast<CompositionPropertyTreeControlWidget*>(ValueWidget(m_d->layerLinkRows.at(i)));
        if (cell == nullptr) {
            m_d->layerLinkRows.removeAt(i);
            continue;
        }
        VisitFlyweight(cell, cell->Type(), [](auto& flyweight) { flyweight.RefreshAll(); });
    }
    // The layer rows are not in the link list, as they are object rows, yet they show a list of
    // parent layers. A layer whose row has no widget at the moment is skipped.
    if (const project::CompositionAssetPtr composition = model->Composition())
        for (const project::LayerPtr& layer : composition->Layers())
            if (auto* row = qobject_cast<LayerPropertyTreeLayerWidget*>(RowWidget(layer->ID(), 0))) {
                row->RefreshField(common::DataFieldLayerName);
                row->RefreshParentList();
            }
    m_d->refreshPending = false;
}

// Stops painting and the tree's span handling until the transaction is over. The timer is
// scheduled with it, since a tree left with its updates disabled would no longer repaint.
void CompositionPropertyTree::HoldUpdates() {
    setUpdatesEnabled(false);
    HoldSpans(true);
    m_d->updatesHeld = true;
    ScheduleCatchUp();
}

void CompositionPropertyTree::ScheduleCatchUp() {
    if (m_d->catchUpScheduled)
        return;
    m_d->catchUpScheduled = true;
    // Whatever becomes of the transaction, what it held back comes once none is open.
    QPointer<CompositionPropertyTree> self(this);
    // A zero timeout fires once control is back in the event loop. While a transaction is still
    // open the callback schedules itself again, so it tries once per timer round until none is.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before anything else; otherwise the call to ScheduleCatchUp just below would
        // return at once and the held updates would wait for good.
        self->m_d->catchUpScheduled = false;
        if (common::CommandProcessor::Instance().IsInTransaction()) {
            self->ScheduleCatchUp();
            return;
        }
        if (self->m_d->refreshPending)
            common::GuardedCall("Property tree layer links", [&] { self->RefreshLayerLinks(); });
        if (self->m_d->updatesHeld) {
            self->m_d->updatesHeld = false;
            // The release runs in this order so that the spans are back in place before the tree
            // may paint again. SlotTransactionEnd keeps to the same order.
            self->HoldSpans(false);
            self->setUpdatesEnabled(true);
        }
    });
}

void CompositionPropertyTree::SlotTransactionBegin() {
    // A tree that is a window of its own is not held. SlotTransactionEnd makes the same test, so
    // the release matches the hold.
    if (!Model() || isWindow())
        return;
    HoldUpdates();
}

void CompositionPropertyTree::SlotTransactionEnd() {
    if (!Model())
        return;
    common::GuardedCall("Property tree transaction end", [&] {
        // Should a transaction still be open at this signal, RefreshLayerLinks sets the flag again
        // and leaves the work to the timer.
        if (m_d->refreshPending)
            RefreshLayerLinks();
    });
    if (!isWindow()) {
        m_d->updatesHeld = false;
        HoldSpans(false);
        setUpdatesEnabled(true);
    }
}

// --- selection ---------------------------------------------------------------------------------

void CompositionPropertyTree::SelectionChanged() {
    // The way from the tree to the model; OnSelectionChanged is the way back. The callback
    // highlights the rows for the record that was published.
    if (const CompositionModelPtr model = CompositionModelOf())
        PublishRowSelection(*model, *this, [this](const DataRecord& record) { HighlightSelection(record); });
}

void CompositionPropertyTree::OnSelectionChanged(const DataRecord& record) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Property tree model selection", [&] {
        ApplyModelSelection(record.selection, record.type, record.id);
        HighlightSelection(record);
    });
}

void CompositionPropertyTree::HighlightSelection(const DataRecord& record) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    common::SignalBlocker blocker(this);
    const common::TreeItemCache& index = model->ObjectIndex();
    // Two sets for two kinds of highlight: the top-level items above the selected objects, and the
    // direct owners of those objects. Many selected rows of one layer lead to a single entry.
    QSet<KtID> layers;
    QSet<KtID> owners;
    for (auto it = record.selection.cbegin(); it != record.selection.cend(); ++it)
        for (const KtID& id : it.value()) {
            // A selection may hold ids that the index has no item for; these add no highlight.
            if (!index.Contains(id))
                continue;
            const common::TreeItemPtr item = index.Item(id);
            if (const common::TreeItemPtr top = item->TopLevelItem().lock())
                layers.insert(top->ObjectID());
            owners.insert(item->OwnerID());
        }
    UpdateOwnerHighlight(owners);
    // Each layer row is told yes or no, not just the chosen ones, so this also clears the
    // highlight of layers that were left. If the selection moves from layer 1 to layer 2, the
    // first gets false and the second true.
    if (const project::CompositionAssetPtr composition = model->Composition())
        for (const project::LayerPtr& layer : composition->Layers())
            if (auto* widget = qobject_cast<common::PropertyTreeWidget*>(RowWidget(layer->ID(), 0)))
                widget->SetHighlighted(layers.contains(layer->ID()));
}

// Adds the key frames of the given properties to the model's selection. It works on a copy and
// keeps what was selected before, so one call to SetSelection covers all the properties. Ids
// without an item or an owner, and keys the owner's manager does not have, are skipped.
void CompositionPropertyTree::PropertySelectionChanged(const QList<KtID>& properties) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model || properties.isEmpty())
        return;
    common::GuardedCall("Property tree key-frame selection", [&] {
        common::SignalBlocker signalBlocker(this);
        common::ObserverBlocker blocker(*this);
        DataRecord copy = model->Selection();
        for (const KtID& id : properties) {
            const common::TreeItemPtr item = model->FindObjectInfo(id);
            if (!item || item->ObjectType() == common::DataTypeNone)
                continue;
            const common::TreeItemPtr owner = model->FindObjectInfo(item->OwnerID());
            if (!owner)
                continue;
            project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(
                owner->ObjectType(), model->ObjectAsVariant(owner->ObjectID()));
            if (!manager.HasProperty(item->Key().c_str()))
                continue;
            // The index operator creates an empty list if no key frame was selected so far, which
            // is why the entry may have to be taken out again below.
            QList<KtID>& keyFrames = copy.selection[common::DataTypeKeyFrame];
            for (const KtID& keyFrame : manager.KeyFrames(item->Key().c_str()).Identifiers())
                AppendOnce(keyFrames, keyFrame);
            // A property without key frames would otherwise leave an empty entry behind. The copy
            // would then differ from the model's selection, and SetSelection would be called
            // although nothing had been added. The reference is not used after the removal.
            if (keyFrames.isEmpty())
                copy.selection.remove(common::DataTypeKeyFrame);
        }
        if (copy.selection != model->Selection().selection)
            model->SetSelection(copy);
    });
}

// --- double clicks and context menus -----------------------------------------------------------

void CompositionPropertyTree::SlotItemDoubleClicked(QTreeWidgetItem* item, int) {
    const CompositionModelPtr model = CompositionModelOf();
    if (item == nullptr || !model)
        return;
    common::GuardedCall("Property tree double click", [&] {
        const int type = RowObjectType(item);
        const KtID id = RowID(item);
        const common::OxelDocumentPtr document = model->Document();
        const std::shared_ptr<common::SignalSlotController> hub =
            document ? document->GetSignalSlotController() : nullptr;
        if (!hub || type == common::DataTypeNone || type == common::DataTypeControlLine)
            return;
        // The cast to AssetLayer relies on this type test. The branch returns in any case: a layer
        // showing a composition opens it, and one with another asset does nothing. Other kinds of
        // layer go on to the control panel at the end.
        if (type == common::DataTypeAssetLayer) {
            const project::ProjectPtr project = model->Project();
            const auto layer = std::static_pointer_cast<project::AssetLayer>(model->GetLayer(id));
            const project::AssetPtr asset = project ? layer->Asset(project->Assets()) : nullptr;
            if (asset && asset->Type() == project::AssetType::CompositionAsset)
                hub->EmitOpenComposition(asset->ID());
            return;
        }
        if (type == common::DataTypeTracker || type == common::DataTypeTrackingPoint) {
            hub->EmitOpenPanelFromType(common::PanelTypeFeatureTracking);
            emit hub->SignalSetPanelActive(common::PanelType(common::PanelTypeFeatureTracking));
            hub->EmitSetCurrentPanel(common::PanelTypeLayer);
            return;
        }
        hub->EmitSetControlPanelActiveItem(id);
    });
}

void CompositionPropertyTree::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted before any test, so that a click that brings up no menu here is not passed on to
    // the parent widget either.
    event->accept();
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    common::GuardedCall("Property tree context menu", [&] {
        const QPoint pos = event->pos();
        QTreeWidgetItem* row = itemAt(pos);
        // A row with no widget offers no menu, unless the widget has merely been put off. A click
        // below the last row gives no row and goes on to the item lookup.
        if (row != nullptr && itemWidget(row, 0) == nullptr && !AwaitsRowWidget(row))
            return;
        const common::TreeItemPtr item = TreeItemAt(pos);
        // In the Controls panel an item of no type gets no menu, while in the timeline it still
        // does.
        if (!item || (TreeMode() == ControlsMode && item->ObjectType() == common::DataTypeNone))
            return;
        if (const CompositionActionsPtr actions = model->Actions())
            actions->ShowContextMenu(item->ObjectType(), item, event->globalPos());
    });
}

common::TreeItemPtr CompositionPropertyTree::TreeItemAt(const QPoint& pos) const {
    return CachedItemAt(pos);
}

} // namespace oxel::ui::composition
