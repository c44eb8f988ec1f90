#pragma once
// The value of a colour gradient as it travels in QVariants and signals: location (0 to 100) to
// colour. Several stops may share a location; of those the one entered last is found first.

#include <QColor>
#include <QMetaType>
#include <QMultiHash>

namespace oxel::ui::common {

using ColorGradientValue = QMultiHash<int, QColor>;

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::ColorGradientValue)
