#pragma once
// The Qt meta-types of the values of animated properties that are not plain numbers: the key-frame
// type and the 3D scale and orientation, and how an enumeration is read back out of a QVariant.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <settings/LorvexAppApi.h>

#include <project/KeyFrame.h>
#include <project/PropertyValue.h>

#include <QMetaType>
#include <QVariant>

#include <cstdint>

namespace oxel::ui::common {

// The enumeration value a QVariant holds; 0 for a QVariant of any other type (an int included),
// so that a number never passes for a value of the enumeration by conversion.
template <class Enum> std::int32_t EnumFromVariant(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<Enum>())
        return 0;
    return std::int32_t(value.value<Enum>());
}

// The key-frame type a QVariant holds, as EnumFromVariant reads it.
LORVEX_APP_API std::int32_t KeyFrameTypeFromVariant(const QVariant& value);

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::project::KeyFrame::KeyFrameType)
Q_DECLARE_METATYPE(oxel::project::Scale3D)
Q_DECLARE_METATYPE(oxel::project::Orientation3D)
