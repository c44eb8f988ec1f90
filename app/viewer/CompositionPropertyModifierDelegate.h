/*
 * Ties the general property-edit interface to composition models by filling in the overrides that
 * depend on the kind of model. It adds no data of its own, so each answer follows what the model
 * holds at the moment of the call.
 */
#pragma once
// The composite-shot and layer viewers' side of a property edit: notifications into the
// composition model, its undo commands, and evaluation with the shown composite shot and the
// project's expression engine.

#include <settings/LorvexAppApi.h>
#include <viewer/BoundPropertyModifierDelegate.h>
#include <viewer/PropertyModifier.h>

#include <composition/CompositionModel.h>

namespace oxel::ui::viewer {

class CompositionPropertyModifierDelegate
    : public BoundPropertyModifierDelegate<composition::CompositionModelPtr> {
public:
    LORVEX_APP_API explicit CompositionPropertyModifierDelegate(
        const composition::CompositionModelPtr& model);

    // This and the other Create methods return a command made with new as a raw pointer and keep
    // no copy of it, so whoever receives it has to take over its lifetime.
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
    std::shared_ptr<project::CompositionAsset> Composition() const override;
    // Comes back null without a document or a project, so test it before evaluating an expression.
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override;
    void SetSelectsInserted(bool selects) override;

private:
    // This override and the next are private because they are reached through the base class;
    // virtual dispatch does not depend on the access given here.
    common::CommonModel& Notifications() const override;
    common::AbstractCommand* CreateStaticPropertyCommand(int dataType, const QVariant& object,
                                                         int controlType, const std::string& key,
                                                         const QVariant& newValue,
                                                         const QVariant& oldValue) const override;
};

} // namespace oxel::ui::viewer
