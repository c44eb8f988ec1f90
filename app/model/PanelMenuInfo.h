#pragma once
// One row of the panel list of the workspace menu: which panel kind it opens and how it looks.

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace oxel::ui::common {

struct PanelMenuInfo {
    std::int32_t type = 0; // a PanelType bit
    QString title;
    bool enabled = false;
    bool isOpen = false; // a panel of this kind is open; the row shows a check mark
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::PanelMenuInfo)
