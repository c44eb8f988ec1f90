#pragma once
// The base of every dockable panel of the effects screen: its kind and its identifier, by which
// containers, tabs and the signal hub refer to it.

#include <common/PanelType.h>

#include <kcore/KtID.h>

#include <QWidget>

#include <memory>

namespace oxel::ui {

class AbstractPanel : public QWidget {
    Q_OBJECT

public:
    AbstractPanel(const kcore::KtID& id, common::PanelType type, QWidget* parent);
    ~AbstractPanel() override;

    virtual common::PanelType GetPanelType() const;
    const kcore::KtID& GetPanelID() const;

    // The panel is the active panel (the containers set it from the window system's notices).
    bool IsActivePanel() const;
    void SetActivePanel(bool active);
    // Focus entered the panel and its activation was asked for; keeps further focus changes from
    // asking again until the active panel changes.
    bool IsActivationRequested() const;
    void SetActivationRequested(bool requested);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui
