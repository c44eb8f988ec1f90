// The rows of masks, trackers, 2D effects and the particle objects.

#include <composition/CompositionRowWidgets.h>

#include <composition/GuardedStep.h>
#include <composition/ParticleTypeCommands.h>
#include <composition/PropertyDataCommands.h>

#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeLabel.h>

#include <project/AbstractPlugin.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/PropertyKeys.h>
#include <project/Tracker.h>

#include <QBoxLayout>
#include <QEvent>

namespace oxel::ui::composition {

using common::DataField;
using common::DataType;
using kcore::KtID;

namespace {

// The fields of the two strategy rows, which no data-field table writes.
constexpr DataField kDirectionTypeField = common::DataFieldDirectionStrategyType;
constexpr DataField kForceStrategyTypeField = common::DataFieldForceStrategyType;

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

template <typename Row> void ConnectName(Row* row) {
    if (common::PropertyTreeInlineEdit* edit = row->NameWidget())
        QObject::connect(edit, &QLineEdit::editingFinished, row, &Row::SlotNameChanged);
}

common::ComboBox* MakeList() {
    auto* list = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable);
    list->SetBorderSides(common::ComboBox::LeftSide | common::ComboBox::BottomSide);
    list->setFixedSize(100, 20);
    return list;
}

// A switch in front of the name: the box at 2, 5 pixels at 3.
void InsertBeforeName(QHBoxLayout* layout, QWidget* box) {
    layout->insertWidget(2, box, 0);
    layout->insertSpacing(3, 5);
}

} // namespace

// --- mask row ----------------------------------------------------------------------------------

struct LayerPropertyTreeMaskWidget::Private {
    common::CheckBox* visible = nullptr;
    common::ToolButton* inverted = nullptr;
    common::ComboBox* blend = nullptr;
};

LayerPropertyTreeMaskWidget::LayerPropertyTreeMaskWidget(const CompositionModelPtr& model,
                                                         const common::TreeItemPtr& item,
                                                         QTreeWidgetItem* treeItem, int treeMode,
                                                         QWidget* parent)
    : BoundRowWidget(model->GetMask(item->ObjectID()), model, item, treeItem, treeMode, parent),
      m_d(std::make_unique<Private>()) {
    m_d->visible = new common::CheckBox();
    if (treeMode == common::TreeModeList) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/Icons/16/mask_inverted.png"), QSize(), QIcon::Normal, QIcon::On);
        icon.addFile(QStringLiteral(":/Icons/16/mask_not_inverted.png"), QSize(), QIcon::Normal, QIcon::Off);
        m_d->inverted = new common::ToolButton(icon, common::ToolButton::Checkable, QSize(23, 20), 1 | 8,
                                               common::BorderGreyColor());
        m_d->blend = MakeList();
        for (const auto& [text, value] : {std::pair{QT_TRANSLATE_NOOP("QObject", "None"), 0},
                                          {QT_TRANSLATE_NOOP("QObject", "Add"), 2},
                                          {QT_TRANSLATE_NOOP("QObject", "Darken"), 6},
                                          {QT_TRANSLATE_NOOP("QObject", "Intersect"), 4},
                                          {QT_TRANSLATE_NOOP("QObject", "Lighten"), 5},
                                          {QT_TRANSLATE_NOOP("QObject", "Replace"), 1},
                                          {QT_TRANSLATE_NOOP("QObject", "Subtract"), 3}})
            m_d->blend->addItem(QObject::tr(text), value);
    }
    ConnectName(this);
    InsertBeforeName(RowLayout(), m_d->visible);
    connect(m_d->visible, &QAbstractButton::clicked, this, &LayerPropertyTreeMaskWidget::SlotVisibleChanged);
    if (m_d->inverted) {
        RowLayout()->addWidget(m_d->inverted, 0);
        connect(m_d->inverted, &QAbstractButton::clicked, this,
                &LayerPropertyTreeMaskWidget::SlotInvertedChanged);
    }
    if (m_d->blend) {
        RowLayout()->addWidget(m_d->blend, 0);
        connect(m_d->blend, &QComboBox::currentIndexChanged, this,
                &LayerPropertyTreeMaskWidget::SlotBlendModeChanged);
    }
}

LayerPropertyTreeMaskWidget::~LayerPropertyTreeMaskWidget() = default;

QAbstractButton* LayerPropertyTreeMaskWidget::VisibleBox() const {
    return m_d->visible;
}
QAbstractButton* LayerPropertyTreeMaskWidget::InvertedButton() const {
    return m_d->inverted;
}
common::ComboBox* LayerPropertyTreeMaskWidget::BlendList() const {
    return m_d->blend;
}

void LayerPropertyTreeMaskWidget::ShowAll() {
    RefreshField(common::DataFieldMaskName);
    RefreshField(common::DataFieldMaskVisible);
    RefreshProperty(oxel::project::keys::kInverted, 0);
    RefreshProperty(oxel::project::keys::kBlendMode, 0);
}

void LayerPropertyTreeMaskWidget::ShowField(DataField field) {
    if (field == common::DataFieldMaskName)
        SetName(QString::fromStdWString(Data()->Name()));
    else if (field == common::DataFieldMaskVisible)
        m_d->visible->setChecked(Data()->IsVisible());
}

void LayerPropertyTreeMaskWidget::ShowProperty(const std::string& key, int) {
    if (key == oxel::project::keys::kInverted && m_d->inverted) {
        m_d->inverted->setChecked(Data()->IsInverted());
    } else if (key == oxel::project::keys::kBlendMode && m_d->blend) {
        common::SignalBlocker blocker(m_d->blend);
        m_d->blend->SetValue(int(Data()->BlendMode()));
    }
}

void LayerPropertyTreeMaskWidget::SlotNameChanged() {
    CommitName(common::DataFieldMaskName);
}

void LayerPropertyTreeMaskWidget::SlotVisibleChanged(bool visible) {
    if (visible == Data()->IsVisible())
        return;
    RunGuarded(QObject::tr("Set Mask Visible"),
               [&] { Push(new SetDataCmd(Model(), Type(), ID(), common::DataFieldMaskVisible, visible)); });
}

void LayerPropertyTreeMaskWidget::SlotInvertedChanged(bool inverted) {
    if (inverted != Data()->IsInverted())
        CommitProperty(oxel::project::keys::kInverted, inverted);
}

void LayerPropertyTreeMaskWidget::SlotBlendModeChanged() {
    const int mode = m_d->blend->Value().toInt();
    if (mode != int(Data()->BlendMode()))
        CommitProperty(oxel::project::keys::kBlendMode, mode);
}

void LayerPropertyTreeMaskWidget::CommitProperty(const std::string& key, const QVariant& value) {
    RunGuarded(QObject::tr("Set Mask"), [&] {
        Push(
            new SetStaticPropertyDataCmd(Model(), Model()->PropertyItem(ID(), key), Type(), Object(), value));
    });
    // A refused change leaves the control showing the mask's value.
    ShowProperty(key, 0);
}

// --- tracker row -------------------------------------------------------------------------------

TrackerWidget::TrackerWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                             QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetTracker(item->ObjectID()), model, item, treeItem, treeMode, parent) {
    ConnectName(this);
}

void TrackerWidget::ShowAll() {
    RefreshField(common::DataFieldTrackerName);
}

void TrackerWidget::ShowField(DataField field) {
    if (field == common::DataFieldTrackerName)
        SetName(QString::fromStdWString(Data()->Name()));
}

void TrackerWidget::SlotNameChanged() {
    CommitName(common::DataFieldTrackerName);
}

// --- effect row --------------------------------------------------------------------------------

struct LayerPropertyTreeEffect2DWidget::Private {
    common::CheckBox* enabled = nullptr;
};

LayerPropertyTreeEffect2DWidget::LayerPropertyTreeEffect2DWidget(const CompositionModelPtr& model,
                                                                 const common::TreeItemPtr& item,
                                                                 QTreeWidgetItem* treeItem, int treeMode,
                                                                 QWidget* parent)
    : BoundRowWidget(model->GetEffectInstance(item->ObjectID()), model, item, treeItem, treeMode, parent),
      m_d(std::make_unique<Private>()) {
    m_d->enabled = new common::CheckBox();
    ConnectName(this);
    InsertBeforeName(RowLayout(), m_d->enabled);
    connect(m_d->enabled, &QAbstractButton::clicked, this,
            &LayerPropertyTreeEffect2DWidget::SlotEnabledChanged);
}

LayerPropertyTreeEffect2DWidget::~LayerPropertyTreeEffect2DWidget() = default;

DataType LayerPropertyTreeEffect2DWidget::Type() const {
    if (const auto plugin = Data()->Plugin())
        return common::DataUtilities::SequenceEffectObjectType(std::uint32_t(plugin->Type()));
    return TreeItem()->ObjectType();
}

QAbstractButton* LayerPropertyTreeEffect2DWidget::EnabledBox() const {
    return m_d->enabled;
}

void LayerPropertyTreeEffect2DWidget::ShowAll() {
    RefreshField(common::DataFieldEffectName);
    RefreshField(common::DataFieldEffectEnabled);
}

void LayerPropertyTreeEffect2DWidget::ShowField(DataField field) {
    if (field == common::DataFieldEffectName)
        SetName(QString::fromStdWString(Data()->Name()));
    else if (field == common::DataFieldEffectEnabled)
        m_d->enabled->setChecked(Data()->Enabled());
}

void LayerPropertyTreeEffect2DWidget::SlotEnabledChanged(bool enabled) {
    if (enabled == Data()->Enabled())
        return;
    RunGuarded(QObject::tr("Set Effect Enabled"),
               [&] { Push(new SetDataCmd(Model(), Type(), ID(), common::DataFieldEffectEnabled, enabled)); });
}

void LayerPropertyTreeEffect2DWidget::SlotNameChanged() {
    CommitName(common::DataFieldEffectName);
}

// --- particle name rows ------------------------------------------------------------------------

namespace {

template <typename Row> void ShowName(Row& row, DataField field, DataField asked) {
    if (asked == field)
        row.SetName(QString::fromStdWString(row.Data()->Name()));
}

} // namespace

LayerPropertyTreeEmitterSystemWidget::LayerPropertyTreeEmitterSystemWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetEmitterSystem(item->ObjectID()), model, item, treeItem, treeMode, parent) {
    ConnectName(this);
}
void LayerPropertyTreeEmitterSystemWidget::ShowField(DataField field) {
    ShowName(*this, common::DataFieldEmitterSystemName, field);
}
void LayerPropertyTreeEmitterSystemWidget::SlotNameChanged() {
    CommitName(common::DataFieldEmitterSystemName);
}

LayerPropertyTreeParticleSystemWidget::LayerPropertyTreeParticleSystemWidget(const CompositionModelPtr& model,
                                                                             const common::TreeItemPtr& item,
                                                                             QTreeWidgetItem* treeItem,
                                                                             int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetParticleSystem(item->ObjectID()), model, item, treeItem, treeMode, parent) {
    ConnectName(this);
}
void LayerPropertyTreeParticleSystemWidget::ShowField(DataField field) {
    ShowName(*this, common::DataFieldParticleSystemName, field);
}
void LayerPropertyTreeParticleSystemWidget::SlotNameChanged() {
    CommitName(common::DataFieldParticleSystemName);
}

LayerPropertyTreeParticleSystemLifeTimeWidget::LayerPropertyTreeParticleSystemLifeTimeWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetParticleSystem(item->OwnerID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeDeflectorWidget::LayerPropertyTreeDeflectorWidget(const CompositionModelPtr& model,
                                                                   const common::TreeItemPtr& item,
                                                                   QTreeWidgetItem* treeItem, int treeMode,
                                                                   QWidget* parent)
    : BoundRowWidget(model->GetDeflector(item->ObjectID()), model, item, treeItem, treeMode, parent) {
    ConnectName(this);
}
void LayerPropertyTreeDeflectorWidget::ShowField(DataField field) {
    ShowName(*this, common::DataFieldDeflectorName, field);
}
void LayerPropertyTreeDeflectorWidget::SlotNameChanged() {
    CommitName(common::DataFieldDeflectorName);
}

LayerPropertyTreeForceWidget::LayerPropertyTreeForceWidget(const CompositionModelPtr& model,
                                                           const common::TreeItemPtr& item,
                                                           QTreeWidgetItem* treeItem, int treeMode,
                                                           QWidget* parent)
    : BoundRowWidget(model->GetForce(item->ObjectID()), model, item, treeItem, treeMode, parent) {
    ConnectName(this);
}
void LayerPropertyTreeForceWidget::ShowField(DataField field) {
    ShowName(*this, common::DataFieldForceName, field);
}
void LayerPropertyTreeForceWidget::SlotNameChanged() {
    CommitName(common::DataFieldForceName);
}

// --- particle type rows ------------------------------------------------------------------------

template <typename Flyweight>
TypeListRowWidget<Flyweight>::TypeListRowWidget(const ObjectPtr& object, const CompositionModelPtr& model,
                                                const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                int treeMode, QWidget* parent, DataField field,
                                                std::initializer_list<Entry> entries)
    : Base(object, model, item, treeItem, treeMode, parent), m_list(MakeList()), m_field(field) {
    for (const Entry& entry : entries)
        m_list->addItem(QObject::tr(entry.text), entry.value);
    this->RowLayout()->insertWidget(3, m_list, 0);
}

template <typename Flyweight> void TypeListRowWidget<Flyweight>::ShowField(DataField field) {
    if (field != m_field)
        return;
    common::SignalBlocker blocker(m_list);
    m_list->SetValue(int(this->Data()->Type()));
}

template <typename Flyweight> int TypeListRowWidget<Flyweight>::ChosenType() const {
    const int chosen = m_list->Value().toInt();
    return chosen == int(this->Data()->Type()) ? -1 : chosen;
}

template class TypeListRowWidget<EmitterShapeFlyweight>;
template class TypeListRowWidget<DirectionStrategyFlyweight>;
template class TypeListRowWidget<ForceStrategyFlyweight>;
template class TypeListRowWidget<ColliderFlyweight>;

namespace {

// Replaces the owner's part by a new one of kind type: the command replaces the row's object, and
// with it this row. owner() is looked up inside the guard, as it may fail.
template <typename Command, typename Part, typename OwnerOf>
void ChangeType(const CompositionModelPtr& model, int type, OwnerOf owner) {
    using Kind = decltype(std::declval<const Part&>().Type());
    RunGuarded(QObject::tr("Change Type"),
               [&] { Push(new Command(model, owner(), Part::Create(Kind(type)))); });
}

} // namespace

LayerPropertyTreeEmitterShapeWidget::LayerPropertyTreeEmitterShapeWidget(const CompositionModelPtr& model,
                                                                         const common::TreeItemPtr& item,
                                                                         QTreeWidgetItem* treeItem,
                                                                         int treeMode, QWidget* parent)
    : TypeListRowWidget(model->GetEmitterShape(item->ObjectID()), model, item, treeItem, treeMode, parent,
                        common::DataFieldEmitterShapeType,
                        {{QT_TRANSLATE_NOOP("QObject", "Point"), 0},
                         {QT_TRANSLATE_NOOP("QObject", "Circle"), 1},
                         {QT_TRANSLATE_NOOP("QObject", "Quad"), 2},
                         {QT_TRANSLATE_NOOP("QObject", "Sphere"), 3},
                         {QT_TRANSLATE_NOOP("QObject", "Cube"), 4}}) {
    connect(TypeList(), &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeEmitterShapeWidget::SlotTypeChanged);
}

void LayerPropertyTreeEmitterShapeWidget::SlotTypeChanged() {
    const int type = ChosenType();
    if (type < 0)
        return;
    const CompositionModelPtr model = Model();
    const KtID owner = TreeItem()->OwnerID();
    ChangeType<SetEmitterShapeCmd, pyrel::EmitterShape>(model, type,
                                                        [&] { return model->GetEmitterSystem(owner); });
}

LayerPropertyTreeDirectionStrategyWidget::LayerPropertyTreeDirectionStrategyWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : TypeListRowWidget(model->GetDirectionStrategy(item->ObjectID()), model, item, treeItem, treeMode,
                        parent, kDirectionTypeField,
                        {{QT_TRANSLATE_NOOP("QObject", "Cone"), 0},
                         {QT_TRANSLATE_NOOP("QObject", "Explode"), 1},
                         {QT_TRANSLATE_NOOP("QObject", "Implode"), 2},
                         {QT_TRANSLATE_NOOP("QObject", "Disc"), 3},
                         {QT_TRANSLATE_NOOP("QObject", "Random"), 4},
                         {QT_TRANSLATE_NOOP("QObject", "Target"), 5}}),
      m_system(model->GetEmitterSystem(item->OwnerID())) {
    connect(TypeList(), &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeDirectionStrategyWidget::SlotTypeChanged);
    TypeList()->installEventFilter(this);
}

bool LayerPropertyTreeDirectionStrategyWidget::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) && m_system &&
        m_system->Shape()) {
        const bool surface = m_system->Shape()->Type() != pyrel::EmitterShape::Point;
        TypeList()->SetItemVisible(QVariant(1), surface);
        TypeList()->SetItemVisible(QVariant(2), surface);
    }
    return TypeListRowWidget::eventFilter(watched, event);
}

void LayerPropertyTreeDirectionStrategyWidget::SlotTypeChanged() {
    const int type = ChosenType();
    if (type < 0)
        return;
    const pyrel::EmitterSystemPtr system = m_system;
    ChangeType<SetDirectionStrategyCmd, pyrel::DirectionStrategy>(Model(), type, [&] { return system; });
}

LayerPropertyTreeForceStrategyWidget::LayerPropertyTreeForceStrategyWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : TypeListRowWidget(model->GetForceStrategy(item->ObjectID()), model, item, treeItem, treeMode, parent,
                        kForceStrategyTypeField,
                        {{QT_TRANSLATE_NOOP("QObject", "Direction"), 0},
                         {QT_TRANSLATE_NOOP("QObject", "Attraction"), 1},
                         {QT_TRANSLATE_NOOP("QObject", "Detraction"), 2},
                         {QT_TRANSLATE_NOOP("QObject", "Turbulence"), 3}}) {
    connect(TypeList(), &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeForceStrategyWidget::SlotTypeChanged);
}

void LayerPropertyTreeForceStrategyWidget::SlotTypeChanged() {
    const int type = ChosenType();
    if (type < 0)
        return;
    const CompositionModelPtr model = Model();
    const KtID owner = TreeItem()->OwnerID();
    ChangeType<SetForceStrategyCmd, pyrel::ForceStrategy>(model, type,
                                                          [&] { return model->GetForce(owner); });
}

LayerPropertyTreeForceColliderWidget::LayerPropertyTreeForceColliderWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : TypeListRowWidget(
          model->GetCollider(item->ObjectID()), model, item, treeItem, treeMode, parent,
          common::DataFieldForceColliderType,
          {{QT_TRANSLATE_NOOP("QObject", "Global"), 0}, {QT_TRANSLATE_NOOP("QObject", "Cuboid"), 1}}) {
    connect(TypeList(), &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeForceColliderWidget::SlotTypeChanged);
}

void LayerPropertyTreeForceColliderWidget::SlotTypeChanged() {
    const int type = ChosenType();
    if (type < 0)
        return;
    const CompositionModelPtr model = Model();
    const KtID owner = TreeItem()->OwnerID();
    ChangeType<SetForceColliderCmd, pyrel::Collider>(model, type, [&] { return model->GetForce(owner); });
}

LayerPropertyTreeDeflectorColliderWidget::LayerPropertyTreeDeflectorColliderWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : TypeListRowWidget(
          model->GetCollider(item->ObjectID()), model, item, treeItem, treeMode, parent,
          common::DataFieldDeflectorColliderType,
          {{QT_TRANSLATE_NOOP("QObject", "Layer"), 2}, {QT_TRANSLATE_NOOP("QObject", "Cuboid"), 1}}) {
    connect(TypeList(), &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeDeflectorColliderWidget::SlotTypeChanged);
}

void LayerPropertyTreeDeflectorColliderWidget::SlotTypeChanged() {
    const int type = ChosenType();
    if (type < 0)
        return;
    const CompositionModelPtr model = Model();
    const KtID owner = TreeItem()->OwnerID();
    ChangeType<SetDeflectorColliderCmd, pyrel::Collider>(model, type,
                                                         [&] { return model->GetDeflector(owner); });
}

} // namespace oxel::ui::composition
