#pragma once
// The active tool of one viewer pane: it gets the pane's input and decides what it does, and it
// decides which controls the pane has (its selection manager owns the pane's control manager, whose
// registry the tool fills). Each tool is known by its tool-mode id, which the tool bar shows and
// the project remembers. The tools' own handling of the pointer comes with them; the base offers
// keys to the controls and refreshes them.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/MouseState.h>
#include <viewer/SelectionManager.h>

#include <model/KtIDMetaType.h>
#include <model/LayerSettingsInfo.h>

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>

#include <QColor>
#include <QCursor>
#include <QObject>

#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::viewer {

class GraphicsScene;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

class LORVEX_APP_API ToolMode : public QObject {
    Q_OBJECT

public:
    ~ToolMode() override;

    void HandleMousePress(MouseState& state) { MousePress(state); }
    void HandleMouseMove(MouseState& state) { MouseMove(state); }
    void HandleMouseRelease(MouseState& state) { MouseRelease(state); }
    void HandleMouseDoubleClick(MouseState& state) { MouseDoubleClick(state); }
    void HandleKeyPress(QKeyEvent* event) { KeyPress(event); }
    void HandleKeyRelease(QKeyEvent* event) { KeyRelease(event); }
    void HandleRefresh() { Refresh(); }
    void HandleShortcut(int id) { ShortcutTriggered(id); }
    bool IsRubberBandShown() { return ShowsRubberBand(); }
    void GetRubberBandColours(QColor& outline, QColor& fill) { RubberBandColours(outline, fill); }
    void HandleActivate() { Activate(); }

    // The ViewerToolMode id.
    int Type() const { return m_type; }
    QCursor& IdleCursor() { return m_idleCursor; }
    QCursor& PressedCursor() { return m_pressedCursor; }
    const AbstractViewModelPtr& ViewModel() const { return m_viewModel; }
    SelectionManager& Selection() { return *m_selection; }

signals:
    void RefreshView();

protected:
    ToolMode(const AbstractViewModelPtr& viewModel, int type, const QCursor& idle, const QCursor& pressed);

    virtual void MousePress(MouseState&) {}
    virtual void MouseMove(MouseState&) {}
    virtual void MouseRelease(MouseState&) {}
    virtual void MouseDoubleClick(MouseState&) {}
    // To the controls, which offer it to their children first.
    virtual void KeyPress(QKeyEvent* event);
    virtual void KeyRelease(QKeyEvent* event);
    // The controls re-read the document, then the pane is redrawn.
    virtual void Refresh();
    virtual void ShortcutTriggered(int) {}
    virtual bool ShowsRubberBand() { return true; }
    virtual void RubberBandColours(QColor& outline, QColor& fill);
    virtual void Activate() {}

    // The selection's press, then the controls' (those of the object just selected first);
    // whether a control took it.
    bool PressSelectionThenControls(MouseState& state);
    // The context menu of the control under the pointer, if it has one.
    void ShowContextMenuAt(MouseState& state);

    // The panel's shortcut keys on (every tool) or off (while text is typed).
    void EnableViewerShortcuts(bool enable);
    // Writes the DataType -> ControlType pairs of the tool, in order, and builds the controls.
    void RegisterControls(std::initializer_list<std::pair<int, int>> pairs);
    bool InLayerPane() const { return m_viewModel->Type() == ViewModelType::Layer; }

private:
    int m_type;
    std::unique_ptr<SelectionManager> m_selection;
    AbstractViewModelPtr m_viewModel;
    QCursor m_idleCursor;
    QCursor m_pressedCursor;
};

// Selects what is clicked or caught in a rubber band and lets its controls edit it.
class SelectionToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit SelectionToolMode(const AbstractViewModelPtr& viewModel);

protected:
    // The selection first, then the controls, those of the object just selected first.
    void MousePress(MouseState& state) override;
    // A drag no control takes is a rubber band (not in the layer pane).
    void MouseMove(MouseState& state) override;
    // A click no control takes selects what is under the pointer, or nothing.
    void MouseRelease(MouseState& state) override;
    void Activate() override { EnableViewerShortcuts(true); }
};

// Pans the pane's view with the left or the middle button.
class HandToolMode : public ToolMode {
    Q_OBJECT
public:
    HandToolMode(GraphicsScene* scene, const AbstractViewModelPtr& viewModel);
    GraphicsScene* Scene() const { return m_scene; }

protected:
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    GraphicsScene* m_scene;
};

// Turns the pane's camera about the scene point under the pointer at the press.
class OrbitToolMode : public ToolMode {
    Q_OBJECT
public:
    OrbitToolMode(GraphicsScene* scene, const AbstractViewModelPtr& viewModel);
    GraphicsScene* Scene() const { return m_scene; }
    // The first 3D layer point under the pane point, or the world origin.
    LORVEX_APP_API KtPoint3_32f PickPivot(int x, int y) const;
    const KtPoint3_32f& Pivot() const { return m_pivot; }

protected:
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    GraphicsScene* m_scene;
    KtPoint3_32f m_pivot{0, 0, 0};
};

// Makes text layers ("New Text") from a click, through the text settings dialog, or from a rubber
// band, and lets the text controls edit text in place. While it exists the application knows that
// text is being typed.
class TextToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit TextToolMode(const AbstractViewModelPtr& viewModel);
    ~TextToolMode() override;

public slots:
    void SlotInsertTextLayer(const oxel::ui::common::TextLayerInfo& textInfo);

protected:
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    void MouseDoubleClick(MouseState& state) override;
    // Only where text can be placed (the 2D and active-camera views) and while no text is edited.
    bool ShowsRubberBand() override;
    void RubberBandColours(QColor& outline, QColor& fill) override;
    // Typed characters go to the text, not to the panel's shortcuts.
    void Activate() override { EnableViewerShortcuts(false); }

private:
    void CreateTextLayerInRect(MouseState& state);
    void OpenTextSettingsDialog(MouseState& state);
    bool IsEditingText();
    // The layer of the two world corners' box, inserted at the top and selected alone.
    void InsertTextLayer(const KtPoint3_32f& position, float width, float height);
};

// The rectangle (1004) and ellipse (1005) mask tools: a drag of more than 5 pixels shapes a closed
// mask on the one selected layer, which the release turns into one undo step.
class MaskShapeToolMode : public ToolMode {
    Q_OBJECT
public:
    MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id);
    // A mask still being dragged out leaves its layer with the tool.
    ~MaskShapeToolMode() override;

protected:
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    // The two pane corners of the shape: Shift makes it square, Alt centres it on the press.
    void ShapeCorners(const MouseState& state, KtPoint2_32f& first, KtPoint2_32f& second) const;
    // In mask coordinates; the rectangle's corners or the ellipse's four curved points.
    project::PathPointList CreateShapePoints(const KtPoint2_32f& first, const KtPoint2_32f& second) const;

    bool m_started = false;
    project::MaskPtr m_drawnMask;
    project::LayerPtr m_targetLayer;
};

// The freehand mask tool: clicks add corner points, drags curved ones, a click on a segment splits
// it, a click on the first point closes the path; two shortcuts turn the selected points into
// corners or curves.
class MaskToolMode : public ToolMode {
    Q_OBJECT
public:
    // What the current left press may become.
    enum DragState : int { Idle = 0, PendingPoint = 1, PendingSegment = 2, Dragging = 3, PendingClose = 4 };

    explicit MaskToolMode(const AbstractViewModelPtr& viewModel);
    // The point selection ends with the tool.
    ~MaskToolMode() override;
    int State() const { return m_dragState; }

protected:
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    void ShortcutTriggered(int id) override;
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    int m_dragState = Idle;
};

// The shortcut actions of a viewer panel part: one action per id on target, registered with the
// controller (when there is one) under owner, each trigger reaching target's
// "SlotShortcutTriggered(int)" with its id through one signal mapper; returns them in order.
LORVEX_APP_API QList<QAction*> RegisterShortcutActions(const kcore::KtID& owner, const QList<int>& ids,
                                                       common::ShortcutsController* controller,
                                                       QWidget* target);

} // namespace oxel::ui::viewer
