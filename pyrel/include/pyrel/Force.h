#pragma once
// A force of a particle effect: a collider, the region where it acts, joined to a force strategy,
// its law. It acts on a particle while its own "active" and the particle system's "isForced" are on.

#include <kcore/KtID.h>
#include <pyrel/Collider.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <memory>
#include <string>

namespace oxel::project {
class CompositionAsset;
class Effect3DLayer;
class Project;
class PropertyManager;
} // namespace oxel::project

namespace oxel::pyrel {

using ForcePtr = std::shared_ptr<Force>;

class PYREL_API Force : public NamedPart {
public:
    static const unsigned SERIALIZE_VERSION;

    // "Force" with a new collider and strategy of those kinds, both held by it, and "active" on.
    // A kind the part factories do not make throws std::invalid_argument before anything is made.
    static ForcePtr Create(Collider::ShapeType shape, ForceStrategy::StrategyType strategy);
    // A fresh identity, the source's holder and name, cloned collider and strategy held by the copy,
    // copied properties. An empty pointer gives an empty pointer.
    static ForcePtr Copy(const ForcePtr& source);
    // Reads the text of a "Force" element. Throws the readers' errors (a missing collider or strategy
    // is ProjectException code 10, a missing "active" code 9); never returns an empty pointer.
    static ForcePtr CreateFromXml(const std::wstring& text);

    ~Force();

    const ColliderPtr& Shape() const;
    const ForceStrategyPtr& Strategy() const;

    // By kind: a new default part held by the force (also for the kind in use). By pointer: the
    // part is shared as it is and keeps its holder; the caller re-parents it. A kind the factory
    // does not make, or an empty pointer, throws std::invalid_argument and keeps the current part.
    void SetShape(Collider::ShapeType type);
    void SetShape(const ColliderPtr& collider);
    void SetStrategy(ForceStrategy::StrategyType type);
    void SetStrategy(const ForceStrategyPtr& strategy);

    // Prepares the collider for a simulation run starting at time (ms), then the strategy.
    void Initialize(const std::shared_ptr<project::Project>& project,
                    const std::shared_ptr<project::CompositionAsset>& composition,
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time);

    // The "Force" element as a standalone text.
    std::wstring Serialize() const;

private:
    struct Record;
    Force(Collider::ShapeType shape, ForceStrategy::StrategyType strategy);
    Force(const Force& other);
    // An empty record for the reader to fill.
    Force();
    Force& operator=(const Force&) = delete;
    // Appends the "Force" element. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent) const;

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
