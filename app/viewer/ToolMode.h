#pragma once
// The active tool of one viewer pane: it gets the pane's input and decides what it does, and it
// decides which controls the pane has (its selection manager owns the pane's control manager, whose
// registry the tool fills). Each tool is known by its tool-mode id, which the tool bar shows and
// the project remembers. The tools' own handling of the pointer comes with them; the base offers
// keys to the controls and refreshes them.

#include <viewer/AbstractViewModel.h>
#include <viewer/MouseState.h>
#include <viewer/SelectionManager.h>

#include <QColor>
#include <QCursor>
#include <QObject>

#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::viewer {

class ToolMode : public QObject {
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

// Drives the scene's camera controller.
class HandToolMode : public ToolMode {
    Q_OBJECT
public:
    HandToolMode(QObject* scene, const AbstractViewModelPtr& viewModel);
    QObject* Scene() const { return m_scene; }

protected:
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    QObject* m_scene;
};

class TextToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit TextToolMode(const AbstractViewModelPtr& viewModel);

protected:
    // Only where text can be placed: the 2D and active-camera views.
    bool ShowsRubberBand() override;
    void RubberBandColours(QColor& outline, QColor& fill) override;
    // Typed characters go to the text, not to the panel's shortcuts.
    void Activate() override { EnableViewerShortcuts(false); }
};

// The rectangle (1004) and ellipse (1005) mask tools.
class MaskShapeToolMode : public ToolMode {
    Q_OBJECT
public:
    MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id);

protected:
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }
};

class MaskToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit MaskToolMode(const AbstractViewModelPtr& viewModel);

protected:
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }
};

class OrbitToolMode : public ToolMode {
    Q_OBJECT
public:
    OrbitToolMode(QObject* scene, const AbstractViewModelPtr& viewModel);
    QObject* Scene() const { return m_scene; }

protected:
    bool ShowsRubberBand() override { return false; }
    void Activate() override { EnableViewerShortcuts(true); }

private:
    QObject* m_scene;
};

// The shortcut actions of a viewer panel part: one action per id on target, registered with the
// controller under owner, each trigger reaching target's "SlotShortcutTriggered(int)" with its id.
void RegisterShortcutActions(const kcore::KtID& owner, const std::vector<int>& ids,
                             const std::shared_ptr<common::ShortcutsController>& controller, QWidget* target);

} // namespace oxel::ui::viewer
