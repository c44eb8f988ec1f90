#pragma once
// The factory and registry of the effects screen's dockable panels: at most one panel per panel
// type and one timeline panel per composite shot, each made on first demand with the effects
// screen as parent and attached to the window-system model. It keeps the shared user-interface
// models the panels show and remembers the container each closed panel last sat in.

#include <docking/PanelDirectory.h>
#include <docking/WindowSystemModel.h>
#include <model/PanelType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace oxel::ui {

class AbstractPanel;
class CompositionTimelinePanel;

class EffectsPanelManager : public PanelDirectory {
public:
    // Model kinds of the shared user-interface models.
    enum ModelKind : int { ModelMedia = 1, ModelEffects = 4, ModelSequence = 16 };

    LORVEX_APP_API EffectsPanelManager(QWidget* parent, const WindowSystemModelPtr& model);
    // Deletes no panel: placed panels belong to their containers.
    ~EffectsPanelManager() override;
    LORVEX_APP_API EffectsPanelManager(const EffectsPanelManager&) = delete;
    EffectsPanelManager& operator=(const EffectsPanelManager&) = delete;

    // The shared model of the kind, made on first use, in a QVariant of its registered pointer type;
    // an invalid QVariant for any other kind.
    LORVEX_APP_API QVariant Model(int kind);
    // The composite shot's model, which the media model keeps. std::domain_error "Unknown comp model
    // id" for a composite shot it does not know.
    LORVEX_APP_API QVariant CompositionModel(const kcore::KtID& compositionId);

    // The panel of that type, made on first use; null for a type it cannot build (the composite-shot
    // timeline has its own maker).
    LORVEX_APP_API AbstractPanel* Panel(common::PanelType type);
    // The composite shot's timeline panel, made on first use; throws as CompositionModel does.
    LORVEX_APP_API CompositionTimelinePanel* CompositionPanel(const kcore::KtID& compositionId);
    LORVEX_APP_API bool HasPanel(common::PanelType type) const;
    // Null when there is no such panel.
    LORVEX_APP_API kcore::KtID PanelId(common::PanelType type) const;
    LORVEX_APP_API kcore::KtID CompositionPanelId(const kcore::KtID& compositionId) const;
    // The composite shots of the open timeline panels, in the order they were opened.
    LORVEX_APP_API QList<kcore::KtID> CompositionPanelIds() const;
    // The panel with the identifier (a composite-shot timeline answers to its shot's), or null.
    AbstractPanel* FindPanel(const kcore::KtID& panelId) const override;

    // Remembers the panel's container, forgets its shortcuts and its model, and deletes it once the
    // events under way are over.
    LORVEX_APP_API void ClosePanel(common::PanelType type);
    LORVEX_APP_API void CloseCompositionPanel(const kcore::KtID& compositionId);
    // A composite shot's timeline closes through its shot, every other panel through its type.
    LORVEX_APP_API void ClosePanel(AbstractPanel& panel) override;
    // Takes every panel out of its parent widget, so that none goes with the containers.
    LORVEX_APP_API void DetachPanels();
    // Closes every panel of the type table that has no parent; timeline panels of composite shots
    // stay.
    LORVEX_APP_API void CloseUnplacedPanels();
    // The container the panel of the type sat in when it was last closed; null when never closed.
    LORVEX_APP_API kcore::KtID LastContainer(common::PanelType type) const;

private:
    AbstractPanel* MakePanel(common::PanelType type);
    // Attaches a new panel to the window system and lifts its drop overlay above its children.
    void Adopt(AbstractPanel* panel);
    // Takes a panel out of the model and deletes it later, hidden meanwhile.
    void Dispose(AbstractPanel* panel);

    QWidget* m_parent;
    WindowSystemModelPtr m_model;
    // Insertion-ordered tables; guarded pointers, so that a panel deleted behind the manager's back
    // is never reached.
    std::vector<std::pair<int, QPointer<AbstractPanel>>> m_panels;
    std::vector<std::pair<kcore::KtID, QPointer<CompositionTimelinePanel>>> m_compositionPanels;
    QHash<int, QVariant> m_models;
    QHash<int, kcore::KtID> m_lastContainers;
};

using EffectsPanelManagerPtr = std::shared_ptr<EffectsPanelManager>;

} // namespace oxel::ui
