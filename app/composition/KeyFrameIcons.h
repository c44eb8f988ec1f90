#pragma once
// The pictures of the key-frame icons on a composite shot's layer timeline: one shape per kind of
// interpolation, in four states. An icon's number is 1000 + 4 × the kind's offset + the state.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QString>

namespace oxel::ui::composition {

enum KeyFrameIconState {
    KeyFrameIconNormal = 0,
    KeyFrameIconHover = 1,
    KeyFrameIconSelected = 2,
    KeyFrameIconSelectedInactive = 3,
};

// The offset of a key frame's interpolation type (KeyFrame::Type): 1 Linear 0, 2 Constant 1,
// 3 Smooth 2, 4 Smooth In 3, 5 Smooth Out 4. A key frame with free control points looks smooth;
// any other value (a newer or damaged file) looks linear rather than failing to draw.
LORVEX_APP_API int KeyFrameIconOffset(int interpolationType);
// The resource path of icon number 1000–1019; another number is a mistake of the caller and
// throws std::domain_error "incorrect keyframe icon enumeration".
LORVEX_APP_API QString KeyFrameIconPath(int number);
LORVEX_APP_API QPixmap KeyFrameIcon(int number);

} // namespace oxel::ui::composition
