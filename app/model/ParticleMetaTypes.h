#pragma once
// The Qt meta-types of the particle objects (emitter systems, their shapes and strategies,
// particle systems, deflectors, forces and colliders), shared pointers in QVariants.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/ParticleSystem.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::pyrel::EmitterSystemPtr)
Q_DECLARE_METATYPE(oxel::pyrel::EmitterShapePtr)
Q_DECLARE_METATYPE(oxel::pyrel::DirectionStrategyPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ParticleSystemPtr)
Q_DECLARE_METATYPE(oxel::pyrel::DeflectorPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ForcePtr)
Q_DECLARE_METATYPE(oxel::pyrel::ColliderPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ForceStrategyPtr)
