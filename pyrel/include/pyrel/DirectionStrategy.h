#pragma once
// Direction strategies: the initial direction of each particle an emitter system emits. Six kinds
// (cone, outwards, inwards, disc, random, target); every value of a strategy is a property, and
// every draw comes from a fresh generator seeded from the particle, so the same particle always
// starts in the same direction.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::pyrel {

class DirectionStrategy;
using DirectionStrategyPtr = std::shared_ptr<DirectionStrategy>;

class PYREL_API DirectionStrategy : public Part {
public:
    enum StrategyType : std::int32_t {
        Cone = 0,
        Outwards = 1,
        Inwards = 2,
        Disc = 3,
        Random = 4,
        Target = 5,
    };

    // A new strategy of that kind with its default properties; an empty pointer for any other value.
    static DirectionStrategyPtr Create(StrategyType type);
    // Reads the holder's "DirectionStrategy" wrapper (a const QDomElement*): a new strategy of the
    // kind that its first child element names exactly, read from that element; an empty pointer when
    // the wrapper has no child element or the tag names no kind.
    static DirectionStrategyPtr CreateFromXmlElement(const void* wrapper);

    ~DirectionStrategy() override;

    virtual StrategyType Type() const = 0;
    // Appends the kind's element with "BaseDirectionStrategy" inside. doc is a QDomDocument*, parent
    // a QDomNode* (the holder's "DirectionStrategy" wrapper).
    virtual void Serialize(void* doc, void* parent) const = 0;
    // A strategy of the same kind: fresh identity, same holder, copied properties.
    virtual DirectionStrategyPtr Clone() const = 0;

    // The initial direction of a particle born at point (in the space the emitter matrix maps into)
    // at time (ms): the kind's direction for seed + 4 (wrapping). A unit vector, except that a vector
    // within 1e-5 of zero in every component is returned as it is.
    kcore::matl::KtVector3_32f UnitDirection(const kcore::matl::KtPoint3_32f& point,
                                             const kcore::matl::KtMatrix44_32f& matrix, std::uint32_t seed,
                                             double time) const;

protected:
    DirectionStrategy() = default;
    DirectionStrategy(const DirectionStrategy&) = default;

    // "orientation", "rotationX/Y/Z" and "radius" (22.5 degrees): the cone's and the disc's set.
    void DeclareAngularProperties();

private:
    friend struct PyrelTestAccess;
    // Reads the kind's element (a const QDomElement*) into this strategy.
    virtual void Deserialize(const void* element);
    virtual kcore::matl::KtVector3_32f StrategyUnitDirection(const kcore::matl::KtPoint3_32f& point,
                                                             const kcore::matl::KtMatrix44_32f& matrix,
                                                             std::uint32_t seed, double time) const = 0;
};

#define PYREL_DIRECTION_KIND(Kind, Value)                                                                    \
    class PYREL_API Kind final : public DirectionStrategy {                                                  \
    public:                                                                                                  \
        static constexpr unsigned SERIALIZE_VERSION = 0;                                                     \
        StrategyType Type() const override { return Value; }                                                 \
        void Serialize(void* doc, void* parent) const override;                                              \
        DirectionStrategyPtr Clone() const override;                                                         \
                                                                                                             \
    private:                                                                                                 \
        friend class DirectionStrategy;                                                                      \
        Kind();                                                                                              \
        Kind(const Kind&) = default;                                                                         \
        kcore::matl::KtVector3_32f StrategyUnitDirection(const kcore::matl::KtPoint3_32f& point,             \
                                                         const kcore::matl::KtMatrix44_32f& matrix,          \
                                                         std::uint32_t seed, double time) const override;    \
    };

// Around the x axis turned by the orientation, within "radius" degrees.
PYREL_DIRECTION_KIND(ConeDirectionStrategy, Cone)
// Away from the emitter's origin.
PYREL_DIRECTION_KIND(OutwardsDirectionStrategy, Outwards)
// Towards the emitter's origin.
PYREL_DIRECTION_KIND(InwardsDirectionStrategy, Inwards)
// Around the plane of the disc (x-z before orientation), at most "radius" degrees out of it.
PYREL_DIRECTION_KIND(DiscDirectionStrategy, Disc)
// A point of the cube [-1, 1]^3 drawn with "seed" added to the particle's seed.
PYREL_DIRECTION_KIND(RandomDirectionStrategy, Random)
// Towards "target", an offset turned with the emitter and placed at its origin.
PYREL_DIRECTION_KIND(TargetDirectionStrategy, Target)
#undef PYREL_DIRECTION_KIND

} // namespace oxel::pyrel
