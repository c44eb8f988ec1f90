#include <composition/CompositionActions.h>

#include <composition/KeyFrameToggling.h>

#include <QWidget>

namespace oxel::ui::composition {

CompositionActions::CompositionActions(const std::shared_ptr<CompositionModel>& model, QWidget* parent,
                                       const kcore::KtID& panel)
    : QObject(parent), m_model(model), m_panel(panel), m_newLayerActions(new QActionGroup(this)),
      m_toolModeActions(new QActionGroup(this)), m_snapping(new QAction(tr("Toggle Object Snapping"), this)) {
    m_snapping->setCheckable(true);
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
