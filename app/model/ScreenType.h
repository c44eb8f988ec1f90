#pragma once
// The five screens of the main window, in ribbon order. The values are stored in project files and
// carried by the ribbon's signals.

#include <QMetaType>

#include <cstdint>

namespace oxel::ui::common {

enum ScreenType : std::int32_t {
    ScreenTypeHome = 0,
    ScreenTypeProject = 1,
    ScreenTypeEffects = 2,
    ScreenTypeExport = 3,
    ScreenTypeHelp = 4,
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::ScreenType)
