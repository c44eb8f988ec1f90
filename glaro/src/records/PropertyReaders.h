#pragma once
// Single property values of the expected type, as the scene builders read them. A property that is
// missing, or that holds another type, throws boost::bad_get; with an expression engine given, the
// property's expression applies.

#include <kcore/KtColor.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class AbstractExpressionEngine;
class CompositionAsset;
class PropertyManager;
} // namespace oxel::project

namespace oxel::glaro::lib {

float FloatValueAtTime(const oxel::project::PropertyManager& properties, const char* key, std::int32_t time,
                       std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                       const std::shared_ptr<oxel::project::CompositionAsset>& composition);
kcore::KtColorRGBA_32f ColorValueAtTime(const oxel::project::PropertyManager& properties, const char* key,
                                        std::int32_t time,
                                        std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                                        const std::shared_ptr<oxel::project::CompositionAsset>& composition);
bool BoolValueAtTime(const oxel::project::PropertyManager& properties, const char* key, std::int32_t time,
                     std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                     const std::shared_ptr<oxel::project::CompositionAsset>& composition);
// The static value, never an expression.
bool StaticBoolValue(const oxel::project::PropertyManager& properties, const char* key);
std::int32_t StaticIntValue(const oxel::project::PropertyManager& properties, const char* key);

} // namespace oxel::glaro::lib
