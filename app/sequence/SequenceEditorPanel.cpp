#include <sequence/SequenceEditorPanel.h>

#include <sequence/SequenceActions.h>
#include <sequence/SequenceScaleControlWidget.h>
#include <sequence/SequenceTimeWidgets.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackListGpxView.h>

#include <UiTheme.h>
#include <common/Icon.h>
#include <common/Label.h>
#include <common/OxelDocument.h>
#include <common/SignalSlotController.h>

#include <common/ScaleControlWidget.h>
#include <common/StyleSheets.h>
#include <common/TimelineConversions.h>
#include <project/Project.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace oxel::ui::sequence {

namespace {

constexpr int kScrollBarWidth = 24;
constexpr int kHeaderWidth = 200;
constexpr int kScaleControlWidth = 234;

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

QWidget* RulerWidget(SequenceTimebarGpxView* timebar) {
    auto* widget = new QWidget;
    auto* layout = new QGridLayout(widget);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(timebar, 0, 0);
    // Above the clip areas' vertical scroll bars.
    auto* filler = new QWidget;
    filler->setFixedWidth(kScrollBarWidth);
    filler->setStyleSheet(QStringLiteral("background-color: rgb(89, 89, 89); border-style: solid; "
                                         "border-left-width: 1px; border-color: rgb(64, 64, 64);"));
    layout->addWidget(filler, 0, 1);
    return widget;
}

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

SequenceEditorPanel::SequenceEditorPanel(const SequenceModelPtr& model, const kcore::KtID& panelId,
                                         QWidget* parent)
    : AbstractTimelinePanel(parent), m_panelId(panelId), m_model(model) {
    const common::OxelDocumentPtr document = model ? model->GetDocument() : nullptr;
    common::ShortcutsController* shortcuts = document ? document->GetShortcutsController().get() : nullptr;

    m_videoTrackList = new TrackListGpxView(TrackListGpxView::VideoHeaders);
    m_audioTrackList = new TrackListGpxView(TrackListGpxView::AudioHeaders);
    m_videoTimeline = new TimelineGpxView(TimelineGpxView::VideoView, document);
    m_audioTimeline = new TimelineGpxView(TimelineGpxView::AudioView, document);
    m_timebar = new SequenceTimebarGpxView(shortcuts, panelId, nullptr);
    m_timeEdit = new SequenceFrameTimeEdit;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(TimeEditorWidget(m_timeEdit), 0, 1);
    grid->addWidget(TrackListHeader(), 1, 1);
    grid->addWidget(RulerWidget(m_timebar), 0, 2, 2, 1);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->setObjectName(QStringLiteral("CustomSplitter"));
    Half(splitter, m_videoTrackList, m_videoTimeline);
    Half(splitter, m_audioTrackList, m_audioTimeline);
    m_videoTimeline->setMinimumHeight(50);
    m_audioTimeline->setMinimumHeight(73);
    // Only the audio clip area's bars and the video clip area's vertical bar show: the one
    // horizontal bar scrolls every view, and the header columns follow their clip areas.
    const QString zero = QStringLiteral("ZeroWidthScrollbar");
    m_videoTrackList->horizontalScrollBar()->setObjectName(zero);
    m_videoTrackList->verticalScrollBar()->setObjectName(zero);
    m_videoTimeline->horizontalScrollBar()->setObjectName(zero);
    m_audioTrackList->verticalScrollBar()->setObjectName(zero);
    auto* corner = new QWidget;
    corner->setStyleSheet(QStringLiteral("background-color: rgb(89, 89, 89)"));
    m_audioTimeline->setCornerWidget(corner);
    m_videoTimeline->SetPartnerView(m_audioTimeline);
    m_audioTimeline->SetPartnerView(m_videoTimeline);
    grid->addWidget(splitter, 2, 1, 1, 2);
    outer->addLayout(grid, 0);

    m_scaleControl = new SequenceScaleControlWidget(this);
    m_scaleControl->setFixedSize(kScaleControlWidth, 24);

    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(81, 81, 81, 255));
    setPalette(p);
    setObjectName(QStringLiteral("SequenceEditorPanel"));
    setStyleSheet(common::LoadStyleSheet(QStringLiteral(":/Style/SequenceStyles.css")));

    SetScaleControl(m_scaleControl);
    SetTimebar(m_timebar);
    connect(m_scaleControl, &common::ScaleControlWidget::SignalScaleWasChanged, this,
            &AbstractTimelinePanel::SlotSetScale);
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{m_videoTimeline, m_audioTimeline, m_timebar})
        connect(this, &AbstractTimelinePanel::SignalScaled, view,
                &common::AutoScrollingGpxView::SlotSetScale);
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline}) {
        connect(view, &TimelineGpxView::SignalDropAccepted, this,
                &SequenceEditorPanel::SlotTimelineDropAccepted);
        connect(view, &TimelineGpxView::SignalObjectDoubleClicked, this,
                &SequenceEditorPanel::SlotObjectDoubleClicked);
    }
    connect(m_audioTimeline, &common::AbstractTimelineGpxView::SignalScrolledX, this,
            &AbstractTimelinePanel::SlotScrollX);
    for (common::AbstractTimelineGpxView* view :
         std::initializer_list<common::AbstractTimelineGpxView*>{m_videoTimeline, m_timebar})
        connect(this, &AbstractTimelinePanel::SignalScrolledX, view,
                &common::AbstractTimelineGpxView::SlotScrollX);
    const auto couple = [](common::AbstractTimelineGpxView* a, common::AbstractTimelineGpxView* b) {
        connect(a, &common::AbstractTimelineGpxView::SignalScrolledY, b,
                &common::AbstractTimelineGpxView::SlotScrollY);
        connect(b, &common::AbstractTimelineGpxView::SignalScrolledY, a,
                &common::AbstractTimelineGpxView::SlotScrollY);
    };
    couple(m_videoTrackList, m_videoTimeline);
    couple(m_audioTrackList, m_audioTimeline);

    CreateTimelineActions(shortcuts, panelId);
    m_actions = new SequenceActions(model, nullptr, m_videoTimeline, m_audioTimeline, panelId, this);
    for (TimelineGpxView* view : {m_videoTimeline, m_audioTimeline})
        view->viewport()->installEventFilter(m_actions);
    if (model && model->GetEditorSequence()) {
        m_actions->CheckToolAction(model->ToolMode());
        m_actions->CheckSnapAction(model->GetEditorSequence()->TimelineSnapMode());
    }

    if (model) {
        using common::DataType;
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
    SetModel(model, {common::DataTypeSequence, common::DataTypeVisualObject, common::DataTypeAudioObject},
             common::CommonModel::kDeferredObserver);
    // Fills the model's caches and announces the sequence to the observers attached so far.
    if (model) {
        model->Refresh();
        if (const project::EditorSequencePtr sequence = model->GetEditorSequence())
            SetTimelineWidth(
                common::FramesToPixels(sequence->Settings().FrameCount(), common::kPixelsPerFrame));
        m_videoTimeline->centerOn(0, m_videoTimeline->sceneRect().bottom());
    }
}

SequenceEditorPanel::~SequenceEditorPanel() {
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

void SequenceEditorPanel::SlotTimelineDropAccepted() {
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (document && document->GetSignalSlotController())
        document->GetSignalSlotController()->EmitSetPanelActive(m_panelId);
}

void SequenceEditorPanel::SlotObjectDoubleClicked(kcore::KtID clip) {
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    const project::ProjectPtr project = m_model ? m_model->GetProject() : nullptr;
    if (!document || !project || !m_model->ContainsObject(clip))
        return;
    const project::AssetPtr asset = m_model->GetSequenceObject(clip)->Asset(project->Assets());
    if (asset && asset->Type() == project::AssetType::CompositionAsset && document->GetSignalSlotController())
        document->GetSignalSlotController()->EmitOpenComposition(asset->ID());
}

void SequenceEditorPanel::LayOut() {
    SetViewWidth(m_videoTimeline->width() - kScrollBarWidth);
    m_scaleControl->setGeometry(0, height() - 24, kScaleControlWidth, 24);
    m_scaleControl->raise();
}

void SequenceEditorPanel::showEvent(QShowEvent* event) {
    AbstractTimelinePanel::showEvent(event);
    LayOut();
}

void SequenceEditorPanel::resizeEvent(QResizeEvent* event) {
    AbstractTimelinePanel::resizeEvent(event);
    LayOut();
}

void SequenceEditorPanel::OnDataChanged(const common::CommonModel::Notification& n) {
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    if (n.type != common::DataTypeSequence || !sequence)
        return;
    if (n.field == common::DataFieldSequenceLength)
        SetTimelineWidth(common::FramesToPixels(sequence->Settings().FrameCount(), common::kPixelsPerFrame));
    else if (n.field == common::DataFieldSequenceToolMode)
        m_actions->CheckToolAction(m_model->ToolMode());
    else if (n.field == common::DataFieldSequenceSnapMode)
        m_actions->CheckSnapAction(sequence->TimelineSnapMode());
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

void SequenceEditorPanel::GoToNextEditPoint() {}

void SequenceEditorPanel::GoToPreviousEditPoint() {}

} // namespace oxel::ui::sequence
