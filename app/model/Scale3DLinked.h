#pragma once
// The value of a scale row with a link switch: the scale property itself and whether its three
// components move together. The switch is a second, static property of the same manager, named
// after the scale's key with "Linked" appended.

#include <project/PropertyValue.h>

#include <QMetaType>

namespace oxel::ui::common {

struct Scale3DLinked {
    project::Scale3D scale;
    bool linked = true;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::Scale3DLinked)
