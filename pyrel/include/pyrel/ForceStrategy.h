#pragma once
// Force strategies: the law of a force, the vector it gives a particle at a position. Four kinds
// (directional, attraction, detraction, turbulence); the strength of every kind is scaled by the
// strategy's strength scalar, 100, which is never written. The turbulence kind owns a noise field
// that it builds when a simulation run starts.

#include <kcore/matl/KtPoint.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::pyrel {

class Collider;
class Force;
class ForceStrategy;
class NoiseField;
using ColliderPtr = std::shared_ptr<Collider>;
using ForceStrategyPtr = std::shared_ptr<ForceStrategy>;

class PYREL_API ForceStrategy : public Part {
public:
    enum StrategyType : std::int32_t {
        Directional = 0,
        Attraction = 1,
        Detraction = 2,
        Turbulence = 3,
    };

    // A new strategy of that kind with its default properties; an empty pointer for any other value.
    static ForceStrategyPtr Create(StrategyType type);
    // Reads the holder's "ForceStrategy" wrapper (a const QDomElement*): a new strategy of the kind
    // that its first child element names exactly, read from that element (a turbulence field stays
    // unbuilt); an empty pointer when the wrapper has no child element or the tag names no kind.
    static ForceStrategyPtr CreateFromXmlElement(const void* wrapper);

    ~ForceStrategy() override;

    virtual StrategyType Type() const = 0;
    // Prepares the strategy for a simulation run; nothing to do for most kinds.
    virtual void Initialize();
    // Appends the kind's element with "BaseForceStrategy" inside. doc is a QDomDocument*, parent a
    // QDomNode* (the holder's "ForceStrategy" wrapper).
    virtual void Serialize(void* doc, void* parent) const = 0;
    // Reads the kind's element (a const QDomElement*) with its "BaseForceStrategy" into this strategy.
    virtual void Deserialize(const void* element);

    // The force on a particle at the position, for the force's collider, the particle's number and
    // the time (ms): the kind's force for number + 8 (wrapping).
    kcore::matl::KtVector3_32f Force(const kcore::matl::KtPoint3_32f& position, const ColliderPtr& collider,
                                     std::uint32_t number, double time) const;
    // Directional kind: the push of its law inside its collider at the time, which does not depend
    // on the particle, so that a step works it out once; Force with it gives the same vector.
    kcore::matl::KtVector3_32f DirectionalPush(double time) const;
    kcore::matl::KtVector3_32f Force(const kcore::matl::KtPoint3_32f& position, const ColliderPtr& collider,
                                     std::uint32_t number, double time,
                                     const kcore::matl::KtVector3_32f& directionalPush) const;

protected:
    ForceStrategy();
    // A fresh identity, the same holder, copied properties and the same strength scalar.
    ForceStrategy(const ForceStrategy& source);

    float StrengthScalar() const;
    // The strength scalar times "strength" at the time truncated to whole milliseconds. The laws ask
    // it for every particle, so the property is found by its identifier, kept from when the
    // properties were declared or read, not by its name.
    float Strength(double time) const;
    // The directional law's turn, from "orientation" and "rotationX/Y/Z" found the same way.
    kcore::matl::KtVector3_32f TurnedDownwards(float strength, double time) const;
    // The turbulence law's "smooth", found the same way.
    float Smooth() const;
    // Keeps the identifiers of the properties that the laws read for every particle; a kind calls it
    // once its constructor has declared them.
    void CachePropertyIDs();

private:
    friend class pyrel::Force;
    friend struct PyrelTestAccess;
    friend struct PyrelGeometryTestAccess;
    // A strategy of the same kind, its values (and noise field) included.
    virtual ForceStrategyPtr Clone() const = 0;
    virtual kcore::matl::KtVector3_32f StrategyForce(const kcore::matl::KtPoint3_32f& position,
                                                     const ColliderPtr& collider, std::uint32_t number,
                                                     double time) const = 0;

    float strengthScalar_;
    std::uint32_t strengthIndex_ = 0; // the PropertyID of "strength"
    // The PropertyIDs of "orientation" and "rotationX/Y/Z" (directional kind only).
    std::array<std::uint32_t, 4> orientationIndex_{};
    std::uint32_t smoothIndex_ = 0; // the PropertyID of "smooth" (turbulence kind only)
};

// Every law gives (0, 0, 0) outside its collider (IsInside) and reads its animated properties at the
// time truncated to whole milliseconds, in single precision.
#define PYREL_FORCE_KIND(Kind, Value)                                                                        \
    class PYREL_API Kind final : public ForceStrategy {                                                      \
    public:                                                                                                  \
        static constexpr unsigned SERIALIZE_VERSION = 0;                                                     \
        StrategyType Type() const override { return Value; }                                                 \
        void Serialize(void* doc, void* parent) const override;                                              \
                                                                                                             \
    private:                                                                                                 \
        friend class ForceStrategy;                                                                          \
        Kind();                                                                                              \
        Kind(const Kind&) = default;                                                                         \
        ForceStrategyPtr Clone() const override;                                                             \
        kcore::matl::KtVector3_32f StrategyForce(const kcore::matl::KtPoint3_32f& position,                  \
                                                 const ColliderPtr& collider, std::uint32_t number,          \
                                                 double time) const override;                                \
    };

// Pushes along -y turned by "orientation" and "rotationX/Y/Z": 100 x "strength" (25).
PYREL_FORCE_KIND(DirectionalForceStrategy, Directional)
// Pulls towards the collider's centre: 100 x "strength" (25) x the collider's FallOff.
PYREL_FORCE_KIND(AttractionForceStrategy, Attraction)
// Pushes away from the collider's centre: 100 x "strength" (25) x the collider's FallOff.
PYREL_FORCE_KIND(DetractionForceStrategy, Detraction)
#undef PYREL_FORCE_KIND

// Follows a noise field of lattice size 50 built from the static "seed" and "smooth" (the cell size),
// read relative to the collider's centre at an offset of up to "smooth" per axis drawn from the
// particle's number, so that particles passing one point do not all follow one streamline:
// 100 x "strength" (25) in the field's direction. An unbuilt field gives (0, 0, 0).
class PYREL_API TurbulenceForceStrategy final : public ForceStrategy {
public:
    static constexpr unsigned SERIALIZE_VERSION = 0;
    ~TurbulenceForceStrategy() override;
    StrategyType Type() const override { return Turbulence; }
    // Builds the noise field from "seed" and "smooth"; no force may be asked meanwhile.
    void Initialize() override;
    void Serialize(void* doc, void* parent) const override;

private:
    friend class ForceStrategy;
    friend struct PyrelGeometryTestAccess;
    TurbulenceForceStrategy();
    // Copies the field whole, built or not.
    TurbulenceForceStrategy(const TurbulenceForceStrategy& other);
    ForceStrategyPtr Clone() const override;
    kcore::matl::KtVector3_32f StrategyForce(const kcore::matl::KtPoint3_32f& position,
                                             const ColliderPtr& collider, std::uint32_t number,
                                             double time) const override;

    std::unique_ptr<NoiseField> field_;
};

} // namespace oxel::pyrel
