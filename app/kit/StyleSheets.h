#pragma once
// The program's style sheets, compiled into its resources, handed out by path. Each path is read
// once and kept for the whole run (a missing file stays empty), so widgets made later share one
// text.

#include <settings/LorvexAppApi.h>

#include <QString>

namespace oxel::ui::common {

LORVEX_APP_API QString LoadStyleSheet(const QString& path);

} // namespace oxel::ui::common
