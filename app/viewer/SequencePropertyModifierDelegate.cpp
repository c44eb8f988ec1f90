#include <viewer/SequencePropertyModifierDelegate.h>

#include <common/model/DataUtilities.h>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

namespace {
[[noreturn]] void NoKeyFrames() {
    throw std::logic_error("Keyframes not supported in Sequence");
}
} // namespace

SequencePropertyModifierDelegate::SequencePropertyModifierDelegate(const SequenceModelSeamPtr& model)
    : m_model(model) {}

void SequencePropertyModifierDelegate::NotifyPropertyChanged(int dataType, const KtID& objectID,
                                                             const char* propertyName, const KtID& keyFrameID,
                                                             int dataField, int mode) {
    m_model->Notifications().NotifyPropertyChanged(DataType(dataType), objectID, std::string(propertyName),
                                                   keyFrameID, common::DataField(dataField), mode);
}

void SequencePropertyModifierDelegate::NotifyKeyFrameInserted(int dataType, const KtID& objectID,
                                                              const char* propertyName,
                                                              const KtID& keyFrameID) {
    m_model->Notifications().PostKeyFrameInserted(
        common::CommonModel::Notification{DataType(dataType), objectID, QVariant(), common::DataFieldNone,
                                          std::string(propertyName), keyFrameID, 1});
}

void SequencePropertyModifierDelegate::NotifyKeyFrameRemoved(int dataType, const KtID& objectID,
                                                             const char* propertyName,
                                                             const KtID& keyFrameID) {
    m_model->Notifications().PostKeyFrameRemoved(
        common::CommonModel::Notification{DataType(dataType), objectID, QVariant(), common::DataFieldNone,
                                          std::string(propertyName), keyFrameID, 1});
}

common::AbstractCommand* SequencePropertyModifierDelegate::CreateSetStaticValueCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::PropertyValue& newValue,
    const project::PropertyValue& oldValue) {
    return m_model->CreateSetStaticPropertyDataCmd(
        dataType, object, int(common::DataUtilities::ControlTypeOfValue(newValue)), propertyName,
        common::DataUtilities::PropertyValueAsVariant(newValue),
        common::DataUtilities::PropertyValueAsVariant(oldValue));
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
