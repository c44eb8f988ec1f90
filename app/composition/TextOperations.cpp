#include <composition/TextOperations.h>

namespace oxel::ui::composition {

void SelectAllText(const std::shared_ptr<project::TextLayer>& layer) {
    if (!layer)
        return;
    const project::TextLayer::TokenPtr first = layer->Text().First;
    if (!first)
        return;
    if (!first->Next) {
        layer->ClearSelection();
    } else {
        layer->SetSelectionStart(first->Next);
        layer->SetSelectionEnd(layer->Text().Last.lock());
    }
    layer->SetCursorPosition(first, project::TextLayer::AfterToken);
}

} // namespace oxel::ui::composition
