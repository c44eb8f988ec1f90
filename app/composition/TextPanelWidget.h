#pragma once
// The text editor's panel content. Until the text editor is built here, it is an empty page on the
// panel's background that keeps the composite shot it was given and edits no text layer.

#include <composition/CompositionModel.h>

#include <kcore/KtID.h>

#include <QWidget>

namespace oxel::ui::composition {

class TextPanelWidget : public QWidget {
    Q_OBJECT

public:
    explicit TextPanelWidget(const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~TextPanelWidget() override;

    const kcore::KtID& PanelId() const { return m_panelId; }
    CompositionModelPtr Model() const { return m_model; }
    virtual void SetCompositionModel(const CompositionModelPtr& model);
    // Forgets the composite shot.
    virtual void Clear();
    // A text layer is open for editing.
    virtual bool HasTextLayer() const;

private:
    kcore::KtID m_panelId;
    CompositionModelPtr m_model;
};

} // namespace oxel::ui::composition
