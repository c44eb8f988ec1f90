#include <viewer/CompositionPropertyModifierDelegate.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/document/OxelDocument.h>
#include <common/model/DataUtilities.h>

#include <project/Project.h>

#include <QObject>

namespace oxel::ui::viewer {

using common::DataType;
using common::DataUtilities::ControlTypeOfValue;
using common::DataUtilities::PropertyValueAsVariant;
using kcore::KtID;

CompositionPropertyModifierDelegate::CompositionPropertyModifierDelegate(
    const composition::CompositionModelPtr& model)
    : m_model(model) {}

void CompositionPropertyModifierDelegate::NotifyPropertyChanged(int dataType, const KtID& objectID,
                                                                const char* propertyName,
                                                                const KtID& keyFrameID, int dataField,
                                                                int mode) {
    m_model->NotifyPropertyChanged(DataType(dataType), objectID, std::string(propertyName), keyFrameID,
                                   common::DataField(dataField), mode);
}

void CompositionPropertyModifierDelegate::NotifyKeyFrameInserted(int dataType, const KtID& objectID,
                                                                 const char* propertyName,
                                                                 const KtID& keyFrameID) {
    m_model->NotifyKeyFrameInserted(DataType(dataType), objectID, std::string(propertyName), keyFrameID);
}

void CompositionPropertyModifierDelegate::NotifyKeyFrameRemoved(int dataType, const KtID& objectID,
                                                                const char* propertyName,
                                                                const KtID& keyFrameID) {
    m_model->NotifyKeyFrameRemoved(DataType(dataType), objectID, std::string(propertyName), keyFrameID);
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateSetStaticValueCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::PropertyValue& newValue,
    const project::PropertyValue& oldValue) {
    return new composition::SetStaticPropertyDataCmd(
        m_model, dataType, object, int(ControlTypeOfValue(newValue)), propertyName,
        PropertyValueAsVariant(newValue), PropertyValueAsVariant(oldValue));
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateSetKeyFrameValueCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::PropertyValue& newValue,
    const project::PropertyValue& oldValue, int frame) {
    return new composition::SetKeyFrameDataCmd(
        m_model, int(ControlTypeOfValue(newValue)), propertyName, QObject::tr("Keyframe edited"), frame,
        dataType, object, common::DataFieldKeyFrameData, PropertyValueAsVariant(newValue),
        PropertyValueAsVariant(oldValue));
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateInsertKeyFrameCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::KeyFrame& keyFrame) {
    return new composition::InsertKeyFrameCmd(m_model, dataType, object, propertyName, keyFrame);
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateRemoveKeyFrameCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::KeyFrame& keyFrame) {
    return new composition::RemoveKeyFrameCmd(m_model, dataType, object, propertyName, keyFrame);
}

std::shared_ptr<project::CompositionAsset> CompositionPropertyModifierDelegate::Composition() const {
    return m_model->Composition();
}

std::shared_ptr<project::AbstractExpressionEngine>
CompositionPropertyModifierDelegate::ExpressionEngine() const {
    const common::OxelDocumentPtr document = m_model->Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    return project ? project->ExpressionEngine() : nullptr;
}

void CompositionPropertyModifierDelegate::SetSelectsInserted(bool selects) {
    m_model->SetSelectsOnTransactionEnd(selects);
}

} // namespace oxel::ui::viewer
