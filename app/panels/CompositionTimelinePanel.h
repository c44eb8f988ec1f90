#pragma once
// The dock of one composite shot's layer timeline. It takes the composite shot's identifier and
// closes through the panel manager's composite-shot road. It decides which of the composite shot's
// shortcuts are live from the panel that becomes active and whether its shot is the current
// timeline, and suspends them, all but the clipboard, while text is being edited.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>

namespace oxel::ui {

namespace composition {
class CompositionPanel;
}

class LORVEX_APP_API CompositionTimelinePanel : public AbstractPanel {
    Q_OBJECT

public:
    CompositionTimelinePanel(const composition::CompositionModelPtr& model, QWidget* parent);
    ~CompositionTimelinePanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    void SetActive(bool active, AbstractPanel* activePanel) override;
    // The composite shot the timeline shows, so that a stored layout opens it again.
    void WritePanelAttributes(QXmlStreamWriter& writer) const override;
    // The composite shot the panel shows.
    kcore::KtID CompositionId() const;
    composition::CompositionModelPtr GetCompositionModel() const { return m_model; }
    composition::CompositionPanel* Timeline() const { return m_timeline; }
    bool IsTextEditing() const { return m_textEditing; }

    // The action lists the switching combines.
    QList<QAction*> SharedActions() const;
    QList<QAction*> TimelineActions() const;
    QList<QAction*> TimebarActions() const;
    QList<QAction*> ClipboardActions() const;

public slots:
    void SlotTextEditingBegin();
    void SlotTextEditingEnd();

private:
    void Enable(const QList<QAction*>& actions, bool enable) const;

    composition::CompositionModelPtr m_model;
    composition::CompositionPanel* m_timeline;
    bool m_textEditing = false;
};

} // namespace oxel::ui
