#pragma once
// The row builders of the composite shot's property trees: each takes one object of the shot and
// answers its object row with the group and property rows below it already appended. The model
// places the rows and enters them in its object index.
//
// This is the first form of the builders: object rows of the right kind, the group rows that the
// model places children into, and one property row per animatable property of the object (shown
// in the layer timeline, keyframable), under the object's first group or the object row itself.
// The full group tables with their labels, controls and limits replace it behind these names.

#include <common/TreeItem.h>

#include <kcore/KtID.h>
#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/ParticleSystem.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

using common::TreeItemPtr;

// The layer row with its groups, by layer kind. Throws std::domain_error "Unknown layer type".
TreeItemPtr BuildPropertyGroups(const project::LayerPtr& layer);

class CompositionFactory {
    Q_DECLARE_TR_FUNCTIONS(CompositionFactory)

public:
    static TreeItemPtr CreateEffect3DItem(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateEffectInstanceItem(const project::EffectInstancePtr& effect);
    static TreeItemPtr CreateTrackerItem(const project::TrackerPtr& tracker);
    static TreeItemPtr CreateMaskItem(const project::MaskPtr& mask);
};

class TrackingPointFactory {
    Q_DECLARE_TR_FUNCTIONS(TrackingPointFactory)

public:
    static TreeItemPtr CreateTrackingPointItem(const project::TrackingPointPtr& point,
                                               const kcore::KtID& tracker);
};

class Particle3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Particle3DEffectGroupFactory)

public:
    static TreeItemPtr CreateEmitterSystemItem(const pyrel::EmitterSystemPtr& system,
                                               const TreeItemPtr& parentRow);
    static TreeItemPtr CreateEmitterShapeItem(const pyrel::EmitterSystemPtr& system,
                                              const pyrel::EmitterShapePtr& shape, bool notRootEmitter);
    static TreeItemPtr CreateDirectionStrategyItem(const pyrel::EmitterSystemPtr& system,
                                                   const pyrel::DirectionStrategyPtr& strategy);
    static TreeItemPtr CreateParticleSystemItem(const pyrel::EmitterSystemPtr& system,
                                                const pyrel::ParticleSystemPtr& particleSystem,
                                                common::DataType type);
    static TreeItemPtr CreateDeflectorItem(const project::Effect3DPtr& effect,
                                           const pyrel::DeflectorPtr& deflector);
    static TreeItemPtr CreateForceItem(const project::Effect3DPtr& effect, const pyrel::ForcePtr& force);
    static TreeItemPtr CreateColliderItem(const pyrel::ColliderPtr& collider, common::DataType type,
                                          const kcore::KtID& owner);
    static TreeItemPtr CreateForceStrategyItem(const pyrel::ForceStrategyPtr& strategy,
                                               const pyrel::ForcePtr& force);
};

} // namespace oxel::ui::composition
