#pragma once
// The dock of the particle life-time editor.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>

namespace oxel::ui {

namespace composition {
class LifeTimeWidget;
}

class LORVEX_APP_API LifeTimePanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit LifeTimePanel(QWidget* parent);
    ~LifeTimePanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    // Attaches the editor to the composite shot's model, unless it is the one already attached.
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    const kcore::KtID& CompositionId() const;
    composition::LifeTimeWidget* Widget() const;

private:
    composition::LifeTimeWidget* m_widget;
    kcore::KtID m_compositionId;
};

} // namespace oxel::ui
