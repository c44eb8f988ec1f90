/*
 * Builds the panel on which a composite shot's layers are edited in time, and keeps its views in
 * step. CompositionPanel_Impl creates the widgets; the panel's constructor then gives the model
 * its actions, connects signals, registers five observers with the model and last has the model
 * announce its layers. Horizontal scrolling and scale pass through the panel to the views, while
 * changes of the shot arrive as notices in OnDataChanged and OnSelectionChanged. Some overlays
 * belong to no layout, so LayoutOverlays has to run after each show, resize and splitter move. The
 * destructor undoes the attachments before Qt deletes the children.
 */
#include <composition/CompositionPanel.h>
#include <model/MetadataKeys.h>

#include <composition/CompositionActions.h>
#include <composition/CompositionTimeWidgets.h>
#include <composition/KeyFrameManager.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/document/OxelDocument.h>
#include <common/timeline/PlayheadOverlayWidget.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/HyperlinkButton.h>
#include <kit/Icon.h>
#include <kit/KeyframeControlWidget.h>
#include <kit/MiniSplitter.h>
#include <kit/PopLayout.h>
#include <kit/StyleSheets.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <kit/UiTheme.h>
#include <model/ScreenType.h>
#include <model/SignalSlotController.h>
#include <model/WindowMessages.h>

#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace oxel::ui::composition {

namespace {

// Metadata of the project that the export screen reads when it is shown.
constexpr std::uint32_t kMetadataCurrentScreen = common::MetadataKeyCurrentScreen;
constexpr std::uint32_t kMetadataExportFileFromTimeline = 5203;
constexpr std::uint32_t kMetadataExportRequested = 5204;

// The width of the views' vertical scroll bars, which the time bar and the overlays leave out.
constexpr int kScrollBarWidth = 24;
// The tool column and its margin, left of the splitter.
constexpr int kToolColumnWidth = 34;
// Height of the scale strip along the panel's bottom left. The playhead overlay ends above it, and
// the tool column keeps the same height free.
constexpr int kStripHeight = 24;

using common::DataType;

// One list serves the rows of the tree, the notices the panel registers for and the look-up of
// selected layers, so a new layer kind added here reaches all three.
const QSet<DataType>& LayerTypes() {
    static const QSet<DataType> types{common::DataTypeAssetLayer,  common::DataType3DEffectLayer,
                                      common::DataTypeCameraLayer, common::DataTypeLightLayer,
                                      common::DataTypeGradeLayer,  common::DataTypePointLayer,
                                      common::DataTypeTextLayer};
    return types;
}

// The layer kinds that render with motion blur.
const QSet<DataType>& BlurredLayerTypes() {
    // A subset of LayerTypes without camera, light and point layers. Selected layers of those
    // kinds neither enable the motion blur box nor count towards its state.
    static const QSet<DataType> types{common::DataTypeAssetLayer, common::DataType3DEffectLayer,
                                      common::DataTypeGradeLayer, common::DataTypeTextLayer};
    return types;
}

// What the layer tree shows, the layer timeline the same without the project.
QSet<DataType> TreeTypes() {
    // Built anew and returned by value, because RegisterObservers takes the project out of its
    // copy for the timeline.
    QSet<DataType> types{
        common::DataTypeProject,       common::DataTypeCompositionAsset,  common::DataTypeMask,
        common::DataTypeEffect3D,      common::DataTypeDeflectorCollider, common::DataTypeForceCollider,
        common::DataTypeForceStrategy, common::DataTypeVisualEffect,      common::DataTypeAudioEffect,
        common::DataTypePropertyRow,   common::DataTypeKeyFrame,          common::DataTypeTracker,
        common::DataTypeTrackingPoint, common::DataTypeTracksGroup};
    types.unite(LayerTypes());
    // Both loops rely on the numeric order of the enumerators and include both ends: a data type
    // placed between the two named ones is shown without further change here.
    for (int type = common::DataTypeEmitterSystem; type <= common::DataTypeFreeParticleSystem; ++type)
        types.insert(DataType(type));
    for (int type = common::DataTypeLayerPropertiesGroup; type <= common::DataTypeMobileEmittersGroup; ++type)
        types.insert(DataType(type));
    return types;
}

QWidget* CrumbArea(const QString& name, const QString& borders) {
    auto* area = new QWidget;
    area->setObjectName(name);
    // The style sheet's background and borders are to be painted on a plain QWidget, which this
    // attribute asks for. The selector by object name keeps the rule from the widgets inside the
    // area. The text in borders has to end with a semicolon, since border-color follows it
    // directly.
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(QStringLiteral("#%1{background-color: rgb(89, 89, 89);border-style: solid;%2"
                                       "border-color: rgb(64, 64, 64);}")
                            .arg(name, borders));
    return area;
}

common::HyperlinkButton* LinkButton(const char* picture, const QString& text, const QString& tip,
                                    bool enabled) {
    auto* button = new common::HyperlinkButton(QIcon(QString::fromLatin1(picture)), text);
    button->setFixedHeight(25);
    button->setToolTip(tip);
    // Links that act on the selected layers start disabled and are switched by OnSelectionChanged;
    // those that act on the shot itself start enabled and stay so.
    button->setEnabled(enabled);
    return button;
}

} // namespace

// --- drop indicator ------------------------------------------------------------------------------

DropIndicator::DropIndicator(QWidget* panel, const QString& lineName)
    : m_panel(panel), m_frame(new QWidget(panel)), m_line(new QWidget(m_frame)) {
    QPalette clear = m_frame->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    m_frame->setPalette(clear);
    // The frame lies over the views for as long as the panel lives. Without this attribute it
    // would take the clicks and drags meant for them, and the line, being a separate widget, needs
    // it as well.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->raise();
    m_line->setObjectName(lineName);
    m_line->setAutoFillBackground(true);
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_line->setAttribute(Qt::WA_StyledBackground);
    m_line->hide();
}

void DropIndicator::SetArea(const QPoint& globalTopLeft, const QPoint& globalBottomRight) {
    // The corners come in global coordinates because they belong to widgets with different
    // parents. A QRect made from two points includes both: (34, 0) and (833, 499) in the panel
    // give a frame of 800 by 500.
    m_frame->setGeometry(
        QRect(m_panel->mapFromGlobal(globalTopLeft), m_panel->mapFromGlobal(globalBottomRight)));
    // Views made or moved to the front since the last layout would otherwise cover the line.
    m_frame->raise();
}

void DropIndicator::ShowAtY(const QPoint& globalPoint) {
    const QPoint at = m_frame->mapFromGlobal(globalPoint);
    m_line->show();
    m_line->raise();
    // The line is 11 pixels thick and lies around the point: y = 100 gives 94.5, cut to 94, so it
    // covers 94 to 104. It starts at x = 1 and is one pixel shorter than the frame, which ends it
    // at the frame's right edge.
    m_line->setGeometry(1, int(std::trunc(at.y() - 5.5)), m_frame->width() - 1, 11);
}

void DropIndicator::ShowAtX(const QPoint& globalPoint) {
    const QPoint at = m_frame->mapFromGlobal(globalPoint);
    m_line->show();
    m_line->raise();
    // The extra pixel centres the upright line exactly: x = 200 gives 195.5, cut to 195, so it
    // covers 195 to 205.
    m_line->setGeometry(int(std::trunc(at.x() - 5.5 + 1)), 0, 11, m_frame->height() - 1);
}

void DropIndicator::Hide() {
    m_line->hide();
}

// --- widget tree ---------------------------------------------------------------------------------

struct CompositionPanel_Impl {
    // The struct's name is the translation context of the texts passed to tr below; a new name
    // would part them from their translations.
    Q_DECLARE_TR_FUNCTIONS(CompositionPanel_Impl)

public:
    CompositionPanel_Impl(const CompositionModelPtr& model, const kcore::KtID& id, CompositionPanel* owner);

    void CreateToolColumn(QHBoxLayout* layout);
    QWidget* CreateTimeEditor();
    QWidget* CreateTimebarArea(common::ShortcutsController* shortcuts);
    QWidget* CreateScaleStrip();

    // May be null. The widgets are built all the same, and the panel's constructor then returns
    // before it connects or registers anything.
    CompositionModelPtr model;
    kcore::KtID panelId;
    CompositionPanel* panel;
    // The plain widget pointers own nothing: each widget gets a Qt parent, directly or from the
    // layout that takes it, and is deleted with the panel.
    LayerTimelinePropertyTree* layerTree = nullptr;
    LayerTimelineGpxView* layerTimeline = nullptr;
    CompositionTimebarGpxView* timeBar = nullptr;
    CompositionFrameTimeEdit* frameTimeEdit = nullptr;
    common::Button* newLayerButton = nullptr;
    QWidget* scaleStrip = nullptr;
    CompositionScaleControlWidget* scaleControl = nullptr;
    common::PlayheadOverlayWidget* playheadOverlay = nullptr;
    common::KeyframeControlWidget* keyFrameControl = nullptr;
    common::HyperlinkButton* makeCompositeShotButton = nullptr;
    common::HyperlinkButton* layerPropertiesButton = nullptr;
    common::CheckBox* motionBlurCheckBox = nullptr;
    common::HyperlinkButton* propertiesButton = nullptr;
    common::HyperlinkButton* exportButton = nullptr;
    common::MiniSplitter* mainSplitter = nullptr;
    QWidget* leftPane = nullptr;
    QWidget* rightPane = nullptr;
    // Set by the first show that finds a shot. It keeps later shows from putting the stored
    // splitter position and zoom over the current ones.
    bool shownOnce = false;
    // The struct owns the two indicators, but the frame each one creates is a child of the panel,
    // and Qt deletes it along with the other children.
    std::unique_ptr<DropIndicator> treeDropIndicator;
    std::unique_ptr<DropIndicator> timelineDropIndicator;
    common::ToolButtonGroup* toolButtons = nullptr;
    common::ToolButton* snappingButton = nullptr;
    bool active = false;
    // The actions this panel gave its shot's model.
    const CompositionActions* actions = nullptr;
};

CompositionPanel_Impl::CompositionPanel_Impl(const CompositionModelPtr& shotModel, const kcore::KtID& id,
                                             CompositionPanel* owner)
    : model(shotModel), panelId(id), panel(owner) {
    // Without a model or a document there is no shortcuts controller, and the time bar is created
    // with a null one.
    const common::OxelDocumentPtr document = model ? model->Document() : nullptr;
    common::ShortcutsController* shortcuts = document ? document->GetShortcutsController().get() : nullptr;

    panel->setObjectName(QStringLiteral("CompositionPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(common::LoadStyleSheet(QStringLiteral(":/Style/CompositionStyles.css")));

    // Outside every layout: placed by LayoutOverlays.
    playheadOverlay = new common::PlayheadOverlayWidget(panel);
    treeDropIndicator = std::make_unique<DropIndicator>(panel, QStringLiteral("PropertyTreeDropIndicator"));
    timelineDropIndicator = std::make_unique<DropIndicator>(panel, QStringLiteral("TimelineDropIndicator"));

    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolColumn(layout);

    mainSplitter = new common::MiniSplitter(Qt::Horizontal);
    mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    // Neither pane can be dragged shut.
    mainSplitter->setChildrenCollapsible(false);

    // A widget created with the splitter as its parent is inserted into it at once. The left pane
    // therefore has index 0 and the right one index 1, on which the stretch factor below and the
    // reading of the splitter position both depend.
    leftPane = new QWidget(mainSplitter);
    auto* left = new QVBoxLayout(leftPane);
    left->setSpacing(0);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(CreateTimeEditor());
    layerTree = new LayerTimelinePropertyTree(panelId);
    left->addWidget(layerTree);

    rightPane = new QWidget(mainSplitter);
    auto* right = new QGridLayout(rightPane);
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(CreateTimebarArea(shortcuts), 0, 2, 2, 1);
    layerTimeline = new LayerTimelineGpxView;
    // Fills the square where the two scroll bars meet, which the style sheet can then colour
    // through the object name.
    auto* corner = new QWidget;
    corner->setObjectName(QStringLiteral("CornerWidget"));
    corner->setAttribute(Qt::WA_StyledBackground);
    layerTimeline->setCornerWidget(corner);
    right->addWidget(layerTimeline, 2, 1, 1, 2);

    // Extra width goes to the right pane: when the panel grows, the tree keeps its width and the
    // timeline gains.
    mainSplitter->setStretchFactor(1, 1);
    layout->addWidget(mainSplitter, 0);

    // Its parent is the panel and it is created after the splitter was added, so it lies above the
    // panes whose bottom left corner it covers.
    scaleStrip = CreateScaleStrip();
    // Adding the splitter to the layout made it a child of the panel later than the overlay, which
    // put it in front. The overlay therefore has to be raised after everything else is in place.
    // The drop indicators are raised by each SetArea.
    playheadOverlay->raise();
}

void CompositionPanel_Impl::CreateToolColumn(QHBoxLayout* layout) {
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    // These 10 pixels count in kToolColumnWidth. LayoutOverlays places the overlay and the strip
    // by that constant and not by the column's real width, so a change of the margin has to be
    // made in both places.
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(0);
    toolButtons = new common::ToolButtonGroup(Qt::Vertical, 4 | 2 | 8, true, 0);
    column->addWidget(toolButtons);
    column->addStretch();
    snappingButton =
        new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/magnet.png")), common::ToolButton::Checkable);
    snappingButton->setCheckable(true);
    snappingButton->SetBorderSides(4 | 2);
    column->addWidget(snappingButton);
    // As high as the scale strip, which LayoutOverlays lays over this corner: without the spacer
    // the strip would cover the snapping button.
    column->addItem(new QSpacerItem(5, 24, QSizePolicy::Fixed, QSizePolicy::Fixed));
    grid->addLayout(column, 0, 0, 3, 1);
    layout->addLayout(grid, 0);
}

QWidget* CompositionPanel_Impl::CreateTimeEditor() {
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("TimeEditorWidget"));
    editor->setAttribute(Qt::WA_StyledBackground);
    editor->setFixedHeight(29);
    auto* layout = new QHBoxLayout(editor);
    layout->setContentsMargins(15, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(new common::Icon(QPixmap(QStringLiteral(":/Icons/16/clock.png")), QSize(20, 20), 0));
    frameTimeEdit = new CompositionFrameTimeEdit;
    frameTimeEdit->setFrame(false);
    frameTimeEdit->setFont(HeadingFont(18));
    frameTimeEdit->SetBorderSides(4);
    frameTimeEdit->setFixedHeight(22);
    layout->addWidget(frameTimeEdit);
    // Pushes the New Layer button to the right end of the pane, while the time edit stays beside
    // its icon.
    layout->addStretch();
    // Created without a menu. The panel's constructor adds one entry for each action of the
    // model's insert-layer group, so without a model the menu stays empty.
    newLayerButton =
        new common::Button(tr("New Layer"), QPixmap(), common::Button::Large | common::Button::KeepText, 29,
                           1 | 4, common::BorderGreyColor());
    newLayerButton->setToolTip(tr("Insert New Layer"));
    newLayerButton->setFixedWidth(123);
    layout->addWidget(newLayerButton);
    return editor;
}

QWidget* CompositionPanel_Impl::CreateTimebarArea(common::ShortcutsController* shortcuts) {
    auto* area = new QWidget;
    // Row 0 holds the two crumb areas across both columns; row 1 holds the time bar and, at its
    // right, the spacer.
    auto* grid = new QGridLayout(area);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* crumbs = new QHBoxLayout;
    crumbs->setContentsMargins(0, 0, 0, 0);
    crumbs->setSpacing(0);

    QWidget* leftCrumbs = CrumbArea(QStringLiteral("LeftCrumbArea"),
                                    QStringLiteral("border-top-width: 1px;border-bottom-width: 1px;"));
    auto* pop = new common::PopLayout(QMargins(5, 0, 0, 0), 57, leftCrumbs);
    pop->setSpacing(10);
    pop->setContentsMargins(5, 0, 0, 0);
    keyFrameControl = new common::KeyframeControlWidget;
    keyFrameControl->setFixedHeight(25);
    // Disabled until a selected property row can take key frames, which OnSelectionChanged
    // decides.
    keyFrameControl->setEnabled(false);
    pop->addWidget(keyFrameControl);
    makeCompositeShotButton = LinkButton(":/Icons/16/composition.png", tr("Make Composite Shot"),
                                         tr("Make selected layer into a new composite shot"), false);
    pop->addWidget(makeCompositeShotButton);
    layerPropertiesButton = LinkButton(":/Icons/16/wrench_screwdriver.png", tr("Layer Properties"),
                                       tr("Display properties for the selected layer"), false);
    pop->addWidget(layerPropertiesButton);
    // The box is wrapped in a holder of 25 pixels, the height of the links beside it, with one
    // pixel left free below.
    auto* holder = new QWidget;
    holder->setFixedHeight(25);
    holder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 1);
    holderLayout->setSpacing(0);
    motionBlurCheckBox = new common::CheckBox(tr("Motion Blur"));
    motionBlurCheckBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    motionBlurCheckBox->setEnabled(false);
    motionBlurCheckBox->setToolTip(tr("Toggle motion blur for the selected layer(s)"));
    holderLayout->addWidget(motionBlurCheckBox);
    pop->addWidget(holder);

    QWidget* rightCrumbs =
        CrumbArea(QStringLiteral("RightCrumbArea"),
                  QStringLiteral("border-top-width: 1px;border-left-width: 1px;border-bottom-width: 1px;"));
    auto* links = new QHBoxLayout(rightCrumbs);
    links->setSpacing(10);
    links->setContentsMargins(0, 0, 0, 0);
    // Enabled from the start, as this link and the export link concern the shot and not the
    // selection.
    propertiesButton = LinkButton(":/Icons/16/gear.png", tr("Properties"),
                                  tr("Display properties for this composite shot"), true);
    links->addWidget(propertiesButton);
    exportButton =
        LinkButton(":/Icons/16/clapperboard.png", tr("Export"), tr("Export this composite shot"), true);
    links->addWidget(exportButton);

    crumbs->addWidget(leftCrumbs);
    crumbs->addWidget(rightCrumbs);
    grid->addLayout(crumbs, 0, 0, 1, 2);
    // The constructor creates the overlay ahead of the panes because the time bar takes it here.
    timeBar = new CompositionTimebarGpxView(shortcuts, panelId, playheadOverlay);
    grid->addWidget(timeBar, 1, 0);
    // The timeline below loses kScrollBarWidth to its vertical scroll bar and the time bar has
    // none beside it. The spacer takes the same width away, so that both views show a frame at the
    // same x.
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("TimebarEndSpacer"));
    spacer->setAttribute(Qt::WA_StyledBackground);
    spacer->setFixedWidth(kScrollBarWidth);
    grid->addWidget(spacer, 1, 1);
    return area;
}

QWidget* CompositionPanel_Impl::CreateScaleStrip() {
    // A direct child of the panel in no layout: it has no useful place until LayoutOverlays sets
    // its geometry.
    auto* strip = new QWidget(panel);
    auto* layout = new QHBoxLayout(strip);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    scaleControl = new CompositionScaleControlWidget;
    scaleControl->setFixedHeight(kStripHeight);
    layout->addWidget(scaleControl);
    return strip;
}

// --- panel ---------------------------------------------------------------------------------------

CompositionPanel::CompositionPanel(const CompositionModelPtr& model, const kcore::KtID& panelId,
                                   QWidget* parent)
    : AbstractTimelinePanel(parent), m_d(std::make_unique<CompositionPanel_Impl>(model, panelId, this)) {
    // Both widgets already exist here, since the initialiser of m_d has built the whole widget
    // tree.
    SetScaleControl(m_d->scaleControl);
    SetTimebar(m_d->timeBar);
    const common::OxelDocumentPtr document = model ? model->Document() : nullptr;
    CreateTimelineActions(document ? document->GetShortcutsController().get() : nullptr, panelId);
    if (!model)
        return;
    // The model holds the only lasting reference, so that the actions' slots find the model.
    model->SetActions(CompositionActions::Create(model, this, panelId));
    // The order of these steps matters. Connect and ConnectDropsAndKeyFrames read the actions back
    // from the model, so SetActions comes first; InitialiseTimeline comes last, because the
    // observers must be attached before the layers are announced.
    Connect();
    const auto actions = model->Actions();
    // Kept only for the comparison in the destructor and not dereferenced, so it does no harm if
    // the model has dropped these actions by then.
    m_d->actions = actions.get();
    for (QAction* action : actions->InsertLayerGroup()->actions())
        m_d->newLayerButton->AddMenuAction(action, 0);
    m_d->toolButtons->AddActions(actions->ToolModeGroup());
    m_d->snappingButton->SetAction(actions->SnapAction());
    ConnectDropsAndKeyFrames();
    RegisterObservers();
    InitialiseTimeline();
}

CompositionPanel::~CompositionPanel() {
    // A shot's tab closed and opened again gives the shot's model to a new panel before the old
    // one is deleted: only this panel's own actions are taken back.
    if (m_d->model && m_d->model->Actions().get() == m_d->actions)
        m_d->model->SetActions(nullptr);
    // The model can outlive the panel, so it has to let go of the observers while the views still
    // exist. This includes the panel itself, which is one of them.
    UnregisterObservers();
    // Qt deletes the children after this part of the panel is gone, and a view that goes resets its
    // scroll bars, which would call back into the panel: nothing reaches it from now on.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Nor does anything it sends reach anyone, except its destruction, which Qt sends all the same:
    // Qt's style-sheet caches drop the panel's parsed sheet on it, and with the panel's connections
    // cut they kept it for good, at every close.
    blockSignals(true);
}

void CompositionPanel::Connect() {
    using common::AbstractTimelineGpxView;
    using Panel = common::AbstractTimelinePanel;
    CompositionPanel_Impl& d = *m_d;
    const auto actions = d.model->Actions();
    connect(d.mainSplitter, &QSplitter::splitterMoved, this, &CompositionPanel::SlotSplitterMoved);
    // Vertical scrolling passes straight between the two views that show rows, in both directions,
    // so that each layer stays level with its row in the tree.
    connect(d.layerTimeline, &AbstractTimelineGpxView::SignalScrolledY, d.layerTree,
            &LayerTimelinePropertyTree::SlotScrollY);
    connect(d.layerTree, &LayerTimelinePropertyTree::SignalScrolledY, d.layerTimeline,
            &AbstractTimelineGpxView::SlotScrollY);
    // Horizontal scrolling goes by way of the panel. Either view reports to SlotScrollX, and the
    // panel's SignalScrolledX sets the time bar, the timeline and the playhead overlay alike.
    connect(d.layerTimeline, &AbstractTimelineGpxView::SignalScrolledX, this, &Panel::SlotScrollX);
    connect(d.timeBar, &AbstractTimelineGpxView::SignalScrolledX, this, &Panel::SlotScrollX);
    connect(this, &Panel::SignalScrolledX, d.timeBar, &AbstractTimelineGpxView::SlotScrollX);
    connect(this, &Panel::SignalScrolledX, d.layerTimeline, &AbstractTimelineGpxView::SlotScrollX);
    connect(this, &Panel::SignalScrolledX, d.playheadOverlay, &common::PlayheadOverlayWidget::SlotScrollX);
    // The scale control's signal has two receivers: this slot passes the scale on to the views,
    // and SlotTimelineZoomChanged further down stores it in the shot. Blocking the control's
    // signals, as showEvent does, cuts off both.
    connect(d.scaleControl, &common::ScaleControlWidget::SignalScaleWasChanged, this, &Panel::SlotSetScale);
    connect(this, &Panel::SignalScaled, d.timeBar, &common::AutoScrollingGpxView::SlotSetScale);
    connect(this, &Panel::SignalScaled, d.layerTimeline, &common::AutoScrollingGpxView::SlotSetScale);
    connect(this, &Panel::SignalScaled, d.playheadOverlay, &common::PlayheadOverlayWidget::SlotSetScale);
    connect(d.scaleControl, &common::ScaleControlWidget::SignalScaleWasChanged, this,
            &CompositionPanel::SlotTimelineZoomChanged);
    // The overlay does not observe the model; it learns the playhead's time from the time bar.
    connect(d.timeBar, &common::AbstractTimebarGpxView::SignalPlayheadTimeChanged, d.playheadOverlay,
            &common::PlayheadOverlayWidget::SlotSetPlayheadTime);
    connect(d.frameTimeEdit, &common::FrameTimeEdit::SignalTimeWasChanged, this,
            &CompositionPanel::SlotTimeWasChanged);
    connect(d.layerTimeline, &LayerTimelineGpxView::SignalDragMoved, this,
            &CompositionPanel::SlotTimelineDragValid);
    connect(d.layerTimeline, &LayerTimelineGpxView::SignalDragRejected, this,
            &CompositionPanel::SlotTimelineDragRejected);
    connect(d.layerTimeline, &LayerTimelineGpxView::SignalDragAccepted, this,
            &CompositionPanel::SlotTimelineDragAccepted);
    connect(d.propertiesButton, &QPushButton::clicked, actions.get(),
            &CompositionActions::SlotShowCompositionSettings);
    connect(d.exportButton, &QPushButton::clicked, this, &CompositionPanel::SlotHyperlinkToExport);
    // QCheckBox sends clicked for the user's action and not for setCheckState.
    // UpdateMotionBlurCheckBox can therefore show the state of a new selection without writing it
    // back to the layers.
    connect(d.motionBlurCheckBox, &QCheckBox::clicked, actions.get(),
            &CompositionActions::SlotSetLayerMotionBlur);
    if (const common::OxelDocumentPtr document = d.model->Document())
        if (const auto hub = document->GetSignalSlotController())
            connect(hub.get(), &common::SignalSlotController::SignalExternalDragComplete, this,
                    &CompositionPanel::SlotExternalDragComplete);
    // The edit is also the connection's context object, so Qt drops the connection with it and the
    // captured pointer is not used after its end. The lambda for the button works the same way.
    connect(actions.get(), &CompositionActions::SignalJumpToTime, d.frameTimeEdit,
            [edit = d.frameTimeEdit] { edit->setFocus(); });
    connect(actions.get(), &CompositionActions::SignalOpenNewLayerMenu, d.newLayerButton,
            [button = d.newLayerButton] { button->animateClick(); });
    connect(d.makeCompositeShotButton, &QPushButton::clicked, actions.get(),
            &CompositionActions::SlotConvertToComposition);
    connect(d.layerPropertiesButton, &QPushButton::clicked, actions.get(),
            &CompositionActions::SlotSetProperties);
}

void CompositionPanel::ConnectDropsAndKeyFrames() {
    CompositionPanel_Impl& d = *m_d;
    const auto actions = d.model->Actions();
    // The cast gives null for a drop manager of another class. The tree then shows no drop line,
    // and the connections below are still made.
    if (auto* drops = qobject_cast<common::DropManager*>(d.layerTree->GetDropManager())) {
        connect(drops, &common::DropManager::SignalDragMoved, this, &CompositionPanel::SlotTreeDragValid);
        connect(drops, &common::DropManager::SignalDragAccepted, this,
                &CompositionPanel::SlotTreeDragAccepted);
        connect(drops, &common::DropManager::SignalDragRejected, this,
                &CompositionPanel::SlotTreeDragRejected);
    }
    // The buttons of the key frame control and the actions of the model lead to the same slots of
    // the timeline's manager, so that both ways behave alike.
    KeyFrameManager* keyFrames = &d.layerTimeline->GetKeyFrameManager();
    connect(d.keyFrameControl->PreviousButton(), &QPushButton::clicked, keyFrames,
            &KeyFrameManager::SlotNavigatePrevKeyFrame);
    connect(d.keyFrameControl->NextButton(), &QPushButton::clicked, keyFrames,
            &KeyFrameManager::SlotNavigateNextKeyFrame);
    connect(d.keyFrameControl->ToggleButton(), &QPushButton::clicked, keyFrames,
            &KeyFrameManager::SlotToggleKeyFrames);
    // Two slots share this name, and qOverload picks the one whose parameters fit the signal. The
    // start and end signals can share it because it reads the state of both ends from the view.
    connect(d.layerTimeline, &common::AbstractTimelineGpxView::SignalObjectStartSnap, this,
            qOverload<int, const QPoint&>(&CompositionPanel::SlotObjectSnap));
    connect(d.layerTimeline, &common::AbstractTimelineGpxView::SignalObjectEndSnap, this,
            qOverload<int, const QPoint&>(&CompositionPanel::SlotObjectSnap));
    connect(actions.get(), &CompositionActions::SignalPrevKeyFrame, keyFrames,
            &KeyFrameManager::SlotNavigatePrevKeyFrame);
    connect(actions.get(), &CompositionActions::SignalNextKeyFrame, keyFrames,
            &KeyFrameManager::SlotNavigateNextKeyFrame);
    connect(actions.get(), &CompositionActions::SignalToggleKeyFrame, keyFrames,
            &KeyFrameManager::SlotToggleKeyFrames);
    connect(actions.get(), &CompositionActions::SignalSetKeyFrameInterpolation, keyFrames,
            &KeyFrameManager::SlotSetKeyFrameType);
}

void CompositionPanel::RegisterObservers() {
    CompositionPanel_Impl& d = *m_d;
    const int deferred = common::CommonModel::kDeferredObserver;
    const QSet<DataType> shot{common::DataTypeCompositionAsset};
    QSet<DataType> rows = TreeTypes();
    d.timeBar->SetModel(d.model, shot);
    d.frameTimeEdit->SetModel(d.model, shot, deferred);
    d.layerTree->SetModel(d.model, rows, deferred);
    rows.remove(common::DataTypeProject);
    d.layerTimeline->SetModel(d.model, rows);
    // These are the kinds that OnDataChanged and OnSelectionChanged look at: layers for motion
    // blur and the link buttons, the shot for its settings, and property rows for the key frame
    // control.
    QSet<DataType> own = LayerTypes();
    own << common::DataTypeCompositionAsset << common::DataTypePropertyRow;
    SetModel(d.model, own, deferred);
}

void CompositionPanel::UnregisterObservers() {
    CompositionPanel_Impl& d = *m_d;
    // Without a model RegisterObservers never ran, so there is nothing to take back.
    if (!d.model)
        return;
    // Has to name the same five observers as RegisterObservers. One left out would stay in the
    // model as a pointer to a deleted widget.
    for (CommonModel::Observer* observer : std::initializer_list<CommonModel::Observer*>{
             d.timeBar, d.frameTimeEdit, d.layerTree, d.layerTimeline, this})
        d.model->RemoveObserver(observer);
}

void CompositionPanel::InitialiseTimeline() {
    CompositionPanel_Impl& d = *m_d;
    const project::CompositionAssetPtr shot = d.model->Composition();
    // A model without a shot has neither length nor layers to show, and Initialize is not called.
    if (!shot)
        return;
    const int frames = shot->Settings().FrameCount();
    // Length and frame rate are set before Initialize, so that the views know the extent of the
    // shot when its layers arrive.
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{d.timeBar, d.layerTimeline}) {
        view->SetLength(frames);
        view->SetFrameRate(shot->Settings().FrameRate());
    }
    SetTimelineWidth(common::FramesToPixels(frames, common::kPixelsPerFrame));
    // Announces every layer of the shot to the observers just attached.
    d.model->Initialize();
}

// --- accessors -----------------------------------------------------------------------------------

CompositionModelPtr CompositionPanel::Model() const {
    return m_d->model;
}
const kcore::KtID& CompositionPanel::PanelId() const {
    return m_d->panelId;
}
bool CompositionPanel::IsActive() const {
    return m_d->active;
}
LayerTimelinePropertyTree* CompositionPanel::LayerTree() const {
    return m_d->layerTree;
}
LayerTimelineGpxView* CompositionPanel::LayerTimeline() const {
    return m_d->layerTimeline;
}
CompositionTimebarGpxView* CompositionPanel::TimeBar() const {
    return m_d->timeBar;
}
CompositionFrameTimeEdit* CompositionPanel::FrameTimeEdit() const {
    return m_d->frameTimeEdit;
}
CompositionScaleControlWidget* CompositionPanel::ScaleControlWidget() const {
    return m_d->scaleControl;
}
common::PlayheadOverlayWidget* CompositionPanel::PlayheadOverlay() const {
    return m_d->playheadOverlay;
}
common::Button* CompositionPanel::NewLayerButton() const {
    return m_d->newLayerButton;
}
common::KeyframeControlWidget* CompositionPanel::KeyFrameControl() const {
    return m_d->keyFrameControl;
}
common::HyperlinkButton* CompositionPanel::MakeCompositeShotButton() const {
    return m_d->makeCompositeShotButton;
}
common::HyperlinkButton* CompositionPanel::LayerPropertiesButton() const {
    return m_d->layerPropertiesButton;
}
common::CheckBox* CompositionPanel::MotionBlurCheckBox() const {
    return m_d->motionBlurCheckBox;
}
common::HyperlinkButton* CompositionPanel::PropertiesButton() const {
    return m_d->propertiesButton;
}
common::HyperlinkButton* CompositionPanel::ExportButton() const {
    return m_d->exportButton;
}
common::MiniSplitter* CompositionPanel::MainSplitter() const {
    return m_d->mainSplitter;
}
QWidget* CompositionPanel::LeftPane() const {
    return m_d->leftPane;
}
QWidget* CompositionPanel::RightPane() const {
    return m_d->rightPane;
}
QWidget* CompositionPanel::ScaleStrip() const {
    return m_d->scaleStrip;
}
common::ToolButtonGroup* CompositionPanel::ToolButtons() const {
    return m_d->toolButtons;
}
common::ToolButton* CompositionPanel::SnappingButton() const {
    return m_d->snappingButton;
}
// The indicators are created with the widget tree and not replaced, so the references hold for the
// panel's lifetime. The same goes for the timeline's.
DropIndicator& CompositionPanel::TreeDropIndicator() const {
    return *m_d->treeDropIndicator;
}
DropIndicator& CompositionPanel::TimelineDropIndicator() const {
    return *m_d->timelineDropIndicator;
}

// --- behaviour -----------------------------------------------------------------------------------

void CompositionPanel::LayoutOverlays() {
    CompositionPanel_Impl& d = *m_d;
    // Uses the same deduction as the overlay below, so that the view width is the part of the
    // timeline left of its scroll bar.
    SetViewWidth(d.rightPane->width() - kScrollBarWidth);
    // With a tree 300 wide, a timeline 660 wide and a panel 600 high, the overlay starts at x =
    // 334 and is 636 by 576. The strip then lies at y = 576 and is 334 by 24.
    d.playheadOverlay->setGeometry(d.layerTree->width() + kToolColumnWidth, 0,
                                   d.layerTimeline->width() - kScrollBarWidth, height() - kStripHeight);
    d.scaleStrip->setGeometry(0, height() - kStripHeight, d.leftPane->width() + kToolColumnWidth,
                              kStripHeight);
    // The viewport leaves out the scroll bars, so the drop lines end before them. The tree's area
    // starts at the tree's own corner and so spans both panes; the timeline's starts at the time
    // bar, which lets the upright line cross it too.
    const QRect viewport = d.layerTimeline->viewport()->rect();
    const QPoint bottomRight = d.layerTimeline->viewport()->mapToGlobal(viewport.bottomRight());
    d.treeDropIndicator->SetArea(d.layerTree->mapToGlobal(QPoint(0, 0)), bottomRight);
    d.timelineDropIndicator->SetArea(d.timeBar->mapToGlobal(QPoint(0, 0)), bottomRight);
}

void CompositionPanel::showEvent(QShowEvent* event) {
    AbstractTimelinePanel::showEvent(event);
    CompositionPanel_Impl& d = *m_d;
    const project::CompositionAssetPtr shot = d.model ? d.model->Composition() : nullptr;
    // A show without a shot leaves the flag false, and the next one tries again.
    if (!d.shownOnce && shot) {
        // The left pane gets the stored width, and the right one, which has the stretch factor,
        // takes the space that remains.
        d.mainSplitter->setSizes({shot->SplitterPosition(), 0});
        {
            // Restoring is no change of the user's: the shot keeps its value to the last digit.
            const QSignalBlocker blocker(d.scaleControl);
            d.scaleControl->SlotSetScale(shot->TimelineZoom());
        }
        // With the control's signals blocked the views have not heard of the scale, so it is
        // passed on by hand. SlotTimelineZoomChanged is not run, which leaves the shot's stored
        // zoom alone.
        SlotSetScale(d.scaleControl->ScaleFactor());
        d.shownOnce = true;
    }
    // Done on each show and after the restoring, because the overlays follow the widths that the
    // splitter has just been given.
    LayoutOverlays();
}

void CompositionPanel::resizeEvent(QResizeEvent* event) {
    AbstractTimelinePanel::resizeEvent(event);
    LayoutOverlays();
}

void CompositionPanel::SlotSplitterMoved() {
    // Stores the width of the left pane, which showEvent restores. QSplitter sends splitterMoved
    // for a moved handle and not for setSizes, so the restoring does not write back.
    if (const project::CompositionAssetPtr shot = m_d->model ? m_d->model->Composition() : nullptr)
        shot->SetSplitterPosition(m_d->mainSplitter->sizes().value(0));
    // Moving the handle resizes the panes but not the panel, so no resizeEvent would bring the
    // overlays along.
    LayoutOverlays();
}

void CompositionPanel::SlotTimeWasChanged() {
    m_d->timeBar->SlotScrollToPlayhead();
}

void CompositionPanel::SlotTimelineZoomChanged(double value) {
    if (const project::CompositionAssetPtr shot = m_d->model ? m_d->model->Composition() : nullptr)
        shot->SetTimelineZoom(value);
}

void CompositionPanel::SetActive(bool active) {
    // Records the state and hands it to the three views. MakePanelActive goes the other way: it
    // announces this panel through the document's hub and leaves this flag untouched.
    m_d->active = active;
    m_d->layerTree->SetActive(active);
    m_d->timeBar->SetActive(active);
    m_d->layerTimeline->SetActive(active);
}

void CompositionPanel::GoToNextEditPoint() {
    GoToEdit(true);
}

void CompositionPanel::GoToPreviousEditPoint() {
    GoToEdit(false);
}

void CompositionPanel::GoToEdit(bool next) {
    const CompositionModelPtr& model = m_d->model;
    const project::CompositionAssetPtr shot = model ? model->Composition() : nullptr;
    if (!shot)
        return;
    try {
        const int now = shot->CurrentTimeIndicator();
        // The search starts from the shot's current time, in the direction given by next.
        const int edit = next ? shot->NextEdit(now) : shot->PreviousEdit(now);
        // Lives to the end of the try block, so it covers the notice as well as the change of
        // time, and it is released when either of them throws.
        const MovingToEditGuard moving(*model);
        shot->SetCurrentTimeIndicator(edit);
        // Posted even when the edit is the current time, so that the views scroll to it.
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
    } catch (const std::exception& e) {
        qWarning("Moving to an edit failed: %s", e.what());
    }
}

void CompositionPanel::OnDataChanged(const common::CommonModel::Notification& n) {
    // Held until the handler returns, through the early return and through an exception alike.
    const common::ObserverBlocker blocked(*this);
    const CompositionModelPtr& model = m_d->model;
    const project::CompositionAssetPtr shot = model ? model->Composition() : nullptr;
    if (!shot)
        return;
    try {
        if (n.type == common::DataTypeCompositionAsset) {
            // Both settings change what playback works with, so the engine is refreshed. The
            // document, the engine and its playback are each checked, as a model may lack them.
            if (n.field == common::DataFieldCompositionDuration ||
                n.field == common::DataFieldCompositionFrameRate) {
                const common::OxelDocumentPtr document = model->Document();
                const auto vimra = document ? document->GetVimra() : nullptr;
                if (vimra && vimra->Playback())
                    vimra->Playback()->Refresh();
            }
            const auto actions = model->Actions();
            // The length goes to both views and the width to the panel, in the same steps as
            // InitialiseTimeline takes.
            if (n.field == common::DataFieldCompositionDuration) {
                const int frames = shot->Settings().FrameCount();
                m_d->timeBar->SetLength(frames);
                m_d->layerTimeline->SetLength(frames);
                SetTimelineWidth(common::FramesToPixels(frames, common::kPixelsPerFrame));
            } else if (n.field == common::DataFieldCompositionSnapMode && actions) {
                // Brings the menu's state after the shot, for a snap mode that was changed
                // elsewhere. The model can be without actions, hence the check in both branches.
                actions->SyncSnapMode(int(shot->TimelineSnapMode()));
            } else if (n.field == common::DataFieldToolMode && actions) {
                actions->SyncToolMode(model->ToolMode());
            }
        } else if (BlurredLayerTypes().contains(n.type) && n.field == common::DataFieldLayerMotionBlur) {
            // The box stands for the whole selection, so it is worked out anew whichever layer
            // changed.
            UpdateMotionBlurCheckBox();
        }
    } catch (const std::exception& e) {
        // An exception must not travel on into the code that sends the notices, so it ends here as
        // a warning.
        qWarning("The composite shot's panel missed a change: %s", e.what());
    }
}

void CompositionPanel::OnSelectionChanged(const common::CommonModel::DataRecord&) {
    const CompositionModelPtr& model = m_d->model;
    if (!model)
        return;
    try {
        const QList<kcore::KtID> layers = model->SelectedIds(LayerTypes());
        // single needs exactly one selected layer of the kinds named below, while camera is set by
        // any camera layer in the selection. Two asset layers enable only the composite shot
        // button, one camera layer only the properties button, and an asset layer with a camera
        // layer neither.
        bool single = false;
        bool camera = false;
        for (const kcore::KtID& id : layers) {
            const project::LayerType type = model->GetLayer(id)->Type();
            if (layers.size() == 1)
                single = type == project::LayerType::AssetLayer || type == project::LayerType::CameraLayer ||
                         type == project::LayerType::TextLayer;
            if (type == project::LayerType::CameraLayer)
                camera = true;
        }
        m_d->makeCompositeShotButton->setEnabled(!layers.isEmpty() && !camera);
        m_d->layerPropertiesButton->setEnabled(single);
        bool keyFrames = false;
        const common::TreeItemCache& index = model->ObjectIndex();
        // One row that can take key frames is enough. Contains is asked before Item, so that a
        // selected id without a row in the index is passed over.
        for (const kcore::KtID& id : model->SelectedIds({common::DataTypePropertyRow}))
            if (index.Contains(id) && (index.Item(id)->RowOptions() & common::TreeItem::CanKeyFrame) != 0) {
                keyFrames = true;
                break;
            }
        m_d->keyFrameControl->setEnabled(keyFrames);
        UpdateMotionBlurCheckBox();
    } catch (const std::exception& e) {
        qWarning("The composite shot's panel missed a selection: %s", e.what());
    }
}

void CompositionPanel::UpdateMotionBlurCheckBox() {
    // Not checked for null here: both callers have found the model before they call.
    const CompositionModelPtr& model = m_d->model;
    const QList<kcore::KtID> layers = model->SelectedIds(BlurredLayerTypes());
    // With layers that are on, off and on, the first gives Checked, the second PartiallyChecked,
    // and the third is not asked, as nothing can change a mixed state. An empty selection leaves
    // the box unchecked and disabled.
    Qt::CheckState state = Qt::Unchecked;
    bool on = false;
    bool off = false;
    for (const kcore::KtID& id : layers) {
        if (state == Qt::PartiallyChecked)
            break;
        if (model->GetLayer(id)->IsMotionBlurEnabled()) {
            on = true;
            state = off ? Qt::PartiallyChecked : Qt::Checked;
        } else {
            off = true;
            state = on ? Qt::PartiallyChecked : Qt::Unchecked;
        }
    }
    m_d->motionBlurCheckBox->setEnabled(!layers.isEmpty());
    m_d->motionBlurCheckBox->setCheckState(state);
}

void CompositionPanel::MakePanelActive() {
    const common::OxelDocumentPtr document = m_d->model ? m_d->model->Document() : nullptr;
    // Without a document or its hub there is no one to tell, and the request is dropped.
    if (const auto hub = document ? document->GetSignalSlotController() : nullptr)
        hub->EmitSetPanelActive(m_d->panelId);
}

void CompositionPanel::SlotTreeDragValid(const common::DropManager::DropData& data) {
    m_d->treeDropIndicator->ShowAtY(data.IndicatorPosition);
}

void CompositionPanel::SlotTreeDragRejected() {
    m_d->treeDropIndicator->Hide();
}

void CompositionPanel::SlotTreeDragAccepted() {
    m_d->treeDropIndicator->Hide();
    // A drop can come from elsewhere, so the panel that took it asks to become the active one.
    MakePanelActive();
}

void CompositionPanel::SlotTimelineDragValid(const common::DropManager::DropData& data) {
    // A drag over the timeline has a row and a time: the tree's indicator draws the level line for
    // the row, across both panes, and the timeline's draws the upright one for the time.
    m_d->treeDropIndicator->ShowAtY(data.IndicatorPosition);
    m_d->timelineDropIndicator->ShowAtX(data.IndicatorPosition);
}

void CompositionPanel::SlotTimelineDragRejected() {
    m_d->treeDropIndicator->Hide();
    m_d->timelineDropIndicator->Hide();
}

void CompositionPanel::SlotTimelineDragAccepted() {
    // Called here only to hide both lines; nothing is rejected.
    SlotTimelineDragRejected();
    MakePanelActive();
}

void CompositionPanel::SlotExternalDragComplete() {
    // The end of the drag is announced by the hub whichever view it was over, so the traces of
    // both are cleared. Hiding a hidden line changes nothing, which makes this right for a drag
    // that never reached the panel.
    SlotTreeDragRejected();
    m_d->layerTimeline->StopAutoScroll();
    SlotTimelineDragRejected();
}

void CompositionPanel::SlotObjectSnap(int, const QPoint&) {
    // Has to equal the bit by which the view's snap flags mark the playhead.
    constexpr int kSnappedToPlayhead = 16;
    LayerTimelineGpxView* view = m_d->layerTimeline;
    // Either end is enough to light the playhead. The flags are read from the view and not from
    // the arguments, so when one end lets go while the other still holds, the playhead stays
    // marked.
    const bool snapped = (view->StartSnapFlags().flags & kSnappedToPlayhead) != 0 ||
                         (view->EndSnapFlags().flags & kSnappedToPlayhead) != 0;
    m_d->playheadOverlay->Playhead()->SetSnapping(snapped);
}

void CompositionPanel::SlotObjectSnap(int gpxViewType) {
    // The position is not used by the other overload, so an empty point will do.
    SlotObjectSnap(gpxViewType, QPoint());
}

void CompositionPanel::SlotHyperlinkToExport() {
    const CompositionModelPtr& model = m_d->model;
    const project::ProjectPtr project = model ? model->Project() : nullptr;
    if (!project)
        return;
    project::ProjectMetadata& metadata = project->Metadata();
    // All three values are written before the message below is sent, because the export screen
    // reads them when it appears.
    metadata.SetIntegerValue(project->ID(), kMetadataCurrentScreen, common::ScreenTypeExport);
    metadata.SetBooleanValue(project->ID(), kMetadataExportRequested, true);
    metadata.SetBooleanValue(project->ID(), kMetadataExportFileFromTimeline, true);
    const common::OxelDocumentPtr document = model->Document();
    // Without a document the message is sent with a window handle of 0.
    common::SendShowScreenMessage(document ? document->GetMainWindowHandle() : 0, common::ScreenTypeExport);
}

} // namespace oxel::ui::composition
