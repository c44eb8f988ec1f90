/*
 * Turns a variant of project pointers into one uniform handle. Both Create forms lead to the
 * private constructor, which stores the variant and runs Deriver over it once to fill the
 * identifier, type code and property manager. Failures surface as exceptions during construction,
 * so no half-filled handle gets out. A kind added to TimelineObjectVariant needs an overload in
 * Deriver as well.
 */
#include <viewer/TimelineObject.h>

#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>

#include <stdexcept>

namespace oxel::ui::viewer {

namespace {

struct Derived {
    kcore::KtID id;
    int dataType;
    // Borrowed address of the manager reached through the object; nothing here deletes it.
    project::PropertyManager* properties;
};

// Works out the three fields of the kind held; an empty pointer makes no object.
class Deriver : public boost::static_visitor<Derived> {
public:
    // The owner kind matters only to the collider overload; a mask passed with OwnerForce still
    // yields DataTypeMask.
    explicit Deriver(int ownerKind) : m_ownerKind(ownerKind) {}

    Derived operator()(const project::LayerPtr& p) const {
        Check(p);
        // Layers and visual objects have no single code: theirs is looked up from the object's own
        // Type().
        return {p->ID(), int(common::DataUtilities::LayerObjectType(std::uint32_t(p->Type()))),
                &p->Animation()};
    }
    Derived operator()(const project::VisualObjectPtr& p) const {
        Check(p);
        // Visual objects expose their manager through Properties(), not Animation(), so Plain
        // cannot serve them.
        return {p->ID(), int(common::DataUtilities::SequenceObjectType(std::int32_t(p->Type()))),
                &p->Properties()};
    }
    Derived operator()(const project::MaskPtr& p) const { return Plain(p, common::DataTypeMask); }
    Derived operator()(const project::EffectInstancePtr& p) const {
        return Plain(p, common::DataTypeVisualEffect);
    }
    Derived operator()(const project::TrackingPointPtr& p) const {
        return Plain(p, common::DataTypeTrackingPoint);
    }
    Derived operator()(const pyrel::EmitterSystemPtr& p) const {
        return Plain(p, common::DataTypeEmitterSystem);
    }
    Derived operator()(const pyrel::DeflectorPtr& p) const { return Plain(p, common::DataTypeDeflector); }
    Derived operator()(const pyrel::ForcePtr& p) const { return Plain(p, common::DataTypeForce); }
    Derived operator()(const pyrel::EmitterShapePtr& p) const {
        return Plain(p, common::DataTypeEmitterShape);
    }
    Derived operator()(const pyrel::ColliderPtr& p) const {
        // The pointer is checked before the owner, so an empty collider gives std::domain_error
        // even when the owner is missing too.
        Check(p);
        if (m_ownerKind == TimelineObject::OwnerDeflector)
            return {p->ID(), common::DataTypeDeflectorCollider, &p->Animation()};
        if (m_ownerKind == TimelineObject::OwnerForce)
            return {p->ID(), common::DataTypeForceCollider, &p->Animation()};
        throw std::logic_error("ColliderPtr is undefined");
    }

private:
    // Must run before the pointer is dereferenced, which is why each overload starts with it,
    // directly or through Plain.
    template <typename P> static void Check(const P& p) {
        if (!p)
            throw std::domain_error("Unknown object type");
    }
    template <typename P> static Derived Plain(const P& p, int dataType) {
        Check(p);
        return {p->ID(), dataType, &p->Animation()};
    }
    int m_ownerKind;
};

struct ToQVariant : boost::static_visitor<QVariant> {
    // P is the exact pointer type held, so the QVariant carries a MaskPtr, say, and not the boost
    // variant around it.
    template <typename P> QVariant operator()(const P& p) const { return QVariant::fromValue(p); }
};

} // namespace

TimelineObjectPtr TimelineObject::Create(const TimelineObjectVariant& object) {
    return Create(object, OwnerNone);
}

TimelineObjectPtr TimelineObject::Create(const TimelineObjectVariant& object, int ownerKind) {
    // Uses new because std::make_shared cannot reach the private constructor.
    return TimelineObjectPtr(new TimelineObject(object, ownerKind));
}

TimelineObject::TimelineObject(const TimelineObjectVariant& object, int ownerKind) : m_object(object) {
    // Visits the member copy, already initialised at this point. If the visitor throws, the handle
    // is never created.
    const Derived d = boost::apply_visitor(Deriver(ownerKind), m_object);
    m_id = d.id;
    m_dataType = d.dataType;
    m_properties = d.properties;
}

QVariant TimelineObject::ToVariant() const {
    return boost::apply_visitor(ToQVariant(), m_object);
}

} // namespace oxel::ui::viewer
