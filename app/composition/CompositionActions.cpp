#include <composition/CompositionActions.h>

#include <composition/CompositionModel.h>

#include <common/ShortcutsController.h>

#include <QWidget>

namespace oxel::ui::composition {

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
}

void CompositionActions::SlotShowCompositionSettings() {
    m_calls << QStringLiteral("SlotShowCompositionSettings()");
}

void CompositionActions::SlotSetLayerMotionBlur(bool enabled) {
    m_calls << QStringLiteral("SlotSetLayerMotionBlur(%1)").arg(enabled);
}

void CompositionActions::SlotConvertToComposition() {
    m_calls << QStringLiteral("SlotConvertToComposition()");
}

void CompositionActions::SlotSetProperties() {
    m_calls << QStringLiteral("SlotSetProperties()");
}

void CompositionActions::SlotResetSelection() {
    m_calls << QStringLiteral("SlotResetSelection()");
}

} // namespace oxel::ui::composition
