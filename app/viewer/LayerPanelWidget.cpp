#include <viewer/LayerPanelWidget.h>

#include <viewer/ViewerPanelWidget.h>

namespace oxel::ui::viewer {

LayerPanelWidget::LayerPanelWidget(const common::OxelDocumentPtr&, const kcore::KtID& panelId,
                                   QWidget* parent)
    : QWidget(parent), m_panelId(panelId) {}

LayerPanelWidget::~LayerPanelWidget() {
    SetModel(nullptr);
}

void LayerPanelWidget::SetComposition(const composition::CompositionModelPtr& model) {
    common::CommonModel::TypeSet types;
    for (const int type : {2204, 1404, 1403, 1402, 1401, 1500, 1600, 1601, 1602, 2400, 2401})
        types.insert(static_cast<common::DataType>(type));
    SetModel(model, types, common::CommonModel::kDeferredObserver);
    ++m_attachments;
}

void LayerPanelWidget::RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts) {
    m_toolActions = RegisterViewerShortcuts(owner, shortcuts, this);
}

void LayerPanelWidget::SlotShortcutTriggered(int) {}

void LayerPanelWidget::SlotAssetWakeStateChanged(bool haveWoken) {
    m_asleep = !haveWoken;
}

} // namespace oxel::ui::viewer
