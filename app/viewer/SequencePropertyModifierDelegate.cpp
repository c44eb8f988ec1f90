/*
 * Routes the sequence viewer's property edits into the seam: notifications and static-value
 * commands are forwarded, while each request for a key-frame command ends in one shared throwing
 * helper. The object holds no state of its own beyond the model given to the base class.
 */
#include <viewer/SequencePropertyModifierDelegate.h>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

namespace {
// [[noreturn]] lets the three callers, which must return a pointer, end without a return
// statement.
[[noreturn]] void NoKeyFrames() {
    throw std::logic_error("Keyframes not supported in Sequence");
}
} // namespace

SequencePropertyModifierDelegate::SequencePropertyModifierDelegate(const SequenceModelSeamPtr& model)
    : BoundPropertyModifierDelegate(model) {}

common::CommonModel& SequencePropertyModifierDelegate::Notifications() const {
    return Model()->Notifications();
}

common::AbstractCommand* SequencePropertyModifierDelegate::CreateStaticPropertyCommand(
    int dataType, const QVariant& object, int controlType, const std::string& key, const QVariant& newValue,
    const QVariant& oldValue) const {
    // Arguments pass through in the same order, new value before old; the seam decides which
    // command class is made.
    return Model()->CreateSetStaticPropertyDataCmd(dataType, object, controlType, key, newValue, oldValue);
}

common::AbstractCommand* SequencePropertyModifierDelegate::CreateSetKeyFrameValueCommand(
    int, const QVariant&, const char*, const project::PropertyValue&, const project::PropertyValue&, int) {
    NoKeyFrames();
}

common::AbstractCommand*
SequencePropertyModifierDelegate::CreateInsertKeyFrameCommand(int, const QVariant&, const char*,
                                                              const project::KeyFrame&) {
    NoKeyFrames();
}

common::AbstractCommand*
SequencePropertyModifierDelegate::CreateRemoveKeyFrameCommand(int, const QVariant&, const char*,
                                                              const project::KeyFrame&) {
    NoKeyFrames();
}

} // namespace oxel::ui::viewer
