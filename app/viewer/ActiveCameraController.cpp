/*
 * Turns mouse gestures in a pane that looks through the active camera layer into edits of that
 * layer's position, target and rotation. Each camera gesture finds the layer and its time with
 * Start, then hands the event kind to PressOrRelease, which keeps the start values on press and
 * pushes the undo commands on release. The moves in between are written straight into the document
 * by ApplyLive, using the edit modes captured on press. Hand panning and the wheel go to PanImage
 * and StepImageScale instead and edit no camera property here.
 */
#include <viewer/ActiveCameraController.h>

#include <viewer/CameraMath.h>

#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <glaro/GlaroCamera.h>
#include <project/CameraLayer.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <QObject>

namespace oxel::ui::viewer {

using EditMode = PropertyModifier::EditMode;

namespace {

constexpr common::DataType kCameraLayerType = common::DataTypeCameraLayer;
using project::keys::kPosition;
using project::keys::kTarget;
// The order x, y, z is also the index order of m_startRotation, m_rotationModes and the angle
// vectors.
constexpr const char* kRotations[3] = {project::keys::kRotationX, project::keys::kRotationY,
                                       project::keys::kRotationZ};
const KtVector3_32f kWorldUp(0.0f, 1.0f, 0.0f);

KtVector3_32f Between(const KtPoint3_32f& from, const KtPoint3_32f& to) {
    return KtVector3_32f(to.x - from.x, to.y - from.y, to.z - from.z);
}

} // namespace

ActiveCameraController::ActiveCameraController(const AbstractViewModelPtr& viewModel)
    : CameraController(viewModel) {
    // Must come before the first view is made: AbstractViewModel::CreateView builds on the pane's
    // own camera whenever there is one, and here the camera layer decides the picture.
    Model()->Camera().reset();
    MakeFirstView([this] { ActiveCameraController::RecreateView(); });
}

// False when there is no active camera or it is not a camera layer; layer is then null and time is
// left as it was, so callers must stop.
bool ActiveCameraController::Start(std::shared_ptr<project::CameraLayer>& layer, int& time) const {
    layer = std::dynamic_pointer_cast<project::CameraLayer>(Model()->ActiveCamera());
    if (!layer)
        return false;
    // Time relative to the layer, which is what the property lookups and key frames below are
    // given.
    time = layer->PlayheadRelativeTime(Model()->Document()->GetProject()->Assets());
    return true;
}

// The named property must hold a point; boost::get throws for a value of another type.
KtPoint3_32f ActiveCameraController::PointAt(const project::CameraLayer& layer, const char* name,
                                             int time) const {
    std::shared_ptr<project::AbstractExpressionEngine> engine = Model()->ExpressionEngine();
    return boost::get<KtPoint3_32f>(
        layer.Animation().ValueAtTime(name, time, engine, Model()->Composition()));
}

float ActiveCameraController::FloatAt(const project::CameraLayer& layer, const char* name, int time) const {
    std::shared_ptr<project::AbstractExpressionEngine> engine = Model()->ExpressionEngine();
    return boost::get<float>(layer.Animation().ValueAtTime(name, time, engine, Model()->Composition()));
}

// Returns true only for a move inside a pressed gesture, when the caller should apply its change;
// press and release are dealt with here and return false. The set of changes must be the same at
// press and release, or the commands would carry start values left from an earlier gesture.
bool ActiveCameraController::PressOrRelease(int kind, const std::shared_ptr<project::CameraLayer>& shared,
                                            int time, int changes, const QString& text) {
    const project::CameraLayer& layer = *shared;
    const project::PropertyManager& properties = layer.Animation();
    if (kind == ChangePress) {
        m_pressed = true;
        m_changed = false;
        if (changes & ChangesPosition) {
            m_startPosition = PointAt(layer, kPosition, time);
            // The mode is fixed at press because the gesture can alter the answer. If an animated
            // property has no key frame at this time, the first move inserts one, and asking again
            // at release would find a key frame that did not exist when the gesture began.
            m_positionMode = EditModeAt(properties, kPosition, time);
        }
        if (changes & ChangesTarget) {
            m_startTarget = PointAt(layer, kTarget, time);
            m_targetMode = EditModeAt(properties, kTarget, time);
        }
        if (changes & ChangesRotation)
            for (int i = 0; i < 3; ++i) {
                m_startRotation[i] = FloatAt(layer, kRotations[i], time);
                m_rotationModes[i] = EditModeAt(properties, kRotations[i], time);
            }
        return false;
    }
    // A move or release whose press never got this far, for instance because there was no active
    // camera then, is ignored.
    if (!m_pressed)
        return false;
    if (kind != ChangeRelease)
        return true;

    m_pressed = false;
    // A click without movement, or a drag that changed no value, leaves no undo entry.
    if (!m_changed)
        return false;
    // Wrapped as the base LayerPtr, since a variant is read back by the exact type stored in it,
    // and layers are read as LayerPtr.
    const QVariant object = QVariant::fromValue(project::LayerPtr(shared));
    std::unique_ptr<common::ScopedTransaction> transaction;
    // Groups the commands of a gesture that changes several properties, such as three rotation
    // angles, into one transaction. It stays open until this method returns, after the last push.
    // Gestures that change only the position may pass no text.
    if (!text.isEmpty())
        transaction = std::make_unique<common::ScopedTransaction>(text);
    const auto push = [&](const char* name, const QVariant& before, const QVariant& after, int control,
                          EditMode mode) {
        Model()->PushPropertyCommand(name, object, before, after, kCameraLayerType, control, time, int(mode));
    };
    // The moves have already written the new values into the document, so the value after the edit
    // is read back from there and only the one before it comes from the press.
    if (changes & ChangesPosition)
        push(kPosition, QVariant::fromValue(m_startPosition),
             QVariant::fromValue(PointAt(layer, kPosition, time)), common::TreeItem::ControlPoint3D,
             m_positionMode);
    if (changes & ChangesTarget)
        push(kTarget, QVariant::fromValue(m_startTarget), QVariant::fromValue(PointAt(layer, kTarget, time)),
             common::TreeItem::ControlPoint3D, m_targetMode);
    if (changes & ChangesRotation)
        for (int i = 0; i < 3; ++i)
            push(kRotations[i], QVariant(m_startRotation[i]), QVariant(FloatAt(layer, kRotations[i], time)),
                 common::TreeItem::ControlAngle, m_rotationModes[i]);
    return false;
}

void ActiveCameraController::ApplyLive(const char* name, const project::PropertyValue& value, EditMode mode,
                                       project::CameraLayer& layer, int time) {
    project::PropertyManager& properties = layer.Animation();
    std::shared_ptr<project::AbstractExpressionEngine> engine = Model()->ExpressionEngine();
    // A gesture that does not move the camera leaves the document, and the undo history, alone.
    if (properties.ValueAtTime(name, time, engine, Model()->Composition()) == value)
        return;
    // Tells the release that there is something to push.
    m_changed = true;
    if (mode == EditMode::Static) {
        properties.SetStaticValue(name, value);
        Model()->NotifyPropertyChanged(kCameraLayerType, layer.ID(), name, kcore::KtID(),
                                       common::DataFieldNone, 0);
        return;
    }
    const project::KeyFrameList& keyFrames = properties.KeyFrames(name);
    // The list is asked, not the mode: when the mode calls for a new key frame, the first move
    // finds none and inserts it, and later moves must edit that same one instead of adding another
    // at the same time.
    if (keyFrames.Exists(time)) {
        const kcore::KtID keyFrame = keyFrames.At(time).ID();
        properties.EditKeyFrame(name, keyFrame, [&value](project::KeyFrame& k) { k.SetValue(value); });
        Model()->NotifyPropertyChanged(kCameraLayerType, layer.ID(), name, keyFrame,
                                       common::DataFieldKeyFrameData, 0);
        return;
    }
    const project::KeyFrame keyFrame(time, value);
    properties.AddKeyFrame(name, keyFrame);
    Model()->NotifyKeyFrameInserted(kCameraLayerType, layer.ID(), name, keyFrame.ID());
}

void ActiveCameraController::MovePosition(project::CameraLayer& layer, int time,
                                          const KtPoint3_32f& position) {
    const KtPoint3_32f current = PointAt(layer, kPosition, time);
    // Keeps the position before the latest step that moved the camera, not the one at press; a
    // step that changes nothing leaves the record alone.
    if (!(position == current))
        Model()->ViewState().cameraStartPosition = current;
    ApplyLive(kPosition, position, m_positionMode, layer, time);
}

// Takes radians with the opposite sign to the layer's properties, which are in degrees: -0.5236 is
// stored as about 30. RotationOfAngles applies the reverse conversion, so the two must change
// together.
void ActiveCameraController::MoveRotation(project::CameraLayer& layer, int time,
                                          const KtVector3_32f& angles) {
    for (int i = 0; i < 3; ++i)
        ApplyLive(kRotations[i], Degrees(-angles[i]), m_rotationModes[i], layer, time);
}

// The axis order and the signs have to match what RotatedEulerAngles and OrbitWithRotation expect,
// because their angles are written back to the same properties; otherwise the camera would jump at
// the first move.
KtMatrix44_32f ActiveCameraController::RotationOfAngles(const project::CameraLayer& layer, int time) const {
    KtMatrix44_32f r;
    RotateAboutAxis(r, KtVector3_32f(1, 0, 0), -Radians(FloatAt(layer, kRotations[0], time)));
    RotateAboutAxis(r, KtVector3_32f(0, 1, 0), -Radians(FloatAt(layer, kRotations[1], time)));
    RotateAboutAxis(r, KtVector3_32f(0, 0, 1), -Radians(FloatAt(layer, kRotations[2], time)));
    return r;
}

KtVector3_32f ActiveCameraController::WorldDirection(const project::CameraLayer& layer, int time,
                                                     const KtVector3_32f& direction) const {
    const KtMatrix44_32f world =
        layer.WorldTransformationAtTime(time, Model()->Document()->GetProject(), false);
    KtVector3_32f out(0, 0, 0);
    for (int column = 0; column < 3; ++column) {
        // Each local axis is read from entries four apart, such as 0, 4 and 8 for x, and
        // normalised so that scaling in the transformation does not change the speed of a gesture.
        // With a z axis scaled by 2, direction (0, 0, -1) still gives a vector of length one.
        const KtVector3_32f axis =
            NormalisedUnlessNull(KtVector3_32f(world[column], world[4 + column], world[8 + column]));
        out = out + axis * direction[column];
    }
    return NormalisedUnlessNull(out);
}

void ActiveCameraController::Pan(int dx, int dy, int kind) {
    std::shared_ptr<project::CameraLayer> layer;
    int time = 0;
    if (!Start(layer, time))
        return;
    // A camera aimed at a target takes the target along; moving the position alone would turn the
    // view instead of sliding it.
    const bool towardsTarget = layer->AutoOrientation() == project::AutoOrient::TowardsTarget;
    const int changes = towardsTarget ? ChangesPosition | ChangesTarget : ChangesPosition;
    if (!PressOrRelease(kind, layer, time, changes, QObject::tr("Pan Active Camera")))
        return;
    // Both directions are taken before anything is written, since the new position would alter the
    // world transformation they come from. The x direction is negated: dx = 10 moves the camera 10
    // units towards its own left.
    const KtVector3_32f r = WorldDirection(*layer, time, KtVector3_32f(-1, 0, 0));
    const KtVector3_32f u = WorldDirection(*layer, time, KtVector3_32f(0, 1, 0));
    const KtVector3_32f shift = r * float(dx) + u * float(dy);
    MovePosition(*layer, time, kcore::matl::Saxpy(1.0f, shift, PointAt(*layer, kPosition, time)));
    if (towardsTarget)
        ApplyLive(kTarget, kcore::matl::Saxpy(1.0f, shift, PointAt(*layer, kTarget, time)), m_targetMode,
                  *layer, time);
}

void ActiveCameraController::Dolly(int, int dy, int kind) {
    std::shared_ptr<project::CameraLayer> layer;
    int time = 0;
    // Start has to run first, because PressOrRelease dereferences the layer it finds.
    if (!Start(layer, time) || !PressOrRelease(kind, layer, time, ChangesPosition, QString()))
        return;
    const KtPoint3_32f position = PointAt(*layer, kPosition, time);
    KtVector3_32f direction(0, 0, 0);
    switch (layer->AutoOrientation()) {
    case project::AutoOrient::TowardsTarget:
        direction = NormalisedUnlessNull(Between(position, PointAt(*layer, kTarget, time)));
        break;
    case project::AutoOrient::None:
        direction = WorldDirection(*layer, time, KtVector3_32f(0, 0, -1));
        break;
    // For other orientations the direction stays zero, so the position comes out equal and
    // ApplyLive writes nothing. The same happens when position and target coincide.
    default:
        break;
    }
    // A positive dy moves backwards: from (0, 0, 100) looking along (0, 0, -1), dy = 5 gives (0,
    // 0, 105).
    MovePosition(*layer, time, kcore::matl::Saxpy(float(-dy), direction, position));
}

void ActiveCameraController::Rotate(int dx, int dy, int kind) {
    std::shared_ptr<project::CameraLayer> layer;
    int time = 0;
    if (!Start(layer, time))
        return;
    const project::AutoOrient orientation = layer->AutoOrientation();
    // A camera with a target circles it, so only its position changes, at 0.2 degrees per unit: dx
    // = 90 turns it by 18 degrees. Without automatic orientation it turns on the spot at 0.1
    // degrees per unit. Any other orientation ignores the gesture.
    if (orientation == project::AutoOrient::TowardsTarget) {
        if (!PressOrRelease(kind, layer, time, ChangesPosition, QString()))
            return;
        project::PanelRenderState::State& state = Model()->ViewState();
        const KtPoint3_32f position = glaro::GlaroCamera::OrbitCamera(
            PointAt(*layer, kPosition, time), PointAt(*layer, kTarget, time), Radians(0.2f) * float(dx),
            Radians(0.2f) * float(dy), state.orbitState, kWorldUp);
        MovePosition(*layer, time, position);
    } else if (orientation == project::AutoOrient::None) {
        if (!PressOrRelease(kind, layer, time, ChangesRotation, QObject::tr("Active camera rotation")))
            return;
        MoveRotation(*layer, time,
                     RotatedEulerAngles(RotationOfAngles(*layer, time), Radians(0.1f * float(dy)),
                                        Radians(0.1f * float(dx))));
    }
}

void ActiveCameraController::OrbitAbout(int dx, int dy, const KtPoint3_32f& pivot, int kind) {
    std::shared_ptr<project::CameraLayer> layer;
    int time = 0;
    if (!Start(layer, time))
        return;
    project::PanelRenderState::State& state = Model()->ViewState();
    const project::AutoOrient orientation = layer->AutoOrientation();
    if (orientation == project::AutoOrient::TowardsTarget) {
        if (!PressOrRelease(kind, layer, time, ChangesPosition | ChangesTarget, QObject::tr("Camera Orbit")))
            return;
        MovePosition(*layer, time,
                     glaro::GlaroCamera::OrbitCamera(PointAt(*layer, kPosition, time), pivot,
                                                     Radians(0.2f) * float(dx), Radians(0.2f) * float(dy),
                                                     state.orbitState, kWorldUp));
        // The pivot becomes the new target, so the camera faces the point it circles.
        ApplyLive(kTarget, pivot, m_targetMode, *layer, time);
    } else if (orientation == project::AutoOrient::None) {
        // Set before PressOrRelease, which returns false on press. The first move then starts from
        // the pivot of this gesture and not from one left by the last.
        if (kind == ChangePress)
            state.orbitCentre = pivot;
        if (!PressOrRelease(kind, layer, time, ChangesPosition | ChangesRotation,
                            QObject::tr("Camera Orbit")))
            return;
        // Takes both the centre of the previous step and the present pivot, as the pivot may
        // differ between moves. Position and angles are computed together from the old state
        // before either is written.
        const OrbitResult orbit = OrbitWithRotation(
            PointAt(*layer, kPosition, time), state.orbitCentre, RotationOfAngles(*layer, time),
            Radians(0.2f) * float(dx), Radians(0.2f) * float(dy), state.orbitState, kWorldUp, pivot);
        // Only now may the old centre be replaced; the next move measures from this one.
        state.orbitCentre = pivot;
        MovePosition(*layer, time, orbit.position);
        MoveRotation(*layer, time, orbit.angles);
    }
}

// Needs neither Start nor a press, so it also works while there is no active camera.
void ActiveCameraController::HandPan(int dx, int dy, int) {
    PanImage(dx, dy);
}

void ActiveCameraController::WheelStep(int delta, int, int) {
    StepImageScale(delta);
}

void ActiveCameraController::RecreateView() {
    RecreateObjectView();
}

} // namespace oxel::ui::viewer
