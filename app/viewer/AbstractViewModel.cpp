/*
 * Implements the part of a pane's view model that is the same for each kind of pane: resolving its
 * view state, recording the active pane and tool, making and releasing the engine view, and
 * building timeline objects and tool modes. The document and the panel state are reached through
 * virtual accessors of the derived class on each call, so most methods work only while the derived
 * object is alive. A view is created with the render context current and is given back to that
 * context on destruction.
 */
#include <model/MetadataKeys.h>
#include <viewer/AbstractViewModel.h>

#include <viewer/TimelineObject.h>
#include <viewer/ToolMode.h>

#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/AssetMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>

#include <algorithm>
#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

namespace {
constexpr std::uint32_t kViewerToolModeKey = common::MetadataKeyViewerToolMode;
constexpr DataType kActivePaneType = common::DataTypeViewerRenderState;
constexpr int kActivePaneField = common::DataFieldViewerActivePane;
// Eight bits per channel for every pane, whatever the project's colour depth.
constexpr std::int32_t kViewBpc = 1000;
} // namespace

// Leaves m_view null; CreateView fills it once the real size is known.
AbstractViewModel::AbstractViewModel(int position, const std::shared_ptr<ViewerData>& panelData,
                                     const std::shared_ptr<common::OxelRenderContext>& renderContext,
                                     const PropertyModifier::DelegatePtr& delegate)
    : m_position(position), m_panelData(panelData),
      m_viewBuffers(std::make_unique<viewer::ViewBuffers>(100, 100, renderContext)), m_delegate(delegate) {}

AbstractViewModel::~AbstractViewModel() {
    DropViewInRenderContext();
}

void AbstractViewModel::DropViewInRenderContext() {
    if (!m_view)
        return;
    // The context comes from the view buffers, not from RenderContext(): that goes through the
    // pure virtual Document(), which can no longer be called when the destructor gets here.
    if (const std::shared_ptr<common::OxelRenderContext>& context = m_viewBuffers->RenderContext())
        context->ReleaseInContext([view = std::move(m_view)]() mutable { view.reset(); });
    // After the move above m_view is already empty; this matters when there is no context to hand
    // the view to.
    m_view.reset();
}

// Resolved anew from the current layout on each call, so a reference kept across a layout change
// may belong to a state this pane no longer shows.
project::PanelRenderState::State& AbstractViewModel::ViewState() {
    project::PanelRenderState& panel = PanelState();
    return panel.ViewState(panel.ViewStateForPosition(panel.Layout(), m_position));
}

const project::PanelRenderState::State& AbstractViewModel::ViewState() const {
    const project::PanelRenderState& panel = PanelState();
    return panel.ViewState(panel.ViewStateForPosition(panel.Layout(), m_position));
}

// The active position is stored per layout, so switching layouts can change the answer without any
// call to MakeActive.
bool AbstractViewModel::IsActivePosition() const {
    const project::PanelRenderState& panel = PanelState();
    return panel.ActivePositionInLayout(panel.Layout()) == m_position;
}

void AbstractViewModel::MakeActive() {
    project::PanelRenderState& panel = PanelState();
    panel.SetActivePositionInLayout(panel.Layout(), m_position);
    // Sent after the position is stored, so a listener that asks IsActivePosition already gets the
    // new answer.
    NotifyDataChanged(kActivePaneType, Document()->GetProject()->ID(), kActivePaneField, 1);
}

void AbstractViewModel::NoteDocumentChanged() {
    const std::shared_ptr<common::OxelDocument> document = Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    // With 12 noted and a project reporting 9, the value stays 12. Without a document or project
    // the last noted revision is kept.
    if (project)
        m_documentRevision = std::max(m_documentRevision, project->Revision());
}

void AbstractViewModel::SetToolModeID(int id) {
    StoreToolModeID(id, kViewerToolModeKey);
}

// The metadata entry belongs to the project, not to the pane: models that use the same key
// overwrite each other's entry, while m_toolModeId stays separate for each pane.
void AbstractViewModel::StoreToolModeID(int id, std::uint32_t metadataKey) {
    m_toolModeId = id;
    const project::ProjectPtr project = Document()->GetProject();
    project->Metadata().SetIntegerValue(project->ID(), metadataKey, id);
}

std::shared_ptr<common::OxelRenderContext> AbstractViewModel::RenderContext() const {
    return Document()->GetRenderContext();
}

// Tests by exclusion, so a view type added to the enum counts as a free camera view unless it is
// named here.
bool AbstractViewModel::IsCameraView() const {
    const project::PanelRenderState::ViewType type = ViewState().type;
    return type != project::PanelRenderState::View2D && type != project::PanelRenderState::ViewActiveCamera;
}

// Writes only the first half of the array. A view made at 1920 x 1080 in a widget resized to 800 x
// 600 gives {800, 600, 1920, 1080}; the view itself keeps its size until CreateView.
void AbstractViewModel::SetViewportSize(int width, int height) {
    m_viewportSize[0] = width;
    m_viewportSize[1] = height;
    m_viewBuffers->Resize(width, height);
    m_renderFlags.overlayDirty = true;
}

void AbstractViewModel::CreateView(unsigned width, unsigned height, glaro::Downsample downsample) {
    if (const std::shared_ptr<common::OxelRenderContext> context = RenderContext())
        context->MakeCurrent();
    // Built in a local so that a failure leaves m_view and the stored sizes untouched. An
    // exception from the engine and a null result both end in the one error thrown below.
    glaro::GlaroViewPtr view;
    try {
        view = m_camera ? glaro::GlaroView::Create(m_camera, width, height, downsample, kViewBpc)
                        : glaro::GlaroView::Create(width, height, downsample, kViewBpc);
    } catch (const std::exception&) {
        view.reset();
    }
    // The pane keeps showing its old view rather than none at all.
    if (!view)
        throw std::runtime_error("Could not recreate the GlaroView in the Viewer Panel");
    m_viewportSize[2] = int(width);
    m_viewportSize[3] = int(height);
    view->Canvas()->Update(width, height, downsample);
    // The options live in the pane's view state, so a view remade at another size gets them back.
    view->Options() = ViewState().options;
    // m_shownView is not changed here, so ShownView can go on returning an earlier view after
    // this.
    m_view = view;
}

// The type must be the object's own: QVariant::value gives a null pointer when the variant holds
// something else, and that null would go on to TimelineObject::Create.
std::shared_ptr<TimelineObject> AbstractViewModel::MakeTimelineObject(const KtID& id, DataType type) const {
    const QVariant object = ObjectAsVariant(id);
    switch (int(type)) {
    case common::DataTypeAssetLayer:
    case common::DataType3DEffectLayer:
    case common::DataTypeCameraLayer:
    case common::DataTypeLightLayer:
    case common::DataTypeGradeLayer:
    case common::DataTypePointLayer:
    case common::DataTypeTextLayer:
        return TimelineObject::Create(object.value<project::LayerPtr>());
    case common::DataTypeMask:
        return TimelineObject::Create(object.value<project::MaskPtr>());
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return TimelineObject::Create(object.value<project::EffectInstancePtr>());
    case common::DataTypeEmitterSystem:
        return TimelineObject::Create(object.value<pyrel::EmitterSystemPtr>());
    case common::DataTypeEmitterShape:
        return TimelineObject::Create(object.value<pyrel::EmitterShapePtr>());
    case common::DataTypeDeflector:
        return TimelineObject::Create(object.value<pyrel::DeflectorPtr>());
    case common::DataTypeForce:
        return TimelineObject::Create(object.value<pyrel::ForcePtr>());
    // Deflector and force colliders share one class, so only the type code tells which owner to
    // pass.
    case common::DataTypeDeflectorCollider:
        return TimelineObject::Create(object.value<pyrel::ColliderPtr>(), TimelineObject::OwnerDeflector);
    case common::DataTypeForceCollider:
        return TimelineObject::Create(object.value<pyrel::ColliderPtr>(), TimelineObject::OwnerForce);
    case common::DataTypeVisualObject:
        return TimelineObject::Create(object.value<project::VisualObjectPtr>());
    case common::DataTypeTrackingPoint:
        return TimelineObject::Create(object.value<project::TrackingPointPtr>());
    default:
        // Includes the codes whose objects (3D effects, direction and force strategies, particle
        // systems) no timeline object can hold.
        throw std::domain_error("Unknown object type");
    }
}

kcore::matl::KtMatrix44_32f AbstractViewModel::FlatProjection(int width, int height,
                                                              double pixelAspectRatio) {
    kcore::matl::KtMatrix44_32f m;
    // A point is scaled first, then moved, then projected. For 1920 x 1080 and a ratio of 2, x =
    // 960 becomes 480, then 1440, and lands at 0.5 in clip space. The ratio must not be zero.
    m.Ortho(0.0f, float(width), 0.0f, float(height), 0.0f, 1.0f)
        .Translate(0.5f * float(width), 0.5f * float(height), 0.0f)
        .Scale(float(1.0 / pixelAspectRatio), 1.0f, 1.0f);
    return m;
}

std::shared_ptr<ToolMode> CreateToolMode(GraphicsScene* scene, const AbstractViewModelPtr& viewModel,
                                         int id) {
    switch (id) {
    case ToolHand:
        return std::make_shared<HandToolMode>(scene, viewModel);
    case ToolText:
        return std::make_shared<TextToolMode>(viewModel);
    // Both shapes share one mode class, which is given the id to tell them apart.
    case ToolRectangleMask:
    case ToolEllipseMask:
        return std::make_shared<MaskShapeToolMode>(viewModel, id);
    case ToolFreehandMask:
        return std::make_shared<MaskToolMode>(viewModel);
    case ToolOrbit:
        return std::make_shared<OrbitToolMode>(scene, viewModel);
    // ToolSelection itself also arrives here, so a caller gets a usable tool for any id.
    default:
        return std::make_shared<SelectionToolMode>(viewModel);
    }
}

} // namespace oxel::ui::viewer
