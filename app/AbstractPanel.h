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
    // The title its tab shows; every concrete panel gives its own.
    virtual QString PanelTitle() const;
    // The tool strip its tab bar shows beside the tabs while the panel is current; none here.
    virtual QWidget* ToolsWidget() const;
    const kcore::KtID& GetPanelID() const;

    // The container the panel was last inserted into.
    const kcore::KtID& ContainerId() const;
    void SetContainerId(const kcore::KtID& id);
    // The panel is the one its container shows.
    bool IsCurrent() const;
    void SetCurrent(bool current);
    // Its tab offers "Float panel", can be dragged, has a close button.
    bool IsFloatable() const;
    void SetFloatable(bool floatable);
    bool IsMovable() const;
    void SetMovable(bool movable);
    bool IsClosable() const;
    void SetClosable(bool closable);
    bool IsInFloatingWindow() const;
    void SetInFloatingWindow(bool floating);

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
