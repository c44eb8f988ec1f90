/*
 * Builds the row widgets for a clip's values, its effects group and its single effects, and turns
 * edits made in them into commands. A value row picks its source by item kind: a group row works
 * on a data field, a property row on static property values. A preview writes the value directly
 * and notifies the model, while a commit pushes a command holding both the new and the old value.
 * The effects group builds its menu once, narrows it to the clip's type at each opening, and
 * pushes an insert command for the chosen plug-in. Effect rows push a command only when the name
 * or enabled state really differs.
 */
#include <sequence/SequenceRowWidgets.h>

#include <sequence/DataCommands.h>
#include <sequence/EffectCommands.h>

#include <kit/CheckBox.h>
#include <kit/ToolButton.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/ControlFactoryData.h>
#include <model/DataFields.h>
#include <model/LayerMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/MenuUtilities.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>

#include <QAction>
#include <QBoxLayout>
#include <QMenu>

namespace oxel::ui::sequence {

using common::TreeItem;

// --- value rows ----------------------------------------------------------------------------------

struct SequencePropertyTreeControlWidget::Private {
    SequenceModelPtr model;
    common::DataType dataType;
    QVariant object;
    // Derived once from dataType and object in the constructor. All three must go on describing
    // the same object, because field edits find it by ID while static values go through the object
    // itself.
    kcore::KtID objectId;
};

SequencePropertyTreeControlWidget::SequencePropertyTreeControlWidget(
    common::DataType dataType, const QVariant& object, const TreeItemPtr& item, const SequenceModelPtr& model,
    QTreeWidgetItem* treeItem, QWidget* parent)
    : PropertyTreeControlWidget(item, treeItem, 1001, parent),
      m_d(std::make_unique<Private>(
          Private{model, dataType, object, common::DataUtilities::GetObjectId(dataType, object)})) {}

SequencePropertyTreeControlWidget::~SequencePropertyTreeControlWidget() = default;

common::DataType SequencePropertyTreeControlWidget::ObjectTypeCode() const {
    return m_d->dataType;
}

const kcore::KtID& SequencePropertyTreeControlWidget::ObjectId() const {
    return m_d->objectId;
}

// The type code decides how the variant is read, so the two must match. The pointer refers to a
// manager that belongs elsewhere; callers must not delete it.
project::PropertyManager* SequencePropertyTreeControlWidget::PropertyManager() {
    return &common::DataUtilities::GetPropertyManager(m_d->dataType, m_d->object);
}

// A group row keeps its data field code in SubType and has its value read from that field. Other
// rows read the static value stored under their key, in the form their control type asks for.
QVariant SequencePropertyTreeControlWidget::Value() {
    if (TreeItem()->ItemKind() == TreeItem::KindGroup)
        return common::DataUtilities::GetFieldValue(m_d->dataType, m_d->object,
                                                    common::DataField(TreeItem()->SubType()));
    return common::DataUtilities::GetPropertyStaticValue(*PropertyManager(), TreeItem()->ControlType(),
                                                         TreeItem()->Key());
}

QVariant SequencePropertyTreeControlWidget::DefaultValue() {
    return common::DataUtilities::GetPropertyDefaultValue(*PropertyManager(), TreeItem()->ControlType(),
                                                          TreeItem()->Key());
}

// Announces the row's field without writing it. The value sent along is empty, so an observer that
// needs the new value has to read it from the object.
void SequencePropertyTreeControlWidget::NotifyFieldChanged() {
    m_d->model->NotifyDataChanged(m_d->dataType, m_d->objectId, common::DataField(TreeItem()->SubType()), 1,
                                  QVariant());
}

// The old value comes from the caller, because a field already altered during the edit can no
// longer supply it.
void SequencePropertyTreeControlWidget::CommitFieldValue(QVariant newValue, QVariant oldValue) {
    common::CommandProcessor::Instance().Push(new SetDataCmd(m_d->model, m_d->dataType, m_d->objectId,
                                                             common::DataField(TreeItem()->SubType()),
                                                             newValue, oldValue));
}

// Writes around the command processor, so a preview leaves no undo step of its own. The value is
// set before the notification goes out, so that observers reading the property back get the new
// one.
void SequencePropertyTreeControlWidget::PreviewStaticValue(TreeItem::Control controlType, std::string key,
                                                           QVariant value, int notifyChangedType) {
    common::DataUtilities::SetPropertyStaticValue(*PropertyManager(), controlType, key, value);
    m_d->model->NotifyPropertyChanged(m_d->dataType, m_d->objectId, key, kcore::KtID(), common::DataFieldNone,
                                      notifyChangedType);
}

// Ends a run of previews with one command. If previews took a value from 10 to 25, the object
// already holds 25 here, so the caller must pass the 10 it kept from before the first preview as
// oldValue.
void SequencePropertyTreeControlWidget::CommitStaticValue(TreeItem::Control controlType, std::string key,
                                                          QVariant newValue, QVariant oldValue) {
    common::CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
        m_d->model, m_d->dataType, m_d->object, int(controlType), key, newValue, oldValue));
}

// Items that are neither groups nor properties have no value to show and are left alone.
void SequencePropertyTreeControlWidget::RefreshAll() {
    switch (TreeItem()->ItemKind()) {
    case TreeItem::KindGroup:
        RefreshField();
        break;
    case TreeItem::KindProperty:
        RefreshProperty(0);
        break;
    default:
        break;
    }
}

void SequencePropertyTreeControlWidget::RefreshField() {
    const QVariant value = common::DataUtilities::GetFieldValue(m_d->dataType, m_d->object,
                                                                common::DataField(TreeItem()->SubType()));
    // An invalid variant means there is no value for this field; the control then keeps what it
    // shows.
    if (value.isValid())
        SetFieldValue(TreeItem()->SubType(), value);
}

void SequencePropertyTreeControlWidget::RefreshKey(TreeItem::Control control, const std::string& key) {
    SetPropertyValue(key, common::DataUtilities::GetPropertyStaticValue(*PropertyManager(), control, key));
}

// One row can show several properties, so the control type decides which keys are read again. The
// argument is not used, which is why RefreshAll can pass a plain 0.
void SequencePropertyTreeControlWidget::RefreshProperty(int) {
    const TreeItemPtr& item = TreeItem();
    const QVariant& data = item->Data();
    switch (item->ControlType()) {
    case TreeItem::ControlColorCorrection: {
        // Each wheel: its angle, then its two numbers.
        static const TreeItem::Control kWheelControls[9] = {
            TreeItem::ControlAngle, TreeItem::ControlFloat, TreeItem::ControlFloat,
            TreeItem::ControlAngle, TreeItem::ControlFloat, TreeItem::ControlFloat,
            TreeItem::ControlAngle, TreeItem::ControlFloat, TreeItem::ControlFloat,
        };
        const auto keys = data.value<common::ColorCorrectionControlFactoryData>().keys;
        // The table and the key list run in parallel: keys[3] is the second wheel's angle, keys[4]
        // and keys[5] its two numbers. A list of fewer than nine keys ends the loop early, and
        // keys past the ninth are not read. A change in key order must be matched in the table.
        for (std::size_t i = 0; i < 9 && i < keys.size(); ++i)
            RefreshKey(kWheelControls[i], keys[i]);
        break;
    }
    case TreeItem::ControlHistogramLevels:
        // The keys come from the factory data and not from the item's own key, and each is read as
        // a float.
        for (const std::string& key : data.value<common::HistogramFactoryData>().keys)
            RefreshKey(TreeItem::ControlFloat, key);
        break;
    default:
        RefreshKey(item->ControlType(), item->Key());
        break;
    }
}

// --- the effects group ---------------------------------------------------------------------------

struct EffectGroupWidget::Private {
    SequenceModelPtr model;
    common::ToolButton* button = nullptr;
    // Owned here and only lent to the button, so the destructor has to detach it first.
    std::unique_ptr<QMenu> menu;
};

EffectGroupWidget::EffectGroupWidget(const SequenceModelPtr& model, const TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/add_2d_effect.png")), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/add_2d_effect_over.png")), QIcon::Active);
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/add_2d_effect_disabled.png")), QIcon::Disabled);
    m_d->button =
        new common::ToolButton(icon, common::ToolButton::NoBackground, QSize(20, 19), 1, QColor(64, 64, 64));
    m_d->button->setToolTip(tr("Insert 2D Effect"));
    // A missing model or document is allowed at this point; the menu is then built with a null
    // plug-in manager.
    const common::OxelDocumentPtr document = model ? model->GetDocument() : nullptr;
    // Built once with both video and audio effects, since the menu outlives any single opening.
    // SlotEffectMenuShown later enables those that suit the clip.
    m_d->menu.reset(common::MenuUtilities::CreateNewEffectMenu(
        document ? document->GetPluginManager() : nullptr,
        common::MenuUtilities::VideoEffects | common::MenuUtilities::AudioEffects));
    m_d->button->setMenu(m_d->menu.get());
    RowLayout()->addWidget(m_d->button, 0);
    // QMenu also emits this signal for actions in its submenus, so one connection serves the whole
    // menu.
    connect(m_d->menu.get(), &QMenu::triggered, this, &EffectGroupWidget::SlotInsertEffect);
    connect(m_d->menu.get(), &QMenu::aboutToShow, this, &EffectGroupWidget::SlotEffectMenuShown);
}

// m_d, and the menu with it, is freed right after this body, whereas the base class deletes child
// widgets later.
EffectGroupWidget::~EffectGroupWidget() {
    // The button must not keep a menu that goes first.
    m_d->button->setMenu(nullptr);
}

common::ToolButton* EffectGroupWidget::AddButton() const {
    return m_d->button;
}

QMenu* EffectGroupWidget::EffectMenu() const {
    return m_d->menu.get();
}

// The group row does not store its clip; it finds it through the top-level row at each call.
// Without a top-level row an empty ID is looked up.
project::SequenceObjectPtr EffectGroupWidget::Clip() const {
    const TreeItemPtr top = TreeItem()->TopLevelItem().lock();
    return m_d->model->GetSequenceObject(top ? top->ObjectID() : kcore::KtID());
}

// Answers from the clip's current effect list, so the result does not depend on child rows having
// been built. ContainsObject is asked first because the object found is dereferenced at once; if
// the model does not hold it, the base class answers.
bool EffectGroupWidget::HasChildren() const {
    const TreeItemPtr top = TreeItem()->TopLevelItem().lock();
    if (!top || !m_d->model || !m_d->model->ContainsObject(top->ObjectID()))
        return PropertyTreeWidget::HasChildren();
    return !m_d->model->GetSequenceObject(top->ObjectID())->Effects().IsEmpty();
}

void EffectGroupWidget::SlotEffectMenuShown() {
    const project::SequenceObjectPtr clip = Clip();
    // An object that is neither visual nor audio gives 0, a filter that names neither kind of
    // effect.
    const int filter = clip->Type() == project::ObjectType_Visual  ? common::MenuUtilities::VideoEffects
                       : clip->Type() == project::ObjectType_Audio ? common::MenuUtilities::AudioEffects
                                                                   : 0;
    common::MenuUtilities::EnableEffectActions(m_d->menu.get(), filter);
}

void EffectGroupWidget::SlotInsertEffect(QAction* action) {
    // Only actions carrying ActionData stand for a plug-in; a trigger from any other is ignored.
    if (!action || !action->data().canConvert<common::MenuUtilities::ActionData>())
        return;
    const auto data = action->data().value<common::MenuUtilities::ActionData>();
    const project::SequenceObjectPtr clip = Clip();
    const common::OxelDocumentPtr document = m_d->model->GetDocument();
    const auto& plugins = document ? document->GetPluginManager() : nullptr;
    const project::AbstractPluginPtr plugin = plugins ? plugins->PluginByID(data.pluginId) : nullptr;
    // A plug-in unloaded since the menu was built has nothing to make.
    if (!plugin)
        return;
    // The current count is used as the insert position, which puts the new effect last: with three
    // effects at indexes 0 to 2, it goes in at 3.
    common::CommandProcessor::Instance().Push(new InsertEffectCmd(
        m_d->model, clip, project::EffectInstance::Create(plugin), int(clip->Effects().Count())));
}

// --- an effect -----------------------------------------------------------------------------------

SequenceObjectPropertyTreeEffectWidget::SequenceObjectPropertyTreeEffectWidget(const SequenceModelPtr& model,
                                                                               const TreeItemPtr& item,
                                                                               QTreeWidgetItem* treeItem,
                                                                               int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent),
      EffectFlyweight(model->GetEffect(item->ObjectID()), model), m_enabledBox(new common::CheckBox(this)) {
    // The box goes in at layout index 2 and the 5 pixel gap at index 3, directly after it.
    // Swapping these calls or changing one index alone would move the gap away from the box.
    RowLayout()->insertWidget(2, m_enabledBox);
    RowLayout()->insertSpacing(3, 5);
    if (common::InLineEdit* name = NameWidget())
        connect(name, &QLineEdit::editingFinished, this,
                &SequenceObjectPropertyTreeEffectWidget::SlotNameChanged);
    // clicked is emitted for user input but not by setChecked, so RefreshField can update the box
    // without pushing a command. The toggled signal would fire in both cases.
    connect(m_enabledBox, &QAbstractButton::clicked, this,
            &SequenceObjectPropertyTreeEffectWidget::SlotEnabledChanged);
    RefreshAll();
}

SequenceObjectPropertyTreeEffectWidget::~SequenceObjectPropertyTreeEffectWidget() = default;

common::DataType SequenceObjectPropertyTreeEffectWidget::Type() const {
    return EffectObjectType(Data());
}

const kcore::KtID& SequenceObjectPropertyTreeEffectWidget::ID() const {
    return Data()->ID();
}

common::CheckBox* SequenceObjectPropertyTreeEffectWidget::EnabledBox() const {
    return m_enabledBox;
}

void SequenceObjectPropertyTreeEffectWidget::RefreshAll() {
    RefreshField(common::DataFieldEffectName);
    RefreshField(common::DataFieldEffectEnabled);
}

// Fields other than name and enabled state have no control in this row and are ignored.
void SequenceObjectPropertyTreeEffectWidget::RefreshField(common::DataField field) {
    if (field == common::DataFieldEffectName) {
        if (common::InLineEdit* name = NameWidget())
            name->SetText(QString::fromStdWString(Data()->Name()));
    } else if (field == common::DataFieldEffectEnabled) {
        m_enabledBox->setChecked(Data()->Enabled());
    }
}

void SequenceObjectPropertyTreeEffectWidget::SlotNameChanged() {
    const common::InLineEdit* name = NameWidget();
    if (!name)
        return;
    const QString text = name->CommittedText();
    // editingFinished also arrives when the edit merely loses focus, so unchanged text must stop
    // here or it would push a command that changes nothing.
    if (text == QString::fromStdWString(Data()->Name()))
        return;
    common::CommandProcessor::Instance().Push(
        new SetDataCmd(Model(), Type(), Data()->ID(), common::DataFieldEffectName, text));
}

void SequenceObjectPropertyTreeEffectWidget::SlotEnabledChanged(bool enabled) {
    // The box has already switched when this runs, so the comparison is with the effect's own
    // state, which changes through the command.
    if (Data()->Enabled() == enabled)
        return;
    common::CommandProcessor::Instance().Push(
        new SetDataCmd(Model(), Type(), Data()->ID(), common::DataFieldEffectEnabled, enabled));
}

} // namespace oxel::ui::sequence
