#pragma once
// The active tool of one viewer pane: it gets the pane's input and decides what it does. Each tool
// is known by its tool-mode id, which the tool bar shows and the project remembers.
//
// The tools' behaviour (selection, controls, panning, masks, text) comes with the viewer's
// controls; until then each tool carries its id, its cursors and the pane it belongs to.

#include <viewer/AbstractViewModel.h>

#include <QCursor>
#include <QObject>

#include <memory>

namespace oxel::ui::viewer {

class ToolMode : public QObject {
    Q_OBJECT

public:
    ~ToolMode() override;

    // The ViewerToolMode id.
    int Type() const { return m_type; }
    const AbstractViewModelPtr& ViewModel() const { return m_viewModel; }
    const QCursor& IdleCursor() const { return m_idleCursor; }
    const QCursor& PressedCursor() const { return m_pressedCursor; }

signals:
    void RefreshView();

protected:
    ToolMode(int type, const AbstractViewModelPtr& viewModel, Qt::CursorShape idle = Qt::ArrowCursor,
             Qt::CursorShape pressed = Qt::ArrowCursor);

private:
    int m_type;
    AbstractViewModelPtr m_viewModel;
    QCursor m_idleCursor;
    QCursor m_pressedCursor;
};

class SelectionToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit SelectionToolMode(const AbstractViewModelPtr& viewModel);
};

// Drives the scene's camera controller.
class HandToolMode : public ToolMode {
    Q_OBJECT
public:
    HandToolMode(QObject* scene, const AbstractViewModelPtr& viewModel);
    QObject* Scene() const { return m_scene; }

private:
    QObject* m_scene;
};

class TextToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit TextToolMode(const AbstractViewModelPtr& viewModel);
};

// The rectangle (1004) and ellipse (1005) mask tools.
class MaskShapeToolMode : public ToolMode {
    Q_OBJECT
public:
    MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id);
};

class MaskToolMode : public ToolMode {
    Q_OBJECT
public:
    explicit MaskToolMode(const AbstractViewModelPtr& viewModel);
};

class OrbitToolMode : public ToolMode {
    Q_OBJECT
public:
    OrbitToolMode(QObject* scene, const AbstractViewModelPtr& viewModel);
    QObject* Scene() const { return m_scene; }

private:
    QObject* m_scene;
};

} // namespace oxel::ui::viewer
