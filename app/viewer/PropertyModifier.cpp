/*
 * Edits one property of one object in place, so that the change shows at once, and afterwards
 * records it as a single undoable command. Begin notes the value and chooses the edit mode for the
 * frame, SetValue writes straight into the property manager and notifies through the delegate, and
 * Commit builds the command for that mode and pushes it. The mode, frame and key frame identifier
 * carry over between the three, so every edit has to start with Begin.
 */
#include <viewer/PropertyModifier.h>

#include <viewer/AbstractViewModel.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>

#include <project/KeyFrameList.h>

namespace oxel::ui::viewer {

using kcore::KtID;

namespace {

constexpr int kStaticValueField = common::DataFieldNone;
constexpr int kKeyFrameDataField = common::DataFieldKeyFrameData;

// The switch goes back on however the write leaves.
class SelectsInsertedOff {
public:
    explicit SelectsInsertedOff(PropertyModifier::Delegate& delegate) : m_delegate(delegate) {
        m_delegate.SetSelectsInserted(false);
    }
    // The former state is not remembered, the switch simply goes on, so guards on one delegate
    // must not be nested.
    ~SelectsInsertedOff() { m_delegate.SetSelectsInserted(true); }
    // A copy would turn the switch on again at its own end, while the first guard still needs it
    // off.
    SelectsInsertedOff(const SelectsInsertedOff&) = delete;
    SelectsInsertedOff& operator=(const SelectsInsertedOff&) = delete;

private:
    PropertyModifier::Delegate& m_delegate;
};

} // namespace

PropertyModifier::Delegate::~Delegate() = default;

// With key frames at 0 and 50, frame 50 gives KeyFrame and frame 20 gives NewKeyFrame. None is not
// chosen here but in Begin.
PropertyModifier::EditMode EditModeAt(const project::PropertyManager& properties, const char* propertyName,
                                      int time) {
    if (properties.IsStatic(propertyName))
        return PropertyModifier::EditMode::Static;
    return properties.KeyFrames(propertyName).Exists(time) ? PropertyModifier::EditMode::KeyFrame
                                                           : PropertyModifier::EditMode::NewKeyFrame;
}

// Only the address of the object's property manager is kept, so that manager has to outlive the
// modifier.
PropertyModifier::PropertyModifier(const char* propertyName, const QVariant& object, int dataType,
                                   const DelegatePtr& delegate)
    : m_propertyName(propertyName),
      m_properties(&common::DataUtilities::GetPropertyManager(common::DataType(dataType), object)),
      m_object(object), m_objectID(common::DataUtilities::GetObjectId(common::DataType(dataType), object)),
      m_dataType(dataType), m_delegate(delegate) {}

PropertyModifierPtr PropertyModifier::Create(const char* propertyName, const QVariant& object, int dataType,
                                             const DelegatePtr& delegate) {
    return PropertyModifierPtr(new PropertyModifier(propertyName, object, dataType, delegate));
}

PropertyModifierPtr PropertyModifier::Create(const char* propertyName, const KtID& objectID,
                                             common::DataType dataType,
                                             const std::shared_ptr<AbstractViewModel>& viewModel) {
    return Create(propertyName, viewModel->ObjectAsVariant(objectID), int(dataType), viewModel->Delegate());
}

// Reads the live property, so values already written by SetValue are included. The engine and the
// composition are asked from the delegate at each read.
project::PropertyValue PropertyModifier::ValueAtTime(int frame) const {
    std::shared_ptr<project::AbstractExpressionEngine> engine = m_delegate->ExpressionEngine();
    return m_properties->ValueAtTime(PropertyName(), frame, engine, m_delegate->Composition());
}

float PropertyModifier::FloatAt(int frame) const {
    return boost::get<float>(ValueAtTime(frame));
}

void PropertyModifier::Begin(int frame) {
    m_changed = false;
    m_firstWrite = true;
    // Has to be read before the first write, since SetValue overwrites the property itself.
    // Between two key frames this is the value the property has there without a key of its own.
    m_originalValue = ValueAtTime(frame);
    m_frame = frame;
    m_keyFrameID = KtID();
    m_mode = EditModeAt(*m_properties, PropertyName(), frame);
    // Without key frame support an animated property cannot be edited: writes are ignored and
    // Commit pushes nothing. Static properties are still written.
    if (m_mode != EditMode::Static && !m_delegate->SupportsKeyFrames())
        m_mode = EditMode::None;
}

void PropertyModifier::SetValue(const project::PropertyValue& value, bool notify) {
    m_changed = true;
    switch (m_mode) {
    case EditMode::Static:
        m_properties->SetStaticValue(PropertyName(), value);
        if (notify)
            m_delegate->NotifyPropertyChanged(m_dataType, m_objectID, PropertyName(), KtID(),
                                              kStaticValueField, 0);
        break;
    case EditMode::KeyFrame: {
        const project::KeyFrameList& keyFrames = m_properties->KeyFrames(PropertyName());
        // The key is looked up by frame once and followed by its identifier from then on, so a key
        // moved in time during the drag is still the one written.
        if (m_firstWrite)
            m_keyFrameID = keyFrames.At(m_frame).ID();
        // Someone else removed the key frame mid-drag: there is nothing left to write into.
        if (!keyFrames.Exists(m_keyFrameID))
            break;
        m_properties->EditKeyFrame(PropertyName(), m_keyFrameID,
                                   [&value](project::KeyFrame& keyFrame) { keyFrame.SetValue(value); });
        if (notify)
            m_delegate->NotifyPropertyChanged(m_dataType, m_objectID, PropertyName(), m_keyFrameID,
                                              kKeyFrameDataField, 0);
        break;
    }
    case EditMode::NewKeyFrame: {
        // Stays in force to the end of this case, so it covers the insert and its notification
        // alike.
        const SelectsInsertedOff quiet(*m_delegate);
        const project::KeyFrameList& keyFrames = m_properties->KeyFrames(PropertyName());
        // Only the first write inserts. Three moves on frame 20 make one insert and two edits of
        // the same key; a preview that has since been removed is not inserted again.
        if (m_firstWrite) {
            const project::KeyFrame preview(m_frame, value);
            m_keyFrameID = preview.ID();
            m_properties->AddKeyFrame(PropertyName(), preview);
            if (notify)
                m_delegate->NotifyKeyFrameInserted(m_dataType, m_objectID, PropertyName(), m_keyFrameID);
        } else if (keyFrames.Exists(m_keyFrameID)) {
            m_properties->EditKeyFrame(PropertyName(), m_keyFrameID,
                                       [&value](project::KeyFrame& keyFrame) { keyFrame.SetValue(value); });
            if (notify)
                m_delegate->NotifyPropertyChanged(m_dataType, m_objectID, PropertyName(), m_keyFrameID,
                                                  kKeyFrameDataField, 0);
        }
        break;
    }
    case EditMode::None:
        break;
    }
    m_firstWrite = false;
}

// Without a SetValue since Begin nothing is pushed. The changed flag is cleared by Begin, not
// here, so commit once per Begin.
void PropertyModifier::Commit() {
    if (!m_changed)
        return;
    common::AbstractCommand* command = nullptr;
    switch (m_mode) {
    case EditMode::Static:
        // The new value is read back from the property, where SetValue left it; the one noted by
        // Begin goes along as the old value.
        command = m_delegate->CreateSetStaticValueCommand(m_dataType, m_object, PropertyName(),
                                                          ValueAtTime(m_frame), m_originalValue);
        break;
    case EditMode::KeyFrame:
        command = m_delegate->CreateSetKeyFrameValueCommand(m_dataType, m_object, PropertyName(),
                                                            ValueAtTime(m_frame), m_originalValue, m_frame);
        break;
    case EditMode::NewKeyFrame: {
        const project::KeyFrameList& keyFrames = m_properties->KeyFrames(PropertyName());
        // With the preview gone there is nothing to record, so no command is made.
        if (!keyFrames.Exists(m_keyFrameID))
            return;
        // The preview leaves the list and comes back, same identifier, time and value, as the
        // undoable insert.
        const project::KeyFrame preview = keyFrames.GetByID(m_keyFrameID);
        // The copy taken above survives this removal. The key must be out of the list before the
        // command brings it in, or the same identifier would be inserted twice.
        m_properties->RemoveKeyFrame(PropertyName(), m_keyFrameID);
        m_delegate->NotifyKeyFrameRemoved(m_dataType, m_objectID, PropertyName(), m_keyFrameID);
        command = m_delegate->CreateInsertKeyFrameCommand(m_dataType, m_object, PropertyName(), preview);
        break;
    }
    case EditMode::None:
        return;
    }
    // A delegate may return no command, and then nothing is pushed.
    if (command)
        common::CommandProcessor::Instance().Push(command);
}

} // namespace oxel::ui::viewer
