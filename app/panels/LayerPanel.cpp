/*
 * Switches a stack between the single-layer viewer and a page asking the user to select a layer.
 * Both pages are built up front and the empty one is shown first; SetCompositionModel() brings up
 * the viewer and ShowEmptyPage() hides it again. The tools are enabled and disabled together with
 * the page.
 */
#include <panels/LayerPanel.h>

#include <panels/EffectsScreenMetadata.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/InformationWidget.h>
#include <kit/ShortcutsController.h>
#include <model/SignalSlotController.h>
#include <viewer/LayerPanelWidget.h>
#include <viewer/ViewerPanelTools.h>

#include <project/CompositionAsset.h>

#include <QStackedWidget>
#include <QVBoxLayout>

namespace oxel::ui {

LayerPanel::LayerPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeLayer, parent),
      m_stack(new QStackedWidget(this)), m_emptyPage(new QWidget),
      m_tools(new viewer::ViewerPanelTools(viewer::ViewerPanelTools::LayerTools, this)) {
    HostWidget(m_stack);

    common::OxelApplication* app = common::OxelApplication::Instance();
    const auto document = app != nullptr ? app->GetDocument() : nullptr;
    m_layerPage = new QWidget;
    m_widget = new viewer::LayerPanelWidget(document, GetPanelID(), m_layerPage);
    // Without a document the widget is still built, and it receives a null shortcuts controller.
    m_widget->RegisterShortcuts(GetPanelID(), document ? document->GetShortcutsController().get() : nullptr);
    auto* layerLayout = new QVBoxLayout(m_layerPage);
    layerLayout->setSpacing(0);
    layerLayout->setContentsMargins(0, 0, 0, 0);
    layerLayout->addWidget(m_widget);
    m_tools->SetToolsEnabled(false);

    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addWidget(new common::InformationWidget({tr("Please select a layer in a composite shot")}),
                           0, Qt::AlignTop | Qt::AlignHCenter);
    // The stack takes ownership of both pages, which were created without a parent.
    m_stack->addWidget(m_layerPage);
    m_stack->addWidget(m_emptyPage);
    m_stack->setCurrentWidget(m_emptyPage);

    if (document)
        connect(document->GetSignalSlotController().get(),
                &common::SignalSlotController::SignalAppActivateStateChanged, m_widget,
                &viewer::LayerPanelWidget::SlotAssetWakeStateChanged);
}

LayerPanel::~LayerPanel() = default;

QString LayerPanel::PanelTitle() const {
    return tr("Layer");
}

QList<QAction*> LayerPanel::PanelActions() const {
    return m_widget->Actions();
}

QWidget* LayerPanel::ToolsWidget() const {
    return m_tools->Widget();
}

void LayerPanel::StoreActiveState(bool current) {
    // Writes only when this panel becomes current. Losing that state leaves the stored value
    // alone, so it keeps naming the panel that was last in front.
    if (current)
        SetMetadataInt(OpenProject(), MetadataFrontViewerPanel, common::PanelTypeLayer);
}

void LayerPanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    // Page and tools are switched before the comparison below, because ShowEmptyPage() leaves
    // m_shownShot as it is. After shot A, the empty page and shot A again, the IDs match and the
    // method returns early, yet the viewer must reappear.
    m_stack->setCurrentWidget(m_layerPage);
    m_tools->SetToolsEnabled(true);
    const auto shot = model ? model->Composition() : nullptr;
    // A missing model or shot counts as the null ID, which is also the initial m_shownShot;
    // passing null after a real shot therefore hands the null model on to the widget and tools.
    const kcore::KtID id = shot ? shot->ID() : kcore::KtID();
    if (id == m_shownShot)
        return;
    m_shownShot = id;
    m_model = model;
    m_widget->SetComposition(model);
    m_tools->SetCompositionModel(model);
}

void LayerPanel::ShowEmptyPage() {
    m_stack->setCurrentWidget(m_emptyPage);
    m_tools->SetToolsEnabled(false);
}

} // namespace oxel::ui
