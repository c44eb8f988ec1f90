#pragma once
// The X display the program draws on: whether it can be opened at all (checked before anything
// else starts), and the bits per pixel of its pixmap format at the root window's depth, which is
// what a 32-bit colour test means (the depth itself is 24 on a true-colour display).

#include <settings/LorvexAppApi.h>

#include <string>

namespace oxel::ui::common {

// Opens and closes a connection to the display named by DISPLAY. False when it cannot be opened.
LORVEX_APP_API bool CanOpenXDisplay();

// The message for a display that cannot be opened, naming the DISPLAY value.
LORVEX_APP_API std::string NoDisplayMessage();

// Of the display the application is connected to; 0 when it has no X connection.
int DisplayBitsPerPixel();

} // namespace oxel::ui::common
