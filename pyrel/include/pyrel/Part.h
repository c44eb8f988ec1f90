#pragma once
// What every polymorphic part of a particle element shares (emitter shapes, direction and frame
// strategies, colliders and force strategies): an identity, the identity of the element holding
// it, and its animatable properties. A part is made with a fresh identity, a copy of a part gets
// another fresh one and keeps the holder's identity until the holder re-parents it. A part's
// revision node sits below its holder's once the holder is in an effect, and its properties below
// the part: every write of it, through its setters or its properties, raises the effect's layer.

#include <kcore/KtID.h>
#include <project/Revision.h>
#include <pyrel/PyrelApi.h>

#include <memory>
#include <string>

namespace oxel::project {
class PropertyManager;
}

namespace oxel::pyrel {

class PYREL_API Part : public project::Revisioned {
public:
    virtual ~Part();
    Part& operator=(const Part&) = delete;

    const kcore::KtID& ID() const;
    const kcore::KtID& ParentID() const;
    void SetParentID(const kcore::KtID& parentID);
    // Stores the null identifier: the part is taken out of its holder.
    void ClearParentID();
    project::PropertyManager& Animation();
    const project::PropertyManager& Animation() const;

protected:
    // A fresh identity, no holder and an empty property manager.
    Part();
    // A fresh identity, the source's holder and an independent copy of its properties.
    Part(const Part& source);

    // For readers: the identity and holder as stored, and the stored properties in place of the
    // declared ones.
    void RestoreIdentity(const kcore::KtID& id, const kcore::KtID& parentID);
    void ReplaceAnimation(std::shared_ptr<project::PropertyManager> animation);
    const std::shared_ptr<project::PropertyManager>& SharedAnimation() const;

    // Appends the kind's element (kindTag with its Version) to parent and inside it the base
    // element (baseTag, Version 0) with ID, ParentID and the properties: the one layout of every
    // part. doc is a QDomDocument*, parent a QDomNode*.
    void SerializeKind(void* doc, void* parent, const char* kindTag, unsigned kindVersion,
                       const char* baseTag) const;
    // Reads that layout back into a part that its kind's constructor has just declared: the kind
    // element (kindTag, Version 0) and, when present, the base element (baseTag, Version 0) with
    // ID, ParentID and the properties, which replace the declared ones whole. Then every property
    // the constructor declared must be there, in declaration order and of the declared value kind,
    // else ProjectException code 9 with the key: also when the base element is absent, so that only
    // kinds that declare nothing read without one. element is a const QDomElement*.
    void ReadKindElement(const void* element, const char* kindTag, const char* baseTag);

private:
    struct PartRecord;
    std::unique_ptr<PartRecord> record_;
};

// A part the user names: the elements of a particle effect (emitter and particle systems, forces
// and deflectors). A copy keeps the name.
class PYREL_API NamedPart : public Part {
public:
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);

protected:
    explicit NamedPart(std::wstring name);
    NamedPart(const NamedPart& source) = default;

private:
    std::wstring name_;
};

} // namespace oxel::pyrel
