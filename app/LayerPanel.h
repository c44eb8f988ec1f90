#pragma once
// The dock of the single-layer viewer. The viewer comes with the effects screen; until then the
// panel is its empty page. It can be neither floated, dragged nor closed.

#include "AbstractPanel.h"

namespace oxel::ui {

class LayerPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit LayerPanel(QWidget* parent);
    ~LayerPanel() override;

    QString PanelTitle() const override;
};

} // namespace oxel::ui
