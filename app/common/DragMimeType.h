#pragma once
// Every drag and clipboard format of the program is "application/oxel-<kind>-" followed by one
// fixed suffix, so that payloads of this program are told apart from look-alikes of others. Build
// the types here, never as literals.

#include <QString>

namespace oxel::ui::common {

inline constexpr char kDragMimeSuffix[] = "lorvex";

// kind as the format names it, for instance "media-tree".
inline QString DragMimeType(const QString& kind) {
    return QStringLiteral("application/oxel-") + kind + QLatin1Char('-') + QLatin1String(kDragMimeSuffix);
}

} // namespace oxel::ui::common
