#pragma once
// What the project screen's two settings panes share: the document whose project they edit (their
// model's, or the application's before a model is set) and their background.

#include <model/CommonModel.h>

#include <memory>

class QWidget;

namespace oxel::ui::common {
class OxelDocument;
}

namespace oxel::ui::projectscreen {

std::shared_ptr<common::OxelDocument> PaneDocument(const common::CommonModelPtr& model);
// A vertical gradient from (89, 89, 89) at the top to (76, 76, 76) at the bottom.
void PaintPaneBackground(QWidget& pane);

} // namespace oxel::ui::projectscreen
