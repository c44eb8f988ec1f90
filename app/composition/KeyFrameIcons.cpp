/*
 * Maps an interpolation type to an icon offset, and an icon number to its picture in the Qt
 * resources; the caller adds offset and state up into the number.
 */
#include <composition/KeyFrameIcons.h>

#include <stdexcept>

namespace oxel::ui::composition {

int KeyFrameIconOffset(int interpolationType) {
    switch (interpolationType) {
    case 2:
        return 1;
    case 3:
    case 6:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    default:
        return 0;
    }
}

QString KeyFrameIconPath(int number) {
    static const char* const kinds[5] = {"keyframe", "keyframe_constant", "keyframe_smooth_in_out",
                                         "keyframe_smooth_in", "keyframe_smooth_out"};
    static const char* const states[4] = {"", "_over", "_selected", "_selected_inactive"};
    if (number < 1000 || number > 1019)
        throw std::domain_error("incorrect keyframe icon enumeration");
    // Each kind owns four consecutive numbers: 1009 gives index 9, kind 9 / 4 = 2 and state 9 % 4
    // = 1, so keyframe_smooth_in_out_over.png.
    const int index = number - 1000;
    return QStringLiteral(":/Icons/Special/%1%2.png")
        .arg(QLatin1String(kinds[index / 4]), QLatin1String(states[index % 4]));
}

QPixmap KeyFrameIcon(int number) {
    return QPixmap(KeyFrameIconPath(number));
}

} // namespace oxel::ui::composition
