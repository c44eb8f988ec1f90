#pragma once
// The pane's window onto the document: one view model per viewer pane (editor sequence, composite
// shot or one layer). It owns the pane's Glaro view and free camera, hands the document to the
// engine, answers what the scene, the controls and the tool modes ask about the shown frame, and
// forwards the viewer's edits, selections and notifications to the document model. Always held by
// shared pointer; GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/PropertyModifier.h>
#include <viewer/ViewBuffers.h>
#include <viewer/ViewSelection.h>

#include <model/DataType.h>
#include <model/NotificationModel.h>
#include <model/TreeItem.h>

#include <glaro/GlaroCamera.h>
#include <glaro/GlaroView.h>
#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <project/AbstractLayer.h>
#include <project/PanelRenderState.h>

#include <QHash>
#include <QList>
#include <QVariant>

#include <cstdint>
#include <memory>

class QObject;

namespace oxel::project {
class AbstractExpressionEngine;
class CompositionAsset;
class Mask;
class PathPoint;
class VisualObject;
} // namespace oxel::project

namespace oxel::pyrel {
class Collider;
class EmitterShape;
} // namespace oxel::pyrel

namespace oxel::ui::common {
class OxelDocument;
class OxelRenderContext;
} // namespace oxel::ui::common

namespace oxel::ui::viewer {

class GraphicsScene;
class TimelineObject;
class ToolMode;
struct ViewerData;

enum class ViewModelType : int { Sequence = 0, Composition = 1, Layer = 2 };

enum ViewerToolMode : int {
    ToolSelection = 1001,
    ToolHand = 1002,
    ToolText = 1003,
    ToolRectangleMask = 1004,
    ToolEllipseMask = 1005,
    ToolFreehandMask = 1006,
    ToolOrbit = 1007,
};

// What the scene must do again before the next paint; plain switches, nothing is emitted.
struct RenderFlags {
    bool overlayDirty = true;
    bool documentDirty = true;
    bool frameDirty = true;
    bool viewDirty = true;
};

class AbstractViewModel {
public:
    using SelectionByType = ViewSelection::Hash;

    virtual ~AbstractViewModel();
    AbstractViewModel(const AbstractViewModel&) = delete;
    AbstractViewModel& operator=(const AbstractViewModel&) = delete;

    virtual ViewModelType Type() const = 0;
    virtual project::PanelRenderState& PanelState() = 0;
    virtual const project::PanelRenderState& PanelState() const = 0;
    // This pane's view state in the panel state's current layout.
    virtual project::PanelRenderState::State& ViewState();
    virtual const project::PanelRenderState::State& ViewState() const;
    virtual int CurrentTimeIndicator() const = 0;
    virtual void SetCurrentTimeIndicator(int frame) = 0;
    virtual bool IsModelUpdating() const = 0;
    LORVEX_APP_API virtual bool IsActivePosition() const;
    // Makes this pane the active one and announces it (2204, the project, 1710).
    virtual void MakeActive();
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual double PixelAspectRatio() const = 0;
    virtual double FrameRate() const = 0;
    // Stores the id and records it in the project metadata under key 4700.
    virtual void SetToolModeID(int id);
    virtual bool HasActiveCamera() const { return false; }
    virtual project::LayerPtr ActiveCamera() const = 0;
    virtual std::shared_ptr<common::OxelDocument> Document() const = 0;
    virtual std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const = 0;
    virtual std::shared_ptr<project::CompositionAsset> Composition() const = 0;
    virtual void HandOverToGlaro() = 0;
    virtual void NotifyPropertyChanged(common::DataType type, const kcore::KtID& id, const char* key,
                                       const kcore::KtID& keyFrame, int field, int mode) = 0;
    virtual void NotifyKeyFrameInserted(common::DataType type, const kcore::KtID& id, const char* key,
                                        const kcore::KtID& keyFrame) = 0;
    virtual void NotifyKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const char* key,
                                       const kcore::KtID& keyFrame) = 0;
    virtual void NotifyInserted(common::DataType type, const kcore::KtID& id, const QVariant& object) = 0;
    virtual void NotifyRemoved(common::DataType type, const kcore::KtID& id) = 0;
    virtual void NotifyDataChanged(common::DataType type, const kcore::KtID& id, int field, int mode) = 0;
    virtual void SetSelection(const SelectionByType& selection) = 0;
    virtual ViewSelection& Selection() = 0;
    virtual QList<kcore::KtID>& SelectedPathPoints() = 0;
    // Mode 1 static value, 2 the key frame at time, 3 a new key frame at time; others push nothing.
    virtual void PushPropertyCommand(const char* key, const QVariant& object, const QVariant& oldValue,
                                     const QVariant& newValue, common::DataType type, int controlType,
                                     int time, int mode) = 0;
    // flat true: the 2D projection. (The controls' own boolean means the opposite: "is 3D".)
    virtual kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool flat) const = 0;
    virtual kcore::matl::KtMatrix44_32f EyeMatrix(bool flat) const = 0;
    // The nearest object of the type from the object up; null when none or not known.
    virtual kcore::KtID AncestorID(const kcore::KtID& id, common::DataType type) const = 0;
    virtual kcore::KtID TopLevelID(const kcore::KtID& id) const = 0;
    virtual QVariant ObjectAsVariant(const kcore::KtID& id) const = 0;
    virtual project::LayerPtr Layer(const kcore::KtID& id) const = 0;
    virtual std::shared_ptr<project::Mask> Mask(const kcore::KtID& id) const = 0;
    virtual std::shared_ptr<pyrel::EmitterShape> EmitterShape(const kcore::KtID& id) const = 0;
    virtual std::shared_ptr<pyrel::Collider> Collider(const kcore::KtID& id) const = 0;
    virtual kcore::KtID PathOwnerID(const kcore::KtID& path) const = 0;
    virtual std::shared_ptr<project::PathPoint> PathPoint(const kcore::KtID& id) const = 0;
    virtual std::shared_ptr<project::VisualObject> VisualObject(const kcore::KtID& id) const = 0;
    virtual common::TreeItemPtr FindItem(const kcore::KtID& id) const = 0;
    // Appended to, in the composite shot's layer order.
    virtual void Layers(common::DataType type, kcore::KtList<project::LayerPtr>& layers) const = 0;
    virtual void VisualObjects(QList<std::shared_ptr<project::VisualObject>>& objects) const = 0;

    glaro::GlaroViewPtr& View() { return m_view; }
    const glaro::GlaroViewPtr& View() const { return m_view; }
    // The view whose picture the pane shows: the picture a render lane finished last, or, before
    // any (or with no lane), the view the pane renders into.
    const glaro::GlaroViewPtr& ShownView() const { return m_shownView ? m_shownView : m_view; }
    void SetShownView(const glaro::GlaroViewPtr& view) { m_shownView = view; }
    // The project's revision as the pane last heard of a change (a notice, or the document's
    // wake-up for a write no notice told of); revisions only rise.
    std::uint64_t DocumentRevision() const { return m_documentRevision; }
    void NoteDocumentChanged();
    glaro::GlaroCameraPtr& Camera() { return m_camera; }
    const glaro::GlaroCameraPtr& Camera() const { return m_camera; }
    int Position() const { return m_position; }
    int ToolModeID() const { return m_toolModeId; }
    viewer::RenderFlags& RenderFlags() { return m_renderFlags; }
    ViewerData* PanelData() const { return m_panelData.get(); }
    viewer::ViewBuffers* ViewBuffers() const { return m_viewBuffers.get(); }
    PropertyModifier::DelegatePtr& Delegate() { return m_delegate; }
    // Widget width and height, then the width and height the current view was made with.
    int* ViewportSize() { return m_viewportSize; }
    LORVEX_APP_API std::shared_ptr<common::OxelRenderContext> RenderContext() const;
    // A free camera view (perspective or one of the six orthographic views).
    LORVEX_APP_API bool IsCameraView() const;
    // The widget's size; the view buffers follow it.
    LORVEX_APP_API void SetViewportSize(int width, int height);
    // Makes a new view (on the pane's camera when it has one). When the engine fails, throws
    // std::runtime_error and keeps the previous view.
    LORVEX_APP_API void CreateView(unsigned width, unsigned height, glaro::Downsample downsample);
    // Throws std::domain_error "Unknown object type" for a DataType the viewer cannot handle.
    LORVEX_APP_API std::shared_ptr<TimelineObject> MakeTimelineObject(const kcore::KtID& id,
                                                                      common::DataType type) const;

    // Ortho (0, W, 0, H, 0, 1) . Translate (W/2, H/2, 0) . Scale (1/a, 1, 1): world (0, 0) is the
    // frame centre.
    LORVEX_APP_API static kcore::matl::KtMatrix44_32f FlatProjection(int width, int height,
                                                                     double pixelAspectRatio);

protected:
    // The view buffers are made at 100 x 100 on the render context.
    AbstractViewModel(int position, const std::shared_ptr<ViewerData>& panelData,
                      const std::shared_ptr<common::OxelRenderContext>& renderContext,
                      const PropertyModifier::DelegatePtr& delegate);
    // The engine frees a view's GL objects in the context they were made in.
    void DropViewInRenderContext();
    // Stores the id and records it in the project metadata under that key.
    void StoreToolModeID(int id, std::uint32_t metadataKey);
    // The cached selection, refreshed from a model's record.
    ViewSelection& CachedSelection() { return m_selection; }

private:
    glaro::GlaroViewPtr m_view;
    glaro::GlaroViewPtr m_shownView;
    std::uint64_t m_documentRevision = 0;
    glaro::GlaroCameraPtr m_camera;
    int m_position;
    int m_toolModeId = ToolSelection;
    viewer::RenderFlags m_renderFlags;
    std::shared_ptr<ViewerData> m_panelData;
    std::unique_ptr<viewer::ViewBuffers> m_viewBuffers;
    ViewSelection m_selection;
    int m_viewportSize[4] = {512, 512, 512, 512};
    PropertyModifier::DelegatePtr m_delegate;
};

using AbstractViewModelPtr = std::shared_ptr<AbstractViewModel>;

// The pane's tool for a tool-mode id; the selection tool for an id it does not know. scene is the
// pane's graphics scene, which the hand and orbit tools drive.
LORVEX_APP_API std::shared_ptr<ToolMode> CreateToolMode(GraphicsScene* scene,
                                                        const AbstractViewModelPtr& viewModel, int id);

} // namespace oxel::ui::viewer
