/*
 * Chooses which frame of a layer a particle shows, either a set frame number or a random one. The
 * public Frame call shifts the particle's index and passes it to the concrete strategy, which
 * reads its property at the particle's PropertyTime and caps the result at the layer's last frame.
 * Without a layer both strategies return 0 before they touch the particle.
 */
#include <pyrel/FrameStrategy.h>

#include "ElementSupport.h"

#include <pyrel/Particle.h>
#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <project/AbstractLayer.h>

namespace oxel::pyrel {

using lib::TruncToInt32;
using project::PropertyManager;

namespace {
constexpr char kBaseTag[] = "BaseFrameStrategy";
}

FrameStrategyPtr FrameStrategy::Create(StrategyType type) {
    switch (static_cast<std::uint32_t>(type)) {
    case Specific:
        return FrameStrategyPtr(new SpecificFrameStrategy());
    case Random:
        return FrameStrategyPtr(new RandomFrameStrategy());
    default:
        return nullptr;
    }
}

FrameStrategy::~FrameStrategy() = default;

// The offset differs from the 8 that ForceStrategy adds, so the same number does not lead both to
// the same value. It is part of the random result: changing it gives particles other frames.
std::int32_t FrameStrategy::Frame(const std::shared_ptr<Particle>& particle, std::uint32_t index,
                                  const std::shared_ptr<project::AbstractLayer>& layer) const {
    return StrategyFrame(particle, index + 5u, layer);
}

SpecificFrameStrategy::SpecificFrameStrategy() {
    detail::DeclareProperty(Animation(), "frameNumber", 0, PropertyManager::Animatable);
}

RandomFrameStrategy::RandomFrameStrategy() {
    detail::DeclareProperty(Animation(), "seed", 1u, PropertyManager::Animatable);
}

std::int32_t
SpecificFrameStrategy::StrategyFrame(const std::shared_ptr<Particle>& particle, std::uint32_t,
                                     const std::shared_ptr<project::AbstractLayer>& layer) const {
    if (!layer)
        return 0;
    // In 64 bits: a layer length of INT32_MIN from a damaged file must not overflow.
    const std::int64_t last = std::int64_t(layer->Length()) - 1;
    const std::int64_t n =
        detail::ValueAt<int>(Animation(), "frameNumber", TruncToInt32(particle->PropertyTime));
    // A layer of length 100 has last = 99, so frame 150 becomes 99 and frame 42 stays. A length of
    // 0 makes last -1, which is then the result for frame 0.
    return static_cast<std::int32_t>(n <= last ? n : last);
}

std::int32_t RandomFrameStrategy::StrategyFrame(const std::shared_ptr<Particle>& particle,
                                                std::uint32_t index,
                                                const std::shared_ptr<project::AbstractLayer>& layer) const {
    if (!layer)
        return 0;
    const std::int64_t last = std::int64_t(layer->Length()) - 1;
    const auto seed = detail::ValueAt<unsigned>(Animation(), "seed", TruncToInt32(particle->PropertyTime));
    // Seed and index are simply added, with unsigned wrap-around: seed 1 and index 9 draw the same
    // number as seed 2 and index 8. Time plays no part beyond the seed's own animation, so a
    // particle keeps its frame while the seed and the layer's length stay the same.
    lib::FirstOutputs<1> draw(seed + index);
    // Scales the draw to the number of frames: length 10 and a draw of 0.37 give 3.7 and frame 3.
    // From 9 upwards the result is the last frame, so a product rounded up to 10 cannot run past
    // the end.
    const double y = (double(last) + 1.0) * lib::UnitDouble(draw());
    return static_cast<std::int32_t>(y >= double(last) ? last : std::int64_t(y));
}

#define PYREL_FRAME_KIND_BODY(Kind)                                                                          \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    FrameStrategyPtr Kind::Clone() const {                                                                   \
        return FrameStrategyPtr(new Kind(*this));                                                            \
    }
PYREL_FRAME_KIND_BODY(SpecificFrameStrategy)
PYREL_FRAME_KIND_BODY(RandomFrameStrategy)
#undef PYREL_FRAME_KIND_BODY

} // namespace oxel::pyrel
