#pragma once
// The camera controller of the active-camera view: navigating edits the shot's active camera layer
// itself ("position", "target", "rotationX/Y/Z" at the current time), live while the mouse moves,
// and as undo steps when it is released. The hand tool and the wheel move and scale the shown
// image as in the 2D view. Which properties a gesture changes follows the layer's automatic
// orientation: none (0) or towards its target (4); other orientations leave the camera alone.

#include <viewer/CameraController.h>
#include <viewer/PropertyModifier.h>

namespace oxel::project {
class CameraLayer;
}

namespace oxel::ui::viewer {

class ActiveCameraController : public CameraController {
    Q_OBJECT

public:
    explicit ActiveCameraController(const AbstractViewModelPtr& viewModel);

    void Pan(int dx, int dy, int kind) override;
    void Dolly(int dx, int dy, int kind) override;
    void Rotate(int dx, int dy, int kind) override;
    void HandPan(int dx, int dy, int kind) override;
    void WheelStep(int delta, int delta2, int kind) override;
    void OrbitAbout(int dx, int dy, const KtPoint3_32f& pivot, int kind) override;
    void RecreateView() override;

private:
    enum Changes : int { ChangesPosition = 1, ChangesTarget = 2, ChangesRotation = 4 };

    // The layer and its time, or false when the shot has no active camera.
    bool Start(std::shared_ptr<project::CameraLayer>& layer, int& time) const;
    // Press: the start values and modes of the properties the gesture changes. Release: their
    // undo commands, in one transaction named text when there is one. Move: nothing; false for
    // any phase that must not go on (a move or release without its press).
    bool PressOrRelease(int kind, const std::shared_ptr<project::CameraLayer>& layer, int time, int changes,
                        const QString& text);
    void ApplyLive(const char* name, const project::PropertyValue& value, PropertyModifier::EditMode mode,
                   project::CameraLayer& layer, int time);
    void MovePosition(project::CameraLayer& layer, int time, const KtPoint3_32f& position);
    void MoveRotation(project::CameraLayer& layer, int time, const KtVector3_32f& angles);
    KtPoint3_32f PointAt(const project::CameraLayer& layer, const char* name, int time) const;
    float FloatAt(const project::CameraLayer& layer, const char* name, int time) const;
    // The rotation of the camera's angles as the gestures turn it.
    KtMatrix44_32f RotationOfAngles(const project::CameraLayer& layer, int time) const;
    // A direction turned by the rotation part of the layer's world transformation.
    KtVector3_32f WorldDirection(const project::CameraLayer& layer, int time,
                                 const KtVector3_32f& direction) const;

    KtPoint3_32f m_startPosition{0, 0, 0};
    KtPoint3_32f m_startTarget{0, 0, 0};
    KtVector3_32f m_startRotation{0, 0, 0};
    PropertyModifier::EditMode m_positionMode = PropertyModifier::EditMode::Static;
    PropertyModifier::EditMode m_targetMode = PropertyModifier::EditMode::Static;
    PropertyModifier::EditMode m_rotationModes[3] = {PropertyModifier::EditMode::Static,
                                                     PropertyModifier::EditMode::Static,
                                                     PropertyModifier::EditMode::Static};
    // Moves and releases without their press do nothing: the start values would not be this drag's.
    bool m_pressed = false;
    bool m_changed = false;
};

} // namespace oxel::ui::viewer
