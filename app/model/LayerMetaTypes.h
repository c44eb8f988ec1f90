#pragma once
// The Qt meta-types of a composition's layers and of the effects on layers (shared pointers in
// QVariants), the layer kind and the composition's tool mode.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <model/DataType.h>

#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::project::LayerPtr)
Q_DECLARE_METATYPE(oxel::project::Effect3DPtr)
Q_DECLARE_METATYPE(oxel::project::EffectInstancePtr)
Q_DECLARE_METATYPE(oxel::project::LayerType)
Q_DECLARE_METATYPE(oxel::ui::common::CompositionToolMode)
