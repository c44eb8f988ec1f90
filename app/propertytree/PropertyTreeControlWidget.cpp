/*
 * Builds the value editor of a property row and turns its signals into previews and commits of the
 * row's property. CreateControl picks a control by the item's type and wires it to
 * SlotFieldChanged, which previews a moving value, and SlotFieldCommitted, which ends the
 * interaction with a commit. The editing flag spans both: while it is set, values arriving through
 * SetFieldValue and SetPropertyValue are dropped. On an animated property the first preview may
 * insert a temporary key frame, which the commit replaces with a lasting one. RevertInteraction
 * undoes the previews instead when a modal window interrupts them.
 */
#include <propertytree/PropertyTreeControlWidget.h>

#include <kit/AbstractControl.h>
#include <kit/CheckBox.h>
#include <kit/ColorChannelWidget.h>
#include <kit/ColorControlWidget.h>
#include <kit/ColorCorrectionControlWidget.h>
#include <kit/ComboBox.h>
#include <kit/Component3DControls.h>
#include <kit/Dial.h>
#include <kit/LabelScrubber.h>
#include <kit/LineEdit.h>
#include <kit/Orientation3DControlWidget.h>
#include <kit/RotationControlWidget.h>
#include <kit/SliderControl.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>
#include <model/ControlFactoryData.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <propertytree/HistogramLevelsWidget.h>
#include <propertytree/LayerControlWidget.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

#include <cmath>
#include <utility>

namespace oxel::ui::common {

// State of one row's control and of the interaction under way on it. Between interactions the
// previewed list is empty and no window is watched.
struct PropertyTreeControlWidget::ControlPrivate {
    // Null for item types that CreateControl builds nothing for, so the methods using it test it
    // first.
    AbstractControl* control = nullptr;
    // Set from the first previewed change, or from the commit when nothing was previewed, until
    // EndEditing.
    bool editing = false;
    // The key frame a preview added to the manager, null when there is none. It is valid only
    // together with previewKeyFrameKey, the property it was added to.
    kcore::KtID previewKeyFrameID;
    std::string previewKeyFrameKey;
    // Until this is set, paintEvent strikes the row through in red.
    bool valueReceived = false;
    // A tree row may take this widget over and delete it, so the pointer has to become null by
    // itself.
    QPointer<QWidget> detailWidget;
    // The properties previewed by the interaction under way, so that a lost one can be undone.
    QList<std::pair<TreeItem::Control, std::string>> previewed;
    QPointer<QWidget> watchedWindow;
};

namespace {

// Without data the result is a default-constructed T. The same happens when the variant holds
// something that cannot be converted to T.
template <class T> T FactoryData(const QVariant& data, bool present) {
    return present ? qvariant_cast<T>(data) : T();
}

// The tolerance grows with the smaller magnitude and does not fall below 1e-12, so values near
// zero can still match. For 100 and 100.00000000005 it is 1e-12 * 101, about 1.01e-10, and the
// difference of 5e-11 counts as equal.
bool DoublesEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

project::PropertyValue ToPropertyValue(TreeItem::Control control, const QVariant& value) {
    QString text;
    return DataUtilities::VariantToPropertyValue(control, value, text);
}

} // namespace

// CreateControl reads the item, tree mode and layout from the base and stores its results in m_c,
// so it can run only once both exist. The spacing goes in first to keep the control 5 pixels from
// the left edge.
PropertyTreeControlWidget::PropertyTreeControlWidget(const TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                     int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent), m_c(std::make_unique<ControlPrivate>()) {
    RowLayout()->addSpacing(5);
    CreateControl();
}

// A detail widget with a parent is left to that parent, and one already destroyed has made the
// QPointer null, so neither is deleted twice.
PropertyTreeControlWidget::~PropertyTreeControlWidget() {
    // A detail widget that no tree row took over is still ours.
    if (m_c->detailWidget != nullptr && m_c->detailWidget->parent() == nullptr)
        delete m_c->detailWidget;
}

// Makes the control for the item's type. A control shown in the row goes into the row layout; a
// tall one is handed out through DetailWidget for the tree to place. Types without a case leave
// the control null.
void PropertyTreeControlWidget::CreateControl() {
    const TreeItem::Control type = TreeItem()->ControlType();
    const QVariant data = TreeItem()->Data();
    const bool present = data.isValid();
    const int treeMode = TreeMode();
    QHBoxLayout* layout = RowLayout();
    // Connects the preview signal. The parameter is generic because each control class declares
    // its own signal, and the pointer to it needs the concrete class. The slot then takes type and
    // key from the tree item.
    const auto changed = [this](auto* control) {
        using C = std::remove_pointer_t<decltype(control)>;
        connect(control, &C::SignalValueChanged, this,
                qOverload<int32_t>(&PropertyTreeControlWidget::SlotFieldChanged));
    };
    // Connects the end of an edit to the commit slot, again with the item's own type and key.
    const auto finished = [this](auto* control) {
        using C = std::remove_pointer_t<decltype(control)>;
        connect(control, &C::SignalEditingFinished, this,
                qOverload<>(&PropertyTreeControlWidget::SlotFieldCommitted));
    };
    // For controls that edit several properties at once: their signals name the type and key
    // concerned, which replace those of the tree item.
    const auto keyed = [this](auto* control) {
        using C = std::remove_pointer_t<decltype(control)>;
        connect(control, &C::SignalValueChanged, this,
                qOverload<TreeItem::Control, const std::string&, int32_t>(
                    &PropertyTreeControlWidget::SlotFieldChanged));
        connect(
            control, &C::SignalValueCommitted, this,
            qOverload<TreeItem::Control, const std::string&>(&PropertyTreeControlWidget::SlotFieldCommitted));
    };

    switch (type) {
    case TreeItem::ControlPoint2D:
    case TreeItem::ControlPoint3D: {
        auto* control =
            new Point3DControlWidget(treeMode, FactoryData<Point3DControlFactoryData>(data, present));
        // The value mode is fixed here by the item type, while SetControlMode can later change the
        // dimensions alone.
        const int mode = type == TreeItem::ControlPoint2D ? 1000 : 1001;
        control->SetValueMode(mode);
        control->SetDimensions(mode);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlVector3D: {
        auto* control =
            new Vector3DControlWidget(treeMode, FactoryData<Vector3DControlFactoryData>(data, present));
        layout->addWidget(control, 0);
        changed(control);
        connect(control, &Vector3DControlWidget::SignalValueCommitted, this,
                qOverload<>(&PropertyTreeControlWidget::SlotFieldCommitted));
        m_c->control = control;
        break;
    }
    case TreeItem::ControlScaleLinked: {
        // The limits are those of a signed 32-bit integer, passed as doubles.
        auto* control = new Scale3DControlWidget(treeMode, -2147483648.0, 2147483647.0);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlInteger:
    case TreeItem::ControlUnsigned:
    case TreeItem::ControlFloat:
    case TreeItem::ControlDouble: {
        const auto d = FactoryData<LabelScrubberFactoryData>(data, present);
        auto* control =
            new SliderControl(1000 + (type - TreeItem::ControlInteger), treeMode, d.minimum, d.maximum,
                              d.leadingText, d.trailingText, d.ticks, d.gradientStart, d.gradientEnd);
        control->Scrubber()->SetDecimals(d.decimals);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlAngle: {
        // Missing data gets an explicit wide range here rather than the default-constructed value
        // FactoryData would give.
        RotationControlFactoryData d = present ? qvariant_cast<RotationControlFactoryData>(data)
                                               : RotationControlFactoryData(-10000000.0f, 10000000.0f, 1);
        auto* control = new RotationControlWidget(treeMode, d);
        if (treeMode == TreeModeControls && d.maximum > 359 && control->RichDial() != nullptr)
            control->RichDial()->setFocusPolicy(Qt::NoFocus);
        // The compact control stays in the row, while its rich part is offered to the tree as the
        // detail widget.
        m_c->detailWidget = control->RichWidget();
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlSwitch:
    case TreeItem::ControlHiddenSwitch: {
        auto* control = new CheckBox();
        control->setFocusPolicy(Qt::NoFocus);
        if (type == TreeItem::ControlHiddenSwitch)
            control->hide();
        if (treeMode == TreeModeControls) {
            layout->addWidget(control, 0);
            layout->addStretch(1);
        } else {
            layout->addStretch(1);
            layout->addWidget(control, 0);
            layout->addSpacing(3);
        }
        // Qt emits clicked when the user operates the button but not on setChecked, so changing
        // the check state from code commits nothing. A switch has no preview stage.
        connect(control, &QAbstractButton::clicked, this,
                qOverload<>(&PropertyTreeControlWidget::SlotFieldCommitted));
        m_c->control = control;
        break;
    }
    case TreeItem::ControlColor: {
        auto* control = new ColorControlWidget(treeMode, 1000);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlChoice: {
        auto* control = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable);
        control->SetBorderSides(ComboBox::LeftSide | ComboBox::BottomSide);
        control->setFixedHeight(20);
        control->setFocusPolicy(Qt::NoFocus);
        for (const auto& entry : FactoryData<ListBoxFactoryData>(data, present).entries)
            control->addItem(entry.first, entry.second);
        layout->addWidget(control, 0);
        // Choosing an entry commits at once, since no change signal is connected and so nothing is
        // previewed.
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlText: {
        auto* control = new LineEdit();
        control->SetBorderSides(4);
        control->setFixedHeight(20);
        control->setFont(HeadingFont(11));
        control->setTextMargins(0, 0, 0, 0);
        control->setAlignment(Qt::AlignRight);
        layout->addWidget(control, 0);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlHistogramLevels: {
        auto* control = new HistogramLevelsWidget(treeMode, FactoryData<HistogramFactoryData>(data, present));
        // The control itself is the detail widget and is not added to the row layout, so the row
        // stays at its normal height.
        m_c->detailWidget = control;
        keyed(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlOrientation: {
        auto* control = new Orientation3DControlWidget(treeMode, 0.0, 360.0);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlColorCorrection: {
        auto* control = new ColorCorrectionControlWidget(
            treeMode, FactoryData<ColorCorrectionControlFactoryData>(data, present));
        m_c->detailWidget = control;
        keyed(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer: {
        auto* control = new LayerControlWidget();
        control->SetBorderSides(ComboBox::LeftSide | ComboBox::BottomSide);
        control->setFixedHeight(20);
        control->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(control, 0);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlColorChannel: {
        auto* control = new ColorChannelWidget(treeMode, 1000);
        layout->addWidget(control, 0);
        changed(control);
        finished(control);
        m_c->control = control;
        break;
    }
    case TreeItem::ControlNoControl:
        // There is no value to wait for, so the row must not be painted as one still missing its
        // value.
        m_c->valueReceived = true;
        break;
    default:
        break;
    }
}

// Changes the number of dimensions shown by point and linked scale controls; other types ignore
// the call. Both qobject_casts accept null, so a row without a control is harmless here.
void PropertyTreeControlWidget::SetControlMode(int mode) {
    QWidget* widget = dynamic_cast<QWidget*>(m_c->control);
    switch (TreeItem()->ControlType()) {
    case TreeItem::ControlPoint2D:
    case TreeItem::ControlPoint3D:
        if (auto* point = qobject_cast<Point3DControlWidget*>(widget))
            point->SetDimensions(mode);
        break;
    case TreeItem::ControlScaleLinked:
        if (auto* scale = qobject_cast<Scale3DControlWidget*>(widget))
            scale->SetDimensions(mode);
        break;
    default:
        break;
    }
}

// The hooks from here on default to doing nothing. The slots below call the Preview ones while a
// value moves and the Commit ones when it is settled, passing the new value before the old one.
void PropertyTreeControlWidget::PreviewFieldValue(QVariant, int) {}
void PropertyTreeControlWidget::CommitFieldValue(QVariant, QVariant) {}
void PropertyTreeControlWidget::SetPropertyAnimated(bool) {}
double PropertyTreeControlWidget::FrameRate() {
    return 0.0;
}
// This is the frame at which the slots look for, preview and insert key frames, so with this
// default they all work at frame 0.
int PropertyTreeControlWidget::CurrentFrame() {
    return 0;
}
void PropertyTreeControlWidget::PreviewKeyFrameValue(TreeItem::Control, std::string, int, QVariant, int) {}
void PropertyTreeControlWidget::CommitKeyFrameValue(TreeItem::Control, std::string, int, QVariant, QVariant) {
}
// Asks for a key frame that is not in the manager at that moment. KeyFrameInserted and
// KeyFrameRemoved, in contrast, report changes the slots have already made to the manager
// themselves.
void PropertyTreeControlWidget::CommitInsertKeyFrame(std::string, project::KeyFrame) {}
void PropertyTreeControlWidget::KeyFrameInserted(std::string, project::KeyFrame) {}
void PropertyTreeControlWidget::KeyFrameRemoved(std::string, project::KeyFrame) {}
void PropertyTreeControlWidget::CommitRemoveKeyFrame(std::string, project::KeyFrame, std::int32_t) {}
void PropertyTreeControlWidget::CommitRemoveAllKeyFrames(std::string) {}

AbstractControl* PropertyTreeControlWidget::ValueControl() const {
    return m_c->control;
}

QWidget* PropertyTreeControlWidget::DetailWidget() const {
    return m_c->detailWidget;
}

// The previous detail widget is not deleted. The new one is deleted with this row if it still has
// no parent by then.
void PropertyTreeControlWidget::SetDetailWidget(QWidget* widget) {
    m_c->detailWidget = widget;
}

bool PropertyTreeControlWidget::IsEditing() const {
    return m_c->editing;
}

bool PropertyTreeControlWidget::ValueReceived() const {
    return m_c->valueReceived;
}

kcore::KtID PropertyTreeControlWidget::PreviewKeyFrameID() const {
    return m_c->previewKeyFrameID;
}

// The value is taken only when field is the item's own subtype, so a notice about another field of
// the same object passes by. During an edit it is dropped, so that it cannot overwrite what the
// user is entering.
void PropertyTreeControlWidget::SetFieldValue(int field, const QVariant& value) {
    if (m_c->editing || field != TreeItem()->SubType() || m_c->control == nullptr)
        return;
    m_c->control->SetValue(value);
    m_c->valueReceived = true;
}

// An empty key sets the control's whole value; any other key sets the part a multi-property
// control keeps under that name. Values are dropped during an edit, as in SetFieldValue.
void PropertyTreeControlWidget::SetPropertyValue(const std::string& key, const QVariant& value) {
    if (m_c->control == nullptr || m_c->editing)
        return;
    if (key.empty())
        m_c->control->SetValue(value);
    else
        m_c->control->SetValue(key, value);
    m_c->valueReceived = true;
}

// An empty key or an unknown property counts as not animated. The order of the tests matters, as
// IsStatic is asked only about a property known to exist.
bool PropertyTreeControlWidget::IsPropertyAnimated(project::PropertyManager& manager,
                                                   const std::string& key) {
    return !key.empty() && manager.HasProperty(key.c_str()) && !manager.IsStatic(key.c_str());
}

// Called for each previewed change, so the filter is installed only when the window differs from
// the one already watched. A row that is its own window is not watched.
void PropertyTreeControlWidget::BeginEditing() {
    m_c->editing = true;
    QWidget* window = this->window();
    if (window != this && m_c->watchedWindow != window) {
        if (m_c->watchedWindow)
            m_c->watchedWindow->removeEventFilter(this);
        m_c->watchedWindow = window;
        window->installEventFilter(this);
    }
}

// Forgets the previews without undoing them; RevertInteraction has to restore the values before
// calling this. The temporary key frame's identifier is left to the callers.
void PropertyTreeControlWidget::EndEditing() {
    m_c->editing = false;
    m_c->previewed.clear();
    if (m_c->watchedWindow)
        m_c->watchedWindow->removeEventFilter(this);
    m_c->watchedWindow = nullptr;
}

void PropertyTreeControlWidget::SlotFieldChanged(int32_t notifyChangedType) {
    SlotFieldChanged(TreeItem()->ControlType(), TreeItem()->Key(), notifyChangedType);
}

// Previews the control's present value. For an animated property with key frames at 0 and 24, a
// drag at frame 12 first inserts a temporary key frame there; the next change finds it and goes
// through PreviewKeyFrameValue. A static property is previewed directly.
void PropertyTreeControlWidget::SlotFieldChanged(TreeItem::Control controlType,
                                                 const std::string& propertyKey, int32_t notifyChangedType) {
    project::PropertyManager* manager = PropertyManager();
    if (manager == nullptr || m_c->control == nullptr || !manager->HasProperty(propertyKey.c_str()))
        return;
    BeginEditing();
    SelectRow();
    const QVariant value = propertyKey.empty() ? m_c->control->Value() : m_c->control->Value(propertyKey);
    const std::pair<TreeItem::Control, std::string> previewed(controlType, propertyKey);
    // A drag sends many changes for one property, but a revert needs to restore it just once.
    if (!m_c->previewed.contains(previewed))
        m_c->previewed.append(previewed);
    if (IsPropertyAnimated(*manager, propertyKey)) {
        const int frame = CurrentFrame();
        if (manager->KeyFrames(propertyKey.c_str()).Exists(frame)) {
            PreviewKeyFrameValue(controlType, propertyKey, frame, value, notifyChangedType);
        } else {
            const project::KeyFrame keyFrame(frame, ToPropertyValue(controlType, value));
            manager->AddKeyFrame(propertyKey.c_str(), keyFrame);
            KeyFrameInserted(propertyKey, keyFrame);
            // Remembered so that the commit can tell this temporary key frame from one that was
            // there before the drag.
            m_c->previewKeyFrameID = keyFrame.ID();
            m_c->previewKeyFrameKey = propertyKey;
        }
    } else {
        PreviewStaticValue(controlType, propertyKey, value, notifyChangedType);
    }
}

void PropertyTreeControlWidget::SlotFieldCommitted() {
    SlotFieldCommitted(TreeItem()->ControlType(), TreeItem()->Key());
}

// Settles the edit along one of several paths: a group's field value, a static value, the link
// flag of a scale, the temporary key frame of a preview, or a key frame at the current frame.
void PropertyTreeControlWidget::SlotFieldCommitted(TreeItem::Control controlType,
                                                   const std::string& propertyKey) {
    // Keeps editing set while the commit runs, so values sent back by its notifications are
    // ignored, and ends the edit on each return path. It also covers commits with no preview
    // before them, such as a click on a switch.
    struct EditingScope {
        PropertyTreeControlWidget* row;
        explicit EditingScope(PropertyTreeControlWidget* r) : row(r) { row->m_c->editing = true; }
        ~EditingScope() { row->EndEditing(); }
    } scope(this);
    SelectRow();
    if (m_c->control == nullptr)
        return;
    const QVariant newValue = m_c->control->Value(propertyKey);
    const QVariant oldValue = m_c->control->CommittedValue(propertyKey);
    // Lets an edit that ends where it began, such as leaving a field untouched, pass without a
    // commit.
    const auto equal = [&] { return DataUtilities::ValuesEqual(controlType, newValue, oldValue); };

    switch (TreeItem()->ItemKind()) {
    // A group's value goes through CommitFieldValue and needs no property manager. Kinds other
    // than group and property commit nothing.
    case TreeItem::KindGroup:
        if (!equal())
            CommitFieldValue(newValue, oldValue);
        return;
    case TreeItem::KindProperty:
        break;
    default:
        return;
    }
    project::PropertyManager* manager = PropertyManager();
    if (manager == nullptr || !manager->HasProperty(propertyKey.c_str()))
        return;
    if (!IsPropertyAnimated(*manager, propertyKey)) {
        if (!equal())
            CommitStaticValue(controlType, propertyKey, newValue, oldValue);
        return;
    }
    // The link flag is not treated as animated. Going from 100, 100, 100 linked to the same scale
    // unlinked is committed as a static value and adds no key frame; if X also became 120, the
    // edit would continue to the key frame paths below.
    if (controlType == TreeItem::ControlScaleLinked) {
        const auto a = newValue.value<Scale3DLinked>();
        const auto b = oldValue.value<Scale3DLinked>();
        if (DoublesEqual(a.scale.X, b.scale.X) && DoublesEqual(a.scale.Y, b.scale.Y) &&
            DoublesEqual(a.scale.Z, b.scale.Z) && a.linked != b.linked) {
            CommitStaticValue(controlType, propertyKey, newValue, oldValue);
            return;
        }
    }
    const project::KeyFrameList& keys = manager->KeyFrames(propertyKey.c_str());
    if (!m_c->previewKeyFrameID.IsNull()) {
        // The identifier is copied out and cleared first, so it does not survive into the next
        // edit even when the key frame turns out to be gone.
        const kcore::KtID id = m_c->previewKeyFrameID;
        m_c->previewKeyFrameID = kcore::KtID();
        // Another change during the drag may have taken the previewed key frame away; the value is
        // then committed as if no preview had inserted one.
        if (m_c->previewKeyFrameKey == propertyKey && keys.Exists(id)) {
            // The copy must be made before the removal. Taking the temporary key frame out first
            // means that CommitInsertKeyFrame starts from the state before the drag, with the key
            // frame's last value in the copy.
            const project::KeyFrame copy = keys.GetByID(id);
            manager->RemoveKeyFrame(propertyKey.c_str(), id);
            KeyFrameRemoved(propertyKey, copy);
            CommitInsertKeyFrame(propertyKey, copy);
            return;
        }
    }
    const int frame = CurrentFrame();
    if (keys.Exists(frame)) {
        if (!equal())
            CommitKeyFrameValue(controlType, propertyKey, frame, newValue, oldValue);
    } else {
        // Without a key frame at this frame one is inserted even if the value is unchanged, since
        // the equality test applies only to an existing key frame.
        CommitInsertKeyFrame(propertyKey, project::KeyFrame(frame, ToPropertyValue(controlType, newValue)));
    }
}

// Puts the manager and the control back to the committed values, and does nothing outside an edit.
// The temporary key frame is removed first, then each previewed property is restored. Editing
// stays set until the end, so notices sent meanwhile do not reach the control.
void PropertyTreeControlWidget::RevertInteraction() {
    if (!m_c->editing)
        return;
    project::PropertyManager* manager = PropertyManager();
    // A copy, because a hook called in the loop could end the edit and clear the original list.
    const auto previewed = m_c->previewed;
    if (manager != nullptr && m_c->control != nullptr) {
        if (!m_c->previewKeyFrameID.IsNull() && manager->HasProperty(m_c->previewKeyFrameKey.c_str())) {
            const project::KeyFrameList& keys = manager->KeyFrames(m_c->previewKeyFrameKey.c_str());
            if (keys.Exists(m_c->previewKeyFrameID)) {
                const project::KeyFrame copy = keys.GetByID(m_c->previewKeyFrameID);
                manager->RemoveKeyFrame(m_c->previewKeyFrameKey.c_str(), m_c->previewKeyFrameID);
                KeyFrameRemoved(m_c->previewKeyFrameKey, copy);
            }
        }
        for (const auto& [controlType, key] : previewed) {
            if (!manager->HasProperty(key.c_str()))
                continue;
            const QVariant committed =
                key.empty() ? m_c->control->CommittedValue() : m_c->control->CommittedValue(key);
            if (key == m_c->previewKeyFrameKey && !m_c->previewKeyFrameID.IsNull()) {
                // The previewed key frame is gone, and with it the previewed value.
            } else if (IsPropertyAnimated(*manager, key)) {
                // Only an existing key frame has a value to put back. If a static value was
                // committed as 50 and dragged to 80, the other branch previews 50 again.
                const int frame = CurrentFrame();
                if (manager->KeyFrames(key.c_str()).Exists(frame))
                    PreviewKeyFrameValue(controlType, key, frame, committed, 0);
            } else {
                PreviewStaticValue(controlType, key, committed, 0);
            }
            // Notices are ignored during the edit, so the control has to be reset explicitly or it
            // would go on showing the abandoned value.
            if (key.empty())
                m_c->control->SetValue(committed);
            else
                m_c->control->SetValue(key, committed);
        }
    }
    // Cleared only after the loop, which uses both to recognise the property whose temporary key
    // frame was removed.
    m_c->previewKeyFrameID = kcore::KtID();
    m_c->previewKeyFrameKey.clear();
    EndEditing();
}

// Qt sends WindowBlocked when a modal dialog blocks the window, and the control may then never see
// the end of the drag. The event is still passed on to the base.
bool PropertyTreeControlWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_c->watchedWindow && event->type() == QEvent::WindowBlocked)
        RevertInteraction();
    return PropertyTreeWidget::eventFilter(watched, event);
}

// Consumes presses on the row's background and those its child controls ignore, so they do not
// travel on to the parent widget.
bool PropertyTreeControlWidget::event(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    return PropertyTreeWidget::event(event);
}

void PropertyTreeControlWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, QColor(77, 77, 77, 255));
    if (!m_c->valueReceived) {
        painter.setPen(Qt::red);
        painter.drawLine(0, r.center().y(), r.right(), r.center().y());
    }
    // An expanded row has no bottom line, so it runs on into what is shown beneath it. A widget
    // without a tree row gets the line.
    if (TreeWidgetItem() == nullptr || !TreeWidgetItem()->isExpanded()) {
        painter.setPen(BorderGreyColor());
        painter.drawLine(0, r.bottom(), r.width(), r.bottom());
    }
}

} // namespace oxel::ui::common
