/*
 * Carries out the commands of a composite shot's panel: it assembles the context menu, decides
 * before a showing which entries suit the selection, and turns triggered actions into changes of
 * the model. The slots lock the weakly held model, leave quietly when it is gone, collect the
 * layers concerned and pass the work to shared operations or undo commands, nearly always inside a
 * guarded call. Dialogs are opened without waiting, so the handlers in this object that answer
 * them fetch the model again. Moves by key are the one command that keeps state between calls: a
 * mover lives from the first trigger to the key's release.
 */
#include <composition/CompositionActions.h>

#include <composition/CompositeShotConversion.h>
#include <composition/CompositionActionSets.h>
#include <composition/CompositionClipboard.h>
#include <composition/CompositionModel.h>
#include <composition/CompositionPaste.h>
#include <composition/CompositionSelectionQueries.h>
#include <composition/DuplicateOperations.h>
#include <composition/GuardedStep.h>
#include <composition/KeyFrameToggling.h>
#include <composition/LayerAttributeOperations.h>
#include <composition/LayerCommands.h>
#include <composition/LayerMover.h>
#include <composition/SelectionOperations.h>
#include <composition/SlicingAndDrops.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <common/dialogs/PresetDialog.h>
#include <common/dialogs/TextSettingsDialog.h>
#include <composition/CameraSettingsDialog.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/ActionHelpers.h>
#include <kit/ModalRunners.h>
#include <kit/ScopedActionHider.h>
#include <kit/ShortcutsController.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMakers.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <propertytree/MenuUtilities.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <QLoggingCategory>
#include <QWidget>

#include <cmath>

namespace oxel::ui::composition {

namespace {

Q_LOGGING_CATEGORY(lcActions, "lorvex.composition.actions")

using T = project::LayerType;

// The data types of layers follow DataTypeAssetLayer in the order of LayerType, so the conversion
// is a plain addition: with the base at 1500, a layer type of value 3 becomes 1503. Both enums
// have to keep the same order.
common::DataType Code(T type) {
    return common::DataType(common::DataTypeAssetLayer + int(type));
}

QSet<common::DataType> Codes(std::initializer_list<T> types) {
    QSet<common::DataType> codes;
    for (T type : types)
        codes.insert(Code(type));
    return codes;
}

// The selected layers of the given kinds (1500 + their type), in selection order per kind.
QList<project::LayerPtr> SelectedLayers(const std::shared_ptr<CompositionModel>& model,
                                        std::initializer_list<T> types) {
    QList<project::LayerPtr> layers;
    for (const kcore::KtID& id : model->SelectedIds(Codes(types)))
        layers << model->GetLayer(id);
    return layers;
}

// As SelectedLayers, passing over identifiers the model no longer holds.
QList<project::LayerPtr> HeldLayers(const std::shared_ptr<CompositionModel>& model,
                                    const QList<kcore::KtID>& ids) {
    QList<project::LayerPtr> layers;
    // The index is asked before GetLayer, and the result is still tested for null. Identifiers
    // remembered by an open dialog can thus name layers deleted in the meantime; these drop out
    // and the rest keep their order.
    for (const kcore::KtID& id : ids)
        if (model->ObjectIndex().Contains(id))
            if (const project::LayerPtr layer = model->GetLayer(id))
                layers << layer;
    return layers;
}

// The kinds are listed by hand. A new layer type has to be added here, or the visibility, blend
// mode, parent and playhead commands will pass over its layers.
QList<project::LayerPtr> AllSelectedLayers(const std::shared_ptr<CompositionModel>& model) {
    return SelectedLayers(model, {T::AssetLayer, T::Effect3DLayer, T::CameraLayer, T::LightLayer,
                                  T::GradeLayer, T::PointLayer, T::TextLayer});
}

// The kinds that the fit and centre commands act on. Cameras, lights, points and 3D effect layers
// in the same selection are left as they are.
QList<project::LayerPtr> PictureLayers(const std::shared_ptr<CompositionModel>& model) {
    return SelectedLayers(model, {T::AssetLayer, T::GradeLayer, T::TextLayer});
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

int FrameCount(const std::shared_ptr<CompositionModel>& model) {
    return model->Composition()->Settings().FrameCount();
}

// Checks the entry of the group whose data is value; none when no entry has it.
void Mark(const QList<QAction*>& entries, common::TreeItem::Control control, const QVariant& value) {
    // setChecked does not emit triggered, so marking an entry while the menu is prepared does not
    // run the entry's command.
    if (QAction* entry = common::FindActionByData(entries, control, value))
        entry->setChecked(true);
}

// The value every layer shares, or an empty QVariant when they differ.
template <class Read> QVariant Shared(const QList<project::LayerPtr>& layers, Read read) {
    // An empty list gives the same answer as layers that differ. Blend modes 2 and 2 give 2; 2, 2
    // and 4 give an empty QVariant, because the third differs from the first.
    if (layers.isEmpty())
        return {};
    const QVariant first = read(layers.first());
    for (const project::LayerPtr& layer : layers)
        if (read(layer) != first)
            return {};
    return first;
}

} // namespace

// The tolerance is relative: the difference may be at most 0.00001 of the smaller magnitude. 100
// and 100.0005 count as equal (0.0005 against 0.001), 100 and 100.01 do not. Zero offers no scale
// for such a tolerance, so when either value is zero only exact equality counts.
bool IsNearlyEqual(float a, float b) {
    const float difference = std::fabs(a - b);
    const float smaller = std::min(std::fabs(a), std::fabs(b));
    if (a == 0.0f || b == 0.0f)
        return a == b;
    return double(difference) <= 0.00001 * double(smaller);
}

struct CompositionActions::Private {
    explicit Private(const ActionSetContext& context)
        : model(context.model), panel(context.panel), tools(context), layers(context), keyFrames(context),
          operations(context), presets(context) {}

    // Weak, because the model owns the actions object: a shared pointer back would keep both alive
    // for good. The pointer is locked in Model() alone, and a null result there means that the
    // model is gone.
    std::weak_ptr<CompositionModel> model;
    // Used as the parent of the dialogs and not owned here.
    QWidget* panel;
    // Declared before the sets and therefore destroyed after them: their submenus go first, and
    // the menu actions leave this menu as they are deleted.
    QMenu contextMenu;
    ToolActions tools;
    LayerActions layers;
    KeyFrameActions keyFrames;
    OperationActions operations;
    PresetActions presets;
    QAction* jumpToTime = nullptr;
    // Addressed by index so that each kind of row can show just the dividers it needs: 0 follows
    // New Layer, 1 precedes the editing entries, 2 precedes Reset, 3 precedes Properties and
    // Interpolation.
    QAction* separators[4] = {};
    // The move by key under way; empty between holds.
    std::unique_ptr<LayerMover> move;
};

std::shared_ptr<CompositionActions> CompositionActions::Create(const std::shared_ptr<CompositionModel>& model,
                                                               QWidget* panel, const kcore::KtID& scope) {
    return std::make_shared<CompositionActions>(model, panel, scope);
}

CompositionActions::CompositionActions(const std::shared_ptr<CompositionModel>& model, QWidget* panel,
                                       const kcore::KtID& scope)
    // Owned by the model's shared pointer alone: a widget parent would delete it a second time.
    : QObject(nullptr) {
    common::RegisterDataMetaTypes();
    // A missing model or document is tolerated: the controller is then null, and registering an
    // action skips its shortcut.
    const common::OxelDocumentPtr document = model ? model->Document() : nullptr;
    const auto shortcuts = document ? document->GetShortcutsController() : nullptr;
    // The context is needed only while the sets are built. None of them stores it, so the raw
    // pointer to the controller does not outlast this constructor.
    const ActionSetContext context{model, panel, scope, this, shortcuts.get()};
    d = std::make_unique<Private>(context);

    d->jumpToTime = context.Make(QString(), QIcon(), this, 1006, true);
    connect(d->jumpToTime, &QAction::triggered, this, &CompositionActions::SignalJumpToTime);
    for (QAction*& separator : d->separators) {
        separator = new QAction(this);
        separator->setSeparator(true);
    }
    LayerActions& l = d->layers;
    OperationActions& o = d->operations;
    // This is the final order of the menu. Preparing it later changes only what is visible,
    // enabled or checked, so an entry has to be in this list to be offered for any kind of row.
    d->contextMenu.addActions({l.newLayerMenu.menuAction(),
                               d->separators[0],
                               l.blendMenu.menuAction(),
                               l.optionsMenu.menuAction(),
                               l.dimensionMenu.menuAction(),
                               l.transformMenu.menuAction(),
                               l.parentMenu.menuAction(),
                               l.effectsMenu->menuAction(),
                               d->separators[1],
                               o.cut,
                               o.copy,
                               o.paste,
                               o.duplicate,
                               l.makeCompositeShot,
                               l.alignToPlayhead,
                               d->presets.createPreset,
                               d->presets.create3DPreset,
                               d->separators[2],
                               o.reset,
                               o.remove,
                               o.rename,
                               d->separators[3],
                               l.properties,
                               d->keyFrames.interpolationMenu.menuAction()});
}

// When the object goes away while a key is still held, no release will reach it, so the move under
// way is committed here. An exception must not leave a destructor, as that would end the program,
// so a failure is only logged.
CompositionActions::~CompositionActions() {
    if (d->move) {
        try {
            d->move->Commit();
        } catch (const std::exception& e) {
            qCWarning(lcActions) << "move by key not committed:" << e.what();
        }
    }
}

std::shared_ptr<CompositionModel> CompositionActions::Model() const {
    return d->model.lock();
}

QActionGroup* CompositionActions::InsertLayerGroup() const {
    return d->layers.newLayerGroup;
}

QActionGroup* CompositionActions::ToolModeGroup() const {
    return d->tools.group;
}

QAction* CompositionActions::SnapAction() const {
    return d->tools.snap;
}

QAction* CompositionActions::CutAction() const {
    return d->operations.cut;
}

QAction* CompositionActions::CopyAction() const {
    return d->operations.copy;
}

QAction* CompositionActions::PasteAction() const {
    return d->operations.paste;
}

QAction* CompositionActions::SelectAllAction() const {
    return d->operations.selectAll;
}

QList<QAction*> CompositionActions::PanelActions() const {
    return d->tools.Actions() + d->layers.Actions() + d->keyFrames.Actions() + d->operations.Actions()
           << d->jumpToTime;
}

QList<QAction*> CompositionActions::SuspendedWhileTyping() const {
    return d->tools.SuspendedWhileTyping() + d->layers.SuspendedWhileTyping() +
           d->keyFrames.SuspendedWhileTyping() + d->operations.SuspendedWhileTyping() +
           d->presets.SuspendedWhileTyping();
}

// Takes over a mode that was set elsewhere. setChecked moves the mark without emitting triggered,
// so SlotSetToolMode does not run and set the mode on the model again.
void CompositionActions::SyncToolMode(int mode) {
    if (mode == common::CompositionToolSelection)
        d->tools.selection->setChecked(true);
    else if (mode == common::CompositionToolHand)
        d->tools.hand->setChecked(true);
}

void CompositionActions::SyncSnapMode(int mode) {
    // Any value other than on and off leaves the button as it is.
    if (mode == project::SnapMode_On || mode == project::SnapMode_Off)
        d->tools.snap->setChecked(mode == project::SnapMode_On);
}

QMenu* CompositionActions::ContextMenu() const {
    return &d->contextMenu;
}

// --- context menu --------------------------------------------------------------------------------

void CompositionActions::ShowContextMenu(int type, const std::shared_ptr<common::TreeItem>& row,
                                         const QPoint& globalPosition) {
    // Kept in a local variable so that it lives until the menu has closed. It stays null when the
    // model is gone or the selection has nothing to offer for this kind of row, and then no menu
    // opens.
    std::unique_ptr<PreparedMenu> prepared;
    if (!RunGuarded(tr("Context Menu"), [&] { prepared = PrepareContextMenu(type, row); }) || !prepared)
        return;
    // The chosen entry's own connection does the work.
    common::ExecMenu(d->contextMenu, globalPosition);
}

std::unique_ptr<CompositionActions::PreparedMenu>
CompositionActions::PrepareContextMenu(int type, const std::shared_ptr<common::TreeItem>& row) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return nullptr;
    OperationActions& o = d->operations;
    LayerActions& l = d->layers;
    // Made before the first entry is shown: it receives the menu's whole action list, while the
    // branches below only switch entries on.
    auto prepared =
        std::make_unique<PreparedMenu>(QList<QAction*>{o.paste, o.reset, o.cut}, d->contextMenu.actions());
    // Visibility follows the kind of the clicked row, enabling follows the present state. Paste
    // can therefore be visible but grey, and the same goes for Reset and Cut.
    o.paste->setEnabled(CanPaste(model, row));
    o.reset->setEnabled(CanReset(model));
    o.cut->setEnabled(CanCut(model));
    const auto show = [](std::initializer_list<QAction*> entries) {
        for (QAction* entry : entries)
            entry->setVisible(true);
    };
    const auto selected = [&](int kind) { return model->SelectedIds({common::DataType(kind)}); };
    QAction* const* s = d->separators;

    using namespace common;
    if (type == DataTypeNone) { // the shot itself, or empty timeline space
        show({l.newLayerMenu.menuAction(), s[0], o.paste});
    } else if (IsLayerType(type)) {
        // The selection may name only layers that the model no longer holds. Leaving here lets
        // PrepareLayerMenu count on at least one layer.
        if (HeldLayers(model, model->SelectedIds(LayerTypes())).isEmpty())
            return nullptr;
        PrepareLayerMenu(type);
    } else if (CodeIn(type, {DataTypeMask,
                             DataTypeEmitterSystem,
                             DataTypeParticleSystem,
                             {DataTypeDeflector, DataTypeFreeParticleSystem},
                             DataTypeVisualEffect,
                             DataTypeAudioEffect})) {
        const QList<kcore::KtID> ids = selected(type);
        if (ids.isEmpty())
            return nullptr;
        // Only selected objects of the clicked kind are counted: with one mask and two effects
        // selected, a click on the mask still offers Rename, a click on one of two selected
        // effects of the same kind does not.
        if (ids.size() == 1)
            o.rename->setVisible(true);
        show({s[1], o.cut, o.copy, o.paste, o.duplicate, s[2], o.reset, o.remove});
        if (type == DataTypeVisualEffect || type == DataTypeAudioEffect)
            d->presets.createPreset->setVisible(true);
    } else if (CodeIn(type, {DataTypeEmitterShape,
                             DataTypeDirectionStrategy,
                             {DataTypeDeflectorCollider, DataTypeForceStrategy},
                             DataTypeTrackingPoint,
                             DataTypePropertyGroup})) {
        show({o.reset});
    } else if (CodeIn(type, {{DataTypeMasksGroup, DataTypeMobileEmittersGroup}})) {
        show({o.paste});
    } else if (type == DataTypePropertyRow) {
        show({o.cut, o.copy, o.paste, s[2], o.reset});
    } else if (type == DataTypeKeyFrame) {
        show({o.cut, o.copy, o.paste, s[2], o.remove});
        const int control = row ? int(row->ControlType()) : 0;
        // Paths and switches keep their key frames' interpolation.
        if (control != TreeItem::ControlHiddenSwitch && control != TreeItem::ControlSwitch)
            show({s[3], d->keyFrames.interpolationMenu.menuAction()});
    } else if (type == DataTypeTracker) {
        const QList<kcore::KtID> ids = selected(type);
        if (ids.isEmpty())
            return nullptr;
        if (ids.size() == 1)
            o.rename->setVisible(true);
        show({s[1], o.remove});
    } else {
        // A kind of row without a branch gets no menu. The prepared object is destroyed on the way
        // out, as in the other early returns.
        return nullptr;
    }
    return prepared;
}

// Expects a live model and at least one held layer, both checked by PrepareContextMenu. The
// clicked type decides only about the 3D preset, the last separator and Properties; the rest
// follows from the types and values of the selected layers.
void CompositionActions::PrepareLayerMenu(int type) {
    const std::shared_ptr<CompositionModel> model = Model();
    LayerActions& l = d->layers;
    OperationActions& o = d->operations;
    QAction* const* s = d->separators;
    const QList<kcore::KtID> ids = model->SelectedIds(LayerTypes());
    const QList<project::LayerPtr> all = HeldLayers(model, ids);
    const auto only = [&](std::initializer_list<T> types) {
        QList<project::LayerPtr> layers;
        for (const project::LayerPtr& layer : all)
            if (std::find(types.begin(), types.end(), layer->Type()) != types.end())
                layers << layer;
        return layers;
    };
    // Each list holds the layers that one group of entries can act on. A camera alone is in none
    // of the three, so Blend, Dimension, Effects and Motion Blur stay away, while Options and
    // Parent are still offered.
    const QList<project::LayerPtr> blendable = only({T::AssetLayer, T::GradeLayer, T::TextLayer});
    const QList<project::LayerPtr> dimensional =
        only({T::AssetLayer, T::GradeLayer, T::PointLayer, T::TextLayer});
    const QList<project::LayerPtr> blurrable =
        only({T::AssetLayer, T::Effect3DLayer, T::GradeLayer, T::TextLayer});
    const bool single = all.size() == 1;
    // An empty QVariant converts to false, so layers that differ show an unchecked entry. The next
    // click checks it and thereby switches the attribute on for the whole selection.
    const auto check = [](QAction* entry, const QVariant& value) { entry->setChecked(value.toBool()); };
    const auto dimensions = [](const project::LayerPtr& layer) { return QVariant(int(layer->Dimensions())); };

    // One camera among the selected layers is enough to withdraw the conversion.
    l.makeCompositeShot->setVisible(only({T::CameraLayer}).isEmpty());

    // Clears the mark left from the last showing. A mode is marked again only if the layers agree
    // on one; otherwise this hidden entry stays checked and the menu shows no mark.
    l.noBlend->setChecked(true);
    // Layers unrolled in 3D do not count for blending. If they are the only blendable ones, the
    // menu is not offered; otherwise the others decide the mark: an unrolled layer with mode 4
    // beside a 2D layer with mode 2 marks Add.
    QList<project::LayerPtr> flat;
    for (const project::LayerPtr& layer : blendable)
        if (layer->Dimensions() != project::LayerDimensions::Unrolled3D)
            flat << layer;
    if (!flat.isEmpty()) {
        l.blendMenu.menuAction()->setVisible(true);
        const QVariant blend =
            Shared(flat, [](const project::LayerPtr& x) { return QVariant(int(x->BlendMode())); });
        if (blend.isValid())
            Mark(l.noBlend->actionGroup()->actions(), common::TreeItem::ControlInteger, blend);
    }

    l.optionsMenu.menuAction()->setVisible(true);
    l.motionBlur->setVisible(!blurrable.isEmpty());
    check(l.visible, Shared(all, [](const project::LayerPtr& x) { return QVariant(x->IsVisible()); }));
    check(l.motionBlur,
          Shared(all, [](const project::LayerPtr& x) { return QVariant(x->IsMotionBlurEnabled()); }));

    l.dimensionMenu.menuAction()->setVisible(!dimensional.isEmpty());
    l.noDimension->setChecked(true);
    if (!dimensional.isEmpty()) {
        const QList<QAction*> entries = l.noDimension->actionGroup()->actions();
        // 3D Unrolled is offered as soon as one selected layer shows a nested composite shot. The
        // cast to AssetLayer is valid only because the type is tested first in the same condition.
        bool nested = false;
        for (const project::LayerPtr& layer : all)
            nested = nested || (layer->Type() == T::AssetLayer &&
                                static_cast<const project::AssetLayer&>(*layer).AssetType() ==
                                    project::AssetType::CompositionAsset);
        entries.last()->setVisible(nested);
        const QVariant value = Shared(all, dimensions);
        if (value.isValid())
            Mark(entries, common::TreeItem::ControlInteger, value);
    }

    l.effectsMenu->menuAction()->setVisible(!blendable.isEmpty());

    l.parentMenu.menuAction()->setVisible(true);
    QList<kcore::KtID> held;
    for (const project::LayerPtr& layer : all)
        held << layer->ID();
    // The shot's layers may have changed since the last showing, so the entries are made anew. The
    // mark has to be set afterwards, on the new entries, because the old ones are gone from the
    // group.
    l.RebuildParentMenu(model, held);
    const QVariant parent =
        Shared(all, [](const project::LayerPtr& x) { return QVariant::fromValue(x->ParentLayerID()); });
    if (parent.isValid()) {
        // "None" carries the empty identifier, the parent of a layer without one.
        for (QAction* entry : l.parentGroup->actions())
            if (entry->data().value<kcore::KtID>() == parent.value<kcore::KtID>()) {
                entry->setChecked(true);
                break;
            }
    }

    for (QAction* entry :
         {s[0], s[1], o.cut, o.copy, o.paste, o.duplicate, l.alignToPlayhead, s[2], o.reset, o.remove})
        entry->setVisible(true);
    o.rename->setVisible(single);
    d->presets.create3DPreset->setVisible(single && type == common::DataType3DEffectLayer);
    // These are the three kinds for which SlotSetProperties has a dialog. That slot handles one
    // layer, hence the entry appears only for a single selection.
    if (type == common::DataTypeAssetLayer || type == common::DataTypeCameraLayer ||
        type == common::DataTypeTextLayer) {
        s[3]->setVisible(single);
        l.properties->setVisible(single);
    }
}

// --- selection operations ------------------------------------------------------------------------

void CompositionActions::SlotResetSelection() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Reset Selection"), [&] { ResetSelection(model); });
}

void CompositionActions::SlotRemoveSelection() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RemoveSelectionAsked(model);
}

void CompositionActions::SlotCutSelection() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Cut"), [&] { CutSelection(model); });
}

void CompositionActions::SlotCopySelection() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Copy"), [&] { CopySelection(model); });
}

void CompositionActions::SlotPaste() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Paste"), [&] { PasteClipboard(model); });
}

void CompositionActions::SlotSelectAll() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Select All"), [&] { SelectAll(model); });
}

void CompositionActions::SlotDuplicateSelection() {
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuarded(tr("Duplicate"), [&] { DuplicateSelection(model); });
}

void CompositionActions::ToggleKeyFrames() {
    // The qualified name reaches the free function. The bare name would find this member function,
    // which takes no model.
    if (const std::shared_ptr<CompositionModel> model = Model())
        oxel::ui::composition::ToggleKeyFrames(model);
}

// --- new layers and settings ---------------------------------------------------------------------

void CompositionActions::SlotInsertLayer(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    // Each layer is a step of its own; a failure before the first (a window that cannot be made)
    // is shown all the same.
    RunGuarded(tr("Insert Layer"), [&] {
        const project::CompositionAssetPtr shot = model->Composition();
        // Reports whether the step succeeded, which the light case needs to know. With setEnd the
        // layer is stretched to the shot's frame count; a camera keeps the end it was created
        // with.
        const auto insert = [&](const project::LayerPtr& layer, bool setEnd) {
            return RunGuardedStep(tr("Insert Layer"), [&] {
                if (setEnd)
                    layer->SetEndFrame(FrameCount(model));
                Push(new InsertLayerCmd(model, layer, 0));
            });
        };
        switch (common::EnumFromVariant<project::LayerType>(action->data())) {
        case int(T::AssetLayer): {
            auto* dialog = new common::PlaneSettingsDialog(model->Project(), nullptr, d->panel);
            // open() returns at once, so the layer is made later, when the dialog reports its
            // result. InsertSolidAsset therefore runs outside this guarded call and brings its
            // own; the text dialog below works the same way.
            connect(
                dialog, &common::PlaneSettingsDialog::SignalFinished, this,
                [this](const kcore::KtID&, const common::SolidAssetInfo& info) { InsertSolidAsset(info); });
            dialog->open();
            break;
        }
        case int(T::CameraLayer):
            insert(common::CreateNewCameraLayer(shot, 17.72f, 100.0f), false);
            break;
        case int(T::LightLayer):
            // The camera goes in first and as a separate step, so one undo afterwards takes back
            // only the light. If the user cancels or the camera fails, the return keeps the light
            // out as well.
            if (!shot->Is3D()) {
                const QMessageBox::StandardButton answer =
                    common::AskQuestion(PromptParent(model),
                                        tr("To create this light layer you need to add a camera.\n\nDo you "
                                           "want to add a camera?"),
                                        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
                // No light without the camera it needs.
                if (answer != QMessageBox::Yes ||
                    !insert(common::CreateNewCameraLayer(shot, 17.72f, 100.0f), false))
                    return;
            }
            insert(common::CreateLightLayer(tr("New Light"), project::LightLayer::Point), true);
            break;
        case int(T::GradeLayer):
            insert(common::CreateGradeLayer(tr("New Grade"), shot->Width(), shot->Height()), true);
            break;
        case int(T::PointLayer):
            insert(common::CreatePointLayer(tr("New Point")), true);
            break;
        case int(T::TextLayer): {
            auto* dialog = new common::TextSettingsDialog(model->Project(), nullptr, d->panel, 0, 0);
            connect(dialog, &common::TextSettingsDialog::SignalFinished, this,
                    [this](const common::TextLayerInfo& info) { InsertTextLayer(info); });
            dialog->open();
            break;
        }
        default:
            break;
        }
    });
}

void CompositionActions::SlotInsertSolidAsset(const kcore::KtID&, common::SolidAssetInfo assetInfo) {
    InsertSolidAsset(assetInfo);
}

void CompositionActions::InsertSolidAsset(const common::SolidAssetInfo& info) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const project::SolidAssetPtr asset =
        project::SolidAsset::Create(info.name, info.color, info.width, info.height, info.pixelAspectRatio);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
    RunGuardedStep(tr("Insert Layer ('%1')").arg(QString::fromStdWString(layer->Name())), [&] {
        // The asset goes into the project before the layer that refers to it. Both commands are
        // pushed within one guarded step, so they belong together.
        Push(new InsertAssetCmd(model, asset));
        // The length is read now and not when the dialog was opened, so a shot whose length has
        // changed in between gives the layer the current end.
        layer->SetEndFrame(FrameCount(model));
        Push(new InsertLayerCmd(model, layer, 0));
    });
}

void CompositionActions::SlotInsertTextLayer(common::TextLayerInfo textInfo) {
    InsertTextLayer(textInfo);
}

void CompositionActions::InsertTextLayer(const common::TextLayerInfo& info) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    RunGuardedStep(tr("Insert Layer"), [&] {
        // The conversion to int drops the fraction: a width of 640.7 gives a text layer 640 wide.
        const project::TextLayerPtr layer = common::CreateTextLayer(
            tr("New Text"), model->TextJustification(), int(info.width), int(info.height));
        layer->SetEndFrame(FrameCount(model));
        Push(new InsertLayerCmd(model, layer, 0));
    });
}

// Opens the dialog for the first selected layer that has one. Camera and text dialogs report back
// to this object, which edits the layer; the dialogs for an asset report to the document's signal
// controller, since the asset belongs to the project and not to the layer.
void CompositionActions::SlotSetProperties() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    RunGuarded(tr("Properties"), [&] {
        const QList<project::LayerPtr> layers =
            HeldLayers(model, model->SelectedIds(Codes({T::AssetLayer, T::CameraLayer, T::TextLayer})));
        if (layers.isEmpty())
            return;
        const project::LayerPtr& layer = layers.first();
        // The handlers capture the identifier and not the layer. The layer may be removed while
        // the dialog is open, and the commit methods look it up again before they touch it.
        const kcore::KtID id = layer->ID();
        const project::ProjectPtr project = model->Project();
        const common::OxelDocumentPtr document = model->Document();
        const auto hub = document ? document->GetSignalSlotController() : nullptr;
        using Hub = common::SignalSlotController;
        switch (layer->Type()) {
        case T::CameraLayer: {
            auto* dialog = new common::CameraSettingsDialog(
                std::static_pointer_cast<project::CameraLayer>(layer), d->panel);
            connect(dialog, &common::CameraSettingsDialog::SignalFinished, this,
                    [this, id](const common::CameraLayerInfo& info) { CommitCameraFields(id, info); });
            dialog->open();
            break;
        }
        case T::TextLayer: {
            auto* dialog = new common::TextSettingsDialog(
                project, std::static_pointer_cast<project::TextLayer>(layer), d->panel, 0, 0);
            connect(dialog, &common::TextSettingsDialog::SignalFinished, this,
                    [this, id](const common::TextLayerInfo& info) { CommitTextFields(id, info); });
            dialog->open();
            break;
        }
        case T::AssetLayer: {
            const project::AssetPtr asset =
                project->Assets().GetByID(static_cast<const project::AssetLayer&>(*layer).AssetID());
            // Without the signal controller nobody would receive the dialog's result, so none is
            // opened.
            if (!asset || !hub)
                return;
            QDialog* dialog = nullptr;
            switch (asset->Type()) {
            case project::AssetType::MediaAsset: {
                const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
                // Media with any status but 0 gets no dialog; the image case applies the same test
                // to its own status.
                if (int(media->MediaFileStatus()) != 0)
                    return;
                auto* window = new common::MediaSettingsDialog(media, project, document, 0, 0, d->panel);
                connect(window, &common::MediaSettingsDialog::SignalFinished, hub.get(),
                        &Hub::SignalUpdateMediaSettings);
                dialog = window;
                break;
            }
            case project::AssetType::ImageAsset: {
                const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
                if (int(image->Status()) != 0)
                    return;
                auto* window = new common::ImageSettingsDialog(image, project, document, 0, 0, d->panel);
                connect(window, &common::ImageSettingsDialog::SignalFinished, hub.get(),
                        &Hub::SignalUpdateImageSettings);
                dialog = window;
                break;
            }
            case project::AssetType::SolidAsset: {
                auto* window = new common::PlaneSettingsDialog(
                    project, std::static_pointer_cast<project::SolidAsset>(asset), d->panel);
                connect(window, &common::PlaneSettingsDialog::SignalFinished, hub.get(),
                        &Hub::SignalUpdatePlaneSettings);
                dialog = window;
                break;
            }
            case project::AssetType::CompositionAsset: {
                auto* window = new common::CompositionSettingsDialog(project, asset, true, d->panel);
                connect(window, &common::CompositionSettingsDialog::SignalFinished, hub.get(),
                        &Hub::SignalUpdateCompositionSettings);
                dialog = window;
                break;
            }
            default:
                return;
            }
            // The pointer is set here: each case of the inner switch has either assigned it or
            // returned.
            dialog->open();
            break;
        }
        default:
            break;
        }
    });
}

void CompositionActions::SlotCommitCameraFields(common::CameraLayerInfo cameraInfo) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    // The caller names no camera, so the first one selected at this moment is edited. The
    // properties dialog goes past this slot and names its own camera.
    const QList<project::LayerPtr> cameras = HeldLayers(model, model->SelectedIds(Codes({T::CameraLayer})));
    if (!cameras.isEmpty())
        CommitCameraFields(cameras.first()->ID(), cameraInfo);
}

void CompositionActions::CommitCameraFields(const kcore::KtID& cameraId,
                                            const common::CameraLayerInfo& info) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const QList<project::LayerPtr> held = HeldLayers(model, {cameraId});
    // The type is checked again because the static cast below relies on it.
    if (held.isEmpty() || held.first()->Type() != T::CameraLayer)
        return;
    const auto camera = std::static_pointer_cast<project::CameraLayer>(held.first());
    // Confirming the dialog without a change pushes nothing, which avoids an empty undo step. The
    // comparison allows for rounding in the fields: a near clip of 17.72 that comes back as
    // 17.7201 counts as unchanged, since 0.0001 is below the tolerance of about 0.00018.
    if (info.name == camera->Name() && IsNearlyEqual(info.nearClip, camera->NearClip()) &&
        IsNearlyEqual(info.farClip, camera->FarClip()))
        return;
    RunGuarded(tr("Camera Properties"), [&] { Push(new EditCameraLayerCmd(model, camera, info)); });
}

void CompositionActions::SlotCommitTextFields(common::TextLayerInfo textInfo) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const QList<project::LayerPtr> texts = HeldLayers(model, model->SelectedIds(Codes({T::TextLayer})));
    if (!texts.isEmpty())
        CommitTextFields(texts.first()->ID(), textInfo);
}

void CompositionActions::CommitTextFields(const kcore::KtID& textId, const common::TextLayerInfo& info) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const QList<project::LayerPtr> held = HeldLayers(model, {textId});
    if (held.isEmpty() || held.first()->Type() != T::TextLayer)
        return;
    const auto text = std::static_pointer_cast<project::TextLayer>(held.first());
    // Width and height alone decide whether there is something to do; if both are nearly equal to
    // the layer's, no command is pushed.
    if (IsNearlyEqual(info.width, text->Width()) && IsNearlyEqual(info.height, text->Height()))
        return;
    RunGuarded(tr("Text Properties"), [&] { Push(new EditTextLayerCmd(model, text, info)); });
}

void CompositionActions::SlotShowCompositionSettings() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const common::OxelDocumentPtr document = model->Document();
    const auto hub = document ? document->GetSignalSlotController() : nullptr;
    if (!hub)
        return;
    RunGuarded(tr("Properties"), [&] {
        auto* dialog =
            new common::CompositionSettingsDialog(model->Project(), model->Composition(), true, d->panel);
        // Connected signal to signal: the result goes to the document's controller, and this
        // object takes no part in applying it.
        connect(dialog, &common::CompositionSettingsDialog::SignalFinished, hub.get(),
                &common::SignalSlotController::SignalUpdateCompositionSettings);
        dialog->open();
    });
}

void CompositionActions::SlotInsertEffect(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    const QVariant data = action->data();
    // value() would quietly return a default-made ActionData for an entry that carries something
    // else, so the exact type is tested first.
    if (data.metaType() != QMetaType::fromType<common::MenuUtilities::ActionData>())
        return;
    const common::OxelDocumentPtr document = model->Document();
    const auto plugins = document ? document->GetPluginManager() : nullptr;
    const auto plugin =
        plugins ? plugins->PluginByID(data.value<common::MenuUtilities::ActionData>().pluginId) : nullptr;
    // Covers a missing document, a missing plugin manager and an identifier that finds no plugin;
    // no step is opened for any of them.
    if (!plugin)
        return;
    RunGuardedStep(tr("Insert Effect(s)"), [&] {
        // The targets are the selected asset, grade and text layers, the same kinds for which
        // PrepareLayerMenu offers the effects menu.
        const project::EffectInstancePtr effect = project::EffectInstance::Create(plugin);
        InsertEffects(model, {QVariant::fromValue(effect)}, nullptr,
                      model->SelectedIds(Codes({T::AssetLayer, T::GradeLayer, T::TextLayer})), 0);
    });
}

void CompositionActions::SlotStressTest() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    RunGuardedStep(tr("Stress Test"), [&] {
        const project::CompositionAssetPtr shot = model->Composition();
        // Adds 10 grade layers with 5 masks each, 50 masks in all, within one step. The masks are
        // added before the layer is pushed, so they need no commands of their own.
        for (unsigned i = 0; i < 10; ++i) {
            const project::GradeLayerPtr grade =
                common::CreateGradeLayer(tr("New Grade"), shot->Width(), shot->Height());
            grade->SetEndFrame(FrameCount(model));
            for (int m = 0; m < 5; ++m)
                grade->AddMask(project::Mask::Create(L"New Mask"));
            Push(new InsertLayerCmd(model, grade, i));
        }
    });
}

// --- make composite shot and presets -------------------------------------------------------------

void CompositionActions::SlotConvertToComposition() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const QList<project::LayerPtr> layers = HeldLayers(model, model->SelectedIds(LayerTypes()));
    if (layers.isEmpty())
        return;
    // The identifiers are fixed when the dialog opens, so a selection changed in the meantime does
    // not alter what is converted. Layers deleted by then are dropped in the handler, and if none
    // is left nothing happens.
    QList<kcore::KtID> ids;
    for (const project::LayerPtr& layer : layers)
        ids << layer->ID();
    auto* dialog = new common::ConvertToCompositionDialog(
        ProposedCompositeShotName(model, ids), int(layers.first()->Type()), common::DataTypeCompositionAsset,
        layers.size() > 1, d->panel);
    connect(dialog, &common::ConvertToCompositionDialog::SignalConvertLayerToComp, this,
            [this, ids](const QString& name, int32_t source, int32_t attributes) {
                const std::shared_ptr<CompositionModel> model = Model();
                if (!model)
                    return;
                QList<kcore::KtID> held;
                for (const project::LayerPtr& layer : HeldLayers(model, ids))
                    held << layer->ID();
                if (!held.isEmpty())
                    ConvertLayers(model, held, name, source, attributes);
            });
    dialog->open();
}

void CompositionActions::SlotConvertLayerToComp(QString newCompName, int32_t convertFromType,
                                                int32_t convertAttributesType) {
    // Converts whatever is selected at the time of the call, whereas the dialog opened above
    // remembers its layers.
    if (const std::shared_ptr<CompositionModel> model = Model())
        ConvertLayers(model, model->SelectedIds(LayerTypes()), newCompName, convertFromType,
                      convertAttributesType);
}

void CompositionActions::ConvertLayers(const std::shared_ptr<CompositionModel>& model,
                                       const QList<kcore::KtID>& ids, const QString& name, int32_t source,
                                       int32_t attributes) {
    // Declared outside the guarded call, so that it stays null when the conversion fails. The
    // memory check and the opening of the shot are then skipped.
    project::CompositionAssetPtr shot;
    RunGuarded(tr("Make Composite Shot"), [&] {
        shot = ConvertLayersToComposition(model, model->Composition(), ids, name, source, attributes);
    });
    const common::OxelDocumentPtr document = model->Document();
    if (!shot || !document)
        return;
    // The new shot stays and opens even where the card cannot hold its frames: the check warns.
    document->CheckVideoMemory(shot->Settings().Width(), shot->Settings().Height(), true);
    if (const auto hub = document->GetSignalSlotController())
        hub->EmitOpenComposition(shot->ID());
}

void CompositionActions::SlotCreate2DPreset() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    QList<QVariant> effects;
    RunGuarded(tr("Create Preset"), [&] {
        for (int kind : {1900, 1901}) // visual effects before audio effects
            for (const kcore::KtID& id : model->SelectedIds({common::DataType(kind)}))
                if (model->ObjectIndex().Contains(id))
                    effects << QVariant::fromValue(model->GetEffectInstance(id));
    });
    if (effects.isEmpty())
        return;
    // The dialog hands the effects back with its finished signal, so the selection may change
    // while it is open without altering the preset.
    auto* dialog = new common::PresetDialog(effects, d->panel);
    connect(dialog, &common::PresetDialog::SignalFinished, this,
            &CompositionActions::SlotPresetDialogFinished);
    dialog->open();
}

void CompositionActions::SlotCreate3DPreset() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    const QList<project::LayerPtr> layers = HeldLayers(model, model->SelectedIds(Codes({T::Effect3DLayer})));
    if (layers.isEmpty())
        return;
    // Only the first selected 3D effect layer goes into the preset. It is wrapped in a list so
    // that both kinds of preset can share the dialog and SlotPresetDialogFinished.
    auto* dialog = new common::PresetDialog({QVariant::fromValue(layers.first())}, d->panel);
    connect(dialog, &common::PresetDialog::SignalFinished, this,
            &CompositionActions::SlotPresetDialogFinished);
    dialog->open();
}

void CompositionActions::SlotPresetDialogFinished(QString folderPath, QString presetName,
                                                  QList<QVariant> effects, bool encodeLayer) {
    const std::shared_ptr<CompositionModel> model = Model();
    const common::OxelDocumentPtr document = model ? model->Document() : nullptr;
    if (!document || effects.isEmpty())
        return;
    // Presets saved from a composite shot are offered in composite shots only.
    RunGuarded(tr("Create Preset"), [&] {
        common::SaveFinishedPreset(*document, d->panel, folderPath, presetName, effects, encodeLayer, true);
    });
}

// --- tools, snapping and moves by key ------------------------------------------------------------

void CompositionActions::SlotSetToolMode(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (model && action != nullptr)
        RunGuarded(tr("Tool"), [&] {
            model->SetToolMode(common::EnumFromVariant<common::CompositionToolMode>(action->data()));
        });
}

void CompositionActions::SlotSetSnapMode() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    RunGuarded(tr("Toggle Object Snapping"), [&] {
        const project::CompositionAssetPtr shot = model->Composition();
        // A checkable action has already changed its state when triggered arrives, so isChecked
        // gives the new mode.
        shot->SetTimelineSnapMode(d->tools.snap->isChecked() ? project::SnapMode_On : project::SnapMode_Off);
        // The mode is set directly and not through a command, so the model has to be told of the
        // change here.
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionSnapMode, 1, QVariant());
        // Saved with the shot but no undo step: the document is modified all the same.
        common::CommandProcessor::Instance().MarkModified();
    });
}

void CompositionActions::SlotMoveObject(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    try {
        // Holding a key can trigger this repeatedly. The first call makes the mover and later ones
        // reuse it, also when the direction changes, so the whole hold ends in a single commit.
        if (!d->move)
            d->move = std::make_unique<LayerMover>(model);
        d->move->Move(action->data().toInt());
    } catch (const std::exception& e) {
        // A failed step is only logged. A mover that already exists is kept, so releasing the key
        // still commits and clears it.
        qCWarning(lcActions) << "layers not moved:" << e.what();
    }
}

void CompositionActions::SlotMoveObjectCommit() {
    // A release can arrive without a mover, for instance when making it failed; there is nothing
    // to commit then.
    if (!d->move)
        return;
    try {
        d->move->Commit();
    } catch (const std::exception& e) {
        qCWarning(lcActions) << "move by key not committed:" << e.what();
    }
    // Reached after a failed commit too, so the next key press starts with a fresh mover instead
    // of continuing the failed one.
    d->move.reset();
}

// --- layer attributes ----------------------------------------------------------------------------

void CompositionActions::SlotSetLayerVisibility(bool isVisible) {
    // The layers are collected inside the guarded call, so an exception from the lookup is treated
    // like one from the change itself. The other attribute slots follow the same pattern.
    if (const std::shared_ptr<CompositionModel> model = Model())
        RunGuardedStep(tr("Set Layer Visibility"),
                       [&] { SetLayersVisibility(model, AllSelectedLayers(model), isVisible); });
}

void CompositionActions::SlotSetLayerMotionBlur(bool blurEnabled) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    // The kinds are those for which PrepareLayerMenu shows the entry; the two lists have to be
    // changed together.
    RunGuardedStep(tr("Set Layer Motion Blur"), [&] {
        SetLayersMotionBlur(
            model, SelectedLayers(model, {T::AssetLayer, T::Effect3DLayer, T::GradeLayer, T::TextLayer}),
            blurEnabled);
    });
}

void CompositionActions::SlotSetLayerBlendMode(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    // The number comes from the blend table of LayerActions: choosing Multiply, for example,
    // passes 9.
    RunGuardedStep(tr("Set Layer Blend Mode(s)"),
                   [&] { SetLayersBlendMode(model, AllSelectedLayers(model), action->data().toInt()); });
}

void CompositionActions::SlotSetLayerParent(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    // The entry's data is the chosen layer's identifier, or the empty identifier when "None" was
    // chosen.
    RunGuardedStep(tr("Set Layer Parent(s)"), [&] {
        SetLayersParent(model, AllSelectedLayers(model), action->data().value<kcore::KtID>());
    });
}

void CompositionActions::SlotSetLayerDimension(QAction* action) {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model || action == nullptr)
        return;
    // The data is the row index from the dimension table: 0 for 2D, 1 for 3D Plane, 2 for 3D
    // Unrolled.
    RunGuardedStep(tr("Set Layer Dimensions(s)"), [&] {
        SetLayersDimension(model,
                           SelectedLayers(model, {T::AssetLayer, T::GradeLayer, T::PointLayer, T::TextLayer}),
                           action->data().toInt());
    });
}

void CompositionActions::SlotSetLayerFitToFrame() {
    const std::shared_ptr<CompositionModel> model = Model();
    // sender() is set only while a signal is being delivered to this object. Called directly, or
    // from something that is not an action, the slot does nothing.
    const auto* action = qobject_cast<QAction*>(sender());
    if (!model || action == nullptr)
        return;
    const int mode = action->data().toInt();
    const char* const texts[] = {QT_TR_NOOP("Fit Layer(s) To Frame"),
                                 QT_TR_NOOP("Fit Layer(s) To Frame Width"),
                                 QT_TR_NOOP("Fit Layer(s) To Frame Height")};
    // Mode 1 gives the title for fitting to the width. A mode outside 0 to 2 falls back to the
    // first title, which keeps the index within the array; FitLayerToFrame receives the mode
    // unchanged.
    RunGuardedStep(tr(texts[mode >= 0 && mode <= 2 ? mode : 0]), [&] {
        for (const project::LayerPtr& layer : PictureLayers(model))
            FitLayerToFrame(model, layer, mode);
    });
}

void CompositionActions::SlotSetLayerCenterInFrame() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    // The loop lies inside the step, so centring several layers is undone at once.
    RunGuardedStep(tr("Center Layer(s) In Frame"), [&] {
        for (const project::LayerPtr& layer : PictureLayers(model))
            CenterLayerInFrame(model, layer);
    });
}

void CompositionActions::SlotAlignToPlayhead() {
    const std::shared_ptr<CompositionModel> model = Model();
    if (!model)
        return;
    // The playhead is read once for the whole call, so the selected layers are aligned to the same
    // time.
    RunGuardedStep(tr("Align Layers to Playhead"), [&] {
        AlignLayersToPlayhead(model, AllSelectedLayers(model), model->Composition()->CurrentTimeIndicator());
    });
}

} // namespace oxel::ui::composition
