#pragma once
// The display settings of a viewer or layer panel, in the tool strip its tab bar shows beside the
// tabs and in the strip's panel menu: the layout (Views), the manipulators' alignment, the channel
// display, the render quality and switches, the floor plane, the background colour, and "Export
// Frame" (a snapshot of the viewer's current frame). Each entry edits the active view of the shown
// object's panel render state and tells the panes, through a tools controller per shown object.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <model/CommonModel.h>

#include <project/PanelRenderState.h>
#include <project/Project.h>

#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace oxel::ui::common {
class Button;
class PanelToolsWidget;
} // namespace oxel::ui::common

namespace oxel::ui::viewer {

class ViewerPanelTools;

// What the menus edit and whom they tell, per kind of shown object.
class AbstractToolsController {
public:
    virtual ~AbstractToolsController();
    // The editor sequence or a composite shot (also in the layer panel).
    virtual ViewModelType Kind() const = 0;
    // Null once the shown object is gone.
    virtual project::PanelRenderState* RenderState() const = 0;
    virtual bool Is3D() const = 0;
    virtual project::ProjectPtr Project() const = 0;
    // A data change of the shown object with that field, so that the panes render again.
    virtual void Notify(int field) = 0;
};

class SequenceToolsController : public AbstractToolsController {
public:
    explicit SequenceToolsController(const sequence::SequenceModelPtr& model);
    ViewModelType Kind() const override { return ViewModelType::Sequence; }
    project::PanelRenderState* RenderState() const override;
    bool Is3D() const override { return false; }
    project::ProjectPtr Project() const override;
    void Notify(int field) override;

private:
    sequence::SequenceModelPtr m_model;
};

// A composite shot in the viewer panel (layer false) or the layer panel (layer true); the menus
// refresh when a camera layer comes or goes (viewer panel) or a view's render state changes.
class CompositionToolsController : public AbstractToolsController,
                                   public common::ModelObserverAdaptor<composition::CompositionModel> {
public:
    CompositionToolsController(const composition::CompositionModelPtr& model, ViewerPanelTools* owner,
                               bool layer);
    ~CompositionToolsController() override;
    ViewModelType Kind() const override { return ViewModelType::Composition; }
    project::PanelRenderState* RenderState() const override;
    bool Is3D() const override;
    project::ProjectPtr Project() const override;
    void Notify(int field) override;

    void OnInserted(const common::CommonModel::Notification& n) override;
    void OnRemoved(const common::CommonModel::Notification& n) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    composition::CompositionModelPtr m_model;
    ViewerPanelTools* m_owner;
    bool m_layer;
};

class LORVEX_APP_API ViewerPanelTools : public QObject {
    Q_OBJECT

public:
    enum ToolsKind : int { ViewerTools = 10, LayerTools = 11 };
    // The entries' values beside the option values they stand for.
    enum Entry : int {
        ResetLayout = 1000,
        Lights = 1001,
        Shadows = 1002,
        MotionBlur = 1003,
        DepthOfField = 1004,
        FloorPlane = 1005,
        BackgroundColor = 1009,
        ExportFrame = 1011,
        TrackingPaths = 1012,
    };

    ViewerPanelTools(int kind, QObject* parent);
    ~ViewerPanelTools() override;

    int Kind() const { return m_kind; }
    // The strip, made again when the container that showed it took it along when it went.
    QWidget* Widget();
    QAction* ExportFrameAction() const { return m_exportFrame; }
    // The strip's buttons and the menus' entries.
    void SetToolsEnabled(bool enabled);
    bool ToolsEnabled() const { return m_enabled; }
    void SetButtonsVisible(bool visible);
    void SetSequenceModel(const sequence::SequenceModelPtr& model);
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    // Reads the checks, labels and visibility again from the active view.
    void Refresh();

    const AbstractToolsController* Controller() const { return m_controller.get(); }
    // The strip's panel menu, as it is before it opens.
    QMenu* PanelMenu() const { return m_panelMenu; }
    // Views, Align, Color, Render, Options; Views and Align are null in the layer panel.
    QMenu* SubMenu(int index) const { return m_menus[index]; }
    QAction* EntryAction(int menu, int value) const { return m_entries[menu].value(value); }
    // The button of a menu in the current strip; null before the strip is made.
    common::Button* MenuButton(int index) const;

signals:
    void SignalTakeSnapshot();

private slots:
    void SlotViewsChanged(QAction* action);
    void SlotAlignmentChanged(QAction* action);
    void SlotColorChanged(QAction* action);
    void SlotRenderChanged(QAction* action);
    void SlotOptionsChanged(QAction* action);
    void SlotAboutToShow();

private:
    enum MenuIndex { Views = 0, Align = 1, Color = 2, Render = 3, Options = 4 };
    QAction* AddEntry(int menu, int value, const QString& text, bool checkable, bool checked,
                      QActionGroup* group);
    project::PanelRenderState::RenderOptions* ActiveOptions() const;
    void ShowChoice(int menu, int value, const char* label);
    void UpdateParts();

    int m_kind;
    bool m_enabled = true;
    bool m_buttonsVisible = true;
    std::unique_ptr<AbstractToolsController> m_controller;
    QMenu* m_menus[5] = {};
    QMenu* m_panelMenu = nullptr;
    QMap<int, QAction*> m_entries[5];
    QAction* m_exportFrame = nullptr;
    QPointer<common::PanelToolsWidget> m_widget;
    QPointer<common::Button> m_buttons[5];
};

} // namespace oxel::ui::viewer
