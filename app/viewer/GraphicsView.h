#pragma once
// The widget that shows one viewer pane's scene. It draws nothing by itself: the pane's scene paints
// the canvas and the controls in GL, and the pane decides when (no automatic viewport updates).

#include <settings/LorvexAppApi.h>

#include <QGraphicsView>

namespace oxel::ui::viewer {

class LORVEX_APP_API GraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit GraphicsView(QWidget* parent = nullptr);
    ~GraphicsView() override;

    bool event(QEvent* event) override;

protected:
    // Tells the pane's scene its new size; it lays the pane out again once the resizing settles.
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace oxel::ui::viewer
