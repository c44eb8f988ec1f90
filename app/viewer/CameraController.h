#pragma once
// A pane's camera controller turns navigation gestures (overlay buttons, hand and orbit tools, the
// wheel) into changes of what the pane shows: the 2D image's pan and scale, a free orthographic or
// perspective camera kept in the pane's view state, or the active camera layer itself. Every
// gesture event ends with one SignalCameraChanged. GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/CameraMath.h>

#include <model/NotifyChangeType.h>

#include <QObject>

#include <exception>

#include <memory>

namespace oxel::ui::viewer {

// Which gesture a navigation event belongs to.
enum NavigationType : int {
    NavigationDolly = 0,
    NavigationMove = 1,
    NavigationZoomDrag = 2,
    NavigationRotate = 3,
    NavigationHand = 4,
    NavigationWheel = 5,
    NavigationOrbit = 6,
};

// The phase of a gesture.
enum ChangeKind : int { ChangePress = 0, ChangeMove = 1, ChangeRelease = 2 };

class LORVEX_APP_API CameraController : public QObject {
    Q_OBJECT

public:
    explicit CameraController(const AbstractViewModelPtr& viewModel);
    ~CameraController() override;

    // dx, dy in screen pixels (x right, y down); kind a ChangeKind.
    virtual void Pan(int dx, int dy, int kind);
    virtual void Dolly(int dx, int dy, int kind);
    virtual void DragZoom(int dx, int dy, int kind);
    virtual void Rotate(int dx, int dy, int kind);
    virtual void HandPan(int dx, int dy, int kind);
    virtual void WheelStep(int delta, int delta2, int kind);
    virtual void OrbitAbout(int dx, int dy, const KtPoint3_32f& pivot, int kind);
    virtual void Resize(int width, int height);
    virtual void RecreateView();

    project::ViewerState::ViewType ViewType() const;

    // The entry points of the scene and the tools; the button is not used.
    void BeginNavigation(int button, int x, int y, int type);
    void Navigate(int button, int type, int dx, int dy);
    void EndNavigation(int button, int type, int dx, int dy);
    void WheelZoom(int delta, int type);
    void Orbit(int dx, int dy, const KtPoint3_32f& pivot, int kind);
    // Runs the operation of the navigation type, then signals, also for a type it does not know.
    void Dispatch(int type, int a, int b, int kind);

signals:
    void SignalCameraChanged(project::ViewerState::ViewType type, common::NotifyChangeType changeType);

protected:
    const AbstractViewModelPtr& Model() const { return m_viewModel; }
    // The shown image's scale one 0.1 step further in the wheel's direction, within 0.1 to 8.
    void StepImageScale(int delta);
    void PanImage(int dx, int dy);
    // A view at the shown object's size and the view state's quality.
    void RecreateObjectView();
    // The free camera's position, zoom and angles into the view state.
    void StoreCamera(bool withZoom = true);
    // Makes the view for the free camera just built.
    void ViewForNewCamera(int width, int height);
    // The pane's first view. A frame larger than the card can hold gives none: the pane stays
    // grey and tries again when it next paints, instead of failing to appear at all.
    template <class Recreate> void MakeFirstView(Recreate recreate) {
        try {
            recreate();
        } catch (const std::exception&) {
            m_viewModel->RenderFlags().viewDirty = true;
        }
    }

private:
    void EmitChanged(int kind);

    AbstractViewModelPtr m_viewModel;
};

using CameraControllerPtr = std::shared_ptr<CameraController>;

// The 2D view: the image pans and steps its scale.
class NoCameraController : public CameraController {
    Q_OBJECT
public:
    explicit NoCameraController(const AbstractViewModelPtr& viewModel);
    void HandPan(int dx, int dy, int kind) override;
    void WheelStep(int delta, int delta2, int kind) override;
    void RecreateView() override;
};

// The six orthographic views: one world unit per screen pixel.
class OrthoCameraController : public CameraController {
    Q_OBJECT
public:
    explicit OrthoCameraController(const AbstractViewModelPtr& viewModel);
    void Pan(int dx, int dy, int kind) override;
    void DragZoom(int dx, int dy, int kind) override;
    void HandPan(int dx, int dy, int kind) override;
    void WheelStep(int delta, int delta2, int kind) override;
    void Resize(int width, int height) override;
    void RecreateView() override;
    // Never below 0.01.
    LORVEX_APP_API void SetZoom(float zoom);
};

// The perspective view, with a 60-degree vertical field of view. The engine's zoom of a perspective
// camera is its field of view, and this view has no zoom gesture, so the view state's camera scale
// (the orthographic views' zoom) is neither applied to it nor written from it.
class PerspectiveCameraController : public CameraController {
    Q_OBJECT
public:
    explicit PerspectiveCameraController(const AbstractViewModelPtr& viewModel);
    void Pan(int dx, int dy, int kind) override;
    void Dolly(int dx, int dy, int kind) override;
    void Rotate(int dx, int dy, int kind) override;
    void HandPan(int dx, int dy, int kind) override;
    void WheelStep(int delta, int delta2, int kind) override;
    void OrbitAbout(int dx, int dy, const KtPoint3_32f& pivot, int kind) override;
    void Resize(int width, int height) override;
    void RecreateView() override;
};

// The controller of the view model's current view type; sets frameDirty.
LORVEX_APP_API CameraControllerPtr CreateCameraController(const AbstractViewModelPtr& viewModel);

// The 2D image scale after one wheel step: to the next multiple of 0.1 in the wheel's direction,
// within 0.1 to 8.
LORVEX_APP_API double SteppedImageScale(double scale, int delta);

} // namespace oxel::ui::viewer
