#pragma once
// The viewer's handle on one project object that it shows or edits: the typed pointer with its
// identifier, DataType code and animated properties worked out once, so that controls, object
// animations and the control manager can treat layers, clips, masks, effects, tracking points and
// particle objects alike. Immutable once made.

#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/PropertyManager.h>
#include <project/TrackingPoint.h>
#include <project/VisualObject.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>

#include <boost/variant.hpp>

#include <QVariant>

#include <memory>

namespace oxel::ui::viewer {

// The ten kinds, in this order; boost's variant so that a wrong As... throws boost::bad_get.
using TimelineObjectVariant =
    boost::variant<project::LayerPtr, project::VisualObjectPtr, project::MaskPtr, project::EffectInstancePtr,
                   project::TrackingPointPtr, pyrel::EmitterSystemPtr, pyrel::DeflectorPtr, pyrel::ForcePtr,
                   pyrel::EmitterShapePtr, pyrel::ColliderPtr>;

class TimelineObject;
using TimelineObjectPtr = std::shared_ptr<TimelineObject>;

class TimelineObject {
public:
    // The object that owns a collider decides its DataType: 1705 (deflector) gives 1800, 1706
    // (force) 1801. OwnerNone for everything else.
    enum OwnerKind : int { OwnerNone = 1000, OwnerDeflector = 1705, OwnerForce = 1706 };

    // A collider needs the second form: with no owner it throws std::logic_error. An empty pointer
    // throws std::domain_error "Unknown object type".
    LORVEX_APP_API static TimelineObjectPtr Create(const TimelineObjectVariant& object);
    LORVEX_APP_API static TimelineObjectPtr Create(const TimelineObjectVariant& object, int ownerKind);

    const kcore::KtID& ID() const { return m_id; }
    int DataType() const { return m_dataType; }
    project::PropertyManager* Properties() const { return m_properties; }
    // The pointer under its registered metatype, as the data utilities and property modifiers take it.
    LORVEX_APP_API QVariant ToVariant() const;
    project::LayerPtr AsLayer() const { return boost::get<project::LayerPtr>(m_object); }
    project::VisualObjectPtr AsVisualObject() const { return boost::get<project::VisualObjectPtr>(m_object); }
    const TimelineObjectVariant& Object() const { return m_object; }

private:
    TimelineObject(const TimelineObjectVariant& object, int ownerKind);

    TimelineObjectVariant m_object;
    kcore::KtID m_id;
    int m_dataType = 0;
    project::PropertyManager* m_properties = nullptr;
};

} // namespace oxel::ui::viewer
