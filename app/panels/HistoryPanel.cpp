/*
 * Shows the application's undo history in a dock. The widget is given the undo stack of the single
 * CommandProcessor instance, so it presents the same stack that the processor holds.
 */
#include <panels/HistoryPanel.h>

#include <common/dialogs/HistoryWidget.h>
#include <model/CommandProcessor.h>

namespace oxel::ui {

HistoryPanel::HistoryPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeHistory, parent),
      m_widget(new common::HistoryWidget(common::CommandProcessor::Instance().GetUndoStack())) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
}

HistoryPanel::~HistoryPanel() = default;

QString HistoryPanel::PanelTitle() const {
    return tr("History");
}

common::HistoryWidget* HistoryPanel::Widget() const {
    return m_widget;
}

} // namespace oxel::ui
