#pragma once
// A live edit of one property of one object by a viewer control: every mouse move writes straight
// into the object's property manager and tells the document model, and the release turns the whole
// drag into exactly one undo command. What depends on the document model (notifications, commands,
// the composite shot and expression engine of an evaluation) goes through a Delegate, shared by
// every modifier of one viewer pane. GUI thread only.

#include <model/AbstractCommand.h>
#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/KeyFrame.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <QVariant>

#include <memory>
#include <string>

namespace oxel::project {
class AbstractExpressionEngine;
class CompositionAsset;
} // namespace oxel::project

namespace oxel::ui::viewer {

class AbstractViewModel;

class PropertyModifier;
using PropertyModifierPtr = std::shared_ptr<PropertyModifier>;

class PropertyModifier {
public:
    enum class EditMode : int { None = 0, Static = 1, KeyFrame = 2, NewKeyFrame = 3 };

    // The document model's side of an edit. Commands are made without a parent; the caller takes
    // ownership and pushes them.
    class Delegate {
    public:
        virtual ~Delegate();
        virtual void NotifyPropertyChanged(int dataType, const kcore::KtID& objectID,
                                           const char* propertyName, const kcore::KtID& keyFrameID,
                                           int dataField, int mode) = 0;
        virtual void NotifyKeyFrameInserted(int dataType, const kcore::KtID& objectID,
                                            const char* propertyName, const kcore::KtID& keyFrameID) = 0;
        virtual void NotifyKeyFrameRemoved(int dataType, const kcore::KtID& objectID,
                                           const char* propertyName, const kcore::KtID& keyFrameID) = 0;
        virtual common::AbstractCommand*
        CreateSetStaticValueCommand(int dataType, const QVariant& object, const char* propertyName,
                                    const project::PropertyValue& newValue,
                                    const project::PropertyValue& oldValue) = 0;
        virtual common::AbstractCommand* CreateSetKeyFrameValueCommand(int dataType, const QVariant& object,
                                                                       const char* propertyName,
                                                                       const project::PropertyValue& newValue,
                                                                       const project::PropertyValue& oldValue,
                                                                       int frame) = 0;
        virtual common::AbstractCommand* CreateInsertKeyFrameCommand(int dataType, const QVariant& object,
                                                                     const char* propertyName,
                                                                     const project::KeyFrame& keyFrame) = 0;
        virtual common::AbstractCommand* CreateRemoveKeyFrameCommand(int dataType, const QVariant& object,
                                                                     const char* propertyName,
                                                                     const project::KeyFrame& keyFrame) = 0;
        virtual std::shared_ptr<project::CompositionAsset> Composition() const = 0;
        virtual std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const = 0;

        // A model that cannot make key-frame commands never gets a key-frame edit started: it
        // could not be committed, and its preview key frame would stay in the document.
        virtual bool SupportsKeyFrames() const { return true; }
        // The model's switch that selects what an undo transaction inserted; off while a preview
        // key frame goes in, so that a drag does not change the selection.
        virtual void SetSelectsInserted(bool) {}
    };
    using DelegatePtr = std::shared_ptr<Delegate>;

    // Throws what the data utilities throw for a DataType they do not handle.
    LORVEX_APP_API static PropertyModifierPtr Create(const char* propertyName, const QVariant& object,
                                                     int dataType, const DelegatePtr& delegate);
    // The object looked up in the pane's view model, with the pane's delegate.
    LORVEX_APP_API static PropertyModifierPtr Create(const char* propertyName, const kcore::KtID& objectID,
                                                     common::DataType dataType,
                                                     const std::shared_ptr<AbstractViewModel>& viewModel);

    PropertyModifier(const PropertyModifier&) = delete;
    PropertyModifier& operator=(const PropertyModifier&) = delete;

    const kcore::KtID& ObjectID() const { return m_objectID; }
    const char* PropertyName() const { return m_propertyName.c_str(); }
    EditMode Mode() const { return m_mode; }
    // Evaluated with the delegate's composite shot and expression engine.
    project::PropertyValue ValueAtTime(int frame) const;
    // The value at the frame as a float; boost::bad_get for a property of another kind.
    LORVEX_APP_API float FloatAt(int frame) const;
    project::PropertyValue OriginalValue() const { return m_originalValue; }

    // Press: remembers the value at the frame and how the edit will be stored.
    LORVEX_APP_API void Begin(int frame);
    // Move: writes the value into the document now; notify false posts nothing.
    LORVEX_APP_API void SetValue(const project::PropertyValue& value, bool notify);
    // Release: pushes one command for the whole drag, nothing when nothing was written.
    LORVEX_APP_API void Commit();

private:
    PropertyModifier(const char* propertyName, const QVariant& object, int dataType,
                     const DelegatePtr& delegate);

    // A copy: callers' texts need not outlive the modifier.
    std::string m_propertyName;
    project::PropertyManager* m_properties = nullptr;
    QVariant m_object;
    kcore::KtID m_objectID;
    int m_dataType = 0;
    EditMode m_mode = EditMode::None;
    bool m_changed = false;
    project::PropertyValue m_originalValue;
    int m_frame = 0;
    kcore::KtID m_keyFrameID;
    bool m_firstWrite = true;
    DelegatePtr m_delegate;
};

// How an edit of the property at that time is stored: Static when the property is static, KeyFrame
// when a key frame stands at the time, NewKeyFrame otherwise.
LORVEX_APP_API PropertyModifier::EditMode EditModeAt(const project::PropertyManager& properties,
                                                     const char* propertyName, int time);

} // namespace oxel::ui::viewer
