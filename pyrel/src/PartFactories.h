#pragma once
// The part factories for holders that must never be left without a part: a kind the factory does
// not make, or an empty pointer, is refused with std::invalid_argument before anything changes.

#include <pyrel/Collider.h>
#include <pyrel/ForceStrategy.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace oxel::pyrel::detail {

inline void RequireColliderKind(Collider::ShapeType type) {
    if (static_cast<std::uint32_t>(type) > Collider::Layer)
        throw std::invalid_argument("Unknown collider kind " + std::to_string(int(type)));
}

inline void RequireForceStrategyKind(ForceStrategy::StrategyType type) {
    if (static_cast<std::uint32_t>(type) > ForceStrategy::Turbulence)
        throw std::invalid_argument("Unknown force strategy kind " + std::to_string(int(type)));
}

inline ColliderPtr NewCollider(Collider::ShapeType type) {
    RequireColliderKind(type);
    return Collider::Create(type);
}

inline ForceStrategyPtr NewForceStrategy(ForceStrategy::StrategyType type) {
    RequireForceStrategyKind(type);
    return ForceStrategy::Create(type);
}

template <typename PartPtr> const PartPtr& NonEmptyPart(const PartPtr& part) {
    if (!part)
        throw std::invalid_argument("An element needs a part, not an empty pointer");
    return part;
}

} // namespace oxel::pyrel::detail
