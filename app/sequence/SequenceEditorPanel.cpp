/*
 * Assembles the sequence editor: a time ruler above a splitter whose upper half pairs video track
 * headers with video clips and whose lower half does the same for audio, with transparent layers
 * over them for the playhead, snap lines, drop marks and the selection band. Horizontal scrolling
 * and zooming pass through the panel, whose own signals carry one position and one scale to the
 * ruler, both clip areas and the playhead line. Model notifications set the views' lengths, the
 * state of the actions and the playback engine, while an event filter on the clip areas' viewports
 * turns mouse and timer events into the band and the slice line. Film strips and wave forms are
 * requested by single-shot timers once zooming or scrolling has paused. The constructor's steps
 * depend on their order, and the destructor cuts the connections before Qt deletes the children.
 */
#include <model/MetadataKeys.h>
#include <sequence/SequenceEditorPanel.h>

#include <sequence/SequenceActions.h>
#include <sequence/SequenceScaleControlWidget.h>
#include <sequence/SequenceTimeWidgets.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackListGpxView.h>

#include <sequence/SequenceTools.h>

#include <common/document/OxelDocument.h>
#include <common/timeline/PlayheadOverlayWidget.h>
#include <common/timeline/SnappingOverlayWidget.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/HyperlinkButton.h>
#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/PopLayout.h>
#include <kit/RubberBandStyle.h>
#include <kit/ScaleControlWidget.h>
#include <kit/ScopeGuards.h>
#include <kit/StyleSheets.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <kit/UiTheme.h>
#include <model/AssetMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/WindowMessages.h>

#include <project/Project.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QBasicTimer>
#include <QCursor>
#include <QGraphicsItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace oxel::ui::sequence {

namespace {

// Reserved at the right and bottom of the clip areas: LayOut subtracts it from the band host's
// width and height, and the filler beside the ruler has the same width, so the ruler ends where
// the clips do.
constexpr int kScrollBarWidth = 24;
// Shared by the time editor, the track list header and both header views, which stand in one
// column and would fall out of line if their widths differed.
constexpr int kHeaderWidth = 200;
// Width of the zoom control and also the left edge of the playhead overlay in LayOut, so changing
// it moves both.
constexpr int kScaleControlWidth = 234;
// How long zooming or scrolling must pause before previews are requested. Every further movement
// starts the wait again.
constexpr int kPreviewTimerMs = 500;
// Interval between two steps of the band's automatic scrolling; the distance of each step comes
// from AutoScrollStep.
constexpr int kBandScrollMs = 10;
// Width in pixels of the margin inside a clip area's edges where dragging the band starts
// automatic scrolling.
constexpr int kBandZone = 40;
// Keys of the project's metadata that hand the export screen its pane.
constexpr std::uint32_t kMetadataCurrentScreen = common::MetadataKeyCurrentScreen;
constexpr std::uint32_t kMetadataUploadRequested = 5203;
constexpr std::uint32_t kMetadataExportRequested = 5204;
constexpr std::int32_t kExportScreen = 3;

// The thickness of a view's vertical (x) and horizontal (y) scroll bars where they show.
QSize ScrollBarExtent(const QAbstractScrollArea* view) {
    // A bar also counts as not visible while one of its ancestors is hidden, so both extents are
    // zero until the panel is on screen.
    const QScrollBar* v = view->verticalScrollBar();
    const QScrollBar* h = view->horizontalScrollBar();
    return QSize(v->isVisible() ? v->width() : 0, h->isVisible() ? h->height() : 0);
}

// Lets a widget lie over the views without hiding them or taking their input: its palette is
// cleared for every role and colour group, and mouse events fall through to what is below.
void MakeTransparent(QWidget* widget) {
    QPalette p = widget->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::ColorRole(role), Qt::transparent);
    widget->setPalette(p);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The edit is made by the caller without a parent; adding it to this layout makes it a child of
// the returned widget, which then owns it.
QWidget* TimeEditorWidget(SequenceFrameTimeEdit* edit) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("TimeEditorWidget"));
    widget->setFixedSize(kHeaderWidth, 29);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(15, 0, 5, 0);
    layout->setSpacing(5);
    layout->addWidget(new common::Icon(QPixmap(QStringLiteral(":/Icons/16/clock.png")), QSize(20, 20), 0));
    edit->setFrame(false);
    edit->setFont(HeadingFont(18));
    edit->SetBorderSides(4);
    edit->setFixedHeight(22);
    layout->addWidget(edit);
    return widget;
}

QWidget* TrackListHeader() {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("TrackListHeader"));
    widget->setFixedSize(kHeaderWidth, 25);
    auto* layout = new QHBoxLayout(widget);
    layout->setSpacing(3);
    layout->setContentsMargins(1, 0, 5, 0);
    layout->addWidget(
        new common::Icon(QPixmap(QStringLiteral(":/Icons/16/eye_disabled.png")), QSize(24, 24), 2));
    layout->addWidget(new common::Label(QObject::tr("Track Name"), HeadingFont(12)));
    layout->addStretch();
    return widget;
}

// The name serves twice, as the object name and as the selector in the sheet, which limits the
// borders to the area itself and keeps them off the link placed inside it. The sides are a
// fragment of style sheet text and must end with a semicolon, since more declarations follow it.
QWidget* CrumbArea(const char* name, const char* sides) {
    auto* area = new QWidget;
    area->setObjectName(QString::fromLatin1(name));
    area->setStyleSheet(
        QStringLiteral("QWidget#%1 { background-color: rgb(89, 89, 89); border-style: solid; %2 "
                       "border-color: rgb(64, 64, 64); }")
            .arg(QString::fromLatin1(name), QString::fromLatin1(sides)));
    return area;
}

// Stacks the row of links over the ruler. The links and the ruler come in without a parent and
// belong to the returned widget's tree once they are added to the layouts.
QWidget* RulerWidget(SequenceTimebarGpxView* timebar, common::HyperlinkButton* compositeLink,
                     common::HyperlinkButton* exportLink) {
    auto* widget = new QWidget;
    auto* layout = new QGridLayout(widget);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* crumbs = new QHBoxLayout;
    crumbs->setContentsMargins(0, 0, 0, 0);
    crumbs->setSpacing(0);
    QWidget* left = CrumbArea("LeftCrumbArea",
                              "border-left-width: 1px; border-top-width: 1px; border-bottom-width: 1px;");
    auto* leftLayout = new common::PopLayout(QMargins(20, 0, 0, 0), 0, left);
    leftLayout->setSpacing(10);
    leftLayout->setContentsMargins(20, 0, 0, 0);
    // There is no selection to convert yet; OnSelectionChanged decides from then on when the link
    // can be used.
    compositeLink->setEnabled(false);
    compositeLink->setFixedHeight(25);
    leftLayout->addWidget(compositeLink);
    QWidget* right = CrumbArea("RightCrumbArea",
                               "border-top-width: 1px; border-left-width: 1px; border-bottom-width: 1px;");
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setSpacing(10);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    exportLink->setFixedHeight(25);
    rightLayout->addWidget(exportLink);
    // The stretch factors give all spare width to the left area, so the export link keeps its
    // natural width at the right end.
    crumbs->addWidget(left, 1);
    crumbs->addWidget(right, 0);
    layout->addLayout(crumbs, 0, 0, 1, 2);
    layout->addWidget(timebar, 1, 0);
    // Above the clip areas' vertical scroll bars.
    auto* filler = new QWidget;
    filler->setFixedWidth(kScrollBarWidth);
    filler->setStyleSheet(QStringLiteral("background-color: rgb(89, 89, 89); border-style: solid; "
                                         "border-left-width: 1px; border-color: rgb(64, 64, 64);"));
    layout->addWidget(filler, 1, 1);
    return widget;
}

// Creating the widget with the splitter as its parent already inserts it as the splitter's next
// pane, so no addWidget call is needed and the order of calls decides which half is on top. The
// fixed header width leaves every change of width to the clip area.
QWidget* Half(QSplitter* splitter, TrackListGpxView* headers, TimelineGpxView* clips) {
    auto* half = new QWidget(splitter);
    auto* layout = new QHBoxLayout(half);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    headers->setFixedWidth(kHeaderWidth);
    clips->setMinimumWidth(150);
    layout->addWidget(headers);
    layout->addWidget(clips);
    return half;
}

} // namespace

// Widgets and state that the panel's methods share. The raw widget pointers are owned by Qt's
// parent tree, while the timers and the band style belong to this struct and go with it, before Qt
// deletes the panel's children.
struct SequenceEditorPanel::Private {
    common::PlayheadOverlayWidget* playheadOverlay = nullptr;
    common::HyperlinkButton* compositeLink = nullptr;
    common::HyperlinkButton* exportLink = nullptr;
    QSplitter* splitter = nullptr;
    // Runs while a zoom is settling. As long as it is active the scroll slots start no timer of
    // their own, because its timeout requests the previews of both clip areas.
    QTimer scaleTimer;
    QTimer videoScrollTimer;
    QTimer audioScrollTimer;
    // Transparent layers, one over each half of the splitter, that hold the drop indicators and
    // cut them off at the edges of that half.
    QWidget* videoDropHost = nullptr;
    QWidget* audioDropHost = nullptr;
    QWidget* videoDropIndicator = nullptr;
    QWidget* audioDropIndicator = nullptr;
    // Transparent layer over both clip areas. The band and the snap lines are its children, so
    // their positions are all in its coordinates.
    QWidget* bandHost = nullptr;
    common::SnappingOverlayWidget* snappingOverlay = nullptr;
    // One drag of the selection band. BeginBand resets the state, UpdateBand follows the pointer
    // and EndBand hides the band again.
    struct Band {
        QRubberBand* band = nullptr;
        // Where the drag began, in bandHost coordinates and not corrected for later scrolling.
        QPoint origin;
        // Scroll position at the press; UpdateBand takes the difference from the present position
        // to keep the band's start fixed to the content.
        QPoint scrollAtStart;
        bool active = false;
        int viewType = TimelineGpxView::VideoView;
        // Its events go to the video clip area's viewport, where the panel's event filter picks
        // them up by their timer id.
        QBasicTimer timer;
        // The clips and modifiers of the last selection sent to the model, kept so that a mouse
        // move that changes neither sends nothing.
        QList<kcore::KtID> ids;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    } band;
    // Turns true on the first layout of a visible panel. Until then the zoom control does not hold
    // the sequence's own zoom, so nothing is written back and scrolling requests no previews.
    bool zoomApplied = false;
    // Owned here because QWidget::setStyle does not take ownership of the style it is given.
    std::unique_ptr<common::RubberBandStyle> bandStyle;
    common::ToolButtonGroup* toolButtons = nullptr;
    common::ToolButton* snapButton = nullptr;
};

// A null model is allowed: the document, the shortcuts and the hub are then null too, the steps
// that use the hub test for it, and the final refresh is skipped.
SequenceEditorPanel::SequenceEditorPanel(const SequenceModelPtr& model, const kcore::KtID& panelId,
                                         QWidget* parent)
    : AbstractTimelinePanel(parent), m_d(std::make_unique<Private>()), m_panelId(panelId), m_model(model) {
    const common::OxelDocumentPtr document = model ? model->GetDocument() : nullptr;
    common::ShortcutsController* shortcuts = document ? document->GetShortcutsController().get() : nullptr;
    common::SignalSlotController* hub = document ? document->GetSignalSlotController().get() : nullptr;

    // Children stack in the order they are made and raised, and a signal reaches its slots in the
    // order they were connected: the steps keep both orders.
    BuildOverlays();
    // The ruler takes the playhead overlay as a constructor argument, so the overlays have to be
    // built before the views.
    BuildViews(document, shortcuts, panelId);
    LayOutViews();
    AttachModel(model);
    StackAndStyleLayers();
    ConnectScrollAndScale();
    ConnectViews(hub);
    BuildActions(model, shortcuts, panelId);
    StartPreviewTimers(hub);

    // Fills the model's caches and announces the sequence to every observer attached above, this
    // panel included.
    if (model) {
        model->Refresh();
        // Opens the video clip area at the lower end of its scene, at the border with the audio
        // half, and at the start of the time axis.
        m_videoTimeline->centerOn(0, m_videoTimeline->sceneRect().bottom());
    }
}

// The snapping overlay and the band are children of bandHost, so raising one of them changes the
// order inside that host only; raising the host lifts both above the views.
void SequenceEditorPanel::BuildOverlays() {
    m_d->playheadOverlay = new common::PlayheadOverlayWidget(this);
    m_d->videoDropHost = new QWidget(this);
    m_d->audioDropHost = new QWidget(this);
    m_d->videoDropIndicator = new QWidget(m_d->videoDropHost);
    m_d->audioDropIndicator = new QWidget(m_d->audioDropHost);
    m_d->bandHost = new QWidget(this);
    m_d->snappingOverlay = new common::SnappingOverlayWidget(m_d->bandHost);
    m_d->bandStyle = std::make_unique<common::RubberBandStyle>();
    m_d->band.band = new QRubberBand(QRubberBand::Rectangle, m_d->bandHost);
    m_d->band.band->raise();
}

void SequenceEditorPanel::BuildViews(const common::OxelDocumentPtr& document,
                                     common::ShortcutsController* shortcuts, const kcore::KtID& panelId) {
    // The views are made without a parent and get one in LayOutViews, when they enter a layout.
    m_videoTrackList = new TrackListGpxView(TrackListGpxView::VideoHeaders);
    m_audioTrackList = new TrackListGpxView(TrackListGpxView::AudioHeaders);
    m_videoTimeline = new TimelineGpxView(TimelineGpxView::VideoView, document);
    m_audioTimeline = new TimelineGpxView(TimelineGpxView::AudioView, document);
    m_timebar = new SequenceTimebarGpxView(shortcuts, panelId, m_d->playheadOverlay, nullptr);
    m_timeEdit = new SequenceFrameTimeEdit;
    m_d->compositeLink = new common::HyperlinkButton(QIcon(QStringLiteral(":/Icons/16/composition.png")),
                                                     tr("Make Composite Shot"));
    m_d->exportLink =
        new common::HyperlinkButton(QIcon(QStringLiteral(":/Icons/16/clapperboard.png")), tr("Export"));
}

void SequenceEditorPanel::LayOutViews() {
    // The tool column keeps clear of the zoom control in the bottom-left corner.
    auto* tools = new QVBoxLayout;
    tools->setContentsMargins(0, 0, 10, 0);
    tools->setSpacing(0);
    m_d->toolButtons = new common::ToolButtonGroup(Qt::Vertical, 2 | 4 | 8, true, 0);
    tools->addWidget(m_d->toolButtons);
    tools->addStretch();
    m_d->snapButton = new common::ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/magnet.png"))),
                                             common::ToolButton::Checkable);
    m_d->snapButton->SetBorderSides(4 | 2);
    tools->addWidget(m_d->snapButton);
    // As high as the zoom control, which LayOut places over the bottom 24 pixels of the panel
    // without the help of any layout.
    tools->addItem(new QSpacerItem(5, 24, QSizePolicy::Fixed, QSizePolicy::Fixed));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Column 0 holds the tools over all three rows. The time editor and the track list header fill
    // rows 0 and 1 of column 1, the ruler spans the same two rows in column 2, and the splitter
    // takes row 2 under both columns.
    grid->addLayout(tools, 0, 0, 3, 1);
    grid->addWidget(TimeEditorWidget(m_timeEdit), 0, 1);
    grid->addWidget(TrackListHeader(), 1, 1);
    grid->addWidget(RulerWidget(m_timebar, m_d->compositeLink, m_d->exportLink), 0, 2, 2, 1);
    m_d->splitter = new QSplitter(Qt::Vertical);
    m_d->splitter->setChildrenCollapsible(false);
    m_d->splitter->setObjectName(QStringLiteral("CustomSplitter"));
    // The first call makes the upper pane, so the video half has to come before the audio half.
    Half(m_d->splitter, m_videoTrackList, m_videoTimeline);
    Half(m_d->splitter, m_audioTrackList, m_audioTimeline);
    m_videoTimeline->setMinimumHeight(50);
    m_audioTimeline->setMinimumHeight(73);
    // Only the audio clip area's bars and the video clip area's vertical bar show: the one
    // horizontal bar scrolls every view, and the header columns follow their clip areas.
    const QString zero = QStringLiteral("ZeroWidthScrollbar");
    m_videoTrackList->horizontalScrollBar()->setObjectName(zero);
    m_videoTrackList->verticalScrollBar()->setObjectName(zero);
    // This bar still carries a value and a range while out of sight: the band reads its scroll
    // position from it, and AutoScrollStep moves it.
    m_videoTimeline->horizontalScrollBar()->setObjectName(zero);
    m_audioTrackList->verticalScrollBar()->setObjectName(zero);
    auto* corner = new QWidget;
    corner->setStyleSheet(QStringLiteral("background-color: rgb(89, 89, 89)"));
    m_audioTimeline->setCornerWidget(corner);
    m_videoTimeline->SetPartnerView(m_audioTimeline);
    m_audioTimeline->SetPartnerView(m_videoTimeline);
    grid->addWidget(m_d->splitter, 2, 1, 1, 2);
    outer->addLayout(grid, 0);

    // Child of the panel but in no layout; its position is set by LayOut at every show and resize.
    m_scaleControl = new SequenceScaleControlWidget(this);
    m_scaleControl->setFixedSize(kScaleControlWidth, 24);
}

void SequenceEditorPanel::AttachModel(const SequenceModelPtr& model) {
    // Each view names the data types it wants to hear about: the upper views leave out audio
    // tracks and clips, the lower ones leave out video, and the ruler, the time edit and the zoom
    // control ask for the sequence alone.
    if (model) {
        const int deferred = common::CommonModel::kDeferredObserver;
        m_timebar->SetModel(model, {common::DataTypeSequence});
        m_timeEdit->SetModel(model, {common::DataTypeSequence}, deferred);
        m_videoTrackList->SetModel(model, {common::DataTypeSequence, common::DataTypeVideoTrack}, deferred);
        m_audioTrackList->SetModel(model, {common::DataTypeSequence, common::DataTypeAudioTrack}, deferred);
        m_videoTimeline->SetModel(model, {common::DataTypeSequence, common::DataTypeVideoTrack,
                                          common::DataTypeVisualObject, common::DataTypeVisualEffect,
                                          common::DataTypeTransition});
        m_audioTimeline->SetModel(model, {common::DataTypeSequence, common::DataTypeAudioTrack,
                                          common::DataTypeAudioObject, common::DataTypeAudioEffect,
                                          common::DataTypeTransition});
        m_scaleControl->SetModel(model, {common::DataTypeSequence}, deferred);
    }
    // The panel registers after its views, and does so for a null model as well. The clip types
    // are in its list because any reported change to a clip clears the start snap line in
    // OnDataChanged.
    SetModel(model, {common::DataTypeSequence, common::DataTypeVisualObject, common::DataTypeAudioObject},
             common::CommonModel::kDeferredObserver);
}

// Raised after the views are laid out, so that the overlays and drop hosts lie over them.
void SequenceEditorPanel::StackAndStyleLayers() {
    // Later calls end up higher: the drop hosts raised below come to lie over the band host, which
    // itself lies over the playhead overlay.
    m_d->playheadOverlay->raise();
    m_d->snappingOverlay->raise();
    m_d->bandHost->raise();
    setObjectName(QStringLiteral("SequenceEditorPanel"));
    setStyleSheet(common::LoadStyleSheet(QStringLiteral(":/Style/SequenceStyles.css")));
    for (QWidget* host : {m_d->videoDropHost, m_d->audioDropHost}) {
        MakeTransparent(host);
        host->raise();
    }
    for (QWidget* indicator : {m_d->videoDropIndicator, m_d->audioDropIndicator}) {
        indicator->setAutoFillBackground(true);
        indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Hidden until a valid drop position is reported; PlaceDropIndicator then shows, raises
        // and places it.
        indicator->hide();
        indicator->raise();
        indicator->setObjectName(QStringLiteral("TimelineDropIndicator"));
    }
    m_d->bandHost->setAutoFillBackground(true);
    MakeTransparent(m_d->bandHost);

    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(81, 81, 81, 255));
    setPalette(p);
    SetScaleControl(m_scaleControl);
    SetTimebar(m_timebar);
}

void SequenceEditorPanel::ConnectScrollAndScale() {
    // Each header column shares its clip area's vertical position; one horizontal position and one
    // zoom hold for the ruler, both clip areas and the playhead line.
    const auto couple = [](common::AbstractTimelineGpxView* a, common::AbstractTimelineGpxView* b) {
        // Connected in both directions, so either the headers or the clips can be scrolled and the
        // other one follows.
        connect(a, &common::AbstractTimelineGpxView::SignalScrolledY, b,
                &common::AbstractTimelineGpxView::SlotScrollY);
        connect(b, &common::AbstractTimelineGpxView::SignalScrolledY, a,
                &common::AbstractTimelineGpxView::SlotScrollY);
    };
    couple(m_audioTimeline, m_audioTrackList);
    couple(m_videoTimeline, m_videoTrackList);
    // Vertical scrolling is reported per half, because it brings other tracks into view in that
    // half only and the previews of the other stay as they are.
    connect(m_audioTimeline, &common::AbstractTimelineGpxView::SignalScrolledY, this,
            &SequenceEditorPanel::SlotScrolledYAudioTimeline);
    connect(m_videoTimeline, &common::AbstractTimelineGpxView::SignalScrolledY, this,
            &SequenceEditorPanel::SlotScrolledYVideoTimeline);
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{m_timebar, m_videoTimeline, m_audioTimeline})
        connect(view, &common::AbstractTimelineGpxView::SignalScrolledX, this,
                &AbstractTimelinePanel::SlotScrollX);
    // Return path of the horizontal position: whichever view reports a scroll, the panel's signal
    // passes it on to all three, so the views need no connections among themselves.
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{m_timebar, m_videoTimeline, m_audioTimeline})
        connect(this, &AbstractTimelinePanel::SignalScrolledX, view,
                &common::AbstractTimelineGpxView::SlotScrollX);
    connect(this, &AbstractTimelinePanel::SignalScrolledX, m_d->playheadOverlay,
            &common::PlayheadOverlayWidget::SlotScrollX);
    // Connected after the views and the playhead overlay, so they have received the new position
    // by the time the preview timers start.
    connect(this, &AbstractTimelinePanel::SignalScrolledX, this, &SequenceEditorPanel::SlotScrolledX);
    // Zoom takes the same route as scrolling: the control reports to the panel, and SignalScaled
    // hands the scale to the views and the playhead overlay before the panel's own SlotScaled
    // runs.
    connect(m_scaleControl, &common::ScaleControlWidget::SignalScaleWasChanged, this,
            &AbstractTimelinePanel::SlotSetScale);
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{m_timebar, m_videoTimeline, m_audioTimeline})
        connect(this, &AbstractTimelinePanel::SignalScaled, view,
                &common::AutoScrollingGpxView::SlotSetScale);
    connect(this, &AbstractTimelinePanel::SignalScaled, m_d->playheadOverlay,
            &common::PlayheadOverlayWidget::SlotSetScale);
    connect(this, &AbstractTimelinePanel::SignalScaled, this, &SequenceEditorPanel::SlotScaled);
    // The playhead line has no model of its own set in this panel; it learns the time from the
    // ruler.
    connect(m_timebar, &common::AbstractTimebarGpxView::SignalPlayheadTimeChanged, m_d->playheadOverlay,
            &common::PlayheadOverlayWidget::SlotSetPlayheadTime);
}

void SequenceEditorPanel::ConnectViews(common::SignalSlotController* hub) {
    connect(m_videoTrackList, &TrackListGpxView::SignalValidDrop, this,
            &SequenceEditorPanel::SlotVideoValidDrop);
    connect(m_videoTrackList, &TrackListGpxView::SignalInvalidDrop, this,
            &SequenceEditorPanel::SlotVideoInvalidDrop);
    connect(m_audioTrackList, &TrackListGpxView::SignalValidDrop, this,
            &SequenceEditorPanel::SlotAudioValidDrop);
    connect(m_audioTrackList, &TrackListGpxView::SignalInvalidDrop, this,
            &SequenceEditorPanel::SlotAudioInvalidDrop);
    // Both clip areas share one pair of slots. The view type sent with the signal tells ShowSnap
    // which of them is meant.
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline}) {
        connect(view, &common::AbstractTimelineGpxView::SignalObjectStartSnap, this,
                &SequenceEditorPanel::SlotObjectStartSnap);
        connect(view, &common::AbstractTimelineGpxView::SignalObjectEndSnap, this,
                &SequenceEditorPanel::SlotObjectEndSnap);
    }
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline})
        connect(view, &TimelineGpxView::SignalObjectDoubleClicked, this,
                &SequenceEditorPanel::SlotObjectDoubleClicked);
    connect(m_d->splitter, &QSplitter::splitterMoved, this, &SequenceEditorPanel::SlotSplitterMoved);
    if (hub)
        connect(hub, &common::SignalSlotController::SignalExternalDragComplete, this,
                &SequenceEditorPanel::SlotExternalDragComplete);
    connect(m_timeEdit, &common::FrameTimeEdit::SignalTimeWasChanged, this,
            &SequenceEditorPanel::SlotTimeWasChanged);
    connect(m_d->exportLink, &QPushButton::clicked, this, &SequenceEditorPanel::SlotHyperlinkToExport);
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline})
        connect(view, &TimelineGpxView::SignalDropAccepted, this,
                &SequenceEditorPanel::SlotTimelineDropAccepted);
    // A scroll area receives its mouse events at the viewport, so the filter has to sit there and
    // not on the view.
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline})
        view->viewport()->installEventFilter(this);
    // Both widgets only borrow the style; the destructor takes it off them again before the struct
    // that owns it goes.
    m_d->bandHost->setStyle(m_d->bandStyle.get());
    m_d->band.band->setStyle(m_d->bandStyle.get());
}

void SequenceEditorPanel::BuildActions(const SequenceModelPtr& model, common::ShortcutsController* shortcuts,
                                       const kcore::KtID& panelId) {
    CreateTimelineActions(shortcuts, panelId);
    // OnDataChanged, OnSelectionChanged and SetActive use m_actions without testing it, so it has
    // to exist before the constructor's Refresh sends the first notifications.
    m_actions = new SequenceActions(model, nullptr, m_videoTimeline, m_audioTimeline, panelId, this);
    connect(m_actions, &SequenceActions::SignalJumpToTimeAction, this,
            &SequenceEditorPanel::SlotJumpToTimeAction);
    connect(m_d->compositeLink, &QPushButton::clicked, m_actions, &SequenceActions::SlotConvertToComposition);
    // After the panel's own filter, so that the panel sees the events first.
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline})
        view->viewport()->installEventFilter(m_actions);
    m_d->toolButtons->AddActions(m_actions->ToolActionGroup());
    m_d->snapButton->SetAction(m_actions->SnapAction());
    // Starts disabled like the link in the ruler row; OnSelectionChanged switches the two
    // together.
    m_actions->MakeCompositeShotAction()->setEnabled(false);
}

void SequenceEditorPanel::StartPreviewTimers(common::SignalSlotController* hub) {
    // Starting a running timer begins its interval anew, so a burst of movement ends in one
    // request. Scrolls at 0, 300 and 600 ms lead to a single timeout at about 1100 ms.
    for (QTimer* timer : {&m_d->scaleTimer, &m_d->videoScrollTimer, &m_d->audioScrollTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(kPreviewTimerMs);
    }
    connect(&m_d->scaleTimer, &QTimer::timeout, this, &SequenceEditorPanel::SlotScaleTimeout);
    connect(&m_d->videoScrollTimer, &QTimer::timeout, this, &SequenceEditorPanel::SlotScrollVideoTimeout);
    connect(&m_d->audioScrollTimer, &QTimer::timeout, this, &SequenceEditorPanel::SlotScrollAudioTimeout);
    if (hub)
        connect(hub, &common::SignalSlotController::SignalAppActivateStateChanged, this,
                &SequenceEditorPanel::SlotReloadThumbnailPreviews);
}

SequenceEditorPanel::~SequenceEditorPanel() {
    // Qt deletes the children after this part of the panel is gone, and a view that goes resets its
    // scroll bars, which would call back into the panel: nothing reaches it from now on.
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline}) {
        view->viewport()->removeEventFilter(this);
        view->viewport()->removeEventFilter(m_actions);
    }
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Nor does anything it sends reach anyone, except its destruction, which Qt sends all the same:
    // Qt's style-sheet caches drop the panel's parsed sheet on it, and with the panel's connections
    // cut they kept it for good, at every close.
    blockSignals(true);
    if (m_d->bandHost) {
        // The style dies together with m_d, while the band and its host live on until the base
        // class deletes the children, so they must let go of it here.
        m_d->band.band->setStyle(nullptr);
        m_d->bandHost->setStyle(nullptr);
    }
    // Nothing hears the model while the children go.
    m_timebar->SetModel(nullptr);
    m_timeEdit->SetModel(nullptr);
    m_videoTrackList->SetModel(nullptr);
    m_videoTimeline->SetModel(nullptr);
    m_audioTrackList->SetModel(nullptr);
    m_audioTimeline->SetModel(nullptr);
    m_scaleControl->SetModel(nullptr);
    SetModel(nullptr);
}

common::PlayheadOverlayWidget* SequenceEditorPanel::PlayheadOverlay() const {
    return m_d->playheadOverlay;
}
common::SnappingOverlayWidget* SequenceEditorPanel::SnappingOverlay() const {
    return m_d->snappingOverlay;
}
QWidget* SequenceEditorPanel::RubberBandHost() const {
    return m_d->bandHost;
}
QRubberBand* SequenceEditorPanel::RubberBand() const {
    return m_d->band.band;
}
bool SequenceEditorPanel::IsRubberBandActive() const {
    return m_d->band.active;
}
bool SequenceEditorPanel::IsRubberBandAutoScrolling() const {
    return m_d->band.timer.isActive();
}
QWidget* SequenceEditorPanel::VideoDropIndicator() const {
    return m_d->videoDropIndicator;
}
QWidget* SequenceEditorPanel::AudioDropIndicator() const {
    return m_d->audioDropIndicator;
}
QWidget* SequenceEditorPanel::VideoDropHost() const {
    return m_d->videoDropHost;
}
QWidget* SequenceEditorPanel::AudioDropHost() const {
    return m_d->audioDropHost;
}
common::HyperlinkButton* SequenceEditorPanel::CompositeShotLink() const {
    return m_d->compositeLink;
}
common::HyperlinkButton* SequenceEditorPanel::ExportLink() const {
    return m_d->exportLink;
}
common::ToolButtonGroup* SequenceEditorPanel::ToolButtons() const {
    return m_d->toolButtons;
}
common::ToolButton* SequenceEditorPanel::SnapButton() const {
    return m_d->snapButton;
}
QSplitter* SequenceEditorPanel::Splitter() const {
    return m_d->splitter;
}
// The three timers are plain members of Private, so the pointers returned here and below are
// borrowed: they hold as long as the panel does and must not be deleted.
QTimer* SequenceEditorPanel::ScaleTimer() const {
    return &m_d->scaleTimer;
}
QTimer* SequenceEditorPanel::VideoScrollTimer() const {
    return &m_d->videoScrollTimer;
}
QTimer* SequenceEditorPanel::AudioScrollTimer() const {
    return &m_d->audioScrollTimer;
}

// --- geometry ------------------------------------------------------------------------------------

void SequenceEditorPanel::LayOut() {
    // Takes off the strip of the vertical scroll bar, whether or not the bar shows at the moment.
    const int viewWidth = m_videoTimeline->width() - kScrollBarWidth;
    SetViewWidth(viewWidth);
    if (!m_d->zoomApplied && isVisible()) {
        // The zoom the sequence was saved with, once the view's width is known.
        if (m_model && m_model->GetEditorSequence())
            m_scaleControl->SlotSetScale(m_model->GetEditorSequence()->TimelineZoom());
        // Called directly as well, so that the views receive a scale even if there is no sequence
        // and the control still stands at its starting value.
        SlotSetScale(m_scaleControl->ScaleFactor());
        // Set after the scaling, so that scrolling caused by it passes the scroll slots without
        // starting a preview timer.
        m_d->zoomApplied = true;
    }
    m_d->playheadOverlay->setGeometry(kScaleControlWidth, 0, viewWidth, height() - 24);
    // Placed from the origin because its parent is bandHost, not the panel.
    m_d->snappingOverlay->setGeometry(0, 0, viewWidth, height() - 24);
    m_scaleControl->setGeometry(0, height() - 24, kScaleControlWidth, 24);
    m_scaleControl->raise();
    // The clip areas are nested several widgets deep, so their corners go through global
    // coordinates to reach those of the panel.
    const QPoint topLeft = mapFromGlobal(m_videoTimeline->mapToGlobal(m_videoTimeline->rect().topLeft()));
    const QPoint bottomRight =
        mapFromGlobal(m_audioTimeline->mapToGlobal(m_audioTimeline->rect().bottomRight()));
    // Covers both clip areas and the splitter handle between them, without the scroll bar strips.
    // With corners at (234, 54) and (1233, 653) the host is 1233 - 234 - 24 = 975 wide and 653 -
    // 54 - 24 = 575 high.
    m_d->bandHost->setGeometry(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x() - kScrollBarWidth,
                               bottomRight.y() - topLeft.y() - kScrollBarWidth);
    PlaceDropHosts();
}

void SequenceEditorPanel::PlaceDropHosts() {
    // Stretches a host from the top left of the header viewport to the bottom right of the clip
    // viewport and two pixels below it, so that a drop mark runs through the headers and the clips
    // alike.
    const auto place = [this](QWidget* host, TrackListGpxView* headers, TimelineGpxView* clips) {
        const QPoint from = mapFromGlobal(headers->viewport()->mapToGlobal(QPoint(0, 0)));
        const QPoint to = mapFromGlobal(
            clips->viewport()->mapToGlobal(clips->viewport()->rect().bottomRight() + QPoint(0, 2)));
        host->setGeometry(QRect(from, to));
        // Raised again at each placement. The hosts let mouse events through, so the views below
        // keep working.
        host->raise();
    };
    place(m_d->videoDropHost, m_videoTrackList, m_videoTimeline);
    place(m_d->audioDropHost, m_audioTrackList, m_audioTimeline);
}

void SequenceEditorPanel::showEvent(QShowEvent* event) {
    AbstractTimelinePanel::showEvent(event);
    LayOut();
}

void SequenceEditorPanel::resizeEvent(QResizeEvent* event) {
    AbstractTimelinePanel::resizeEvent(event);
    LayOut();
}

// Moving the handle changes neither the panel's size nor the outer bounds of the two halves
// together, so the band host and the other overlays can stay where they are.
void SequenceEditorPanel::SlotSplitterMoved() {
    PlaceDropHosts();
}

// --- drops, links, time --------------------------------------------------------------------------

void SequenceEditorPanel::PlaceDropIndicator(QWidget* host, QWidget* indicator, const QPoint& globalPt) {
    const QPoint at = host->mapFromGlobal(globalPt);
    indicator->show();
    indicator->raise();
    // Centres a bar 11 pixels high on the pointer: at y = 40 it covers rows 35 to 45. The panel's
    // full width is more than the host needs, and the host cuts off the rest.
    indicator->setGeometry(0, at.y() - 5, width(), 11);
}

void SequenceEditorPanel::SlotVideoValidDrop(const QPoint& globalPt) {
    PlaceDropIndicator(m_d->videoDropHost, m_d->videoDropIndicator, globalPt);
}

void SequenceEditorPanel::SlotVideoInvalidDrop() {
    m_d->videoDropIndicator->hide();
}

void SequenceEditorPanel::SlotAudioValidDrop(const QPoint& globalPt) {
    PlaceDropIndicator(m_d->audioDropHost, m_d->audioDropIndicator, globalPt);
}

void SequenceEditorPanel::SlotAudioInvalidDrop() {
    m_d->audioDropIndicator->hide();
}

// Makes the panel that took the drop the active one, by sending its own id through the document's
// hub. Without a model, document or hub nothing is sent.
void SequenceEditorPanel::SlotTimelineDropAccepted() {
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (document && document->GetSignalSlotController())
        document->GetSignalSlotController()->EmitSetPanelActive(m_panelId);
}

// A clip does not tell by itself what it shows; its asset has to be looked up in the project. A
// null clip, a missing project and an asset that is not found all count as not composite.
bool SequenceEditorPanel::IsCompositeShotClip(const project::SequenceObjectPtr& clip) const {
    const project::ProjectPtr project = m_model ? m_model->GetProject() : nullptr;
    const project::AssetPtr asset = clip && project ? clip->Asset(project->Assets()) : nullptr;
    return asset && asset->Type() == project::AssetType::CompositionAsset;
}

void SequenceEditorPanel::SlotObjectDoubleClicked(kcore::KtID clip) {
    // The id is checked against the model before use, so a null id or one the model does not
    // contain ends here.
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (clip.IsNull() || !document || !m_model->ContainsObject(clip))
        return;
    const project::SequenceObjectPtr object = m_model->GetSequenceObject(clip);
    // A true answer from IsCompositeShotClip also proves that the project and the clip's asset
    // exist, and the chained calls below rely on that.
    if (IsCompositeShotClip(object) && document->GetSignalSlotController())
        document->GetSignalSlotController()->EmitOpenComposition(
            object->Asset(m_model->GetProject()->Assets())->ID());
}

void SequenceEditorPanel::SlotHyperlinkToExport() {
    const project::ProjectPtr project = m_model ? m_model->GetProject() : nullptr;
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (!project || !document)
        return;
    // The values are stored before the message goes out, so that whoever handles the message finds
    // them already in the project.
    project->Metadata().SetIntegerValue(project->ID(), kMetadataCurrentScreen, kExportScreen);
    project->Metadata().SetBooleanValue(project->ID(), kMetadataExportRequested, true);
    project->Metadata().SetBooleanValue(project->ID(), kMetadataUploadRequested, true);
    common::SendShowScreenMessage(document->GetMainWindowHandle(), kExportScreen);
}

void SequenceEditorPanel::SlotJumpToTimeAction() {
    m_timeEdit->setFocus(Qt::OtherFocusReason);
}

// Does no more than bring the playhead into view; the slot receives no time and sets none.
void SequenceEditorPanel::SlotTimeWasChanged() {
    m_timebar->SlotScrollToPlayhead();
}

// The signal does not tell the slot which view the drag was over, so scrolling is stopped and the
// drag ended in both.
void SequenceEditorPanel::SlotExternalDragComplete() {
    m_videoTimeline->StopAutoScroll();
    m_audioTimeline->StopAutoScroll();
    m_videoTimeline->EndExternalDrag();
    m_audioTimeline->EndExternalDrag();
}

// --- zoom, scroll and previews -------------------------------------------------------------------

void SequenceEditorPanel::SlotScaled() {
    // Both clip areas stay in their scaling state from the first change of zoom until the timer
    // has run out undisturbed.
    m_audioTimeline->SetScaling(true);
    m_videoTimeline->SetScaling(true);
    m_d->scaleTimer.start();
}

void SequenceEditorPanel::SlotScaleTimeout() {
    // Until the first show has applied the sequence's zoom, the slider holds only its start: the
    // lengths announced at construction rescale the views, and storing the slider then would
    // lose the zoom the sequence was saved with.
    if (m_d->zoomApplied && m_model && m_model->GetEditorSequence())
        m_model->GetEditorSequence()->SetTimelineZoom(m_scaleControl->ScaleFactor());
    // Scaling ends before the previews are requested. The argument of the requests tells their
    // cause: 0 after a zoom, 1 after a scroll and 2 when the application has woken.
    m_audioTimeline->SetScaling(false);
    m_videoTimeline->SetScaling(false);
    m_audioTimeline->RequestVisibleWaveForms(0);
    m_videoTimeline->RequestVisibleFilmStrips(0);
}

// A horizontal move shows other frames in both halves, so it starts both preview timers through
// the slots for vertical scrolling.
void SequenceEditorPanel::SlotScrolledX() {
    SlotScrolledYAudioTimeline();
    SlotScrolledYVideoTimeline();
}

void SequenceEditorPanel::SlotScrolledYAudioTimeline() {
    // A zoom that is still settling needs no scroll timer, since its own timeout requests the film
    // strips and the wave forms.
    if (m_d->zoomApplied && !m_d->scaleTimer.isActive())
        m_d->audioScrollTimer.start();
}

void SequenceEditorPanel::SlotScrolledYVideoTimeline() {
    if (m_d->zoomApplied && !m_d->scaleTimer.isActive())
        m_d->videoScrollTimer.start();
}

void SequenceEditorPanel::SlotScrollVideoTimeout() {
    m_videoTimeline->RequestVisibleFilmStrips(1);
}

void SequenceEditorPanel::SlotScrollAudioTimeout() {
    m_audioTimeline->RequestVisibleWaveForms(1);
}

// Called on both changes of the application's state; going inactive requests nothing.
void SequenceEditorPanel::SlotReloadThumbnailPreviews(bool haveWoken) {
    if (!haveWoken)
        return;
    m_audioTimeline->RequestVisibleWaveForms(2);
    m_videoTimeline->RequestVisibleFilmStrips(2);
}

// --- model ---------------------------------------------------------------------------------------

void SequenceEditorPanel::RefreshPlayback(bool project) {
    // The model, the document and the engine's owner may each be absent, and then there is nothing
    // to refresh.
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    const std::shared_ptr<vimra::Vimra> vimra = document ? document->GetVimra() : nullptr;
    if (!vimra)
        return;
    // A full refresh reloads the project before the playback engine refreshes, so that playback
    // starts from the new data. With false only playback is refreshed.
    if (project)
        vimra->RefreshProject();
    if (const vimra::PlaybackEnginePtr& playback = vimra->Playback())
        playback->Refresh();
}

void SequenceEditorPanel::OnDataChanged(const common::CommonModel::Notification& n) {
    // Lives until the handler returns, so it covers the early return and every case of the switch.
    common::ObserverBlocker blocker(*this);
    // Stands before the filter below on purpose of its position: a change to a clip goes no
    // further than this line, and the start snap line must go then too.
    m_d->snappingOverlay->HideStartSnap();
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    if (n.type != common::DataTypeSequence || !sequence)
        return;
    // Intermediate values of a gesture wait for its final one before the engine hears of them.
    const bool final = n.mode == 1;
    // The sample rate, the frame rate and the length wait for the final value. The snap and tool
    // modes are taken over at every notification.
    switch (n.field) {
    case common::DataFieldSequenceAudioSampleRate:
        if (!final)
            break;
        RefreshPlayback(true);
        break;
    case common::DataFieldSequenceFrameRate:
        if (final)
            RefreshPlayback(false);
        break;
    case common::DataFieldSequenceLength: {
        if (!final)
            break;
        RefreshPlayback(false);
        const int frames = sequence->Settings().FrameCount();
        // The views get their new length first, then the panel its width, and the track rows are
        // rebuilt last. The width is computed from the constant kPixelsPerFrame and not from the
        // present zoom.
        for (common::AbstractTimelineGpxView* view : std::initializer_list<common::AbstractTimelineGpxView*>{
                 m_timebar, m_videoTimeline, m_audioTimeline})
            view->SetLength(frames);
        SetTimelineWidth(common::FramesToPixels(frames, common::kPixelsPerFrame));
        m_videoTimeline->RebuildTrackRows();
        m_audioTimeline->RebuildTrackRows();
        break;
    }
    case common::DataFieldSequenceSnapMode:
        m_actions->CheckSnapAction(sequence->TimelineSnapMode());
        break;
    case common::DataFieldSequenceToolMode:
        // A band drawn while the tool changes ends with it.
        EndBand();
        m_actions->CheckToolAction(m_model->ToolMode());
        break;
    default:
        break;
    }
}

void SequenceEditorPanel::OnSelectionChanged(const common::CommonModel::DataRecord& record) {
    bool enable = false;
    // One composite shot can be made from a single clip or from a clip and its linked partner. A
    // selected transition rules it out, as do two clips that are not linked, three or more clips,
    // and a clip that is a composite shot already.
    if (record.selection.value(common::DataTypeTransition).isEmpty()) {
        // The visual clips come first in the joined list, so in a linked pair of video and audio
        // the video clip becomes the candidate. A type with nothing selected adds an empty list.
        const QList<kcore::KtID> clips = record.selection.value(common::DataTypeVisualObject) +
                                         record.selection.value(common::DataTypeAudioObject);
        kcore::KtID candidate;
        if (clips.size() == 1)
            candidate = clips.first();
        else if (clips.size() == 2 && m_model->ContainsObject(clips.first()) &&
                 m_model->GetSequenceObject(clips.first())->LinkedObjectID() == clips.at(1))
            candidate = clips.first();
        if (!candidate.IsNull() && m_model->ContainsObject(candidate))
            enable = !IsCompositeShotClip(m_model->GetSequenceObject(candidate));
    }
    // The link and the menu action lead to the same command and have to be enabled and disabled
    // together.
    m_d->compositeLink->setEnabled(enable);
    m_actions->MakeCompositeShotAction()->setEnabled(enable);
}

void SequenceEditorPanel::SetActive(bool active) {
    m_active = active;
    // A nudge whose key release goes elsewhere still becomes its one step.
    if (!active)
        m_actions->SlotMoveObjectCommit();
    for (common::AbstractTimelineGpxView* view : std::initializer_list<common::AbstractTimelineGpxView*>{
             m_videoTimeline, m_audioTimeline, m_videoTrackList, m_audioTrackList})
        view->SetActive(active);
}

void SequenceEditorPanel::CancelPreviewRequests() {
    m_calls << QStringLiteral("CancelPreviewRequests()");
    m_videoTimeline->ClearPreviewRequests();
    m_audioTimeline->ClearPreviewRequests();
}

// Without a model or an edited sequence the command does nothing; the same holds for its
// counterpart below.
void SequenceEditorPanel::GoToNextEditPoint() {
    if (m_model && m_model->GetEditorSequence())
        SequenceTools::GoToNextEdit(m_model);
}

void SequenceEditorPanel::GoToPreviousEditPoint() {
    if (m_model && m_model->GetEditorSequence())
        SequenceTools::GoToPreviousEdit(m_model);
}

// --- the band across both clip areas, snap lines -------------------------------------------------

bool SequenceEditorPanel::eventFilter(QObject* watched, QEvent* event) {
    // Tells by the viewport which clip area an event belongs to. For any other object, and while
    // there is no sequence, the event goes straight to the base class.
    TimelineGpxView* view = watched == m_videoTimeline->viewport()   ? m_videoTimeline
                            : watched == m_audioTimeline->viewport() ? m_audioTimeline
                                                                     : nullptr;
    if (!view || !m_model || !m_model->GetEditorSequence())
        return AbstractTimelinePanel::eventFilter(watched, event);
    const int tool = m_model->ToolMode();
    switch (event->type()) {
    case QEvent::Timer: {
        auto* timerEvent = static_cast<QTimerEvent*>(event);
        // The viewport may have timers of its own, so the id must match the band's, and a tick
        // left over after the band has ended is ignored.
        if (timerEvent->timerId() == m_d->band.timer.timerId() && m_d->band.active &&
            m_d->band.timer.isActive()) {
            // A timer event carries no position, so the pointer is asked directly. The content is
            // scrolled first and the band fitted afterwards, which lets the band grow while the
            // mouse stands still at the edge.
            const QPoint p = m_d->bandHost->mapFromGlobal(QCursor::pos());
            AutoScrollStep(p);
            UpdateBand(p);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on a clip is left to the view; the band begins on empty ground and with the
        // selection tool.
        if (tool == common::SequenceToolSelection && view->IsEmptyAt(mouse)) {
            // Alt leaves the band to the view itself, inside that view only.
            if (mouse->modifiers() & Qt::AltModifier) {
                view->SetFlags(view->Flags() | common::AutoScrollingGpxView::RubberBandSelection);
            } else {
                // Each press on empty ground sets or clears the flag anew, so an earlier press
                // with Alt has no effect on this one.
                view->SetFlags(view->Flags() & ~common::AutoScrollingGpxView::RubberBandSelection);
                BeginBand(mouse, view->ViewType());
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // Whatever the tool: a band must never outlive the button.
        if (m_d->band.active)
            EndBand();
        break;
    case QEvent::MouseMove:
        // The slice tool needs no button held: its line follows the pointer over the clip. The
        // selection tool reacts to moves only while a band is active.
        if (tool == common::SequenceToolSlice)
            ShowSliceSnap(static_cast<QMouseEvent*>(event)->position().toPoint(), view);
        else if (tool == common::SequenceToolSelection && m_d->band.active)
            DragBand(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Leave:
        if (tool == common::SequenceToolSlice)
            m_d->snappingOverlay->HideStartSnap();
        break;
    default:
        break;
    }
    // The panel only watches: whether the event goes on to the view is decided by the base class.
    return AbstractTimelinePanel::eventFilter(watched, event);
}

// Both the start point and the scroll position are recorded, since the start alone would lose its
// place in the content once the views scroll.
void SequenceEditorPanel::BeginBand(QMouseEvent* event, int viewType) {
    Private::Band& band = m_d->band;
    band.viewType = viewType;
    band.origin = m_d->bandHost->mapFromGlobal(event->globalPosition().toPoint());
    band.active = true;
    // With an empty list and no modifiers on record, UpdateBand leaves the selection alone until
    // the band first touches a clip or a modifier is held.
    band.ids.clear();
    band.modifiers = Qt::NoModifier;
    // The video clip area speaks for both here: the horizontal position is shared by all views.
    band.scrollAtStart = QPoint(m_videoTimeline->horizontalScrollBar()->value(),
                                m_videoTimeline->verticalScrollBar()->value());
    band.band->setGeometry(QRect(band.origin, QSize()));
    band.band->show();
}

void SequenceEditorPanel::UpdateBand(const QPoint& point) {
    Private::Band& band = m_d->band;
    const QScrollBar* h = m_videoTimeline->horizontalScrollBar();
    const QScrollBar* v = m_videoTimeline->verticalScrollBar();
    // Moves the start against the scrolling so that it sticks to the content. A drag begun at x =
    // 300 with the bar at 500 has its start at 300 + (500 - 560) = 240 once the bar reaches 560.
    const QPoint origin = band.origin + (band.scrollAtStart - QPoint(h->value(), v->value()));
    // Dragging up or to the left gives a negative size, which normalized turns into a proper
    // rectangle.
    QRect rect = QRect(origin, point).normalized();
    // The left edge is held at 0 only when there is nothing left to scroll to. Otherwise it may
    // lie outside the host, because the drag began in content that has since moved out of sight.
    if (h->value() == h->minimum() && rect.left() < 1)
        rect.setLeft(0);
    // Right limit, applied in the same way at the far end of the scroll range. A view 1000 pixels
    // wide with a bar of 24 gives 1000 - 24 - 2 = 974.
    const int maxRight = m_videoTimeline->width() - ScrollBarExtent(m_videoTimeline).width() - 2;
    if (h->value() == h->maximum() && rect.right() >= maxRight)
        rect.setRight(maxRight);
    if (rect.top() < 1)
        rect.setTop(0);
    // The two heights are added because the band may run across the splitter into the audio half.
    // Heights of 300 and 200 with a bar of 24 give 300 + 200 - 24 + 3 = 479.
    const int maxBottom =
        m_videoTimeline->height() + m_audioTimeline->height() - ScrollBarExtent(m_audioTimeline).height() + 3;
    if (rect.bottom() >= maxBottom)
        rect.setBottom(maxBottom);
    band.band->setGeometry(rect);

    // The two views have separate scenes, so the band is compared with each of them in global
    // pixels and only then mapped into that view's scene.
    const QRect global(m_d->bandHost->mapToGlobal(rect.topLeft()),
                       m_d->bandHost->mapToGlobal(rect.bottomRight()));
    // Collects the items of one view under the band. Its left and right limits are those of the
    // scene, so clips that scrolled out sideways during the drag stay selected. Where the halves
    // meet, the limit is the edge of the viewport, so tracks hidden beyond the splitter are not
    // picked up through the other half.
    const auto touched = [&global](TimelineGpxView* view, bool video) {
        const QRectF scene = view->sceneRect();
        const QPoint viewportTop = view->viewport()->mapToGlobal(QPoint(0, 0));
        const QPoint viewportBottom = view->viewport()->mapToGlobal(view->viewport()->rect().bottomLeft());
        const QPoint from =
            video ? common::MapSceneToGlobal(scene.topLeft(), view)
                  : QPoint(common::MapSceneToGlobal(scene.topLeft(), view).x(), viewportTop.y());
        const QPoint to =
            video ? QPoint(common::MapSceneToGlobal(scene.bottomRight(), view).x(), viewportBottom.y())
                  : common::MapSceneToGlobal(scene.bottomRight(), view);
        const QRect area = QRect(from, to).intersected(global);
        // The band does not reach this view; stopping here keeps an empty rectangle from being
        // mapped into the scene.
        if (area.isEmpty())
            return QList<QGraphicsItem*>();
        const QRectF inScene(common::MapGlobalToScene(area.topLeft(), view),
                             common::MapGlobalToScene(area.bottomRight(), view));
        // A clip counts as soon as the band touches its shape; it need not be enclosed.
        return view->scene()->items(inScene.normalized(), Qt::IntersectsItemShape);
    };
    const QList<kcore::KtID> ids =
        common::ItemsToIds(touched(m_videoTimeline, true) + touched(m_audioTimeline, false));
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    // Mouse moves and timer ticks arrive far more often than the selection changes. The modifiers
    // are compared too, so pressing or releasing one takes effect at the next update even over the
    // same clips.
    if (ids == band.ids && modifiers == band.modifiers)
        return;
    band.ids = ids;
    band.modifiers = modifiers;
    SequenceTools::SelectByIds(m_model, ids, common::AutoScrollingGpxView::SelectionRubberBand);
}

// The pointer is used in two coordinate systems: mapped to the band host for the rectangle, and
// relative to the viewport under the mouse for the scroll zone.
void SequenceEditorPanel::DragBand(QMouseEvent* event) {
    UpdateBand(m_d->bandHost->mapFromGlobal(event->globalPosition().toPoint()));
    const QSize extent = ScrollBarExtent(m_audioTimeline);
    // The inner part where no scrolling happens. A view of 1000 by 300 with bars of 24 leaves x
    // from 40 to 935 and y from 40 to 235. Leaving it at the top or bottom starts the timer too,
    // but AutoScrollStep then finds no horizontal distance and the content stays put.
    const QRect zone(kBandZone, kBandZone, m_videoTimeline->width() - extent.width() - 2 * kBandZone,
                     m_videoTimeline->height() - extent.height() - 2 * kBandZone);
    if (zone.contains(event->position().toPoint()))
        m_d->band.timer.stop();
    else if (!m_d->band.timer.isActive())
        m_d->band.timer.start(kBandScrollMs, m_videoTimeline->viewport());
}

void SequenceEditorPanel::AutoScrollStep(const QPoint& p) {
    // The further the pointer is inside the margin or beyond the edge, the larger the step. With w
    // = 1000, a viewport of 976 and the pointer at x = 10, d is -30 and the step 0.976 * -30 * 0.3
    // = -8.78, which takes the bar from 500 to 491.
    const int w = m_videoTimeline->width();
    const int e = ScrollBarExtent(m_videoTimeline).width();
    int d = 0;
    if (p.x() < kBandZone)
        d = p.x() - kBandZone;
    else if (p.x() > w - kBandZone - e)
        d = p.x() + e - w + kBandZone;
    const double step = (double(m_videoTimeline->viewport()->width()) / double(w)) * d * 0.3;
    QScrollBar* bar = m_videoTimeline->horizontalScrollBar();
    // The scroll bar limits the value to its range, so no check for the ends is needed here.
    bar->setValue(static_cast<int>(bar->value() + step));
}

// May be called with no band active, as OnDataChanged does on a change of tool. The selection
// stays as the last update left it.
void SequenceEditorPanel::EndBand() {
    m_d->band.active = false;
    m_d->band.band->hide();
    m_d->band.timer.stop();
}

// Works out where the small marks of a snap go, in bandHost coordinates. Kind 0 stands at the
// upper edge of a clip and kind 1 at the lower edge; one snap can touch several clips and the in
// and out points at once, so all of them are gathered in one list.
QList<common::SnapIndicator>
SequenceEditorPanel::SnapMarkers(const common::AbstractTimelineGpxView::SnapState& record) const {
    QList<common::SnapIndicator> markers;
    const QSize size = m_d->snappingOverlay->IndicatorSize();
    const int w = size.width();
    const int h = size.height();
    QWidget* host = m_d->bandHost;
    if (record.flags & common::SnapSequenceObject) {
        for (const QVariant& value : record.objects) {
            const project::SequenceObjectPtr object = value.value<project::SequenceObjectPtr>();
            if (!object)
                continue;
            const bool visual = object->Type() == project::ObjectType_Visual;
            TimelineGpxView* view = visual ? m_videoTimeline : m_audioTimeline;
            const QRectF scene = view->ObjectSceneRect(object->ID());
            const QRect c(host->mapFromGlobal(common::MapSceneToGlobal(scene.topLeft(), view)),
                          host->mapFromGlobal(common::MapSceneToGlobal(scene.bottomRight(), view)));
            // The visible part of the view in the same coordinates as the clip's rectangle, which
            // may lie partly or wholly outside it when the tracks are scrolled.
            const QRect visible(
                host->mapFromGlobal(view->viewport()->mapToGlobal(view->viewport()->rect().topLeft())),
                host->mapFromGlobal(view->viewport()->mapToGlobal(view->viewport()->rect().bottomRight())));
            double e = 0;
            // The snapped frame tells which end of the clip was hit. For a clip from 100 to 200,
            // frame 100 puts the mark at its left edge and frame 200 at its right; a clip with
            // neither end on the frame gets no mark.
            if (object->StartFrame() == record.frame)
                e = c.left();
            else if (object->EndFrame() == record.frame)
                e = c.right();
            else
                continue;
            // Centres the mark on the edge: with the edge at 300 and a mark 9 pixels wide, 300 -
            // 4.5 + 1 is cut to 296, and the mark covers 296 to 304.
            const int x = static_cast<int>(e - w * 0.5 + 1);
            const QPoint upper(x, visual ? c.top() + 1 : c.top());
            const QPoint lower(x, c.bottom() - h);
            const bool upperFits = visible.contains(QRect(upper, size));
            const bool lowerFits = visible.contains(QRect(QPoint(lower.x() - w, lower.y() - h), size));
            if (upperFits)
                markers.append({0, upper});
            if (lowerFits)
                markers.append({1, lower});
            if (!upperFits && !lowerFits) {
                // The clip is scrolled out of sight: the marker stands at the edge it left by.
                if (upper.y() < visible.bottom() && lower.y() < visible.bottom())
                    markers.append({1, QPoint(x, visible.top())});
                else if (upper.y() > visible.top() && lower.y() > visible.top())
                    markers.append({0, QPoint(x, visible.bottom() - h)});
            }
        }
    }
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    // In and out points belong to the sequence and not to a clip, so their mark stands at the top
    // of the host. The x position needs no mapping, because LayOut aligns the host's left edge
    // with that of the video clip area.
    const auto pointMarker = [&](int frame) {
        const QPoint p = common::ItemFrameToView(frame, m_videoTimeline, m_videoTimeline->RootItem());
        markers.append({1, QPoint(p.x() - w / 2, 0)});
    };
    if (sequence && (record.flags & common::SnapInPoint))
        pointMarker(sequence->InPoint());
    if (sequence && (record.flags & common::SnapOutPoint))
        pointMarker(sequence->OutPoint());
    return markers;
}

// Serves both ends of a dragged object: it passes the flags and marks of the given end to the
// overlay, then shows or hides that end's line.
void SequenceEditorPanel::ShowSnap(int gpxViewType, const QPoint& globalPt, bool start) {
    TimelineGpxView* view = gpxViewType == TimelineGpxView::AudioView ? m_audioTimeline : m_videoTimeline;
    const common::AbstractTimelineGpxView::SnapState& s = view->StartSnapFlags();
    const common::AbstractTimelineGpxView::SnapState& e = view->EndSnapFlags();
    const common::AbstractTimelineGpxView::SnapState& record = start ? s : e;
    common::SnappingOverlayWidget* overlay = m_d->snappingOverlay;
    if (start)
        overlay->SetStartSnapFlags(record.flags);
    else
        overlay->SetEndSnapFlags(record.flags);
    const QPoint p = m_d->bandHost->mapFromGlobal(globalPt);
    // The highlight depends on both ends, not just the one reported. If the start sits on the
    // playhead and the end does not, a report for the end must not switch it off.
    m_d->playheadOverlay->Playhead()->SetSnapping(((s.flags | e.flags) & common::SnapCurrentTime) != 0);
    const QList<common::SnapIndicator> markers = SnapMarkers(record);
    if (start)
        overlay->SetStartSnapIndicators(markers);
    else
        overlay->SetEndSnapIndicators(markers);
    // A snap to the playhead alone is missing from this set: it is shown by the playhead itself,
    // so the line is hidden.
    const int shown = common::SnapSequenceObject | common::SnapInPoint | common::SnapOutPoint;
    if (!(record.flags & shown)) {
        if (start)
            overlay->HideStartSnap();
        else
            overlay->HideEndSnap();
        return;
    }
    // Blue marks the in and out points and wins over the red of clip edges when a snap hits both.
    const QColor color = (record.flags & (common::SnapInPoint | common::SnapOutPoint))
                             ? QColor(0, 0, 255, 255)
                             : QColor(255, 0, 0, 255);
    if (start)
        overlay->ShowStartSnap(p, color);
    else
        overlay->ShowEndSnap(p, color);
}

void SequenceEditorPanel::SlotObjectStartSnap(int gpxViewType, const QPoint& globalPt) {
    ShowSnap(gpxViewType, globalPt, true);
}

void SequenceEditorPanel::SlotObjectEndSnap(int gpxViewType, const QPoint& globalPt) {
    ShowSnap(gpxViewType, globalPt, false);
}

void SequenceEditorPanel::ShowSliceSnap(const QPoint& viewportPoint, TimelineGpxView* view) {
    // Cleared first, so that each early return below leaves no line from the previous mouse
    // position.
    m_d->snappingOverlay->HideStartSnap();
    const QGraphicsItem* root = view->RootItem();
    const project::EditorSequencePtr sequence = m_model->GetEditorSequence();
    if (!root || !sequence)
        return;
    const QPointF s = view->mapToScene(viewportPoint);
    const int frame = common::SceneXToItemFrame(s, root);
    const project::SequenceObjectPtr object = view->ObjectAt(s);
    if (!object)
        return;
    // The value -1 stands for no snap found, and FindSequenceSnap replaces it when there is one.
    int snapped = -1;
    QList<project::SequenceObjectPtr> objects;
    // The horizontal zoom is passed on as its inverse: 0.5 at a scale of 2. A scale of zero is
    // replaced by 1 to avoid a division by zero.
    const double scale = root->sceneTransform().m11();
    common::FindSequenceSnap(sequence, scale != 0 ? 1.0 / scale : 1.0, frame, snapped, objects);
    // The line is drawn strictly inside the clip under the pointer. For a clip from 100 to 200 the
    // frames 101 to 199 qualify, while at 100 or 200 there would be nothing to divide.
    if (snapped == -1 || snapped <= object->StartFrame() || snapped >= object->EndFrame())
        return;
    // The frame passes through scene and global coordinates to reach those of bandHost, the parent
    // of the overlay that draws the line.
    const QPoint at =
        m_d->bandHost->mapFromGlobal(common::MapSceneToGlobal(common::ItemFrameToScene(snapped, root), view));
    m_d->snappingOverlay->ShowStartSnap(at, Qt::red);
}

} // namespace oxel::ui::sequence
