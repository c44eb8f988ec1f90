#pragma once
// Small colour icons for menus: a 16 x 16 picture whose top-left 15 x 15 pixels show the colour,
// the last row and column left transparent.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QIcon>

namespace oxel::ui::common {

LORVEX_APP_API QIcon ColorSwatchIcon(const QColor& color);

} // namespace oxel::ui::common
