/*
 * Removes one layer from the composite shot's list and can put it back at the same index. MakePlan
 * first scans the other layers and gathers whatever refers to the layer, then the private
 * constructor turns those findings into child commands, so a failed lookup throws before any
 * command exists. Apply and Revert deal only with the layer itself: its place in the list, its
 * link to the composition and the notice to the model. The index is fixed at construction, so the
 * list must be in that same state whenever Apply runs.
 */
#include <composition/RemoveLayerCmd.h>

#include <composition/PropertyDataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/PropertyManager.h>

#include <stdexcept>
#include <vector>

namespace oxel::ui::composition {
namespace {} // namespace

// Everything the command needs, looked up before it joins a transaction.
struct RemoveLayerCmd::Plan {
    project::LayerPtr layer;
    int index = 0;
    std::vector<project::LayerPtr> children; // parented to the layer
    // One property whose static value is the layer's id. Type and object describe the thing that
    // owns the property, found through the entry's ObjectID.
    struct Link {
        int type;
        QVariant object;
        std::string key;
    };
    std::vector<Link> links;
    std::vector<kcore::KtID> trackers; // delivering to the layer
};

// Changes no layer. It runs as an argument of the delegating constructors, before the base class
// is constructed.
RemoveLayerCmd::Plan RemoveLayerCmd::MakePlan(const CompositionModelPtr& model,
                                              const project::LayerPtr& layer, const QSet<kcore::KtID>& kept) {
    Plan plan;
    plan.layer = layer;
    const project::LayerList& layers = model->Composition()->Layers();
    int index = 0;
    bool found = false;
    // Compares pointers, not ids, and counts as it goes: the third layer gives 2, while a layer
    // missing from a list of three would leave 3, one past the end, hence the found flag.
    for (const project::LayerPtr& candidate : layers) {
        if (candidate == layer) {
            found = true;
            break;
        }
        ++index;
    }
    if (!found)
        throw std::logic_error("Index invalid");
    plan.index = index;
    const kcore::KtID id = layer->ID();
    // Walks a copy of the list, because the body may initialize the model and does further lookups
    // in it.
    for (const project::LayerPtr& other : std::vector<project::LayerPtr>(layers.begin(), layers.end())) {
        if (other == layer || kept.contains(other->ID()))
            continue;
        if (other->ParentLayerID() == id)
            plan.children.push_back(other);
        for (const project::ObjectPropertyList& entry : other->LayerReferencePropertyNames()) {
            // The row lookup below needs the model's rows, so a model that is not enabled yet is
            // initialized first.
            if (!model->IsEnabled())
                model->Initialize();
            const common::TreeItemPtr row = model->FindObjectInfo(entry.ObjectID);
            if (!row)
                continue; // an object without a row of its own has no link the user could edit
            const QVariant object = model->ObjectAsVariant(row->ObjectID());
            project::PropertyManager& manager =
                common::DataUtilities::GetPropertyManager(row->ObjectType(), object);
            for (const std::string& key : entry.PropertyNames) {
                // A layer may name a property that this manager does not hold; its value must not
                // be read.
                if (!manager.HasProperty(key.c_str()))
                    continue;
                // The pointer form of boost::get yields null when the value holds another type, so
                // such a property is passed over instead of throwing.
                const auto* named = boost::get<kcore::KtID>(&manager.StaticValue(key.c_str()));
                if (named && *named == id)
                    plan.links.push_back(Plan::Link{row->ObjectType(), object, key});
            }
        }
        // Trackers are looked up on asset layers only. The removed layer's own trackers are not
        // gathered, as the loop skips that layer.
        if (other->Type() == project::LayerType::AssetLayer)
            for (const project::TrackerPtr& tracker : common::DataUtilities::GetLayerTrackers(other))
                if (tracker->DestinationLayerID() == id)
                    plan.trackers.push_back(tracker->ID());
    }
    return plan;
}

RemoveLayerCmd::RemoveLayerCmd(const CompositionModelPtr& model, const kcore::KtID& layer,
                               const QSet<kcore::KtID>& kept, QUndoCommand* parent)
    : RemoveLayerCmd(model, MakePlan(model, model->GetLayer(layer), kept), parent) {}

RemoveLayerCmd::RemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                               const QSet<kcore::KtID>& kept, QUndoCommand* parent)
    : RemoveLayerCmd(model, MakePlan(model, layer, kept), parent) {}

// Keeps only the layer and its index; the rest of the plan lives on in the child commands.
RemoveLayerCmd::RemoveLayerCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_layer(plan.layer), m_index(plan.index) {
    setText(AbstractCommand::tr("Remove Layer"));
    AddDependentCommands(plan);
}

RemoveLayerCmd::~RemoveLayerCmd() = default;

// Passing this as the parent hands each new command to QUndoCommand's child list, which owns and
// deletes it.
void RemoveLayerCmd::AddDependentCommands(const Plan& plan) {
    const CompositionModelPtr& model = Model();
    for (const project::LayerPtr& child : plan.children)
        new SetParentLayerCmd(model, child, project::LayerPtr(), this);
    for (const Plan::Link& link : plan.links)
        new SetStaticPropertyDataCmd(model, link.type, link.object, common::TreeItem::ControlLayer, link.key,
                                     QVariant::fromValue(kcore::KtID()), this);
    for (const kcore::KtID& tracker : plan.trackers)
        new SetDataCmd(model, common::DataTypeTracker, tracker, common::DataFieldTrackerDestination,
                       QVariant::fromValue(kcore::KtID()), 0, this);
}

// Describes the layer for both directions: Apply posts it as removed, Revert as inserted.
CommonModel::Notification RemoveLayerCmd::Removal() const {
    return CommonModel::Notification{common::DataUtilities::LayerObjectType(std::uint32_t(m_layer->Type())),
                                     m_layer->ID(),
                                     QVariant::fromValue(m_layer),
                                     common::DataFieldNone,
                                     {},
                                     kcore::KtID(),
                                     1};
}

void RemoveLayerCmd::Apply() {
    const project::CompositionAssetPtr shot = Model()->Composition();
    Q_ASSERT(std::size_t(m_index) < shot->Layers().Count() &&
             shot->Layers().At(std::size_t(m_index)) == m_layer);
    // The notice goes out once the layer has left the list but while it still knows its
    // composition; that link is cleared last.
    shot->RemoveLayerAt(std::size_t(m_index));
    Model()->PostRemoved(Removal());
    m_layer->ClearParentComposition();
}

void RemoveLayerCmd::Revert() {
    // The reverse order of Apply: the layer gets its composition back before it enters the list
    // and before listeners hear of it.
    m_layer->SetParentComposition(Model()->Composition());
    Model()->Composition()->InsertLayer(std::size_t(m_index), m_layer);
    Model()->PostInserted(Removal());
}

} // namespace oxel::ui::composition
