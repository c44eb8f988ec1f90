#pragma once
// The base of every dockable panel of the effects screen: its kind and its identifier, by which
// containers, tabs and the signal hub refer to it; the docking flags they read and set; its
// shortcuts and background; and the drop target that docks a dragged tab or container beside it.
// Concrete panels derive from it directly: the focus walk recognises a panel by its direct base.

#include <docking/WindowSystemModel.h>
#include <model/KtIDMetaType.h>
#include <model/PanelType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QXmlStreamWriter;

namespace oxel::ui {

class PanelDirectory;
class PanelOverlay;

class LORVEX_APP_API AbstractPanel : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT

public:
    AbstractPanel(const kcore::KtID& id, common::PanelType type, QWidget* parent);
    ~AbstractPanel() override;

    virtual common::PanelType GetPanelType() const;
    // The title its tab shows; every concrete panel gives its own.
    virtual QString PanelTitle() const;
    // The actions whose shortcuts follow the panel's activation; the widget's own actions here.
    virtual QList<QAction*> PanelActions() const;
    // Closes the panel through the directory that keeps it (the directory deletes it).
    void ClosePanel(const std::shared_ptr<PanelDirectory>& panels);
    // The tool strip its tab bar shows beside the tabs while the panel is current; none here.
    virtual QWidget* ToolsWidget() const;
    // Puts the shortcuts of PanelActions on or takes them off, under the panel's identifier.
    virtual void ActivateShortcuts(bool enable);
    // Told to every panel whenever the active panel changes; nothing here.
    virtual void SetActive(bool active, AbstractPanel* activePanel);
    // Told when the panel becomes, or stops being, its container's current panel; nothing here.
    virtual void StoreActiveState(bool current);
    // Writes what a stored layout needs beyond the attributes every panel's element has (its
    // type, name and states), onto the element the container has opened; nothing here.
    virtual void WritePanelAttributes(QXmlStreamWriter& writer) const;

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

    // The drop zone highlighted while a docking drag hovers: 0 top, 1 right, 2 bottom, 3 left, 5 none.
    std::int32_t Zone() const;
    PanelOverlay* Overlay() const;

signals:
    void SignalSetOverlayZone(int32_t zone);

protected:
    // Lays the panel's one hosted widget out edge to edge, as every panel that hosts a page does.
    void HostWidget(QWidget* widget);
    // Switches the shortcuts of the actions under owner, through the document's controller.
    static void EnableShortcuts(const QList<QAction*>& actions, bool enable, const kcore::KtID& owner);
    // Posts a data change with an empty value on the window-system model the panel observes.
    void PostWindowSystem(WindowSystemDataType type, WindowSystemField field, const kcore::KtID& id,
                          int mode) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetZone(std::int32_t zone);
    void HideOverlay();

    struct Private;
    std::unique_ptr<Private> m_d;
};

// The panel that holds object, walking up its parents: the first whose class derives directly
// from the panel base. Null when the walk meets an object without a base class or runs out.
LORVEX_APP_API AbstractPanel* EnclosingPanel(QObject* object);

} // namespace oxel::ui
