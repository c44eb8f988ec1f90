#pragma once
// A text layer's box in a pane: its outline, which moves the layer; the handle at the box's corner
// (MaxX, MinY), which resizes the region the text is laid out in; and the in-place editor of the
// text tool, which turns clicks into the caret and selection of the engine's layout, hands keys to
// the text commands and offers the layer's settings window from its context menu.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractContextMenu.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <composition/CompositionModel.h>
#include <model/LayerSettingsInfo.h>
#include <project/TextLayer.h>

#include <QObject>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>

class QKeyEvent;

namespace oxel::ui::viewer {

// Where the text editor hands what its clicks and keys mean for the text: the composition's text
// commands, which a test may replace to see the calls. An empty entry does nothing.
struct TextEditOperations {
    std::function<void(const project::TextLayerPtr& layer, const project::TextLayer::TokenPtr& oldCaret,
                       const project::TextLayer::TokenPtr& newCaret)>
        ExtendTextSelection;
    std::function<void(const project::TextLayerPtr& layer, const project::TextLayer::TokenPtr& token)>
        SelectWordAt;
    std::function<void(const composition::CompositionModelPtr& model, const project::TextLayerPtr& layer,
                       QKeyEvent* event, const project::TextLayer::TokenPtr& destination,
                       project::TextLayer::CursorPositionType type)>
        HandleTextKeyPress;
};
LORVEX_APP_API TextEditOperations& TextOperations();

// The box (MinX, MinY), (MaxX, MinY), (MaxX, MaxY), (MinX, MaxY) in widget pixels.
std::array<kcore::matl::KtPoint2_32f, 4> TextBoxCorners(const Control& control,
                                                        const project::TextLayer& layer);

class TextOutlineControl : public Control {
public:
    TextOutlineControl(const TimelineObjectPtr& object, const PropertyModifierPtr& position,
                       ControlManager* manager);
    ~TextOutlineControl() override;

    // GL pixels, for a line loop.
    LORVEX_APP_API LineBatch Outline() const;

    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;

private:
    project::TextLayerPtr m_layer;
};

class TextResizeControl : public Control {
public:
    TextResizeControl(const TimelineObjectPtr& object, const project::TextLayerPtr& layer,
                      ControlManager* manager);
    ~TextResizeControl() override;

    // Widget pixels.
    LORVEX_APP_API kcore::matl::KtPoint2_32f HandlePosition() const;
    // 4 wide, 6 while hovered or dragged, centred on the floored handle position.
    LORVEX_APP_API QRectF HandleRect() const;

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // Always the 6-pixel square: the handle reacts before it grows.
    bool IsInside(int x, int y) override;

private:
    project::TextLayerPtr m_layer;
    float m_startMaxX = 0.0f;
    float m_startMinY = 0.0f;
};

// The one entry "Properties": the layer's settings window, whose result becomes one undo step.
// It keeps itself alive while the window is open, so that a tool switch that drops the control
// cannot drop the user's answer.
class TextEditContextMenu : public QObject,
                            public AbstractContextMenu,
                            public std::enable_shared_from_this<TextEditContextMenu> {
    Q_OBJECT

public:
    TextEditContextMenu(const project::TextLayerPtr& layer, ControlManager* manager);
    ~TextEditContextMenu() override;

    bool Show(MouseState& state) override;

public slots:
    LORVEX_APP_API void SlotCommitTextFields(common::TextLayerInfo info);

private:
    project::TextLayerPtr m_layer;
    std::shared_ptr<AbstractViewModel> m_viewModel;
};

class TextEditControl : public Control {
public:
    TextEditControl(ControlManager* manager, const TimelineObjectPtr& object);
    ~TextEditControl() override;

    LORVEX_APP_API bool IsEditing() const;
    const project::TextLayerPtr& Layer() const { return m_layer; }
    const std::shared_ptr<TextResizeControl>& ResizeControl() const { return m_resize; }
    kcore::matl::KtPoint2_32f ClickPoint() const { return m_clickPoint; }
    // A pane point in the layer's plane; (0, 0) when the eye ray misses it.
    LORVEX_APP_API kcore::matl::KtPoint2_32f ClickPositionOnTextLayer(int x, int y) const;
    // GL pixels: the box as four segments whose two edges at the handle's corner stop at its square.
    LORVEX_APP_API LineBatch BuildEditOutline() const;
    // GL pixels, for a line loop.
    LineBatch BuildOutline() const;
    // The caret as one GL segment, cut at the box's bottom and top edges; empty when none is drawn.
    LORVEX_APP_API LineBatch BuildCaret() const;
    // GL pixels, three per triangle.
    LORVEX_APP_API LineBatch BuildSelection() const;

    std::shared_ptr<AbstractContextMenu> ContextMenu() override;
    void Update() override;
    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    void MouseDoubleClick(MouseState& state) override;
    void KeyPress(QKeyEvent* event) override;
    void DoRefresh() override;
    bool IsInside(int x, int y) override;

private:
    kcore::matl::KtPoint2_32f LayerToWidget(const kcore::matl::KtPoint2_32f& p) const;
    void NotifyTextChanged();

    kcore::matl::KtPoint2_32f m_clickPoint{0, 0};
    project::TextLayerPtr m_layer;
    composition::CompositionModelPtr m_model;
    std::shared_ptr<TextResizeControl> m_resize;
    std::shared_ptr<TextEditContextMenu> m_contextMenu;
};

} // namespace oxel::ui::viewer
