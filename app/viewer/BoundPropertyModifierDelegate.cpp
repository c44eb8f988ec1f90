/*
 * Adapts the plain ints and C strings of a property edit to the enums and std::string keys of the
 * notification model, which the derived delegate supplies through Notifications(). Value changes
 * are sent straight on, while key-frame insertions and removals are posted as Notification
 * records. For a static value the conversion to a control type and variants is done here, and the
 * derived delegate then builds the undo command.
 */
#include <viewer/BoundPropertyModifierDelegate.h>

#include <viewer/CompositionPropertyModifierDelegate.h>
#include <viewer/SequencePropertyModifierDelegate.h>

#include <model/KtIDMetaType.h>
#include <model/PropertyValues.h>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

template <typename ModelPtr>
void BoundPropertyModifierDelegate<ModelPtr>::NotifyPropertyChanged(int dataType, const KtID& objectID,
                                                                    const char* propertyName,
                                                                    const KtID& keyFrameID, int dataField,
                                                                    int mode) {
    // propertyName must point to a string: a std::string is built from it, which a null pointer
    // does not allow.
    Notifications().NotifyPropertyChanged(DataType(dataType), objectID, std::string(propertyName), keyFrameID,
                                          common::DataField(dataField), mode);
}

template <typename ModelPtr>
void BoundPropertyModifierDelegate<ModelPtr>::NotifyKeyFrameInserted(int dataType, const KtID& objectID,
                                                                     const char* propertyName,
                                                                     const KtID& keyFrameID) {
    // The record carries an empty variant and no data field, so the key frame is told apart by
    // objectID, property name and keyFrameID alone.
    Notifications().PostKeyFrameInserted(
        common::CommonModel::Notification{DataType(dataType), objectID, QVariant(), common::DataFieldNone,
                                          std::string(propertyName), keyFrameID, 1});
}

template <typename ModelPtr>
void BoundPropertyModifierDelegate<ModelPtr>::NotifyKeyFrameRemoved(int dataType, const KtID& objectID,
                                                                    const char* propertyName,
                                                                    const KtID& keyFrameID) {
    Notifications().PostKeyFrameRemoved(
        common::CommonModel::Notification{DataType(dataType), objectID, QVariant(), common::DataFieldNone,
                                          std::string(propertyName), keyFrameID, 1});
}

template <typename ModelPtr>
common::AbstractCommand* BoundPropertyModifierDelegate<ModelPtr>::CreateSetStaticValueCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::PropertyValue& newValue,
    const project::PropertyValue& oldValue) {
    // The control type is read from newValue alone; oldValue is converted to a variant but has no
    // say in it.
    return CreateStaticPropertyCommand(dataType, object,
                                       int(common::DataUtilities::ControlTypeOfValue(newValue)), propertyName,
                                       common::DataUtilities::PropertyValueAsVariant(newValue),
                                       common::DataUtilities::PropertyValueAsVariant(oldValue));
}

// The member bodies are visible only in this source, so a delegate over another model pointer type
// compiles against the header but does not link until its instantiation is added here.
template class BoundPropertyModifierDelegate<composition::CompositionModelPtr>;
template class BoundPropertyModifierDelegate<SequenceModelSeamPtr>;

} // namespace oxel::ui::viewer
