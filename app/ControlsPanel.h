#pragma once
// The dock of the property trees of the selected clips and layers. The trees come with the
// effects screen; until then the panel is its empty page.

#include "AbstractPanel.h"

#include <sequence/SequenceModel.h>

namespace oxel::ui {

class ControlsPanel : public AbstractPanel {
    Q_OBJECT

public:
    ControlsPanel(const sequence::SequenceModelPtr& model, QWidget* parent);
    ~ControlsPanel() override;

    QString PanelTitle() const override;

private:
    sequence::SequenceModelPtr m_model;
};

} // namespace oxel::ui
