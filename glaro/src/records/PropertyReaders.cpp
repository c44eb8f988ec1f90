/*
 * Reads single typed values out of a property manager. The public readers pick a type and go
 * through one of two templates, ValueAt for values at a time or StaticAs for static ones. Both
 * check that the name exists before they fetch the value, then unwrap the variant.
 */
#include <records/PropertyReaders.h>

#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

namespace oxel::glaro::lib {

namespace {

using oxel::project::PropertyManager;
using oxel::project::PropertyValue;

// The property manager reports an unknown name as out of range; the readers' callers expect the
// same failure as for a value of the wrong type.
void RequireProperty(const PropertyManager& properties, const char* key) {
    if (!properties.HasProperty(key))
        throw boost::bad_get();
}

// The engine is a non-const reference here, while the public readers take it by value: they pass
// their own copy, so the caller's pointer stays untouched and a plain nullptr can be given to
// them.
template <typename T>
T ValueAt(const PropertyManager& properties, const char* key, std::int32_t time,
          std::shared_ptr<oxel::project::AbstractExpressionEngine>& engine,
          const std::shared_ptr<oxel::project::CompositionAsset>& composition) {
    RequireProperty(properties, key);
    // boost::get matches the held type exactly and converts nothing: a property holding an int
    // throws when it is read as a float.
    return boost::get<T>(properties.ValueAtTime(key, time, engine, composition));
}

template <typename T> T StaticAs(const PropertyManager& properties, const char* key) {
    RequireProperty(properties, key);
    return boost::get<T>(properties.StaticValue(key));
}

} // namespace

float FloatValueAtTime(const PropertyManager& properties, const char* key, std::int32_t time,
                       std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                       const std::shared_ptr<oxel::project::CompositionAsset>& composition) {
    return ValueAt<float>(properties, key, time, engine, composition);
}

kcore::KtColorRGBA_32f ColorValueAtTime(const PropertyManager& properties, const char* key, std::int32_t time,
                                        std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                                        const std::shared_ptr<oxel::project::CompositionAsset>& composition) {
    return ValueAt<kcore::KtColorRGBA_32f>(properties, key, time, engine, composition);
}

bool BoolValueAtTime(const PropertyManager& properties, const char* key, std::int32_t time,
                     std::shared_ptr<oxel::project::AbstractExpressionEngine> engine,
                     const std::shared_ptr<oxel::project::CompositionAsset>& composition) {
    return ValueAt<bool>(properties, key, time, engine, composition);
}

bool StaticBoolValue(const PropertyManager& properties, const char* key) {
    return StaticAs<bool>(properties, key);
}

std::int32_t StaticIntValue(const PropertyManager& properties, const char* key) {
    // Asks for int exactly, so a bool or float property throws instead of being converted.
    return StaticAs<int>(properties, key);
}

} // namespace oxel::glaro::lib
