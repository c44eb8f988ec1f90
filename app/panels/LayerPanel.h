#pragma once
// The dock of the single-layer viewer. It can be neither floated, dragged nor closed. It shows the
// layer viewer while a composite shot is current and an empty page while the editor sequence is,
// and remembers in the project that it was last in front of its container.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>

class QStackedWidget;

namespace oxel::ui {

namespace viewer {
class LayerPanelWidget;
class ViewerPanelTools;
} // namespace viewer

class LORVEX_APP_API LayerPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit LayerPanel(QWidget* parent);
    ~LayerPanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    QWidget* ToolsWidget() const override;
    void StoreActiveState(bool current) override;

    // Shows the layer page with its tools on; the widget is attached only to a composite shot it
    // does not show yet.
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    void ShowEmptyPage();

    QStackedWidget* Stack() const { return m_stack; }
    QWidget* LayerPage() const { return m_layerPage; }
    QWidget* EmptyPage() const { return m_emptyPage; }
    viewer::LayerPanelWidget* Widget() const { return m_widget; }
    viewer::ViewerPanelTools* Tools() const { return m_tools; }

private:
    QStackedWidget* m_stack;
    QWidget* m_emptyPage;
    viewer::ViewerPanelTools* m_tools;
    QWidget* m_layerPage = nullptr;
    viewer::LayerPanelWidget* m_widget = nullptr;
    kcore::KtID m_shownShot;
    composition::CompositionModelPtr m_model;
};

} // namespace oxel::ui
