/*
 * Builds the undo commands for property edits in a composition and supplies what expression
 * evaluation needs, reading everything from the one composition model passed to the constructor.
 * The Create methods only allocate a command bound to that model: the shot is not changed here,
 * and neither running a command nor storing it for undo happens in this code. The model is
 * dereferenced without a test, so it must not be null.
 */
#include <viewer/CompositionPropertyModifierDelegate.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/document/OxelDocument.h>
#include <model/PropertyValues.h>

#include <project/Project.h>

#include <QObject>

namespace oxel::ui::viewer {

using common::DataType;
using common::DataUtilities::ControlTypeOfValue;
using common::DataUtilities::PropertyValueAsVariant;
using kcore::KtID;

CompositionPropertyModifierDelegate::CompositionPropertyModifierDelegate(
    const composition::CompositionModelPtr& model)
    : BoundPropertyModifierDelegate(model) {}

common::CommonModel& CompositionPropertyModifierDelegate::Notifications() const {
    return *Model();
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateStaticPropertyCommand(
    int dataType, const QVariant& object, int controlType, const std::string& key, const QVariant& newValue,
    const QVariant& oldValue) const {
    return new composition::SetStaticPropertyDataCmd(Model(), dataType, object, controlType, key, newValue,
                                                     oldValue);
}

// The control type is derived from newValue, not oldValue, and both values are turned into
// variants for the command. New comes before old in the argument list; swapped, the edit and its
// undo would trade places.
common::AbstractCommand* CompositionPropertyModifierDelegate::CreateSetKeyFrameValueCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::PropertyValue& newValue,
    const project::PropertyValue& oldValue, int frame) {
    return new composition::SetKeyFrameDataCmd(
        Model(), int(ControlTypeOfValue(newValue)), propertyName, QObject::tr("Keyframe edited"), frame,
        dataType, object, common::DataFieldKeyFrameData, PropertyValueAsVariant(newValue),
        PropertyValueAsVariant(oldValue));
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateInsertKeyFrameCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::KeyFrame& keyFrame) {
    return new composition::InsertKeyFrameCmd(Model(), dataType, object, propertyName, keyFrame);
}

common::AbstractCommand* CompositionPropertyModifierDelegate::CreateRemoveKeyFrameCommand(
    int dataType, const QVariant& object, const char* propertyName, const project::KeyFrame& keyFrame) {
    return new composition::RemoveKeyFrameCmd(Model(), dataType, object, propertyName, keyFrame);
}

std::shared_ptr<project::CompositionAsset> CompositionPropertyModifierDelegate::Composition() const {
    return Model()->Composition();
}

// Each link is tested in turn: a model without a document, or a document without a project, gives
// a null engine.
std::shared_ptr<project::AbstractExpressionEngine>
CompositionPropertyModifierDelegate::ExpressionEngine() const {
    const common::OxelDocumentPtr document = Model()->Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    return project ? project->ExpressionEngine() : nullptr;
}

// The flag is set on the model itself, so it also holds for other users of the same model.
void CompositionPropertyModifierDelegate::SetSelectsInserted(bool selects) {
    Model()->SetSelectsOnTransactionEnd(selects);
}

} // namespace oxel::ui::viewer
