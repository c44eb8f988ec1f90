/*
 * Routes a gesture's type and phase through Dispatch to one virtual operation, which the
 * controller of the pane's view type overrides, and signals the change afterwards. The view state
 * holds the lasting position, angles and zoom, and Model()->Camera() is the live camera built from
 * it. Free-camera gestures therefore update both, because Resize replaces the camera with one made
 * from the view state. The view-specific controllers make their first view while being
 * constructed, so the view type has to be set before CreateCameraController runs.
 */
#include <viewer/CameraController.h>

#include <viewer/ActiveCameraController.h>
#include <viewer/CameraMath.h>

#include <glaro/GlaroCamera.h>

#include <algorithm>
#include <cmath>

namespace oxel::ui::viewer {

using Panel = project::PanelRenderState;

namespace {

// The orbit's pole is the world's vertical, about which the orbit frame is built.
const KtVector3_32f kWorldUp(0.0f, 1.0f, 0.0f);

KtPoint3_32f Moved(const KtPoint3_32f& p, const KtVector3_32f& v) {
    return KtPoint3_32f(p.x + v.x, p.y + v.y, p.z + v.z);
}

// Compared without a tolerance: even the smallest movement counts as one.
bool IsExactlyZero(const KtVector3_32f& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

// Works in tenths: 0.25 gives k = 2.5, so a step down takes off 0.05 to reach 0.2 and a step up
// adds 0.05 to reach 0.3. Only the sign of delta matters, not its size, and a delta of 0 counts as
// a step up.
double SteppedImageScale(double scale, int delta) {
    double k = scale * 10.0;
    // A scale that is a multiple of 0.1 but for rounding would otherwise lose the step.
    if (std::fabs(k - std::round(k)) < 1e-4)
        k = std::round(k);
    double step;
    if (delta < 0) {
        step = float((k - std::floor(k)) * 0.1);
        // On a multiple of 0.1 the distance to the next one comes out as 0, so a whole step is
        // taken: 0.3 goes down to 0.2 rather than staying.
        if (step == 0.0)
            step = float(0.1);
        scale -= step;
    } else {
        step = float((std::ceil(k) - k) * 0.1);
        if (step == 0.0)
            step = float(0.1);
        scale += step;
    }
    // At the ends the step is absorbed: 8.0 stepped up becomes 8.1 and is clamped back to 8.0.
    scale = std::clamp(scale, 0.1, 8.0);
    // Removes the error of the float steps, which would otherwise add up over many wheel events:
    // 0.3 plus float(0.1) is about 0.4000000015 and is stored as 0.4.
    return std::round(scale * 1e6) / 1e6;
}

CameraController::CameraController(const AbstractViewModelPtr& viewModel) : m_viewModel(viewModel) {}

CameraController::~CameraController() = default;

// Gestures do nothing by default, so a controller overrides just those its view supports. The
// signal is still sent for the others, as it comes from Dispatch.
void CameraController::Pan(int, int, int) {}
void CameraController::Dolly(int, int, int) {}
void CameraController::DragZoom(int, int, int) {}
void CameraController::Rotate(int, int, int) {}
void CameraController::HandPan(int, int, int) {}
void CameraController::WheelStep(int, int, int) {}
void CameraController::OrbitAbout(int, int, const KtPoint3_32f&, int) {}
void CameraController::Resize(int, int) {}
void CameraController::RecreateView() {}

project::ViewerState::ViewType CameraController::ViewType() const {
    return m_viewModel->ViewState().type;
}

void CameraController::BeginNavigation(int, int x, int y, int type) {
    Dispatch(type, x, y, ChangePress);
}

void CameraController::Navigate(int, int type, int dx, int dy) {
    Dispatch(type, dx, dy, ChangeMove);
}

void CameraController::EndNavigation(int, int type, int dx, int dy) {
    Dispatch(type, dx, dy, ChangeRelease);
}

void CameraController::WheelZoom(int delta, int type) {
    // The wheel has one value but the operations read different arguments: the perspective Dolly
    // uses the second, WheelStep the first. Passing delta as both serves either type. The phase is
    // a move, so wheel events signal an intermediate change.
    Dispatch(type, delta, delta, ChangeMove);
}

// Goes round Dispatch, which has no room for a pivot, and so has to send the signal itself.
void CameraController::Orbit(int dx, int dy, const KtPoint3_32f& pivot, int kind) {
    OrbitAbout(dx, dy, pivot, kind);
    EmitChanged(kind);
}

void CameraController::Dispatch(int type, int a, int b, int kind) {
    switch (type) {
    case NavigationDolly:
        Dolly(a, b, kind);
        break;
    case NavigationMove:
        Pan(a, b, kind);
        break;
    case NavigationZoomDrag:
        DragZoom(a, b, kind);
        break;
    case NavigationRotate:
        Rotate(a, b, kind);
        break;
    case NavigationHand:
        HandPan(a, b, kind);
        break;
    case NavigationWheel:
        WheelStep(a, b, kind);
        break;
    case NavigationOrbit:
        // Without a pivot among its arguments, a dispatched orbit turns about the world's origin.
        OrbitAbout(a, b, KtPoint3_32f(0, 0, 0), kind);
        break;
    default:
        break;
    }
    EmitChanged(kind);
}

// Press and move both signal an intermediate change; only the release signals the final one.
void CameraController::EmitChanged(int kind) {
    emit SignalCameraChanged(ViewType(),
                             kind == ChangeRelease ? common::NotifyFinal : common::NotifyIntermediate);
}

void CameraController::StepImageScale(int delta) {
    Panel::State& state = m_viewModel->ViewState();
    state.textureScale = SteppedImageScale(state.textureScale, delta);
    m_viewModel->RenderFlags().overlayDirty = true;
}

void CameraController::PanImage(int dx, int dy) {
    auto& position = m_viewModel->ViewState().texturePosition;
    position.x += float(dx);
    // Screen y grows downwards while the image's y grows upwards, hence the minus: a drag 10
    // pixels down lowers position.y by 10.
    position.y -= float(dy);
    m_viewModel->RenderFlags().overlayDirty = true;
}

void CameraController::RecreateObjectView() {
    m_viewModel->CreateView(unsigned(m_viewModel->Width()), unsigned(m_viewModel->Height()),
                            m_viewModel->ViewState().options.quality);
    // Cleared only once CreateView has returned. If it throws, the flag is left for the caller,
    // and MakeFirstView sets it so that the view is tried again.
    m_viewModel->RenderFlags().viewDirty = false;
}

// Call after changing the live camera: Resize builds its successor from these fields, so a change
// not stored here is lost with the old camera.
void CameraController::StoreCamera(bool withZoom) {
    const glaro::GlaroCamera& camera = *m_viewModel->Camera();
    Panel::State& state = m_viewModel->ViewState();
    state.cameraPosition = camera.Position();
    if (withZoom)
        state.cameraScale = camera.Zoom();
    state.cameraRotation = camera.EulerAngles();
}

void CameraController::ViewForNewCamera(int width, int height) {
    m_viewModel->CreateView(unsigned(width), unsigned(height), m_viewModel->ViewState().options.quality);
    viewer::RenderFlags& flags = m_viewModel->RenderFlags();
    flags.viewDirty = false;
    flags.frameDirty = true;
    flags.overlayDirty = true;
}

// --- 2D ------------------------------------------------------------------------------------------

NoCameraController::NoCameraController(const AbstractViewModelPtr& viewModel) : CameraController(viewModel) {
    // A free camera left over from the pane's previous view is released, as the 2D view places its
    // image by textureScale and texturePosition instead.
    Model()->Camera().reset();
    // The class is named because virtual calls made during construction do not reach a further
    // derived class; this states which version runs.
    MakeFirstView([this] { NoCameraController::RecreateView(); });
}

void NoCameraController::HandPan(int dx, int dy, int) {
    PanImage(dx, dy);
}

void NoCameraController::WheelStep(int delta, int, int) {
    StepImageScale(delta);
}

void NoCameraController::RecreateView() {
    RecreateObjectView();
}

// --- orthographic --------------------------------------------------------------------------------

OrthoCameraController::OrthoCameraController(const AbstractViewModelPtr& viewModel)
    : CameraController(viewModel) {
    MakeFirstView([this] { OrthoCameraController::RecreateView(); });
}

void OrthoCameraController::Pan(int dx, int dy, int) {
    const float x = float(dx);
    const float y = float(dy);
    KtVector3_32f v(0, 0, 0);
    // The camera moves against the drag in the plane of its view, so the content follows the
    // mouse; the axis it looks along stays untouched. In the front view a drag of dx = 10, dy = 4
    // moves it by (-10, 4, 0), and in the back view, seen from the other side, by (10, 4, 0).
    switch (ViewType()) {
    case Panel::ViewFront:
        v = KtVector3_32f(-x, y, 0);
        break;
    case Panel::ViewBack:
        v = KtVector3_32f(x, y, 0);
        break;
    case Panel::ViewLeft:
        v = KtVector3_32f(0, y, -x);
        break;
    case Panel::ViewRight:
        v = KtVector3_32f(0, y, x);
        break;
    case Panel::ViewTop:
        v = KtVector3_32f(-x, 0, -y);
        break;
    case Panel::ViewBottom:
        v = KtVector3_32f(x, 0, -y);
        break;
    default:
        break;
    }
    glaro::GlaroCamera& camera = *Model()->Camera();
    // cameraStartPosition keeps the position before the last real movement, so an event without
    // movement must not overwrite it. It has to be taken before UpdatePosition.
    if (!IsExactlyZero(v))
        Model()->ViewState().cameraStartPosition = camera.Position();
    camera.UpdatePosition(Moved(camera.Position(), v));
    StoreCamera();
}

void OrthoCameraController::DragZoom(int, int dy, int) {
    // Dragging 100 pixels down adds 1.0 to the zoom, and dragging up lowers it.
    SetZoom(Model()->Camera()->Zoom() + float(dy) * 0.01f);
}

void OrthoCameraController::HandPan(int dx, int dy, int kind) {
    Pan(dx, dy, kind);
}

void OrthoCameraController::WheelStep(int delta, int, int) {
    // The sign is opposite to that of DragZoom: a delta of 120 lowers the zoom by 0.6, from 1.0 to
    // 0.4. From 0.5 it would reach -0.1, which SetZoom raises to 0.01.
    SetZoom(Model()->Camera()->Zoom() - float(delta) * 0.005f);
}

void OrthoCameraController::SetZoom(float zoom) {
    if (zoom <= 0.01f)
        zoom = 0.01f;
    glaro::GlaroCamera& camera = *Model()->Camera();
    if (zoom != camera.Zoom())
        Model()->ViewState().cameraStartPosition = camera.Position();
    camera.SetZoom(zoom);
    StoreCamera();
}

void OrthoCameraController::Resize(int width, int height) {
    const Panel::State& state = Model()->ViewState();
    const float w = float(width);
    const float h = float(height);
    // The view volume is as many units wide and high as the viewport has pixels, centred on the
    // camera: 800 by 600 gives -400 to 400 and -300 to 300. This is what lets Pan use pixels as
    // world units.
    Model()->Camera() = glaro::GlaroCamera::Create(state.cameraPosition, KtPoint3_32f(0, 0, 0),
                                                   state.cameraRotation, -w * 0.5f, w * 0.5f, -h * 0.5f,
                                                   h * 0.5f, 0.1f, 2000000.0f, std::uint32_t(width),
                                                   std::uint32_t(height), float(Model()->PixelAspectRatio()));
    // Create takes no zoom, so the stored one is applied afterwards; without this each resize
    // would lose it.
    Model()->Camera()->SetZoom(float(state.cameraScale));
    ViewForNewCamera(width, height);
}

void OrthoCameraController::RecreateView() {
    Resize(Model()->ViewportSize()[0], Model()->ViewportSize()[1]);
}

// --- perspective ---------------------------------------------------------------------------------

PerspectiveCameraController::PerspectiveCameraController(const AbstractViewModelPtr& viewModel)
    : CameraController(viewModel) {
    MakeFirstView([this] { PerspectiveCameraController::RecreateView(); });
}

// Moves along the camera's own right and up vectors, so the drag follows the screen however the
// camera is turned. One pixel is one world unit whatever the distance to the scene, and the angles
// stay as they are.
void PerspectiveCameraController::Pan(int dx, int dy, int) {
    glaro::GlaroCamera& camera = *Model()->Camera();
    const KtVector3_32f r = NormalisedUnlessNull(camera.RightVector());
    const KtVector3_32f u = NormalisedUnlessNull(camera.UpVector());
    if (!IsExactlyZero(r + u))
        Model()->ViewState().cameraStartPosition = camera.Position();
    camera.UpdatePosition(Moved(camera.Position(), r * float(-dx) + u * float(dy)));
    StoreCamera(false);
}

void PerspectiveCameraController::Dolly(int, int dy, int) {
    glaro::GlaroCamera& camera = *Model()->Camera();
    const KtVector3_32f heading = NormalisedUnlessNull(camera.HeadingVector());
    if (!IsExactlyZero(heading))
        Model()->ViewState().cameraStartPosition = camera.Position();
    // Only the vertical drag counts: 10 pixels up (dy = -10) moves the camera 10 units along its
    // heading, and dragging down moves it back.
    camera.UpdatePosition(Moved(camera.Position(), heading * float(-dy)));
    StoreCamera(false);
}

// Turns the camera in place at 0.1 degrees per pixel, so 100 pixels make 10 degrees. The vertical
// drag gives the first angle and the horizontal one the second, both applied to the current
// rotation matrix.
void PerspectiveCameraController::Rotate(int dx, int dy, int) {
    glaro::GlaroCamera& camera = *Model()->Camera();
    const KtVector3_32f angles =
        RotatedEulerAngles(camera.RotationMatrix(), Radians(float(dy) * 0.1f), Radians(float(dx) * 0.1f));
    camera.SetEulerAngles(KtPoint3_32f(angles.x, angles.y, angles.z));
    StoreCamera(false);
}

void PerspectiveCameraController::HandPan(int dx, int dy, int kind) {
    Pan(dx, dy, kind);
}

void PerspectiveCameraController::WheelStep(int delta, int, int kind) {
    // Dolly moves forward for a negative dy, so the sign is turned: a delta of 120 moves the
    // camera 120 units along its heading.
    Dolly(-delta, -delta, kind);
}

void PerspectiveCameraController::OrbitAbout(int dx, int dy, const KtPoint3_32f& pivot, int) {
    Panel::State& state = Model()->ViewState();
    glaro::GlaroCamera& camera = *Model()->Camera();
    state.orbitCentre = pivot;
    // Starts from the view state's position but the live camera's rotation, so the two must agree
    // beforehand, which StoreCamera sees to after the other gestures. The drag turns by 0.3
    // degrees per pixel: 100 pixels make 30 degrees.
    const OrbitResult orbit = OrbitWithRotation(state.cameraPosition, state.orbitCentre,
                                                camera.RotationMatrix(), Radians(0.3f) * float(dx),
                                                Radians(0.3f) * float(dy), state.orbitState, kWorldUp, pivot);
    // The old position has to be saved before the next line replaces it, and only if the orbit
    // moved the camera.
    if (!(orbit.position == state.cameraPosition))
        state.cameraStartPosition = state.cameraPosition;
    state.cameraPosition = orbit.position;
    camera.UpdatePosition(orbit.position);
    const KtPoint3_32f angles(orbit.angles.x, orbit.angles.y, orbit.angles.z);
    camera.SetEulerAngles(angles);
    state.cameraRotation = angles;
}

void PerspectiveCameraController::Resize(int width, int height) {
    const Panel::State& state = Model()->ViewState();
    // Position and angles come from the view state, so the new camera looks from where the old one
    // did; only the aspect ratio and pixel size follow the viewport.
    Model()->Camera() = glaro::GlaroCamera::Create(
        state.cameraPosition, KtPoint3_32f(0, 0, 0), state.cameraRotation, 0.1f, 100000.0f,
        float(width) / float(height), Radians(60.0f), std::uint32_t(width), std::uint32_t(height),
        float(Model()->PixelAspectRatio()));
    ViewForNewCamera(width, height);
}

void PerspectiveCameraController::RecreateView() {
    Resize(Model()->ViewportSize()[0], Model()->ViewportSize()[1]);
}

// -------------------------------------------------------------------------------------------------

CameraControllerPtr CreateCameraController(const AbstractViewModelPtr& viewModel) {
    CameraControllerPtr controller;
    switch (viewModel->ViewState().type) {
    case Panel::View2D:
        controller = std::make_shared<NoCameraController>(viewModel);
        break;
    case Panel::ViewActiveCamera:
        controller = std::make_shared<ActiveCameraController>(viewModel);
        break;
    case Panel::ViewPerspective:
        controller = std::make_shared<PerspectiveCameraController>(viewModel);
        break;
    // Every view type not named above gets the orthographic controller, whose Pan tells the six
    // directions apart by ViewType().
    default:
        controller = std::make_shared<OrthoCameraController>(viewModel);
        break;
    }
    // Set here for all controllers, since RecreateObjectView, unlike ViewForNewCamera, does not
    // ask for a new frame.
    viewModel->RenderFlags().frameDirty = true;
    return controller;
}

} // namespace oxel::ui::viewer
