#pragma once
// The operations from which every preset builds the mapping of its user properties onto the
// properties of its inner effect. A static source gives a static target; a key-framed source gives
// one derived key frame per source key frame (a new identifier, the source's time and type, its
// control points when the type is not linear, and spatial handles left for the curve cache to work
// out again, so that a copied motion path keeps its curve). A value of an unexpected kind throws
// boost::bad_get. Source and target may be the same property: the new values are worked out first
// and then assigned in place, so that the key frames keep their identifiers, times, types and
// handles (MapToOverlife moves the keys it keeps and removes the others).
//
// The texture pick is test::MapTexturePropertyTest::UsingTextureArray.

#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <kcore/matl/KtPoint.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace oxel::pyrel::mapping {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;
using project::PropertyValue;

// target := source, whatever the value's kind.
void CopyProperty(const PropertyManager& source, const char* sourceKey, PropertyManager& target,
                  const char* targetKey);
// target := float(source × factor).
void ScaleProperty(float factor, const PropertyManager& source, const char* sourceKey,
                   PropertyManager& target, const char* targetKey);
// target := float(source − amount).
void ReduceProperty(float amount, const PropertyManager& source, const char* sourceKey,
                    PropertyManager& target, const char* targetKey);
// target := the point (factor.x × s, factor.y × s, factor.z × s) of the source float s.
void ScaleToPointProperty(const KtVector3_32f& factor, const PropertyManager& source, const char* sourceKey,
                          PropertyManager& target, const char* targetKey);
// As ScaleToPointProperty, the target holding a vector.
void ScaleToVectorProperty(const KtVector3_32f& factor, const PropertyManager& source, const char* sourceKey,
                           PropertyManager& target, const char* targetKey);

// target := map(source), for a mapping no operation above names (the bonfire's turned target and
// cone angles).
void MapProperty(const PropertyManager& source, const char* sourceKey, PropertyManager& target,
                 const char* targetKey, const std::function<PropertyValue(const PropertyValue&)>& map);

// In place: the static value, or every key frame's value (time, type and handles kept).
// value := amount + value. An offset by −c is OffsetProperty(−c).
void OffsetProperty(float amount, PropertyManager& properties, const char* key);
// value := value × factor.
void ScalePropertyInPlace(float factor, PropertyManager& properties, const char* key);
// point := point + offset, per component.
void OffsetPointProperty(const KtVector3_32f& offset, PropertyManager& properties, const char* key);

// Maps the stretch [start, end] ms of the source onto a 0..1000 over-life curve: the source keys in
// it re-timed to trunc(float(t − start) / float(end − start) × 1000), then the source's values at
// start and at end set at 0 and 1000 where the curve has no key yet. A static source gives the
// static value. With end ≤ start only the keys 0 and 1000 are set.
void MapToOverlife(const PropertyManager& source, const char* sourceKey, int start, int end,
                   PropertyManager& target, const char* targetKey);

// A size picked between the static floats at minKey and maxKey: "scale" := the middle and
// "scaleVariation" := half the range, a maximum below the minimum counting as the minimum.
void MapSizeRange(const PropertyManager& source, const char* minKey, const char* maxKey,
                  PropertyManager& target);

// Clears the target's key frames and sets the given (time ms, value) keys.
void SetKeys(PropertyManager& target, const char* key,
             std::initializer_list<std::pair<int, PropertyValue>> keys);

} // namespace oxel::pyrel::mapping
