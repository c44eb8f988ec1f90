/*
 * A user's gesture is written into the composition asset first and then announced through the
 * model, so that other observers can follow. In the other direction, OnDataChanged looks only at
 * which field changed and reads the current value back from the shot. The in and out points have
 * two routes: a live drag writes them directly, while a commit pushes undoable commands inside a
 * transaction. Handlers fetch the model anew on each call and do nothing when there is no shot.
 */
#include <composition/CompositionTimeWidgets.h>

#include <composition/LayerAttributeOperations.h>
#include <composition/PropertyDataCommands.h>

#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>

#include <project/CompositionAsset.h>

#include <QObject>
#include <QPainter>

namespace oxel::ui::composition {

namespace {

// Without a shot there is nothing to show or change.
CompositionModelPtr ShotModelOf(const CommonModel::Observer& observer) {
    // A missing model, a model of another class and a composition model without a composition all
    // come out as null, so callers need a single test.
    auto model = std::dynamic_pointer_cast<CompositionModel>(observer.Model());
    return model && model->Composition() ? model : nullptr;
}

// Only announces a change. Callers write the shot first, because the OnDataChanged handlers here
// ignore the value sent along and ask the shot instead.
void Post(const CompositionModelPtr& model, DataField field, const QVariant& value) {
    model->NotifyDataChanged(common::DataTypeCompositionAsset, model->Composition()->ID(), field, 1, value);
}

} // namespace

// --- the time ruler -----------------------------------------------------------------------------

CompositionTimebarGpxView::CompositionTimebarGpxView(common::ShortcutsController* shortcuts,
                                                     const kcore::KtID& panelId,
                                                     common::PlayheadOverlayWidget* overlay, QWidget* parent)
    : AbstractTimebarGpxView(shortcuts, panelId, overlay, parent) {
    // A frame would inset the viewport, and the line paintEvent places by the view's own size
    // would fall outside it: with a 1-pixel frame, a view 30 high has a viewport 28 high, but the
    // line is at y = 29.
    setFrameShape(QFrame::NoFrame);
}

CompositionModelPtr CompositionTimebarGpxView::ShotModel() const {
    return ShotModelOf(*this);
}

int CompositionTimebarGpxView::FrameCount() const {
    const CompositionModelPtr model = ShotModel();
    return model ? model->Composition()->Settings().FrameCount() : 0;
}

// The final flag is ignored: intermediate and last positions are stored and announced alike.
void CompositionTimebarGpxView::ApplyPlayheadFrame(int frame, bool) {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    // Lasts until the function returns, so it must exist before Post sends the notification.
    const common::ObserverBlocker blocker(*this);
    model->Composition()->SetCurrentTimeIndicator(frame);
    Post(model, common::DataFieldCompositionCti, frame);
}

void CompositionTimebarGpxView::CommitPlayheadFrame(int frame) {
    ApplyPlayheadFrame(frame, true);
}

void CompositionTimebarGpxView::ApplyInOut(int in, int out, bool) {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::CompositionAssetPtr shot = model->Composition();
    // The points are stored and announced one after the other. Going from 10-50 to 60-90,
    // observers hear of in point 60 before SetOutPoint has been called with 90, so they must cope
    // with a half-updated pair.
    shot->SetInPoint(in);
    Post(model, common::DataFieldCompositionInPoint, in);
    shot->SetOutPoint(out);
    Post(model, common::DataFieldCompositionOutPoint, out);
}

// The old points have to come from the caller: ApplyInOut has already overwritten the shot's
// points during the drag, so reading them here would make undo return to the dragged position.
void CompositionTimebarGpxView::CommitInOut(int newIn, int newOut, int oldIn, int oldOut) {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const kcore::KtID id = model->Composition()->ID();
    // Must be open before the first push and outlive the second, or undo would take back one point
    // without the other.
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points (%1/%2)").arg(newIn).arg(newOut));
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    processor.Push(new SetDataCmd(model, common::DataTypeCompositionAsset, id,
                                  common::DataFieldCompositionInPoint, QVariant(newIn), QVariant(oldIn), 0));
    processor.Push(new SetDataCmd(model, common::DataTypeCompositionAsset, id,
                                  common::DataFieldCompositionOutPoint, QVariant(newOut), QVariant(oldOut),
                                  0));
}

void CompositionTimebarGpxView::PlayForwardsPause() {
    // Playback is not started here; the request goes out as a signal of the document's controller,
    // and is dropped when the model has no document.
    if (const CompositionModelPtr model = ShotModel())
        if (const common::OxelDocumentPtr document = model->Document())
            emit document->GetSignalSlotController()->SignalCompositionPlayForwardsPauseViewer();
}

void CompositionTimebarGpxView::ViewerTransport(int shortcutId) {
    if (const CompositionModelPtr model = ShotModel())
        if (const common::OxelDocumentPtr document = model->Document())
            emit document->GetSignalSlotController()->SignalViewerTransport(shortcutId);
}

void CompositionTimebarGpxView::SetInOutToContents() {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points To Contents"));
    // The observer is not blocked here, unlike in CommitInOut: no drag has placed the markers, so
    // the ruler has to hear the change to move them.
    SetInOutPointsToContents(model);
}

void CompositionTimebarGpxView::SetInOutToView() {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    const QPair<int, int> range = VisibleFrameRange();
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points To View"));
    SetInOutPoints(model, range.first, range.second);
}

void CompositionTimebarGpxView::OnDataChanged(const common::CommonModel::Notification& n) {
    const CompositionModelPtr model = ShotModel();
    if (!model || n.type != common::DataTypeCompositionAsset)
        return;
    // Keeps the ruler deaf to anything announced while the setters below run.
    const common::ObserverBlocker blocker(*this);
    const project::CompositionAssetPtr shot = model->Composition();
    switch (n.field) {
    case common::DataFieldCompositionFrameRate:
        SetFrameRate(shot->Settings().FrameRate());
        break;
    // A change of either point refreshes both, so the markers match the pair the shot holds at
    // that moment.
    case common::DataFieldCompositionInPoint:
    case common::DataFieldCompositionOutPoint:
        SetInOutFrames(shot->InPoint(), shot->OutPoint());
        break;
    // Both notifications lead to the shot's own current time. The view scrolls after the playhead
    // is placed, and only if the model is set to follow it.
    case common::DataFieldCompositionCti:
    case common::DataFieldViewerCti:
        SetPlayheadFrame(shot->CurrentTimeIndicator());
        if (model->FollowsPlayhead())
            SlotScrollToPlayhead();
        break;
    case common::DataFieldCompositionTimeFormat:
        SetDisplayTimeFormat(shot->TimelineTimeFormat());
        break;
    default:
        break;
    }
}

void CompositionTimebarGpxView::paintEvent(QPaintEvent* event) {
    AbstractTimebarGpxView::paintEvent(event);
    // The base class paints first, so the separator ends up on top of the ruler. Painting in a
    // scroll area has to target the viewport, not the view itself.
    QPainter painter(viewport());
    painter.setPen(common::BorderGreyColor());
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// --- the current-time field ---------------------------------------------------------------------

CompositionFrameTimeEdit::CompositionFrameTimeEdit(QWidget* parent) : FrameTimeEdit(parent) {
    // The field takes the keyboard only when clicked; tabbing through the panel skips it.
    setFocusPolicy(Qt::ClickFocus);
}

CompositionModelPtr CompositionFrameTimeEdit::ShotModel() const {
    return ShotModelOf(*this);
}

void CompositionFrameTimeEdit::FrameChanged(int frame) {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::CompositionAssetPtr shot = model->Composition();
    const int count = shot->Settings().FrameCount();
    // With the observer blocked, the corrected time would not come back by itself, so the field is
    // set here too. In a shot of 100 frames, 130 is shown and stored as 100, while 100 itself
    // passes unchanged.
    if (frame > count) {
        frame = count;
        SetFrame(frame);
    }
    shot->SetCurrentTimeIndicator(frame);
    Post(model, common::DataFieldCompositionCti, frame);
}

void CompositionFrameTimeEdit::DisplayFormatChanged(project::TimeFormat format) {
    const CompositionModelPtr model = ShotModel();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    // The format belongs to the shot rather than to this field, so a ruler on the same model
    // switches its labels when it hears the notification.
    model->Composition()->SetTimelineTimeFormat(format);
    Post(model, common::DataFieldCompositionTimeFormat, QVariant::fromValue(format));
}

void CompositionFrameTimeEdit::OnDataChanged(const common::CommonModel::Notification& n) {
    const CompositionModelPtr model = ShotModel();
    if (!model || n.type != common::DataTypeCompositionAsset)
        return;
    const project::CompositionAssetPtr shot = model->Composition();
    switch (n.field) {
    case common::DataFieldCompositionTimeFormat:
        SetDisplayFormat(shot->TimelineTimeFormat());
        break;
    case common::DataFieldCompositionFrameRate:
        SetFrameRate(shot->Settings().FrameRate());
        break;
    case common::DataFieldCompositionCti:
    case common::DataFieldViewerCti:
        SetFrame(shot->CurrentTimeIndicator());
        break;
    default:
        break;
    }
}

} // namespace oxel::ui::composition
