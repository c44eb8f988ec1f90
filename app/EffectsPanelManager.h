#pragma once
// The registry of the effects screen's dockable panels: at most one panel per panel type, made on
// first demand with the effects screen as parent. Until the concrete panel classes exist, a panel
// is the bare panel base of its type.

#include <WindowSystemModel.h>
#include <common/PanelType.h>

#include <QHash>
#include <QPointer>

#include <memory>

class QWidget;

namespace oxel::ui {

class AbstractPanel;

class EffectsPanelManager {
public:
    EffectsPanelManager(QWidget* parent, const WindowSystemModelPtr& model);
    virtual ~EffectsPanelManager();
    EffectsPanelManager(const EffectsPanelManager&) = delete;
    EffectsPanelManager& operator=(const EffectsPanelManager&) = delete;

    // The panel of that type, made on first use; null for a type it cannot build (the composite-shot
    // timeline has its own maker).
    AbstractPanel* Panel(common::PanelType type);
    bool HasPanel(common::PanelType type) const;
    // Closes and deletes the panel of that type.
    void ClosePanel(common::PanelType type);

private:
    QWidget* m_parent;
    WindowSystemModelPtr m_model;
    QHash<int, QPointer<AbstractPanel>> m_panels;
};

using EffectsPanelManagerPtr = std::shared_ptr<EffectsPanelManager>;

} // namespace oxel::ui
