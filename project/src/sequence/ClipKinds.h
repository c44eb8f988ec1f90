#pragma once
// What differs between the two clip kinds in their records and elements: the element's tag and
// the properties each kind holds, in their order.

#include <project/AbstractSequenceObject.h>

#include "layers/LayerKinds.h"

#include <QString>

#include <vector>

namespace oxel::project {

// "VisualObject" or "AudioObject".
const QString& ClipTag(ObjectType kind);
// The properties a new clip of the kind is made with, in their order.
const std::vector<PropertySpec>& ClipProperties(ObjectType kind);
// Their keys, in the same order: what a clip read from a file must hold.
const std::vector<const char*>& ClipPropertyKeys(ObjectType kind);

} // namespace oxel::project
