#pragma once
// The data flyweights of the composite shot's rows, one per kind of object a row can be bound to,
// and the one place that finds the flyweight part of a row widget from the DataType it shows.
// Object rows answer their flyweight through qobject_cast; the control rows, being templates
// without a meta-object, through their C++ type.

#include <composition/CompositionModel.h>

#include <model/AbstractDataFlyweight.h>
#include <model/DataType.h>

#include <kcore/KtID.h>

#include <QtPlugin>

#include <string>

namespace oxel::ui::composition {

template <typename ObjectPtr>
using CompositionFlyweight =
    common::AbstractDataFlyweight<ObjectPtr, kcore::KtID, CompositionModelPtr, common::DataType,
                                  common::DataField, std::string, int>;

using LayerFlyweight = CompositionFlyweight<project::LayerPtr>;
using EffectFlyweight = CompositionFlyweight<project::EffectInstancePtr>;
using MaskFlyweight = CompositionFlyweight<project::MaskPtr>;
using TrackerFlyweight = CompositionFlyweight<project::TrackerPtr>;
using TrackingPointFlyweight = CompositionFlyweight<project::TrackingPointPtr>;
using Effect3DFlyweight = CompositionFlyweight<project::Effect3DPtr>;
using EmitterSystemFlyweight = CompositionFlyweight<pyrel::EmitterSystemPtr>;
using EmitterShapeFlyweight = CompositionFlyweight<pyrel::EmitterShapePtr>;
using DirectionStrategyFlyweight = CompositionFlyweight<pyrel::DirectionStrategyPtr>;
using ParticleSystemFlyweight = CompositionFlyweight<pyrel::ParticleSystemPtr>;
using DeflectorFlyweight = CompositionFlyweight<pyrel::DeflectorPtr>;
using ColliderFlyweight = CompositionFlyweight<pyrel::ColliderPtr>;
using ForceFlyweight = CompositionFlyweight<pyrel::ForcePtr>;
using ForceStrategyFlyweight = CompositionFlyweight<pyrel::ForceStrategyPtr>;

// Calls visit with the flyweight part of widget for an object of DataType type (any type not
// listed counts as a layer, the owner of every other row); false when widget has no such part.
template <typename Visit> bool VisitFlyweight(QObject* widget, common::DataType type, Visit&& visit) {
    const auto as = [&](auto* flyweight) {
        if (flyweight == nullptr)
            return false;
        visit(*flyweight);
        return true;
    };
    switch (type) {
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return as(dynamic_cast<EffectFlyweight*>(widget));
    case common::DataTypeMask:
        return as(dynamic_cast<MaskFlyweight*>(widget));
    case common::DataTypeTracker:
        return as(dynamic_cast<TrackerFlyweight*>(widget));
    case common::DataTypeTrackingPoint:
        return as(dynamic_cast<TrackingPointFlyweight*>(widget));
    case common::DataTypeEffect3D:
        return as(dynamic_cast<Effect3DFlyweight*>(widget));
    case common::DataTypeEmitterSystem:
        return as(dynamic_cast<EmitterSystemFlyweight*>(widget));
    case common::DataTypeEmitterShape:
        return as(dynamic_cast<EmitterShapeFlyweight*>(widget));
    case common::DataTypeDirectionStrategy:
        return as(dynamic_cast<DirectionStrategyFlyweight*>(widget));
    case common::DataTypeParticleSystem:
    case common::DataTypeParticleSystemLifeTime:
    case common::DataTypeFreeParticleSystem:
        return as(dynamic_cast<ParticleSystemFlyweight*>(widget));
    case common::DataTypeDeflector:
        return as(dynamic_cast<DeflectorFlyweight*>(widget));
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        return as(dynamic_cast<ColliderFlyweight*>(widget));
    case common::DataTypeForce:
        return as(dynamic_cast<ForceFlyweight*>(widget));
    case common::DataTypeForceStrategy:
        return as(dynamic_cast<ForceStrategyFlyweight*>(widget));
    default:
        return as(dynamic_cast<LayerFlyweight*>(widget));
    }
}

} // namespace oxel::ui::composition

Q_DECLARE_INTERFACE(oxel::ui::composition::LayerFlyweight, "LayerFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::EffectFlyweight, "EffectFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::MaskFlyweight, "MaskFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::TrackerFlyweight, "TrackerFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::EmitterSystemFlyweight, "EmitterSystemFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::EmitterShapeFlyweight, "EmitterShapeFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::DirectionStrategyFlyweight, "DirectionStrategyFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::ParticleSystemFlyweight, "ParticleSystemFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::DeflectorFlyweight, "DeflectorFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::ColliderFlyweight, "ColliderFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::ForceFlyweight, "ForceFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::composition::ForceStrategyFlyweight, "ForceStrategyFlyweight")
