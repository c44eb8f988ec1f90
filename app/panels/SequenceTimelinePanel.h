#pragma once
// The dock of the editor sequence's timeline. It takes the editor sequence's identifier, so that it
// keeps it across closing and reopening, and decides whether the timeline's edit shortcuts are
// live from the panel that becomes active: itself, or the viewer while it shows the sequence.

#include <docking/AbstractPanel.h>
#include <settings/LorvexAppApi.h>

#include <sequence/SequenceModel.h>

namespace oxel::ui {

namespace sequence {
class SequenceEditorPanel;
}

class LORVEX_APP_API SequenceTimelinePanel : public AbstractPanel {
    Q_OBJECT

public:
    SequenceTimelinePanel(const sequence::SequenceModelPtr& model, QWidget* parent);
    ~SequenceTimelinePanel() override;

    QString PanelTitle() const override;
    // The editor's tool actions.
    QList<QAction*> PanelActions() const override;
    void SetActive(bool active, AbstractPanel* activePanel) override;

    sequence::SequenceEditorPanel* Editor() const { return m_editor; }
    // The edit actions, the timeline's and the time bar's: the shortcuts switched by the active panel.
    QList<QAction*> TimelineShortcutActions() const;

private:
    sequence::SequenceModelPtr m_model;
    sequence::SequenceEditorPanel* m_editor;
};

} // namespace oxel::ui
