#pragma once
// The program's window messages, sent synchronously to the main window (by its native handle, as
// OxelDocument::GetMainWindowHandle gives it) so that commands, dialogs and helpers that hold no
// pointer to the panels can tell the models of other screens of a change, or ask for a screen
// switch or a playback stop. The main window hands them to its screens, which turn the records
// into model notifications. Delivery is a direct call on the GUI thread: the records point into
// the sender's stack, and the receiving models are up to date when a send returns. A null or stale
// handle, or one no window registered, delivers nothing.

#include <settings/LorvexAppApi.h>

#include <appmessages/AppMessages.h>

#include <kcore/KtID.h>

#include <QVariant>

#include <cstdint>
#include <string>

namespace oxel::ui::common {

using WindowHandle = appmessages::WindowHandle;

// Message numbers.
enum AppMessage : unsigned {
    AppMessageModelChange = 0x8000, // a model kind no screen has
    AppMessageStopPlayback = 0x8002,
    AppMessageShowScreen = 0x8003,
    AppMessageMediaModelChange = 0x8004,
    AppMessageSequenceModelChange = 0x8005,
    AppMessageCompositionModelChange = 0x8006,
    AppMessageTimelineViews = 0x8008,
};

// The model kinds of SendModelChangeMessage.
enum ModelKind : std::int32_t {
    ModelKindMedia = 1000,
    ModelKindSequence = 1001,
};

// The wParam of the model-change messages.
enum ModelChangeOperation : std::int32_t {
    ModelChangeInserted = 1000,
    ModelChangeDataChanged = 1001,
    ModelChangeRemoved = 1002,
    ModelChangePropertyChanged = 1004, // composition models only
};

// The wParam of the messages that carry no operation.
inline constexpr std::uintptr_t kNoOperation = appmessages::kNoChangeKind;

// The lParam of 0x8000, 0x8004 and 0x8005. What value points to depends on the operation (the
// wParam): inserted, the QVariant that travels with the object; data changed, the int field code,
// or null for no particular field; removed, nothing. The readers take the operation, so that a
// value is only ever read as what it is.
struct ModelChangeRecord {
    std::int32_t dataType = 0;
    const kcore::KtID* object = nullptr;
    const void* value = nullptr;

    // A copy of the inserted QVariant; empty for other operations or without one.
    LORVEX_APP_API QVariant InsertedValue(std::int32_t operation) const;
    // The changed field; -1 for other operations or when none is named.
    LORVEX_APP_API std::int32_t ChangedField(std::int32_t operation) const;
};

// The lParam of 0x8006: the composition whose model is meant, then a model-change record whose
// value for a property change points to the std::string key of the property.
struct CompositionChangeRecord {
    const kcore::KtID* composition = nullptr;
    std::int32_t dataType = 0;
    const kcore::KtID* object = nullptr;
    const void* value = nullptr;

    LORVEX_APP_API QVariant InsertedValue(std::int32_t operation) const;
    LORVEX_APP_API std::int32_t ChangedField(std::int32_t operation) const;
    // The changed property's key; empty for other operations or without one.
    LORVEX_APP_API std::string PropertyKey(std::int32_t operation) const;
};

// The records as the receiver finds them in lParam (null for a null lParam).
LORVEX_APP_API const ModelChangeRecord* ModelChangeRecordOf(std::intptr_t lParam);
LORVEX_APP_API const CompositionChangeRecord* CompositionChangeRecordOf(std::intptr_t lParam);
// The screen number of 0x8003 (-1 for a null lParam).
LORVEX_APP_API std::int32_t ShowScreenNumberOf(std::intptr_t lParam);

// Model kind 1000 sends 0x8004, 1001 sends 0x8005, any other 0x8000.
LORVEX_APP_API void SendModelChangeMessage(WindowHandle window, std::int32_t modelKind,
                                           std::int32_t operation, std::int32_t dataType,
                                           const kcore::KtID* object, const void* value);
// The senders below answer whether a live window took the message.
LORVEX_APP_API bool SendCompositionModelChangeMessage(WindowHandle window, const kcore::KtID* composition,
                                                      std::int32_t operation, std::int32_t dataType,
                                                      const kcore::KtID* object, const void* value);
LORVEX_APP_API bool SendShowScreenMessage(WindowHandle window, std::int32_t screen);
LORVEX_APP_API bool SendStopPlaybackMessage(WindowHandle window);
LORVEX_APP_API bool SendTimelineViewsMessage(WindowHandle window);

} // namespace oxel::ui::common
