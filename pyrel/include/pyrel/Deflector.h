#pragma once
// A deflector of a particle effect: the collider that particles bounce off. It takes part in a
// particle's contact tests while its own "active" and the particle system's "isDeflected" are on.

#include <kcore/KtID.h>
#include <project/LayerReferences.h>
#include <pyrel/Collider.h>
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

using DeflectorPtr = std::shared_ptr<Deflector>;

class PYREL_API Deflector : public NamedPart {
public:
    static const unsigned SERIALIZE_VERSION;

    // "Deflector" with a new collider of that kind, held by it, and "active" on. A kind the collider
    // factory does not make throws std::invalid_argument before anything is made.
    static DeflectorPtr Create(Collider::ShapeType shape);
    // A fresh identity, the source's holder and name, a cloned collider held by the copy, copied
    // properties. An empty pointer gives an empty pointer.
    static DeflectorPtr Copy(const DeflectorPtr& source);
    // Reads the text of a "Deflector" element. With a non-empty set of valid layers (keys are
    // identifier texts) a layer collider whose "layerID" is not a key gets the null identifier.
    // Throws the readers' errors (a missing collider is ProjectException code 10, a missing "active"
    // code 9); never returns an empty pointer.
    static DeflectorPtr CreateFromXml(const std::wstring& text, const project::LayerValidSet& validLayers);

    ~Deflector();

    const ColliderPtr& Shape() const;

    // By kind: a new default collider held by the deflector. By pointer: shared as it is, keeping
    // its holder; the caller re-parents it. A kind the factory does not make, or an empty pointer,
    // throws std::invalid_argument and keeps the current collider.
    void SetShape(Collider::ShapeType type);
    void SetShape(const ColliderPtr& collider);

    // Prepares the collider for a simulation run starting at time (ms).
    void Initialize(const std::shared_ptr<project::Project>& project,
                    const std::shared_ptr<project::CompositionAsset>& composition,
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time);

    // The "Deflector" element as a standalone text.
    std::wstring Serialize() const;

private:
    struct Record;
    explicit Deflector(Collider::ShapeType shape);
    Deflector(const Deflector& other);
    // An empty record for the reader to fill.
    Deflector();
    Deflector& operator=(const Deflector&) = delete;
    // Appends the "Deflector" element. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent) const;

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
