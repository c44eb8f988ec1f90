#include <composition/CompositionFactory.h>

#include <common/DataUtilities.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/PropertyManager.h>
#include <pyrel/EffectGUID.h>

#include <stdexcept>

namespace oxel::ui::composition {
namespace {

using common::DataType;
using common::TreeItem;

constexpr std::uint32_t kObjectRowOptions = TreeItem::ShownInListTree | TreeItem::ShownInControlsTree;
constexpr std::uint32_t kPropertyRowOptions =
    TreeItem::ShownInListTree | TreeItem::ShownInControlsTree | TreeItem::CanKeyFrame;

QString Text(const std::wstring& name) {
    return QString::fromStdWString(name);
}

TreeItemPtr Group(DataType type, const char* label, const kcore::KtID& owner) {
    return TreeItem::CreateObjectItem(type, CompositionFactory::tr(label), kObjectRowOptions,
                                      kcore::KtID::Generate(), owner);
}

// One property row per animatable property of the manager, appended to parent.
void AppendPropertyRows(const TreeItemPtr& parent, const kcore::KtID& owner,
                        const project::PropertyManager& manager) {
    for (const std::string& key : manager.PropertyNames()) {
        // A particle system's over-life curves count in particle life and are edited elsewhere.
        if (!manager.CanAnimate(key.c_str()) || key.find("Overlife") != std::string::npos)
            continue;
        const TreeItem::Control control =
            common::DataUtilities::ControlTypeOfValue(manager.StaticValue(key.c_str()));
        parent->AppendChild(TreeItem::CreatePropertyItem(owner, QString::fromStdString(key), key, control,
                                                         kPropertyRowOptions, QVariant(),
                                                         kcore::KtID::Generate()));
    }
}

TreeItemPtr ObjectRow(DataType type, const QString& name, const kcore::KtID& id, const kcore::KtID& owner,
                      const project::PropertyManager& manager) {
    TreeItemPtr row = TreeItem::CreateObjectItem(type, name, kObjectRowOptions, id, owner);
    AppendPropertyRows(row, id, manager);
    return row;
}

} // namespace

TreeItemPtr BuildPropertyGroups(const project::LayerPtr& layer) {
    const auto kind = std::int32_t(layer->Type());
    if (kind < 0 || kind > 6)
        throw std::domain_error("Unknown layer type");
    TreeItemPtr row =
        TreeItem::CreateObjectItem(DataType(common::DataTypeAssetLayer + kind), Text(layer->Name()),
                                   kObjectRowOptions, layer->ID(), layer->ID());
    TreeItemPtr properties = Group(common::DataTypeLayerPropertiesGroup, "Layer Properties", layer->ID());
    row->AppendChild(properties);
    switch (layer->Type()) {
    case project::LayerType::AssetLayer:
        row->AppendChild(Group(common::DataTypeTracksGroup, "Tracks", layer->ID()));
        [[fallthrough]];
    case project::LayerType::GradeLayer:
    case project::LayerType::TextLayer:
        row->AppendChild(Group(common::DataTypeMasksGroup, "Masks", layer->ID()));
        row->AppendChild(Group(common::DataTypeEffectsGroup, "Effects", layer->ID()));
        break;
    default:
        break;
    }
    AppendPropertyRows(properties, layer->ID(), layer->Animation());
    return row;
}

TreeItemPtr CompositionFactory::CreateEffect3DItem(const project::Effect3DPtr& effect) {
    TreeItemPtr row = ObjectRow(common::DataTypeEffect3D, tr("Effect3D"), effect->ID(),
                                effect->ParentLayerID(), effect->Animation());
    if (effect->EffectID() == pyrel::EffectGUID::Particle3DEffect) {
        row->AppendChild(Group(common::DataTypeEmittersGroup, "Emitters", effect->ID()));
        row->AppendChild(Group(common::DataTypeDeflectorsGroup, "Deflectors", effect->ID()));
        row->AppendChild(Group(common::DataTypeForcesGroup, "Forces", effect->ID()));
    }
    return row;
}

TreeItemPtr CompositionFactory::CreateEffectInstanceItem(const project::EffectInstancePtr& effect) {
    const DataType type =
        common::DataUtilities::SequenceEffectObjectType(std::uint32_t(effect->Plugin()->Type()));
    return ObjectRow(type, Text(effect->Name()), effect->ID(), effect->ParentID(), effect->Animation());
}

TreeItemPtr CompositionFactory::CreateTrackerItem(const project::TrackerPtr& tracker) {
    return TreeItem::CreateObjectItem(common::DataTypeTracker, Text(tracker->Name()), kObjectRowOptions,
                                      tracker->ID(), tracker->ParentLayerID());
}

TreeItemPtr CompositionFactory::CreateMaskItem(const project::MaskPtr& mask) {
    return ObjectRow(common::DataTypeMask, Text(mask->Name()), mask->ID(), mask->ParentLayerID(),
                     mask->Animation());
}

TreeItemPtr TrackingPointFactory::CreateTrackingPointItem(const project::TrackingPointPtr& point,
                                                          const kcore::KtID& tracker) {
    return ObjectRow(common::DataTypeTrackingPoint, tr("Tracking Point"), point->ID(), tracker,
                     point->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateEmitterSystemItem(const pyrel::EmitterSystemPtr& system,
                                                                  const TreeItemPtr&) {
    TreeItemPtr row = ObjectRow(common::DataTypeEmitterSystem, QString::fromStdWString(system->Name()),
                                system->ID(), system->ParentID(), system->Animation());
    row->AppendChild(Group(common::DataTypeParticleSystemsGroup, "Particle Systems", system->ID()));
    row->AppendChild(Group(common::DataTypeMobileEmittersGroup, "Mobile Emitters", system->ID()));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateEmitterShapeItem(const pyrel::EmitterSystemPtr& system,
                                                                 const pyrel::EmitterShapePtr& shape, bool) {
    return ObjectRow(common::DataTypeEmitterShape, tr("Emitter Shape"), shape->ID(), system->ID(),
                     shape->Animation());
}

TreeItemPtr
Particle3DEffectGroupFactory::CreateDirectionStrategyItem(const pyrel::EmitterSystemPtr& system,
                                                          const pyrel::DirectionStrategyPtr& strategy) {
    return ObjectRow(common::DataTypeDirectionStrategy, tr("Direction"), strategy->ID(), system->ID(),
                     strategy->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateParticleSystemItem(
    const pyrel::EmitterSystemPtr& system, const pyrel::ParticleSystemPtr& particleSystem, DataType type) {
    return ObjectRow(type, QString::fromStdWString(particleSystem->Name()), particleSystem->ID(),
                     system->ID(), particleSystem->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateDeflectorItem(const project::Effect3DPtr& effect,
                                                              const pyrel::DeflectorPtr& deflector) {
    return ObjectRow(common::DataTypeDeflector, QString::fromStdWString(deflector->Name()), deflector->ID(),
                     effect->ID(), deflector->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateForceItem(const project::Effect3DPtr& effect,
                                                          const pyrel::ForcePtr& force) {
    return ObjectRow(common::DataTypeForce, QString::fromStdWString(force->Name()), force->ID(), effect->ID(),
                     force->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateColliderItem(const pyrel::ColliderPtr& collider,
                                                             DataType type, const kcore::KtID& owner) {
    return ObjectRow(type, tr("Collider"), collider->ID(), owner, collider->Animation());
}

TreeItemPtr Particle3DEffectGroupFactory::CreateForceStrategyItem(const pyrel::ForceStrategyPtr& strategy,
                                                                  const pyrel::ForcePtr& force) {
    return ObjectRow(common::DataTypeForceStrategy, tr("Strategy"), strategy->ID(), force->ID(),
                     strategy->Animation());
}

} // namespace oxel::ui::composition
