/*
 * Declares a property delegate whose answers tell an edit to stay static: there is no composition,
 * no expression engine and no key-frame support. The two private overrides carry the real work,
 * one naming the model to notify and the other building the undo command, and both reach the model
 * through the pointer kept by the base class.
 */
#pragma once
// The editor-sequence viewer's side of a property edit: notifications into the sequence model and
// its static-value command. The sequence editor makes no key frames, so its edits are static only.

#include <settings/LorvexAppApi.h>
#include <viewer/BoundPropertyModifierDelegate.h>
#include <viewer/PropertyModifier.h>
#include <viewer/SequenceModelSeam.h>

namespace oxel::ui::viewer {

// Binding the base template to the seam pointer, and not to a model class, lets the same delegate
// serve whatever model the seam wraps.
class SequencePropertyModifierDelegate : public BoundPropertyModifierDelegate<SequenceModelSeamPtr> {
public:
    LORVEX_APP_API explicit SequencePropertyModifierDelegate(const SequenceModelSeamPtr& model);

    // The three key-frame commands throw std::logic_error "Keyframes not supported in Sequence".
    common::AbstractCommand* CreateSetKeyFrameValueCommand(int dataType, const QVariant& object,
                                                           const char* propertyName,
                                                           const project::PropertyValue& newValue,
                                                           const project::PropertyValue& oldValue,
                                                           int frame) override;
    common::AbstractCommand* CreateInsertKeyFrameCommand(int dataType, const QVariant& object,
                                                         const char* propertyName,
                                                         const project::KeyFrame& keyFrame) override;
    common::AbstractCommand* CreateRemoveKeyFrameCommand(int dataType, const QVariant& object,
                                                         const char* propertyName,
                                                         const project::KeyFrame& keyFrame) override;
    // Null is the regular answer here, so code that works with any delegate has to test the result
    // before using it.
    std::shared_ptr<project::CompositionAsset> Composition() const override { return nullptr; }
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override { return nullptr; }
    // Ask this before requesting a key-frame command; the commands above throw when called
    // regardless.
    bool SupportsKeyFrames() const override { return false; }

private:
    // Private because callers reach it through the base class's virtual function. The const method
    // still returns a mutable model, since notifying changes the model and not the delegate.
    common::CommonModel& Notifications() const override;
    common::AbstractCommand* CreateStaticPropertyCommand(int dataType, const QVariant& object,
                                                         int controlType, const std::string& key,
                                                         const QVariant& newValue,
                                                         const QVariant& oldValue) const override;
};

} // namespace oxel::ui::viewer
