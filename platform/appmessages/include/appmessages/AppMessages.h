#pragma once
// The program's window messages. Windows code sent them to the main window's native handle with
// SendMessageW; here the main window registers a receiver under its WId and a send is a direct,
// synchronous call on the GUI thread, so that a record a message points to may live on the
// sender's stack. A send to a handle nobody registered, or whose owner is gone, does nothing.

#include <QtGlobal>

#include <cstdint>

class QObject;

namespace appmessages {

// The WId of the registered window; 0 is no window.
using WindowHandle = std::uintptr_t;

// The program's message numbers (WM_APP + n) and the change kind of the messages without one.
inline constexpr unsigned kAppMessageBase = 0x8000;
inline constexpr unsigned kUserInputMessage = kAppMessageBase + 2; // a mouse press or key press begins
inline constexpr std::uintptr_t kNoChangeKind = 1003;

class Receiver {
public:
    virtual ~Receiver() = default;
    virtual void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Registers receiver for handle for as long as owner lives (a later registration for the same
// handle replaces it). GUI thread only.
void RegisterReceiver(WindowHandle handle, QObject* owner, Receiver* receiver);
// Forgets the registration of handle, if it belongs to receiver.
void UnregisterReceiver(WindowHandle handle, Receiver* receiver);

// Delivers the message before returning; true when a live receiver took it. A send from any thread
// but the GUI thread is refused (false, with a warning): receivers touch widgets.
bool SendAppMessage(WindowHandle handle, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

} // namespace appmessages
