#pragma once
// The pane's pointer record: the graphics scene fills it from its mouse events and hands it to the
// tool mode and the controls, which read the positions, the buttons and the rubber band from it.
// Positions are scene pixels truncated towards zero; buttons are Qt's (1 left, 2 right, 4 middle).

#include <settings/LorvexAppApi.h>

#include <QRect>
#include <Qt>

namespace oxel::ui::viewer {

class MouseState {
public:
    LORVEX_APP_API MouseState() { Reset(); }

    LORVEX_APP_API void Reset();
    LORVEX_APP_API void Press(int x, int y, int button, Qt::KeyboardModifiers modifiers);
    LORVEX_APP_API void Move(int x, int y, Qt::KeyboardModifiers modifiers);
    LORVEX_APP_API void Release(int x, int y, int button, Qt::KeyboardModifiers modifiers);

    int X() const { return x; }
    int Y() const { return y; }
    int PreviousX() const { return previousX; }
    int PreviousY() const { return previousY; }
    int PressX() const { return pressX; }
    int PressY() const { return pressY; }
    int DeltaX() const { return x - previousX; }
    int DeltaY() const { return y - previousY; }
    Qt::KeyboardModifiers Modifiers() const { return modifiers; }
    // For 1, 2 or 4; any other value is never down.
    LORVEX_APP_API bool IsButtonDown(int button) const;
    int PressedButton() const { return pressedButton; }
    int ReleasedButton() const { return releasedButton; }
    // Qt's rectangle rules: a drag up or to the left gives a negative width or height.
    const QRect& RubberBandRect() const { return rubberBand; }
    bool IsRubberBandActive() const { return rubberBandActive; }
    // The last left release ended a rubber-band drag.
    bool WasRubberBand() const { return rubberBandFinished; }

private:
    void MoveTo(int newX, int newY);

    int x, y, previousX, previousY, pressX, pressY;
    int leftUp, rightUp, middleUp;
    int pressedButton, releasedButton;
    Qt::KeyboardModifiers modifiers;
    QRect rubberBand;
    bool rubberBandActive, rubberBandFinished, hasPosition;
};

} // namespace oxel::ui::viewer
