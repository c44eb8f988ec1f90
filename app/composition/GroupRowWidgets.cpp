// The list rows of a layer (masks, effects, trackers), of a particle effect (emitters, deflectors,
// forces) and of an emitter system (particle systems, mobile emitters), with their insert buttons.

#include <composition/CompositionRowWidgets.h>

#include <composition/GuardedStep.h>
#include <composition/ObjectListCommands.h>
#include <composition/SlicingAndDrops.h>

#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/ApplicationMessage.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>
#include <model/LayerQueries.h>
#include <model/MaskMetaTypes.h>
#include <model/PanelType.h>
#include <model/ParticleMetaTypes.h>
#include <model/SignalSlotController.h>
#include <propertytree/MenuUtilities.h>
#include <tracking/TrackerCommands.h>
#include <tracking/TrackingUtilities.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/Project.h>
#include <project/Tracker.h>
#include <pyrel/Particle3DEffect.h>

#include <QBoxLayout>
#include <QMenu>
#include <QMessageBox>

namespace oxel::ui::composition {

using kcore::KtID;

namespace {

// Builds the group rows that stand above lists in a layer's property tree and appends a new object
// to the list when an insert button or menu entry is used. Each row resolves its owner from the
// tree item's IDs on every call: the layer through the top-level item, an effect or emitter system
// through the owner ID. HasChildren and the insert slots therefore work from the model's present
// state, not from a stored object. Insertions are built as undo commands and handed to the shared
// command processor here, except effects, which go through InsertEffects. The slots do their model
// work inside RunGuarded under a translated step name.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

} // namespace

GroupRowWidget::GroupRowWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                               QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : NamedRowWidget(item, treeItem, treeMode, parent), m_model(model) {}

// Derives three icon files from one base name: "add_tracker" gives add_tracker.png,
// add_tracker_over.png and add_tracker_disabled.png under :/Icons/16/, so a new button needs all
// three in the resources. The button is returned unconnected, and the caller must wire up its
// click or menu.
QAbstractButton* GroupRowWidget::AddInsertButton(const QString& name, const QString& toolTip) {
    const QString base = QStringLiteral(":/Icons/16/") + name;
    QIcon icon;
    icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal);
    icon.addFile(base + QStringLiteral("_over.png"), QSize(), QIcon::Active);
    icon.addFile(base + QStringLiteral("_disabled.png"), QSize(), QIcon::Disabled);
    auto* button = new common::ToolButton(icon, common::ToolButton::NoBackground, QSize(20, 19), 1,
                                          common::BorderGreyColor());
    button->setToolTip(toolTip);
    // The button is created without a parent; adding it to the row's layout is what ties its
    // lifetime to the row.
    RowLayout()->addWidget(button, 0);
    // Only the latest button is remembered, so a second call on the same row would replace the
    // first in m_button while both stay in the layout.
    m_button = button;
    return button;
}

// Takes the object ID of the top-level item as the layer's ID, however deep this row sits below
// it. The link to that item is weak, so the result is null once the item is gone.
project::LayerPtr GroupRowWidget::Layer() const {
    const common::TreeItemPtr top = TreeItem()->TopLevelItem().lock();
    return top ? m_model->GetLayer(top->ObjectID()) : nullptr;
}

// Looks up by the row's owner ID, not by the top-level item as Layer() does, because these lists
// belong to an effect. The cast yields null when the owner is another kind of 3D effect or was not
// found.
std::shared_ptr<pyrel::Particle3DEffect> GroupRowWidget::ParticleEffect() const {
    return std::dynamic_pointer_cast<pyrel::Particle3DEffect>(m_model->GetEffect3D(TreeItem()->OwnerID()));
}

// --- masks -------------------------------------------------------------------------------------

LayerPropertyTreeMaskGroupWidget::LayerPropertyTreeMaskGroupWidget(const CompositionModelPtr& model,
                                                                   const common::TreeItemPtr& item,
                                                                   QTreeWidgetItem* treeItem, int treeMode,
                                                                   QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {}

// The null test comes first, so a row whose layer can't be resolved reports no children instead of
// reading its masks.
bool LayerPropertyTreeMaskGroupWidget::HasChildren() const {
    const project::LayerPtr layer = Layer();
    return layer && common::DataUtilities::GetLayerMasks(layer).Count() > 0;
}

void LayerPropertyTreeMaskGroupWidget::SlotInsertMask() {
    RunGuarded(tr("Insert Mask"), [&] {
        const project::LayerPtr layer = Layer();
        // The current mask count is passed as the position, which appends: with masks at 0 and 1
        // the count is 2, and the new one goes to 2. It is read at the time of the click, so
        // earlier insertions and removals are taken into account.
        Push(new InsertMaskCmd(m_model, layer, project::Mask::Create(tr("Mask").toStdWString()),
                               unsigned(common::DataUtilities::GetLayerMasks(layer).Count())));
    });
}

// --- effects -----------------------------------------------------------------------------------

LayerPropertyTreeEffect2DGroupWidget::LayerPropertyTreeEffect2DGroupWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    // setMenu belongs to QPushButton, not to the QAbstractButton that AddInsertButton returns, so
    // this relies on common::ToolButton deriving from QPushButton.
    auto* button = qobject_cast<QPushButton*>(
        AddInsertButton(QStringLiteral("add_2d_effect"), QObject::tr("Insert 2D Effect")));
    const common::OxelDocumentPtr document = model->Document();
    // The menu is built once with both video and audio effects, whatever the layer holds;
    // SlotEffectMenuShown narrows it to the layer each time it opens. Without a document it is
    // built from a null plugin manager.
    m_menu.reset(common::MenuUtilities::CreateNewEffectMenu(document ? document->GetPluginManager() : nullptr,
                                                            common::MenuUtilities::VideoEffects |
                                                                common::MenuUtilities::AudioEffects));
    // QPushButton does not take ownership of its menu, so m_menu must keep it alive for as long as
    // the button can open it. With a menu set, a press opens it, which is why the insertion hangs
    // on the menu's triggered signal and not on clicked.
    button->setMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::triggered, this, &LayerPropertyTreeEffect2DGroupWidget::SlotInsertEffect);
    // aboutToShow is emitted before the menu appears, so the entries already match the layer when
    // the user sees them.
    connect(m_menu.get(), &QMenu::aboutToShow, this,
            &LayerPropertyTreeEffect2DGroupWidget::SlotEffectMenuShown);
}

LayerPropertyTreeEffect2DGroupWidget::~LayerPropertyTreeEffect2DGroupWidget() = default;

// The row keeps ownership; the pointer is valid only while the row exists.
QMenu* LayerPropertyTreeEffect2DGroupWidget::EffectMenu() const {
    return m_menu.get();
}

bool LayerPropertyTreeEffect2DGroupWidget::HasChildren() const {
    const project::LayerPtr layer = Layer();
    return layer && common::DataUtilities::GetLayerEffects(layer).Count() > 0;
}

void LayerPropertyTreeEffect2DGroupWidget::SlotEffectMenuShown() {
    RunGuarded(tr("New Effect"), [&] {
        const project::LayerPtr layer = Layer();
        // Combines one flag per kind of content: a layer with picture but no sound gives
        // VideoEffects alone, one with both gives the same mask the menu was built with, and one
        // with neither gives 0.
        const int flags = (layer->HasVideo() ? common::MenuUtilities::VideoEffects : 0) |
                          (layer->HasAudio() ? common::MenuUtilities::AudioEffects : 0);
        common::MenuUtilities::EnableEffectActions(m_menu.get(), flags);
    });
}

void LayerPropertyTreeEffect2DGroupWidget::SlotInsertEffect(QAction* action) {
    // Entries that carry no ActionData name no plugin and are ignored before any step is started.
    if (action == nullptr || !action->data().canConvert<common::MenuUtilities::ActionData>())
        return;
    // The menu entry holds just the plugin's ID; the plugin itself is looked up again below, at
    // the time of insertion.
    const KtID plugin = action->data().value<common::MenuUtilities::ActionData>().pluginId;
    RunGuarded(tr("Insert Effect"), [&] {
        const project::LayerPtr layer = Layer();
        const common::OxelDocumentPtr document = m_model->Document();
        const auto found = document && document->GetPluginManager()
                               ? document->GetPluginManager()->PluginByID(plugin)
                               : nullptr;
        // No document, no plugin manager or an ID the manager doesn't find all end here, before an
        // effect instance is created.
        if (!found)
            return;
        // The effect travels as a QVariant in a one-element list because InsertEffects takes
        // several at once. The layer's effect count as position puts it after the existing ones.
        InsertEffects(m_model, {QVariant::fromValue(project::EffectInstance::Create(found))}, layer, {},
                      int(common::DataUtilities::GetLayerEffects(layer).Count()));
    });
}

// --- particle effect lists ---------------------------------------------------------------------

EmitterSystemGroupWidget::EmitterSystemGroupWidget(const CompositionModelPtr& model,
                                                   const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                   int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    connect(AddInsertButton(QStringLiteral("add_emitters"), QObject::tr("Insert Emitter")),
            &QAbstractButton::clicked, this, &EmitterSystemGroupWidget::SlotInsertEmitterSystem);
}

// An owner that is not a particle effect counts as having no children, since ParticleEffect()
// returns null for it.
bool EmitterSystemGroupWidget::HasChildren() const {
    const auto effect = ParticleEffect();
    return effect && effect->EmitterSystems().Count() > 0;
}

void EmitterSystemGroupWidget::SlotInsertEmitterSystem() {
    RunGuarded(tr("Insert Emitter"), [&] {
        const auto effect = ParticleEffect();
        // A new emitter starts with the point shape and goes behind the effect's existing emitter
        // systems, their count being the insert position.
        Push(new InsertEmitterSystemCmd(m_model, effect,
                                        pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point),
                                        unsigned(effect->EmitterSystems().Count())));
    });
}

DeflectorGroupWidget::DeflectorGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                           QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    connect(AddInsertButton(QStringLiteral("add_deflector"), QObject::tr("Insert Deflector")),
            &QAbstractButton::clicked, this, &DeflectorGroupWidget::SlotInsertDeflector);
}

bool DeflectorGroupWidget::HasChildren() const {
    const auto effect = ParticleEffect();
    return effect && effect->Deflectors().Count() > 0;
}

void DeflectorGroupWidget::SlotInsertDeflector() {
    RunGuarded(tr("Insert Deflector"), [&] {
        const auto effect = ParticleEffect();
        // New deflectors start as cuboids; the position is counted in the deflector list alone,
        // independent of the effect's emitters and forces.
        Push(new InsertDeflectorCmd(m_model, effect, pyrel::Deflector::Create(pyrel::Collider::Cuboid),
                                    unsigned(effect->Deflectors().Count())));
    });
}

ForceGroupWidget::ForceGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                   QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    connect(AddInsertButton(QStringLiteral("add_forces"), QObject::tr("Insert Force")),
            &QAbstractButton::clicked, this, &ForceGroupWidget::SlotInsertForce);
}

bool ForceGroupWidget::HasChildren() const {
    const auto effect = ParticleEffect();
    return effect && effect->Forces().Count() > 0;
}

void ForceGroupWidget::SlotInsertForce() {
    RunGuarded(tr("Insert Force"), [&] {
        const auto effect = ParticleEffect();
        // A new force starts with the global collider and the directional strategy, so it is not
        // created with a bounded shape such as the deflector's cuboid.
        Push(new InsertForceCmd(
            m_model, effect, pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional),
            unsigned(effect->Forces().Count())));
    });
}

LayerPropertyTreeParticleGroupWidget::LayerPropertyTreeParticleGroupWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    connect(AddInsertButton(QStringLiteral("add_particle_system"), QObject::tr("Insert Particle System")),
            &QAbstractButton::clicked, this, &LayerPropertyTreeParticleGroupWidget::SlotInsertParticleSystem);
}

// One class serves two kinds of row, the particle systems and the mobile emitters of the same
// emitter system; the item's object type decides which list is counted.
bool LayerPropertyTreeParticleGroupWidget::HasChildren() const {
    const KtID& owner = TreeItem()->OwnerID();
    // An owner missing from the index is answered with true, unlike the other rows, which report
    // no children when their owner can't be resolved. The test must stay ahead of the lookup,
    // whose result is used without a null check.
    if (!m_model->ObjectIndex().Contains(owner))
        return true;
    const pyrel::EmitterSystemPtr system = m_model->GetEmitterSystem(owner);
    return TreeItem()->ObjectType() == common::DataTypeMobileEmittersGroup
               ? system->FreeEmitters().Count() > 0
               : system->ParticleSystems().Count() > 0;
}

void LayerPropertyTreeParticleGroupWidget::SlotInsertParticleSystem() {
    RunGuarded(tr("Insert Particle System"), [&] {
        const pyrel::EmitterSystemPtr system = m_model->GetEmitterSystem(TreeItem()->OwnerID());
        // The object created and the list counted must both follow the row's type. With three
        // particle systems and one mobile emitter, a mobile emitter is inserted at 1 and a
        // particle system at 3; taking the count from the other list would give a wrong position.
        if (TreeItem()->ObjectType() == common::DataTypeMobileEmittersGroup) {
            const pyrel::ParticleSystemPtr mobile = pyrel::ParticleSystem::CreateFreeEmitters();
            // The name is set before the command is pushed, so it is part of the inserted object
            // and needs no undo step of its own. The other branch keeps the name that Create
            // gives.
            mobile->SetName(tr("Mobile Emitter").toStdWString());
            Push(new InsertParticleSystemCmd(m_model, system, mobile,
                                             unsigned(system->FreeEmitters().Count())));
        } else {
            Push(new InsertParticleSystemCmd(m_model, system, pyrel::ParticleSystem::Create(),
                                             unsigned(system->ParticleSystems().Count())));
        }
    });
}

// --- trackers ----------------------------------------------------------------------------------

TrackerGroupWidget::TrackerGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                       QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : GroupRowWidget(model, item, treeItem, treeMode, parent) {
    connect(AddInsertButton(QStringLiteral("add_tracker"), tr("Insert Tracker")), &QAbstractButton::clicked,
            this, &TrackerGroupWidget::SlotInsertTrack);
}

bool TrackerGroupWidget::HasChildren() const {
    const project::LayerPtr layer = Layer();
    return layer && common::DataUtilities::GetLayerTrackers(layer).Count() > 0;
}

// Beyond inserting, this brings up the tracking panel. The checks run before anything is created,
// so a missing project or an offline asset leaves the undo stack and the panels untouched.
void TrackerGroupWidget::SlotInsertTrack() {
    RunGuarded(tr("Insert Tracker"), [&] {
        const project::LayerPtr layer = Layer();
        const common::OxelDocumentPtr document = m_model->Document();
        const project::ProjectPtr project = m_model->Project();
        // The offline test below needs the project's assets, so without a project nothing can be
        // decided and the step ends silently.
        if (!project)
            return;
        if (common::IsLayerOffline(layer, project->Assets())) {
            common::ShowApplicationMessage(QMessageBox::Warning, this,
                                           tr("Tracker could not be created for offline asset"));
            return;
        }
        using common::TrackingUtilities;
        // The starting positions of both points and the feature and search sizes are computed from
        // the layer and the document, not fixed here.
        const project::TrackerPtr tracker = project::Tracker::Create(
            tr("Tracker").toStdWString(), TrackingUtilities::DefaultPrimaryPosition(layer, document),
            TrackingUtilities::DefaultSecondaryPosition(layer, document),
            TrackingUtilities::DefaultFeatureSize(layer, document),
            TrackingUtilities::DefaultSearchSize(layer, document));
        // Pushed before the panels are switched, so the tracker's insertion has been submitted by
        // the time the tracking panel opens.
        Push(new common::InsertTrackerCmd(m_model, tracker, layer,
                                          int(common::DataUtilities::GetLayerTrackers(layer).Count())));
        // Without a document or its signal controller the tracker is still inserted; only the
        // panel switching is skipped.
        if (const auto hub = document ? document->GetSignalSlotController() : nullptr) {
            hub->EmitOpenPanelFromType(common::PanelTypeFeatureTracking);
            emit hub->SignalSetPanelActive(common::PanelType(common::PanelTypeFeatureTracking));
            // Comes last on purpose of order: the tracking panel is opened and activated first,
            // then the layer panel is requested as the current one. Swapping the calls would leave
            // the tracking panel as the last one asked for.
            hub->EmitSetCurrentPanel(common::PanelTypeLayer);
        }
    });
}

} // namespace oxel::ui::composition
