#include "AbstractPanel.h"

namespace oxel::ui {

struct AbstractPanel::Private {
    common::PanelType type = common::PanelTypeMedia;
    kcore::KtID id;
    bool active = false;
    bool activationRequested = false;
    kcore::KtID containerId;
    bool current = false;
    bool floatable = false;
    bool movable = false;
    bool closable = false;
    bool inFloatingWindow = false;
};

AbstractPanel::AbstractPanel(const kcore::KtID& id, common::PanelType type, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->type = type;
    m_d->id = id;
}

AbstractPanel::~AbstractPanel() = default;

common::PanelType AbstractPanel::GetPanelType() const {
    return m_d->type;
}

QString AbstractPanel::PanelTitle() const {
    return QString();
}

QWidget* AbstractPanel::ToolsWidget() const {
    return nullptr;
}

const kcore::KtID& AbstractPanel::ContainerId() const {
    return m_d->containerId;
}

void AbstractPanel::SetContainerId(const kcore::KtID& id) {
    m_d->containerId = id;
}

bool AbstractPanel::IsCurrent() const {
    return m_d->current;
}

void AbstractPanel::SetCurrent(bool current) {
    m_d->current = current;
}

bool AbstractPanel::IsFloatable() const {
    return m_d->floatable;
}

void AbstractPanel::SetFloatable(bool floatable) {
    m_d->floatable = floatable;
}

bool AbstractPanel::IsMovable() const {
    return m_d->movable;
}

void AbstractPanel::SetMovable(bool movable) {
    m_d->movable = movable;
}

bool AbstractPanel::IsClosable() const {
    return m_d->closable;
}

void AbstractPanel::SetClosable(bool closable) {
    m_d->closable = closable;
}

bool AbstractPanel::IsInFloatingWindow() const {
    return m_d->inFloatingWindow;
}

void AbstractPanel::SetInFloatingWindow(bool floating) {
    m_d->inFloatingWindow = floating;
}

const kcore::KtID& AbstractPanel::GetPanelID() const {
    return m_d->id;
}

bool AbstractPanel::IsActivePanel() const {
    return m_d->active;
}

void AbstractPanel::SetActivePanel(bool active) {
    m_d->active = active;
}

bool AbstractPanel::IsActivationRequested() const {
    return m_d->activationRequested;
}

void AbstractPanel::SetActivationRequested(bool requested) {
    m_d->activationRequested = requested;
}

} // namespace oxel::ui
