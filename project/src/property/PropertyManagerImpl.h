#pragma once
// The private tables of PropertyManager, shared by its sources.

#include <project/PropertyManager.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oxel::project {

// Everything the manager keeps for one property.
// What evaluation reads comes first, in one cache line of the slot.
struct PropertySlot {
    KeyFrameList keys;
    bool spatial = false;
    PropertyValue staticValue;
    // Evaluation looks at it only when it is given an engine.
    std::string expression;
    std::string name;
    PropertyValue defaultValue;
    PropertyManager::Type type = PropertyManager::Animatable;
    // Raised by every write of the value, keys or expression (see PropertyManager::Revision).
    std::uint64_t revision = 0;
};

// Lookups by name hash the text as it is passed, without making a std::string of it.
struct PropertyNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

[[noreturn]] inline void ThrowUnknownProperty(const char* name) {
    throw std::out_of_range(std::string("unknown property ") + (name ? name : "(null)"));
}
// Out of line, so that the evaluation path carries none of the exception's set-up and clean-up.
[[noreturn, gnu::noinline, gnu::cold]] inline void ThrowUnknownIdentifier() {
    throw std::out_of_range("unknown property identifier");
}

// Every table gets its own generation, copies and emptied tables too.
std::uint64_t NextPropertyGeneration();

struct PropertyManager::Impl {
    Impl() = default;
    Impl(const Impl& other) : ids(other.ids) {
        properties.reserve(other.properties.size());
        for (const auto& property : other.properties)
            properties.push_back(std::make_unique<PropertySlot>(*property));
    }

    // First, beside the table it guards: a caller that kept identifiers reads it before indexing.
    std::uint64_t generation = NextPropertyGeneration();
    // By identifier; each property lives in its own allocation so that references handed out
    // (KeyFrames, StaticValue) survive the manager's growth.
    std::vector<std::unique_ptr<PropertySlot>> properties;
    std::unordered_map<std::string, std::uint32_t, PropertyNameHash, std::equal_to<>> ids;

    PropertySlot& Find(const char* name) {
        if (!name)
            ThrowUnknownProperty(name);
        const auto it = ids.find(std::string_view(name));
        if (it == ids.end())
            ThrowUnknownProperty(name);
        return *properties[it->second];
    }
    PropertySlot& At(const PropertyID& id) {
        if (id.Index >= properties.size())
            ThrowUnknownIdentifier();
        return *properties[id.Index];
    }

    // A name that is already held is replaced in place: it keeps its identifier and the tables
    // keep one entry per name.
    std::uint32_t AddProperty(const std::string& name, Type type, const PropertyValue& defaultValue,
                              const PropertyValue& staticValue, bool spatial) {
        auto property = std::make_unique<PropertySlot>();
        property->name = name;
        property->type = type;
        property->defaultValue = defaultValue;
        property->staticValue = staticValue;
        if (spatial) {
            if (defaultValue.which() == KindPoint2) {
                property->keys.SetSpatialType(KeyFrameList::Spatial2D);
                property->spatial = true;
            } else if (defaultValue.which() == KindPoint3) {
                property->keys.SetSpatialType(KeyFrameList::Spatial3D);
                property->spatial = true;
            }
        }
        const auto existing = ids.find(name);
        if (existing != ids.end()) {
            properties[existing->second] = std::move(property);
            return existing->second;
        }
        const auto id = static_cast<std::uint32_t>(properties.size());
        properties.push_back(std::move(property));
        ids.emplace(name, id);
        return id;
    }
};

} // namespace oxel::project
