/*
 * Turns press, move and release events into a current and a previous position, button flags and a
 * rubber-band rectangle. Each event shifts the current position into the previous one, so the
 * deltas cover just the latest event, while the press position stays until the next press or
 * reset.
 */
#include <viewer/MouseState.h>

namespace oxel::ui::viewer {

void MouseState::Reset() {
    x = y = previousX = previousY = pressX = pressY = 0;
    // The flags are inverted: 1 means up and 0 means down.
    leftUp = rightUp = middleUp = 1;
    pressedButton = releasedButton = 0;
    modifiers = Qt::NoModifier;
    rubberBand = QRect();
    rubberBandActive = rubberBandFinished = hasPosition = false;
}

void MouseState::MoveTo(int newX, int newY) {
    previousX = x;
    previousY = y;
    x = newX;
    y = newY;
    // The very first event has no earlier position: a delta from the origin would be a jump.
    if (!hasPosition) {
        previousX = newX;
        previousY = newY;
        hasPosition = true;
    }
}

void MouseState::Press(int px, int py, int button, Qt::KeyboardModifiers mods) {
    modifiers = mods;
    pressedButton = button;
    pressX = px;
    pressY = py;
    if (button == Qt::LeftButton) {
        leftUp = 0;
        rubberBand = QRect(px, py, 0, 0);
        rubberBandFinished = false;
        rubberBandActive = false;
    } else if (button == Qt::RightButton) {
        rightUp = 0;
    } else if (button == Qt::MiddleButton) {
        middleUp = 0;
    }
    MoveTo(px, py);
}

void MouseState::Move(int px, int py, Qt::KeyboardModifiers mods) {
    modifiers = mods;
    if (leftUp == 0) {
        // setWidth keeps the left edge, so the press point stays the anchor: pressed at x 100 and
        // moved to 130, the width is 30.
        rubberBand.setWidth(px - rubberBand.left());
        rubberBand.setHeight(py - rubberBand.top());
        rubberBandActive = true;
    }
    MoveTo(px, py);
}

void MouseState::Release(int px, int py, int button, Qt::KeyboardModifiers mods) {
    modifiers = mods;
    releasedButton = button;
    if (button == Qt::LeftButton) {
        // Must be read before the active flag is cleared below. A press and release without a move
        // in between leaves it false, which separates a click from a drag.
        rubberBandFinished = rubberBandActive;
        leftUp = 1;
        rubberBandActive = false;
    } else if (button == Qt::RightButton) {
        rightUp = 1;
    } else if (button == Qt::MiddleButton) {
        middleUp = 1;
    }
    previousX = x;
    previousY = y;
    x = px;
    y = py;
}

bool MouseState::IsButtonDown(int button) const {
    switch (button) {
    case Qt::LeftButton:
        return leftUp == 0;
    case Qt::RightButton:
        return rightUp == 0;
    case Qt::MiddleButton:
        return middleUp == 0;
    default:
        return false;
    }
}

} // namespace oxel::ui::viewer
