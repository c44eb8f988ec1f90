#pragma once
// The dock of the undo history.

#include <docking/AbstractPanel.h>

namespace oxel::ui {

namespace common {
class HistoryWidget;
}

class HistoryPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit HistoryPanel(QWidget* parent);
    ~HistoryPanel() override;

    QString PanelTitle() const override;
    common::HistoryWidget* Widget() const;

private:
    common::HistoryWidget* m_widget;
};

} // namespace oxel::ui
