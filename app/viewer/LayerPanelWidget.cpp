#include <viewer/LayerPanelWidget.h>

#include <viewer/ViewerPanelWidget.h>

namespace oxel::ui::viewer {

namespace {

// The layer viewer's tools, as the viewer's.
const QList<int> kToolBarShortcutIds = {5000, 5001, 5006, 5007, 5008, 5009, 5010};
const QList<int> kPanelShortcutIds = {5024, 5025};

} // namespace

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
    m_toolActions = RegisterShortcutActions(owner, kToolBarShortcutIds, shortcuts, this);
    RegisterShortcutActions(owner, kPanelShortcutIds, shortcuts, this);
}

void LayerPanelWidget::SlotShortcutTriggered(int) {}

void LayerPanelWidget::SlotAssetWakeStateChanged(bool haveWoken) {
    m_asleep = !haveWoken;
}

} // namespace oxel::ui::viewer
