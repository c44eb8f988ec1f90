#pragma once
// What the viewers' delegates share: the notifications of a property edit go to the notification
// model behind the pane, and a static value goes into the model's own undo command as the values
// its controls hold. ModelPtr is how the pane holds its model; the key-frame commands, the
// evaluation context and the model's command are each delegate's own.

#include <viewer/PropertyModifier.h>

#include <model/CommonModel.h>

#include <string>

namespace oxel::ui::viewer {

template <typename ModelPtr> class BoundPropertyModifierDelegate : public PropertyModifier::Delegate {
public:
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

protected:
    explicit BoundPropertyModifierDelegate(const ModelPtr& model) : m_model(model) {}

    const ModelPtr& Model() const { return m_model; }
    virtual common::CommonModel& Notifications() const = 0;
    // The model's undo command for one static value, made without a parent.
    virtual common::AbstractCommand* CreateStaticPropertyCommand(int dataType, const QVariant& object,
                                                                 int controlType, const std::string& key,
                                                                 const QVariant& newValue,
                                                                 const QVariant& oldValue) const = 0;

private:
    ModelPtr m_model;
};

} // namespace oxel::ui::viewer
