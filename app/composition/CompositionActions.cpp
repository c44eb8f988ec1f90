#include <composition/CompositionActions.h>

#include <composition/CompositeShotConversion.h>
#include <composition/CompositionClipboard.h>
#include <composition/CompositionModel.h>
#include <composition/CompositionPaste.h>
#include <composition/CompositionSelectionQueries.h>
#include <composition/DuplicateOperations.h>
#include <composition/GuardedStep.h>
#include <composition/KeyFrameToggling.h>
#include <composition/LayerAttributeOperations.h>
#include <composition/SelectionOperations.h>

#include <common/CommandProcessor.h>
#include <common/KtIDMetaType.h>
#include <common/ShortcutsController.h>
#include <common/SignalSlotController.h>

#include <project/CompositionAsset.h>

#include <QWidget>

namespace oxel::ui::composition {

namespace {

// The selected layers of the given kinds (1500 + their type), in selection order per kind.
QList<project::LayerPtr> SelectedLayers(const std::shared_ptr<CompositionModel>& model,
                                        std::initializer_list<project::LayerType> types) {
    QSet<common::DataType> codes;
    for (project::LayerType type : types)
        codes.insert(common::DataType(common::DataTypeAssetLayer + int(type)));
    QList<project::LayerPtr> layers;
    for (const kcore::KtID& id : model->SelectedIds(codes))
        layers << model->GetLayer(id);
    return layers;
}

QList<project::LayerPtr> AllSelectedLayers(const std::shared_ptr<CompositionModel>& model) {
    using T = project::LayerType;
    return SelectedLayers(model, {T::AssetLayer, T::Effect3DLayer, T::CameraLayer, T::LightLayer, T::GradeLayer,
                                  T::PointLayer, T::TextLayer});
}

QList<project::LayerPtr> PictureLayers(const std::shared_ptr<CompositionModel>& model) {
    using T = project::LayerType;
    return SelectedLayers(model, {T::AssetLayer, T::GradeLayer, T::TextLayer});
}

} // namespace

CompositionActions::CompositionActions(const std::shared_ptr<CompositionModel>& model, QWidget* parent,
                                       const kcore::KtID& panel)
    // Owned by the model's shared pointer alone: a widget parent would delete it a second time.
    : QObject(nullptr), m_model(model), m_panel(panel), m_newLayerActions(new QActionGroup(this)),
      m_toolModeActions(new QActionGroup(this)), m_snapping(new QAction(tr("Toggle Object Snapping"), this)) {
    m_snapping->setCheckable(true);
    // Cut, Copy, Paste, Duplicate, Reset, Rename, Remove and Select All: the operation set, with the
    // shortcut identifiers of the program's table.
    const std::pair<const char*, int> operations[] = {
        {QT_TR_NOOP("Cut"), 11},       {QT_TR_NOOP("Copy"), 12},      {QT_TR_NOOP("Paste"), 13},
        {QT_TR_NOOP("Duplicate"), 14}, {QT_TR_NOOP("Reset"), 16},     {QT_TR_NOOP("Rename"), 10},
        {QT_TR_NOOP("Remove"), 9},     {QT_TR_NOOP("Select All"), 15}};
    const auto document = model ? model->Document() : nullptr;
    const auto shortcuts = document ? document->GetShortcutsController() : nullptr;
    for (const auto& [text, shortcut] : operations) {
        auto* action = new QAction(tr(text), this);
        if (shortcuts)
            shortcuts->RegisterAction(shortcut, action, panel);
        if (parent != nullptr)
            parent->addAction(action);
        m_operationActions.append(action);
    }
    const std::pair<QAction*, void (CompositionActions::*)()> operationSlots[] = {
        {CutAction(), &CompositionActions::SlotCutSelection},
        {CopyAction(), &CompositionActions::SlotCopySelection},
        {PasteAction(), &CompositionActions::SlotPaste},
        {m_operationActions.at(3), &CompositionActions::SlotDuplicateSelection},
        {m_operationActions.at(4), &CompositionActions::SlotResetSelection},
        {m_operationActions.at(5), &CompositionActions::SignalRename},
        {m_operationActions.at(6), &CompositionActions::SlotRemoveSelection},
        {SelectAllAction(), &CompositionActions::SlotSelectAll},
    };
    for (const auto& [action, slot] : operationSlots)
        connect(action, &QAction::triggered, this, slot);
}

CompositionActions::~CompositionActions() = default;

QActionGroup* CompositionActions::NewLayerActions() const {
    return m_newLayerActions;
}

QActionGroup* CompositionActions::ToolModeActions() const {
    return m_toolModeActions;
}

QAction* CompositionActions::SnappingAction() const {
    return m_snapping;
}

QAction* CompositionActions::CutAction() const {
    return m_operationActions.at(0);
}

QAction* CompositionActions::CopyAction() const {
    return m_operationActions.at(1);
}

QAction* CompositionActions::PasteAction() const {
    return m_operationActions.at(2);
}

QAction* CompositionActions::SelectAllAction() const {
    return m_operationActions.at(7);
}

QList<QAction*> CompositionActions::PanelActions() const {
    return m_toolModeActions->actions() + m_newLayerActions->actions() + m_operationActions;
}

QList<QAction*> CompositionActions::SuspendedWhileTyping() const {
    return m_operationActions;
}

void CompositionActions::CheckToolMode(int mode) {
    m_calls << QStringLiteral("CheckToolMode(%1)").arg(mode);
}

void CompositionActions::CheckSnapMode(int mode) {
    m_calls << QStringLiteral("CheckSnapMode(%1)").arg(mode);
    if (mode == 1000 || mode == 1001)
        m_snapping->setChecked(mode == 1000);
}

void CompositionActions::ShowContextMenu(int type, const std::shared_ptr<common::TreeItem>& row,
                                         const QPoint& globalPosition) {
    m_calls << QStringLiteral("ShowContextMenu(%1)").arg(type);
    m_menuRow = row;
    m_menuPosition = globalPosition;
}

void CompositionActions::ToggleKeyFrames() {
    m_calls << QStringLiteral("ToggleKeyFrames()");
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        oxel::ui::composition::ToggleKeyFrames(model);
}

void CompositionActions::SlotShowCompositionSettings() {
    m_calls << QStringLiteral("SlotShowCompositionSettings()");
}

void CompositionActions::SlotSetLayerMotionBlur(bool enabled) {
    m_calls << QStringLiteral("SlotSetLayerMotionBlur(%1)").arg(enabled);
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model)
        return;
    using T = project::LayerType;
    RunGuardedStep(tr("Set Layer Motion Blur"), [&] {
        SetLayersMotionBlur(model, SelectedLayers(model, {T::AssetLayer, T::Effect3DLayer, T::GradeLayer, T::TextLayer}),
                            enabled);
    });
}

void CompositionActions::SlotConvertToComposition() {
    m_calls << QStringLiteral("SlotConvertToComposition()");
}

void CompositionActions::SlotSetProperties() {
    m_calls << QStringLiteral("SlotSetProperties()");
}

void CompositionActions::SlotResetSelection() {
    m_calls << QStringLiteral("SlotResetSelection()");
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Reset Selection"), [&] { ResetSelection(model); });
}


void CompositionActions::SlotRemoveSelection() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Remove"), [&] { RemoveSelection(model); });
}

void CompositionActions::SlotCutSelection() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Cut"), [&] { CutSelection(model); });
}

void CompositionActions::SlotCopySelection() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Copy"), [&] { CopySelection(model); });
}

void CompositionActions::SlotPaste() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Paste"), [&] { PasteClipboard(model); });
}

void CompositionActions::SlotSelectAll() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Select All"), [&] { SelectAll(model); });
}

void CompositionActions::SlotDuplicateSelection() {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuarded(tr("Duplicate"), [&] { DuplicateSelection(model); });
}

void CompositionActions::SlotConvertLayerToComp(const QString& newCompName, int32_t convertFromType,
                                                int32_t convertAttributesType) {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model)
        return;
    project::CompositionAssetPtr shot;
    RunGuarded(tr("Make Composite Shot"), [&] {
        shot = ConvertLayersToComposition(model, model->Composition(), model->SelectedIds(LayerTypes()),
                                          newCompName, convertFromType, convertAttributesType);
    });
    const common::OxelDocumentPtr document = model->Document();
    if (!shot || !document)
        return;
    // The new shot stays and opens even where the card cannot hold its frames: the check warns.
    document->CheckVideoMemory(shot->Settings().Width(), shot->Settings().Height(), true);
    if (const auto hub = document->GetSignalSlotController())
        hub->EmitOpenComposition(shot->ID());
}

void CompositionActions::SlotSetLayerVisibility(bool isVisible) {
    if (const std::shared_ptr<CompositionModel> model = m_model.lock())
        RunGuardedStep(tr("Set Layer Visibility"), [&] { SetLayersVisibility(model, AllSelectedLayers(model), isVisible); });
}

void CompositionActions::SlotSetLayerBlendMode(QAction* action) {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model || action == nullptr)
        return;
    RunGuardedStep(tr("Set Layer Blend Mode(s)"),
                   [&] { SetLayersBlendMode(model, AllSelectedLayers(model), action->data().toInt()); });
}

void CompositionActions::SlotSetLayerParent(QAction* action) {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model || action == nullptr)
        return;
    RunGuardedStep(tr("Set Layer Parent(s)"), [&] {
        SetLayersParent(model, AllSelectedLayers(model), action->data().value<kcore::KtID>());
    });
}

void CompositionActions::SlotSetLayerDimension(QAction* action) {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model || action == nullptr)
        return;
    using T = project::LayerType;
    RunGuardedStep(tr("Set Layer Dimensions(s)"), [&] {
        SetLayersDimension(model, SelectedLayers(model, {T::AssetLayer, T::GradeLayer, T::PointLayer, T::TextLayer}),
                           action->data().toInt());
    });
}

void CompositionActions::SlotSetLayerFitToFrame() {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    const auto* action = qobject_cast<QAction*>(sender());
    if (!model || action == nullptr)
        return;
    const int mode = action->data().toInt();
    const char* const texts[] = {QT_TR_NOOP("Fit Layer(s) To Frame"), QT_TR_NOOP("Fit Layer(s) To Frame Width"),
                                 QT_TR_NOOP("Fit Layer(s) To Frame Height")};
    RunGuardedStep(tr(texts[mode >= 0 && mode <= 2 ? mode : 0]), [&] {
        for (const project::LayerPtr& layer : PictureLayers(model))
            FitLayerToFrame(model, layer, mode);
    });
}

void CompositionActions::SlotSetLayerCenterInFrame() {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model)
        return;
    RunGuardedStep(tr("Center Layer(s) In Frame"), [&] {
        for (const project::LayerPtr& layer : PictureLayers(model))
            CenterLayerInFrame(model, layer);
    });
}

void CompositionActions::SlotAlignToPlayhead() {
    const std::shared_ptr<CompositionModel> model = m_model.lock();
    if (!model)
        return;
    RunGuardedStep(tr("Align Layers to Playhead"), [&] {
        AlignLayersToPlayhead(model, AllSelectedLayers(model), model->Composition()->CurrentTimeIndicator());
    });
}

} // namespace oxel::ui::composition
