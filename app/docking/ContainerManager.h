#pragma once
// The effects screen's registry of its docking containers, docked and floating, by identifier. It
// connects each container to the window-system model, answers the docking operations' look-ups
// and retires a container that loses its last panel.

#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QPointer>

#include <memory>

class QObject;
class QXmlStreamWriter;

namespace oxel::ui {

class AbstractPanel;
class Container;

class ContainerManager {
public:
    LORVEX_APP_API explicit ContainerManager(const WindowSystemModelPtr& model);
    // Takes every container off the model; deletes none.
    LORVEX_APP_API virtual ~ContainerManager();
    LORVEX_APP_API ContainerManager(const ContainerManager&) = delete;
    ContainerManager& operator=(const ContainerManager&) = delete;

    // Registers the container with the model and enters it in the table.
    LORVEX_APP_API void AddContainer(Container* container);
    // Takes the container off the model and out of the table, and retires it; nothing for an
    // identifier the table does not hold.
    LORVEX_APP_API void RemoveContainer(const kcore::KtID& containerId);
    // Takes the panel out of the container, and retires the container when it is left empty.
    LORVEX_APP_API void RemovePanelFromContainer(const kcore::KtID& containerId, AbstractPanel* panel);
    LORVEX_APP_API Container* FindContainer(const kcore::KtID& containerId) const;
    LORVEX_APP_API Container* FindContainerOfPanel(const kcore::KtID& panelId) const;
    // The first active panel; null when none is.
    LORVEX_APP_API AbstractPanel* ActivePanel() const;
    // A panel of the first container that holds one; null when none does.
    LORVEX_APP_API AbstractPanel* AnyPanel() const;
    // The container of the sequence timeline; null when none holds it.
    LORVEX_APP_API Container* SequenceContainer() const;
    LORVEX_APP_API void RemoveAll();
    // Shows or hides the floating containers; docked ones stay as they are.
    LORVEX_APP_API void ShowFloating(bool show);
    // One FloatingWindow element per floating container.
    LORVEX_APP_API void WriteFloatingWindows(QXmlStreamWriter& writer) const;
    // Every registered container by its identifier.
    LORVEX_APP_API QList<Container*> Containers() const;

private:
    WindowSystemModelPtr m_model;
    QHash<kcore::KtID, QPointer<Container>> m_containers;
    // Context of the destruction guards: a container deleted behind the manager's back leaves the
    // table, and the guards go with the manager.
    std::unique_ptr<QObject> m_guard;
};

} // namespace oxel::ui
