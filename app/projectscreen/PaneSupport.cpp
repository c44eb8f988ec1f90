/*
 * Gives the project screen's panes a document lookup that works before and after a model is
 * attached, and a painter for their common background. The two functions are independent of each
 * other and keep no state.
 */
#include <projectscreen/PaneSupport.h>

#include <projectscreen/ProjectScreenModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace oxel::ui::projectscreen {

std::shared_ptr<common::OxelDocument> PaneDocument(const common::CommonModelPtr& model) {
    // A null model or one of another kind fails the cast and falls through to the application. A
    // screen model without a document returns null here, with no fallback.
    if (const auto screenModel = std::dynamic_pointer_cast<ProjectScreenModel>(model))
        return screenModel->Document();
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

void PaintPaneBackground(QWidget& pane) {
    QPainter painter(&pane);
    const QRect area = pane.rect();
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor(89, 89, 89, 255));
    gradient.setColorAt(1, QColor(76, 76, 76, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(area);
}

} // namespace oxel::ui::projectscreen
