#pragma once
// The dock of the viewer. The viewer comes with the effects screen; until then the
// panel is its empty page. It can be neither floated, dragged nor closed.

#include "AbstractPanel.h"

namespace oxel::ui {

class ViewerPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit ViewerPanel(QWidget* parent);
    ~ViewerPanel() override;

    QString PanelTitle() const override;
};

} // namespace oxel::ui
