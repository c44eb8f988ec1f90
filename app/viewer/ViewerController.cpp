/*
 * Builds the panes of a viewer panel and keeps them in step with the shown sequence or composite
 * shot. Each constructor subscribes to the model, builds the panes and hands the shown object to
 * the playback engine; each destructor calls ReleasePanes. A notification is wrapped in a
 * ViewEvent and relayed to every pane's responder. A data change first passes through
 * HandleDataField, which may scrub audio, update the playback state or, for a shot, rebuild the
 * panes. Rebuilds can therefore happen in the middle of a notification, so old panes are retired
 * with a delay and relays walk a copy of m_panes.
 */
#include <model/MetadataKeys.h>
#include <viewer/ViewerController.h>

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/ViewRelease.h>
#include <viewer/ViewResponder.h>
#include <viewer/ViewerData.h>
#include <viewer/ViewerPanelWidget.h>

#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <settings/ApplicationSettings.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QGridLayout>
#include <QSplitter>

namespace oxel::ui::viewer {

using Panel = project::PanelRenderState;
using Notification = common::CommonModel::Notification;

namespace {

constexpr std::uint32_t kToolModeKey = common::MetadataKeyViewerToolMode;

// The mode is stored under the project's own id, so viewers of one project read the same value. A
// document without a project gives the selection tool.
int StoredToolMode(const common::OxelDocumentPtr& document) {
    const project::ProjectPtr project = document->GetProject();
    return project ? project->Metadata().GetOrSetIntegerValue(project->ID(), kToolModeKey, ToolSelection)
                   : ToolSelection;
}

// Null when the document has no Vimra object, so callers test the result before using the engine.
vimra::PlaybackEnginePtr EngineOf(const common::OxelDocumentPtr& document) {
    const auto& vimra = document->GetVimra();
    return vimra ? vimra->Playback() : nullptr;
}

// One context is made per controller, and the same shared pointer goes to each pane it creates,
// also after a rebuild.
std::shared_ptr<ViewerData> MakeContext(ViewerPanelWidget* panel, const kcore::KtID& shown) {
    auto context = std::make_shared<ViewerData>();
    context->shortcutActions = panel->Actions();
    context->panelId = panel->PanelID();
    context->panel = panel;
    context->shownId = shown;
    return context;
}

// Null when the panel has no layout or one that is not a grid. Callers then skip the grid step and
// still build or release the panes.
QGridLayout* GridOf(ViewerPanelWidget* panel) {
    return qobject_cast<QGridLayout*>(panel->layout());
}

// Takes the old panes out at once but lets them die later: the rebuild may run inside a handler of
// one of them.
void RetireLater(QPointer<QWidget>& top, std::vector<ViewPtr>& panes, QGridLayout* grid) {
    // The top widget may be a splitter holding the other pane widgets as children, so retiring
    // this one widget takes them all off the screen. On the first build it is null and there is
    // nothing to take out.
    if (top) {
        if (grid)
            grid->removeWidget(top);
        top->hide();
        top->setParent(nullptr);
        // Deletion waits for the event loop, after the handler that asked for the rebuild has
        // returned. A plain delete here could destroy the widget whose code is still running.
        top->deleteLater();
    }
    // Both arguments are the caller's members. They must be empty on return, because the rebuild
    // appends to the pane list and finds panes by their index in it.
    top = nullptr;
    std::vector<ViewPtr> old = std::move(panes);
    panes.clear();
    ReleaseViewsLater(std::move(old));
}

// At most one focus change is made: panes that are not at the active position, or already have the
// focus, are left alone.
void FocusActivePane(const ViewPtr& pane) {
    if (pane->Scene()->ViewModel()->IsActivePosition() && !pane->Widget()->hasFocus())
        pane->Widget()->setFocus();
}

ViewEvent EventOf(const Notification& n, int mode) {
    return ViewEvent(int(n.type), n.id, int(n.field), mode, n.value);
}

// The twins differ in how their models name the document and the shown object, and in what tells
// that the engine already shows it: the sequence engine has one sequence, a shot is told by its id.
common::OxelDocumentPtr DocumentOf(const sequence::SequenceModelPtr& model) {
    return model->GetDocument();
}

common::OxelDocumentPtr DocumentOf(const composition::CompositionModelPtr& model) {
    return model->Document();
}

project::EditorSequencePtr ShownOf(const sequence::SequenceModelPtr& model) {
    return model->GetEditorSequence();
}

project::CompositionAssetPtr ShownOf(const composition::CompositionModelPtr& model) {
    return model->Composition();
}

// The shot argument's counterpart is unnamed here because the engine's type alone settles the
// question. The overload for a shot also compares ids, so going from one shot to another counts as
// not shown and leads to a new Initialize.
bool EngineShows(const vimra::PlaybackEngine& engine, const project::EditorSequencePtr&) {
    return engine.InitializedType() == vimra::PlaybackEngine::Sequence;
}

bool EngineShows(const vimra::PlaybackEngine& engine, const project::CompositionAssetPtr& shot) {
    return engine.InitializedType() == vimra::PlaybackEngine::Composition &&
           engine.InitializedObjectID() == shot->ID();
}

} // namespace

// --- the shared part -----------------------------------------------------------------------------

AbstractViewerController::AbstractViewerController()
    : m_clock([] { return std::chrono::steady_clock::now().time_since_epoch(); }) {}

AbstractViewerController::~AbstractViewerController() = default;

// The time of the last scrub is kept as it was, so a replacement clock belongs before the first
// scrub; otherwise times from two clocks are subtracted.
void AbstractViewerController::SetClock(Stopwatch::Clock clock) {
    m_clock = std::move(clock);
}

// A frame of -1 means nothing has been scrubbed yet. If frame 42 was noted at 0 ms, frame 42 at 60
// ms is refused, frame 42 at 100 ms is accepted, and frame 43 at 60 ms is accepted at once. The
// cast drops fractions, so 99.9 ms counts as 99 and is still refused.
bool AbstractViewerController::ShouldScrub(int frame) const {
    if (m_lastScrubFrame == -1 || m_lastScrubFrame != frame)
        return true;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_lastScrubTime);
    return elapsed.count() >= 100;
}

void AbstractViewerController::NoteScrub(int frame) {
    m_lastScrubTime = m_clock();
    m_lastScrubFrame = frame;
}

// --- what both controllers share ----------------------------------------------------------------

template <typename Model>
ViewerControllerBase<Model>::ViewerControllerBase(const std::shared_ptr<Model>& model,
                                                  ViewerPanelWidget* panel, const kcore::KtID& shown)
    : m_panel(panel), m_model(model), m_context(MakeContext(panel, shown)) {}

// Unlike RetireLater, this deletes at once, and deleting the top widget also deletes the widgets
// inside it. The QPointer turns null by itself. Observing stops before the pane list is cleared.
template <typename Model> void ViewerControllerBase<Model>::ReleasePanes() {
    if (m_topWidget) {
        if (QGridLayout* grid = GridOf(m_panel))
            grid->removeWidget(m_topWidget);
        delete m_topWidget;
    }
    this->SetModel(nullptr);
    m_panes.clear();
}

template <typename Model> QWidget* ViewerControllerBase<Model>::TopWidget() const {
    return m_topWidget;
}

// The mode is set first, so that ToolMode() returns the new tool when HandleActivate is called on
// it.
template <typename Model> void ViewerControllerBase<Model>::SetToolMode(int toolModeId) {
    for (const ViewPtr& pane : m_panes) {
        pane->Scene()->SetToolMode(toolModeId);
        pane->Scene()->ToolMode()->HandleActivate();
    }
}

template <typename Model> void ViewerControllerBase<Model>::RefreshPanes() {
    // Walks a copy for the same reason as Relay: a rebuild empties m_panes, which would invalidate
    // the iterators of a loop over the member itself. The temporary vector lives until the loop
    // ends.
    for (const ViewPtr& pane : std::vector<ViewPtr>(m_panes))
        pane->Responder().Refresh();
}

template <typename Model> void ViewerControllerBase<Model>::SetAssetsAsleep(bool asleep) {
    for (const ViewPtr& pane : m_panes)
        pane->Scene()->SetAssetsAsleep(asleep);
}

// A responder may rebuild the panes: the relay walks a copy.
template <typename Model>
void ViewerControllerBase<Model>::Relay(const ViewEvent& event,
                                        void (ViewResponder::*operation)(const ViewEvent&)) {
    if (event.IsIgnored())
        return;
    for (const ViewPtr& pane : std::vector<ViewPtr>(m_panes))
        (pane->Responder().*operation)(event);
}

template <typename Model> void ViewerControllerBase<Model>::OnInserted(const Notification& n) {
    Relay(EventOf(n, 1), &ViewResponder::ObjectInserted);
}

template <typename Model> void ViewerControllerBase<Model>::OnRemoved(const Notification& n) {
    Relay(EventOf(n, 1), &ViewResponder::ObjectRemoved);
}

// HandleDataField runs before the event is made and relayed. When it rebuilds the panes, the relay
// copies the new list, so the change reaches the new panes and not the retired ones. Key frame
// types go to PropertyChanged although they arrive as data changes, and the notification's value
// is not passed on.
template <typename Model> void ViewerControllerBase<Model>::OnDataChanged(const Notification& n) {
    const int field = int(n.field);
    HandleDataField(field);
    const ViewEvent event(int(n.type), n.id, field, m_model->CurrentMode(), QVariant());
    Relay(event, IsKeyFrameDataType(n.type) ? &ViewResponder::PropertyChanged : &ViewResponder::DataChanged);
}

// A key frame notification is relayed without a field: responders get DataFieldNone and mode 1,
// whatever the notification's field holds.
template <typename Model> void ViewerControllerBase<Model>::OnKeyFrameInserted(const Notification& n) {
    Relay(ViewEvent(int(n.type), n.id, oxel::ui::common::DataFieldNone, 1), &ViewResponder::KeyFrameInserted);
}

template <typename Model> void ViewerControllerBase<Model>::OnPropertyChanged(const Notification& n) {
    Relay(ViewEvent(int(n.type), n.id, int(n.field), m_model->CurrentMode()),
          &ViewResponder::PropertyChanged);
}

template <typename Model> void ViewerControllerBase<Model>::OnKeyFrameRemoved(const Notification& n) {
    Relay(ViewEvent(int(n.type), n.id, oxel::ui::common::DataFieldNone, 1), &ViewResponder::KeyFrameRemoved);
}

// The selection goes straight to the responders with no ViewEvent around it, so the IsIgnored test
// in Relay does not apply here.
template <typename Model>
void ViewerControllerBase<Model>::OnSelectionChanged(const common::CommonModel::DataRecord& record) {
    for (const ViewPtr& pane : std::vector<ViewPtr>(m_panes))
        pane->Responder().SelectionChanged(record.selection);
}

// Without an engine this does nothing. The engine may later be given another object, which is why
// ScrubAudio checks again what it shows.
template <typename Model> void ViewerControllerBase<Model>::InitializeEngine() {
    const common::OxelDocumentPtr document = DocumentOf(m_model);
    if (const vimra::PlaybackEnginePtr engine = EngineOf(document))
        engine->Initialize(document->GetProject(), ShownOf(m_model));
}

// The cheap tests come first: the user setting, the frame range and the throttle. With 250 frames,
// 0 to 249 can be played, and an indicator at 250 or before 0 stays silent.
template <typename Model> void ViewerControllerBase<Model>::ScrubAudio() {
    if (!common::GetPlayAudioDuringScrub())
        return;
    const auto shown = ShownOf(m_model);
    const int frame = shown->CurrentTimeIndicator();
    if (frame < 0 || frame >= shown->Settings().FrameCount() || !ShouldScrub(frame))
        return;
    const common::OxelDocumentPtr document = DocumentOf(m_model);
    const vimra::PlaybackEnginePtr engine = EngineOf(document);
    // Running playback is left alone, because a scrubbed frame would cut into it.
    if (!engine || engine->IsPlaying())
        return;
    // The engine may still hold another sequence or shot, and PlayFrame would then play that
    // object's audio.
    if (!EngineShows(*engine, shown))
        engine->Initialize(document->GetProject(), shown);
    engine->PlayFrame(frame);
    // Noted only after the frame was played, so a refused request does not start or extend the 100
    // ms window.
    NoteScrub(frame);
}

// The member templates are defined in this source file, so they must be instantiated here for
// other files to link. A controller for a further model type needs its own line.
template class ViewerControllerBase<sequence::SequenceModel>;
template class ViewerControllerBase<composition::CompositionModel>;

// --- the editor sequence -------------------------------------------------------------------------

SequenceViewerController::SequenceViewerController(const sequence::SequenceModelPtr& model,
                                                   ViewerPanelWidget* panel)
    : ViewerControllerBase(model, panel, model->GetEditorSequence()->ID()) {
    common::CommonModel::TypeSet types;
    for (const int type : {1200, 1201, 1203, 1205, 1900, 1401, 1402, 1403, 1404})
        types.insert(common::DataType(type));
    SetModel(model, types, common::CommonModel::kDeferredObserver);
    // Called here and not in the base constructor: BuildPanes is pure virtual there, and during
    // base construction the call could not reach this class.
    BuildPanes();
    InitializeEngine();
}

SequenceViewerController::~SequenceViewerController() {
    // Must stay in this destructor and not move to a base one, as the observer overrides of this
    // class are gone once its own part is destroyed.
    ReleasePanes();
}

// Can be called again at any time on the GUI thread. The old pane is retired first, then the new
// one takes the same cell, row 0 and column 1.
void SequenceViewerController::BuildPanes() {
    QGridLayout* grid = GridOf(m_panel);
    RetireLater(m_topWidget, m_panes, grid);
    const ViewPtr pane = CreateSequenceView(m_model, m_context, m_panel);
    m_panes.push_back(pane);
    // The replacement below changes only this local value, not the stored mode, so a shot's viewer
    // can still start with the stored text, mask or orbit tool. The range test relies on the tool
    // ids from ToolText to ToolOrbit being consecutive.
    int id = StoredToolMode(m_model->GetDocument());
    // The editor sequence has no text, mask or orbit tools.
    if (id >= ToolText && id <= ToolOrbit)
        id = ToolSelection;
    pane->Scene()->SetToolMode(id);
    if (grid)
        grid->addWidget(pane->Widget(), 0, 1);
    m_topWidget = pane->Widget();
    pane->Scene()->ViewModel()->MakeActive();
    // Connected after SetToolMode, so setting the initial tool does not call the panel's slot.
    // String-based connections are matched at run time: a renamed signal or slot still compiles
    // but no longer connects.
    QObject::connect(pane->Scene(), SIGNAL(SignalToolModeChanged(int)), m_panel,
                     SLOT(SlotToolBarChanged(int)));
}

void SequenceViewerController::SetPanelActive(bool active) {
    if (!active)
        return;
    for (const ViewPtr& pane : m_panes)
        FocusActivePane(pane);
}

void SequenceViewerController::ForwardShortcut(int shortcutId) {
    for (const ViewPtr& pane : m_panes)
        pane->Scene()->ForwardShortcut(shortcutId);
}

// Moving the time indicator scrubs audio, and a start or stop of playback updates the panes. Other
// fields need nothing here and are only relayed.
void SequenceViewerController::HandleDataField(int field) {
    if (field == common::DataFieldSequenceCti)
        ScrubAudio();
    else if (field == common::DataFieldPlaybackStarted || field == common::DataFieldPlaybackStopped)
        for (const ViewPtr& pane : m_panes)
            pane->Scene()->UpdatePlaybackState();
}

// --- a composite shot ----------------------------------------------------------------------------

CompositionViewerController::CompositionViewerController(const composition::CompositionModelPtr& model,
                                                         ViewerPanelWidget* panel)
    : ViewerControllerBase(model, panel, model->Composition()->ID()) {
    // The set handed to SetModel to say which data types this controller observes. A type that a
    // responder or an override here starts to handle must be in it.
    common::CommonModel::TypeSet types;
    for (const int type :
         {2204, 2206, 1401, 1402, 1403, 1404, 1500, 1501, 1502, 1503, 1504, 1505, 1506, 1600, 1601,
          1602, 1603, 1700, 1701, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1800, 1801, 1802, 1900})
        types.insert(common::DataType(type));
    SetModel(model, types, common::CommonModel::kDeferredObserver);
    BuildPanes();
    InitializeEngine();
}

CompositionViewerController::~CompositionViewerController() {
    ReleasePanes();
}

QSplitter* CompositionViewerController::CreatePaneSplitter(int splitterType, Qt::Orientation orientation) {
    auto* splitter = new QSplitter(orientation, m_panel);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(3);
    splitter->setStyleSheet(QStringLiteral("background: rgb(89, 89, 89)"));
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // splitterMoved does not say which splitter moved, so each type gets its own slot. The type
    // chosen here thus decides under which key the position is stored and whether it is measured
    // against the panel's width or height.
    switch (splitterType) {
    case Panel::SplitterCentral:
        connect(splitter, &QSplitter::splitterMoved, this,
                &CompositionViewerController::SlotCentralSplitterMoved);
        break;
    case Panel::SplitterLeft:
        connect(splitter, &QSplitter::splitterMoved, this,
                &CompositionViewerController::SlotLeftSplitterMoved);
        break;
    default:
        connect(splitter, &QSplitter::splitterMoved, this,
                &CompositionViewerController::SlotRightSplitterMoved);
        break;
    }
    return splitter;
}

void CompositionViewerController::RestoreSplitterSizes(QSplitter* splitter, int layout, int splitterType) {
    const double f = m_model->Composition()->ViewerPanelState().LayoutSplitterPosition(
        Panel::LayoutType(layout), Panel::SplitterType(splitterType));
    const int w = m_panel->width();
    int first;
    int second;
    if (f == 0.0) {
        first = int(w * 0.5);
        second = int(w * 0.5);
    } else {
        first = int(w * f);
        second = std::abs(w - first);
    }
    splitter->setSizes({first, second});
}

void CompositionViewerController::BuildPanes() {
    QGridLayout* grid = GridOf(m_panel);
    RetireLater(m_topWidget, m_panes, grid);
    const project::CompositionAssetPtr shot = m_model->Composition();
    Panel& panel = shot->ViewerPanelState();
    // Kept as an int so that a stored value outside the enumerators can be compared and replaced.
    // That replacement stays local, whereas the switch of a 3D shot from the fixed to the one-pane
    // layout is written back to the shot.
    int layout = int(panel.Layout());
    if (layout == Panel::LayoutFixed && shot->Is3D()) {
        layout = Panel::LayoutOne;
        panel.SetLayout(Panel::LayoutOne);
    }
    // Outside the known layouts the viewer shows the single flat pane.
    if (layout < Panel::LayoutFixed || layout > Panel::LayoutFour)
        layout = Panel::LayoutFixed;
    using VT = Panel::ViewType;
    // The length of this list sets the number of panes, and the index is the pane's position. The
    // active camera is at position 0 except with four panes, where it is at position 3.
    std::vector<VT> defaults;
    switch (layout) {
    case Panel::LayoutFixed:
        defaults = {Panel::View2D};
        break;
    case Panel::LayoutOne:
        defaults = {Panel::ViewActiveCamera};
        break;
    case Panel::LayoutTwo:
        defaults = {Panel::ViewActiveCamera, Panel::ViewTop};
        break;
    case Panel::LayoutThree:
        defaults = {Panel::ViewActiveCamera, Panel::ViewTop, Panel::ViewFront};
        break;
    default:
        defaults = {Panel::ViewLeft, Panel::ViewTop, Panel::ViewFront, Panel::ViewActiveCamera};
        break;
    }
    // The list was emptied by RetireLater, so the pane at index i is the one created for position
    // i. The arrangement below depends on that.
    for (std::size_t position = 0; position < defaults.size(); ++position)
        m_panes.push_back(CreateCompositionView(m_model, m_context, int(position), defaults[position],
                                                Panel::LayoutType(layout), m_panel));
    const auto view = [&](int i) { return static_cast<QWidget*>(m_panes[std::size_t(i)]->Widget()); };
    // Relies on the layouts being numbered in order from LayoutFixed to LayoutFour. The two lowest
    // have a single pane and need no splitter.
    if (layout <= Panel::LayoutOne) {
        m_topWidget = view(0);
    } else {
        QSplitter* outer = CreatePaneSplitter(Panel::SplitterCentral, Qt::Horizontal);
        if (layout == Panel::LayoutTwo) {
            outer->addWidget(view(0));
            outer->addWidget(view(1));
            // Sizes are restored after the children are added, since setSizes assigns them to the
            // existing children by index.
            RestoreSplitterSizes(outer, layout, Panel::SplitterCentral);
        } else if (layout == Panel::LayoutThree) {
            // Three panes: position 0 fills the left side, and positions 1 and 2 are stacked on
            // the right.
            outer->addWidget(view(0));
            QSplitter* right = CreatePaneSplitter(Panel::SplitterRight, Qt::Vertical);
            right->addWidget(view(1));
            right->addWidget(view(2));
            outer->addWidget(right);
            RestoreSplitterSizes(outer, layout, Panel::SplitterCentral);
            RestoreSplitterSizes(right, layout, Panel::SplitterRight);
        } else {
            // Four panes: the left column has position 0 above 3, the right column 1 above 2. With
            // the default views that is left above active camera, and top above front. The
            // splitter type given at creation must match the one used to restore the sizes,
            // because the slot connected at creation stores under it.
            QSplitter* left = CreatePaneSplitter(Panel::SplitterRight, Qt::Vertical);
            left->addWidget(view(0));
            left->addWidget(view(3));
            outer->addWidget(left);
            QSplitter* right = CreatePaneSplitter(Panel::SplitterLeft, Qt::Vertical);
            right->addWidget(view(1));
            right->addWidget(view(2));
            outer->addWidget(right);
            RestoreSplitterSizes(outer, layout, Panel::SplitterCentral);
            RestoreSplitterSizes(left, layout, Panel::SplitterRight);
            RestoreSplitterSizes(right, layout, Panel::SplitterLeft);
        }
        m_topWidget = outer;
    }
    if (grid)
        grid->addWidget(m_topWidget, 0, 1);
    // A rebuild gives the active position to the pane at position 0, whichever pane had it before.
    // ActivePane, and with it shortcuts and playback updates, depends on one being active.
    m_panes.front()->Scene()->ViewModel()->MakeActive();
    for (const ViewPtr& pane : m_panes)
        pane->Scene()->SetToolMode(StoredToolMode(m_model->Document()));
    // A separate loop after the tool modes are set, so the initial modes do not call the panel's
    // slot once per pane.
    for (const ViewPtr& pane : m_panes)
        connect(pane->Scene(), SIGNAL(SignalToolModeChanged(int)), m_panel, SLOT(SlotToolBarChanged(int)));
}

// sender() is the splitter only while a slot runs for its signal, so this must be called directly
// from the slots below. Without a splitter, an extent or any sizes nothing is stored. A first
// child of 300 pixels in an extent of 1200 is stored as 0.25, under the shot's current layout.
void CompositionViewerController::StoreSplitter(int splitterType, double extent) {
    const auto* splitter = qobject_cast<QSplitter*>(sender());
    if (!splitter || extent == 0.0)
        return;
    const QList<int> sizes = splitter->sizes();
    if (sizes.isEmpty())
        return;
    Panel& panel = m_model->Composition()->ViewerPanelState();
    panel.SetLayoutSplitterPosition(panel.Layout(), Panel::SplitterType(splitterType),
                                    double(sizes.front()) / extent);
}

void CompositionViewerController::SlotCentralSplitterMoved() {
    StoreSplitter(Panel::SplitterCentral, double(m_panel->width()));
}

// The left and right splitters are vertical, so their positions are fractions of the panel's
// height; the central one uses the width.
void CompositionViewerController::SlotLeftSplitterMoved() {
    StoreSplitter(Panel::SplitterLeft, double(m_panel->height()));
}

void CompositionViewerController::SlotRightSplitterMoved() {
    StoreSplitter(Panel::SplitterRight, double(m_panel->height()));
}

void CompositionViewerController::SetPanelActive(bool active) {
    if (!active)
        return;
    for (const ViewPtr& pane : m_panes) {
        // The tool is reactivated in every pane, while the focus goes only to the active one.
        pane->Scene()->ReactivateToolMode();
        FocusActivePane(pane);
    }
}

// Null when no pane holds the active position; callers then drop the shortcut or the playback
// update.
GraphicsScene* CompositionViewerController::ActivePane() const {
    for (const ViewPtr& pane : m_panes)
        if (pane->Scene()->ViewModel()->IsActivePosition())
            return pane->Scene();
    return nullptr;
}

void CompositionViewerController::ForwardShortcut(int shortcutId) {
    if (GraphicsScene* scene = ActivePane())
        scene->ForwardShortcut(shortcutId);
}

// The rebuild comes before the relay, so the new pane also hears of the inserted camera. A layout
// other than the fixed one is kept as it is.
void CompositionViewerController::OnInserted(const Notification& n) {
    const project::CompositionAssetPtr shot = m_model->Composition();
    if (n.type == common::DataTypeCameraLayer && shot->ViewerPanelState().Layout() == Panel::LayoutFixed) {
        shot->ViewerPanelState().SetLayout(Panel::LayoutOne);
        BuildPanes();
    }
    ViewerControllerBase::OnInserted(n);
}

// The relay comes first here, so the existing panes handle the removal before they are replaced.
// While the shot still counts as 3D, the layout stays.
void CompositionViewerController::OnRemoved(const Notification& n) {
    ViewerControllerBase::OnRemoved(n);
    const project::CompositionAssetPtr shot = m_model->Composition();
    if (n.type == common::DataTypeCameraLayer && !shot->Is3D()) {
        shot->ViewerPanelState().SetLayout(Panel::LayoutFixed);
        BuildPanes();
    }
}

// Rebuilding here, ahead of the relay in OnDataChanged, means the layout change is delivered to
// the new panes. Playback changes update the active pane alone, unlike in the sequence viewer,
// which updates its whole list.
void CompositionViewerController::HandleDataField(int field) {
    if (field == common::DataFieldViewerLayout) {
        BuildPanes();
    } else if (field == common::DataFieldCompositionCti) {
        ScrubAudio();
    } else if (field == common::DataFieldPlaybackStarted || field == common::DataFieldPlaybackStopped) {
        if (GraphicsScene* scene = ActivePane())
            scene->UpdatePlaybackState();
    }
}

} // namespace oxel::ui::viewer
