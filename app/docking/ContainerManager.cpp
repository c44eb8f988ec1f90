/*
 * Maps identifiers to guarded container pointers and keeps that table in step with the containers'
 * registration in the window-system model. AddContainer sets up both, while RemoveContainer and
 * RemoveAll undo both and then retire the container. A container destroyed elsewhere drops out
 * through its destroyed signal. Look-ups skip null pointers and walk a QHash, so which match comes
 * first follows no defined order.
 */
#include <docking/ContainerManager.h>

#include <docking/AbstractPanel.h>
#include <docking/Container.h>

#include <QObject>
#include <QXmlStreamWriter>

namespace oxel::ui {

namespace {

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ContainerManager::ContainerManager(const WindowSystemModelPtr& model)
    : m_model(model), m_guard(std::make_unique<QObject>()) {}

// The containers outlive the manager and only stop observing the model. m_guard is declared last
// and so destroyed first, which cuts the destroyed connections before the table they use goes
// away.
ContainerManager::~ContainerManager() {
    for (const QPointer<Container>& container : std::as_const(m_containers))
        if (!container.isNull() && m_model)
            m_model->RemoveObserver(container.data());
}

void ContainerManager::AddContainer(Container* container) {
    if (container == nullptr)
        return;
    container->SetModel(m_model, {static_cast<common::DataType>(DataTypeWindow),
                                  static_cast<common::DataType>(DataTypePanel),
                                  static_cast<common::DataType>(DataTypeTimeline)});
    const kcore::KtID id = container->GetID();
    m_containers.insert(id, container);
    // The identifier is captured by value because the container can no longer be asked for it when
    // the signal arrives. If the entry has already been removed, the call finds nothing and does
    // no harm.
    QObject::connect(container, &QObject::destroyed, m_guard.get(), [this, id] { m_containers.remove(id); });
}

void ContainerManager::RemoveContainer(const kcore::KtID& containerId) {
    const auto it = m_containers.find(containerId);
    if (it == m_containers.end())
        return;
    // Copied before the erase, which invalidates the iterator. The entry is gone by the time
    // Retire runs, so a look-up made from there no longer finds this container.
    const QPointer<Container> container = *it;
    m_containers.erase(it);
    if (container.isNull())
        return;
    if (m_model)
        m_model->RemoveObserver(container.data());
    container->Retire();
}

void ContainerManager::RemovePanelFromContainer(const kcore::KtID& containerId, AbstractPanel* panel) {
    Container* container = FindContainer(containerId);
    if (container == nullptr)
        return;
    container->RemovePanel(panel);
    // The test also covers a container that was already empty before the call, which is then
    // retired too.
    if (container->Panels().isEmpty())
        RemoveContainer(containerId);
}

Container* ContainerManager::FindContainer(const kcore::KtID& containerId) const {
    // An unknown identifier gives a default QPointer and therefore null, the same answer as for a
    // container already destroyed.
    return m_containers.value(containerId).data();
}

Container* ContainerManager::FindContainerOfPanel(const kcore::KtID& panelId) const {
    for (const QPointer<Container>& container : m_containers)
        if (!container.isNull() && container->Panels().contains(panelId))
            return container;
    return nullptr;
}

AbstractPanel* ContainerManager::ActivePanel() const {
    for (const QPointer<Container>& container : m_containers) {
        if (container.isNull())
            continue;
        for (AbstractPanel* panel : container->Panels())
            if (panel->IsActivePanel())
                return panel;
    }
    return nullptr;
}

AbstractPanel* ContainerManager::AnyPanel() const {
    for (const QPointer<Container>& container : m_containers)
        if (!container.isNull() && !container->Panels().isEmpty())
            return *container->Panels().cbegin();
    return nullptr;
}

Container* ContainerManager::SequenceContainer() const {
    for (const QPointer<Container>& container : m_containers) {
        if (container.isNull())
            continue;
        for (AbstractPanel* panel : container->Panels())
            if (panel->GetPanelType() == common::PanelTypeSequenceTimeline)
                return container;
    }
    return nullptr;
}

void ContainerManager::RemoveAll() {
    // Works on a copy with the table already cleared, so a container destroyed during Retire
    // removes its key from m_containers and not from the hash being walked.
    const auto containers = m_containers;
    m_containers.clear();
    for (const QPointer<Container>& container : containers) {
        if (container.isNull())
            continue;
        if (m_model)
            m_model->RemoveObserver(container.data());
        container->Retire();
    }
}

void ContainerManager::ShowFloating(bool show) {
    for (const QPointer<Container>& container : std::as_const(m_containers))
        if (!container.isNull() && container->IsFloating())
            container->setVisible(show);
}

void ContainerManager::WriteFloatingWindows(QXmlStreamWriter& writer) const {
    for (const QPointer<Container>& container : m_containers) {
        if (container.isNull() || !container->IsFloating())
            continue;
        writer.writeStartElement(QStringLiteral("FloatingWindow"));
        // The saved geometry is binary, so it is written as base64 text to fit in an attribute.
        writer.writeAttribute(QStringLiteral("Geometry"),
                              QString::fromLatin1(container->saveGeometry().toBase64()));
        // Docked containers were skipped above, so the flag is 1 for each element written here.
        writer.writeAttribute(QStringLiteral("IsUndocked"), Flag(true));
        writer.writeAttribute(QStringLiteral("HasFocus"), Flag(container->HasFocusFlag()));
        container->WritePanelsXml(writer);
        writer.writeEndElement();
    }
}

// The result holds plain pointers, which do not turn null when a container is destroyed, so it is
// meant for immediate use.
QList<Container*> ContainerManager::Containers() const {
    QList<Container*> containers;
    for (const QPointer<Container>& container : m_containers)
        if (!container.isNull())
            containers.append(container);
    return containers;
}

} // namespace oxel::ui
