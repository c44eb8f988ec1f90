/*
 * Each sender packs its arguments into a record in its own frame and passes the record's address
 * as the lParam, with the operation as the wParam. On the receiving side the Of functions turn the
 * lParam back into a record, and the record's readers take the operation again to decide what the
 * untyped value pointer may be read as. Both record types share the same two helpers for this.
 */
#include <model/WindowMessages.h>

namespace oxel::ui::common {
namespace {

// The operation is tested before the cast because value carries no type of its own: for
// ModelChangeDataChanged the same pointer leads to an int32, and reading that as a QVariant would
// be undefined behaviour.
QVariant InsertedValueOf(std::int32_t operation, const void* value) {
    return operation == ModelChangeInserted && value != nullptr ? *static_cast<const QVariant*>(value)
                                                                : QVariant();
}

// With operation 1001 and value pointing to 7 this gives 7; with operation 1000, or with a null
// value, it gives -1.
std::int32_t ChangedFieldOf(std::int32_t operation, const void* value) {
    return operation == ModelChangeDataChanged && value != nullptr ? *static_cast<const std::int32_t*>(value)
                                                                   : -1;
}

std::intptr_t AsLParam(const void* record) {
    return reinterpret_cast<std::intptr_t>(record);
}

} // namespace

QVariant ModelChangeRecord::InsertedValue(std::int32_t operation) const {
    return InsertedValueOf(operation, value);
}
std::int32_t ModelChangeRecord::ChangedField(std::int32_t operation) const {
    return ChangedFieldOf(operation, value);
}

QVariant CompositionChangeRecord::InsertedValue(std::int32_t operation) const {
    return InsertedValueOf(operation, value);
}
std::int32_t CompositionChangeRecord::ChangedField(std::int32_t operation) const {
    return ChangedFieldOf(operation, value);
}
std::string CompositionChangeRecord::PropertyKey(std::int32_t operation) const {
    return operation == ModelChangePropertyChanged && value != nullptr
               ? *static_cast<const std::string*>(value)
               : std::string();
}

const ModelChangeRecord* ModelChangeRecordOf(std::intptr_t lParam) {
    return reinterpret_cast<const ModelChangeRecord*>(lParam);
}
const CompositionChangeRecord* CompositionChangeRecordOf(std::intptr_t lParam) {
    return reinterpret_cast<const CompositionChangeRecord*>(lParam);
}
// A pointer to the number travels, not the number itself, so screen 0 arrives as a non-null lParam
// and stays distinct from the -1 of a null one.
std::int32_t ShowScreenNumberOf(std::intptr_t lParam) {
    return lParam != 0 ? *reinterpret_cast<const std::int32_t*>(lParam) : -1;
}

void SendModelChangeMessage(WindowHandle window, std::int32_t modelKind, std::int32_t operation,
                            std::int32_t dataType, const kcore::KtID* object, const void* value) {
    // The initialiser is positional, so the order of the fields in ModelChangeRecord must match
    // it.
    const ModelChangeRecord record{dataType, object, value};
    const unsigned message = modelKind == ModelKindMedia      ? AppMessageMediaModelChange
                             : modelKind == ModelKindSequence ? AppMessageSequenceModelChange
                                                              : AppMessageModelChange;
    appmessages::SendAppMessage(window, message, static_cast<std::uintptr_t>(operation), AsLParam(&record));
}

bool SendCompositionModelChangeMessage(WindowHandle window, const kcore::KtID* composition,
                                       std::int32_t operation, std::int32_t dataType,
                                       const kcore::KtID* object, const void* value) {
    const CompositionChangeRecord record{composition, dataType, object, value};
    return appmessages::SendAppMessage(window, AppMessageCompositionModelChange,
                                       static_cast<std::uintptr_t>(operation), AsLParam(&record));
}

bool SendShowScreenMessage(WindowHandle window, std::int32_t screen) {
    // The address is that of the by-value parameter, which lives until this function returns. That
    // is long enough only because the send is synchronous; a queued message would leave the
    // receiver a dangling pointer.
    return appmessages::SendAppMessage(window, AppMessageShowScreen, kNoOperation, AsLParam(&screen));
}

bool SendStopPlaybackMessage(WindowHandle window) {
    return appmessages::SendAppMessage(window, AppMessageStopPlayback, kNoOperation, 0);
}

bool SendTimelineViewsMessage(WindowHandle window) {
    return appmessages::SendAppMessage(window, AppMessageTimelineViews, kNoOperation, 0);
}

} // namespace oxel::ui::common
