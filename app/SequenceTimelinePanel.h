#pragma once
// The dock of the editor sequence's timeline. The timeline editor comes with the effects screen;
// until then the panel is its empty page. It takes the editor sequence's identifier, so that it
// keeps it across closing and reopening.

#include "AbstractPanel.h"

#include <sequence/SequenceModel.h>

namespace oxel::ui {

class SequenceTimelinePanel : public AbstractPanel {
    Q_OBJECT

public:
    SequenceTimelinePanel(const sequence::SequenceModelPtr& model, QWidget* parent);
    ~SequenceTimelinePanel() override;

    QString PanelTitle() const override;

private:
    sequence::SequenceModelPtr m_model;
};

} // namespace oxel::ui
