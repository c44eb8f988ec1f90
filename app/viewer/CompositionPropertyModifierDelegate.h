#pragma once
// The composite-shot and layer viewers' side of a property edit: notifications into the
// composition model, its undo commands, and evaluation with the shown composite shot and the
// project's expression engine.

#include <viewer/PropertyModifier.h>

#include <composition/CompositionModel.h>

namespace oxel::ui::viewer {

class CompositionPropertyModifierDelegate : public PropertyModifier::Delegate {
public:
    explicit CompositionPropertyModifierDelegate(const composition::CompositionModelPtr& model);

    void NotifyPropertyChanged(int dataType, const kcore::KtID& objectID, const char* propertyName,
                               const kcore::KtID& keyFrameID, int dataField, int mode) override;
    void NotifyKeyFrameInserted(int dataType, const kcore::KtID& objectID, const char* propertyName,
                                const kcore::KtID& keyFrameID) override;
    void NotifyKeyFrameRemoved(int dataType, const kcore::KtID& objectID, const char* propertyName,
                               const kcore::KtID& keyFrameID) override;
    common::AbstractCommand* CreateSetStaticValueCommand(int dataType, const QVariant& object,
                                                         const char* propertyName,
                                                         const project::PropertyValue& newValue,
                                                         const project::PropertyValue& oldValue) override;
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
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override;
    void SetSelectsInserted(bool selects) override;

private:
    composition::CompositionModelPtr m_model;
};

} // namespace oxel::ui::viewer
