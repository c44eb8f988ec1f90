#pragma once
// The layer timeline of one composite shot, the content of its timeline panel. Until its tree,
// views and tool bar are built here, it is an empty page that makes the composite shot's actions
// object (handing it to the model for the panel's life) and the timeline's keyboard actions, starts
// the model, and keeps its activity.

#include <common/AbstractTimelinePanel.h>
#include <composition/CompositionModel.h>

#include <kcore/KtID.h>

namespace oxel::ui::composition {

class CompositionPanel : public common::AbstractTimelinePanel {
    Q_OBJECT

public:
    CompositionPanel(const CompositionModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~CompositionPanel() override;

    CompositionModelPtr Model() const { return m_model; }
    const kcore::KtID& PanelId() const { return m_panelId; }
    // Passed to the property tree and the two views.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }

    void GoToNextEditPoint() override;
    void GoToPreviousEditPoint() override;

protected:
    // Empty timeline space: the shot's own menu (new layers, paste).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Shows the tool and snap modes the model reports on the actions' check marks.
    class ModeObserver : public common::CommonModel::Observer {
    public:
        explicit ModeObserver(CompositionPanel& panel) : m_panel(panel) {}
        void OnDataChanged(const common::CommonModel::Notification& n) override;

    private:
        CompositionPanel& m_panel;
    };

    CompositionModelPtr m_model;
    kcore::KtID m_panelId;
    bool m_active = false;
    ModeObserver m_modes{*this};
};

} // namespace oxel::ui::composition
