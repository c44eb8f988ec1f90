#include <composition/TextPanelWidget.h>

namespace oxel::ui::composition {

TextPanelWidget::TextPanelWidget(const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_panelId(panelId) {}

TextPanelWidget::~TextPanelWidget() = default;

void TextPanelWidget::SetCompositionModel(const CompositionModelPtr& model) {
    m_model = model;
}

void TextPanelWidget::Clear() {
    m_model.reset();
}

bool TextPanelWidget::HasTextLayer() const {
    return false;
}

} // namespace oxel::ui::composition
