#pragma once
// The dock of the text editor. While a text layer is being edited, what the user types here goes
// to the viewer's text tool: the viewer becomes the active panel and the key reaches the tool
// through the composite shot's model.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>

namespace oxel::ui {

namespace composition {
class TextPanelWidget;
}

class LORVEX_APP_API TextPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit TextPanel(QWidget* parent);
    // Hosts the given editor (the panel takes it as its child).
    TextPanel(composition::TextPanelWidget* widget, QWidget* parent);
    ~TextPanel() override;

    QString PanelTitle() const override;

    // Attaches the editor to the composite shot, unless it is the one already attached.
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    // Forgets the composite shot, so that the next one attaches again, and clears the editor.
    virtual void Reset();

    // The viewer panel that typing activates; the panel manager links it.
    const kcore::KtID& ViewerPanelId() const;
    void SetViewerPanelId(const kcore::KtID& id);
    const kcore::KtID& CompositionId() const;
    composition::TextPanelWidget* Widget() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    composition::TextPanelWidget* m_widget;
    kcore::KtID m_compositionId;
    kcore::KtID m_viewerPanelId;
    composition::CompositionModelPtr m_model;
};

} // namespace oxel::ui
