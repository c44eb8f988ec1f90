/*
 * Binds two widgets, a time field and a time ruler, to the editor sequence of the sequence model.
 * User input is written to the sequence first and then announced, and each widget's OnDataChanged
 * reads the sequence again rather than the notice's value. Moving the playhead and dragging the in
 * and out points write directly with no undo command; CommitInOut pushes commands for the finished
 * range. The handlers begin with SequenceModelOf, whose null result stands for both a missing
 * model and a missing sequence.
 */
#include <sequence/SequenceTimeWidgets.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceTools.h>

#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/SequenceMetaTypes.h>
#include <model/SignalSlotController.h>

#include <QObject>
#include <QPainter>

namespace oxel::ui::sequence {

// --- the current-time field ---------------------------------------------------------------------

SequenceFrameTimeEdit::SequenceFrameTimeEdit(QWidget* parent) : FrameTimeEdit(parent) {
    // The field takes the keyboard focus by a click but is passed over by the Tab key.
    setFocusPolicy(Qt::ClickFocus);
}

// The cast is unchecked, so this field must be given no other kind of model than a SequenceModel.
SequenceModelPtr SequenceFrameTimeEdit::SequenceModelOf() const {
    // Without an editor sequence there is nothing to show or change.
    const auto model = std::static_pointer_cast<SequenceModel>(Model());
    return model && model->GetEditorSequence() ? model : nullptr;
}

void SequenceFrameTimeEdit::FrameChanged(int frame) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const int count = sequence->Settings().FrameCount();
    // A frame past the end is cut to the frame count and written back, so that the field shows
    // what is stored. With 500 frames, 620 becomes 500, while 500 itself passes unchanged.
    if (frame > count) {
        frame = count;
        SetFrame(frame);
    }
    sequence->SetCurrentTimeIndicator(frame);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceCti, 1,
                             QVariant());
}

void SequenceFrameTimeEdit::DisplayFormatChanged(project::TimeFormat format) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    sequence->SetTimelineTimeFormat(format);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceTimeFormat, 1,
                             QVariant());
}

void SequenceFrameTimeEdit::OnDataChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model || n.type != common::DataTypeSequence)
        return;
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    switch (n.field) {
    case common::DataFieldSequenceTimeFormat:
        SetDisplayFormat(sequence->TimelineTimeFormat());
        break;
    case common::DataFieldSequenceFrameRate:
        SetFrameRate(sequence->Settings().FrameRate());
        break;
    // Both playhead fields lead to the same read of the sequence's current time.
    case common::DataFieldSequenceCti:
    case common::DataFieldSequenceViewerCti:
        SetFrame(sequence->CurrentTimeIndicator());
        break;
    default:
        break;
    }
}

// --- the time ruler -----------------------------------------------------------------------------

SequenceTimebarGpxView::SequenceTimebarGpxView(common::ShortcutsController* shortcuts,
                                               const kcore::KtID& shortcutContext,
                                               common::PlayheadOverlayWidget* overlay, QWidget* parent)
    : AbstractTimebarGpxView(shortcuts, shortcutContext, overlay, parent) {
    // The view's own frame is off because paintEvent draws the left and bottom lines itself.
    setFrameShape(QFrame::NoFrame);
}

SequenceModelPtr SequenceTimebarGpxView::SequenceModelOf() const {
    // Without an editor sequence there is nothing to show or change.
    const auto model = std::static_pointer_cast<SequenceModel>(Model());
    return model && model->GetEditorSequence() ? model : nullptr;
}

int SequenceTimebarGpxView::FrameCount() const {
    const SequenceModelPtr model = SequenceModelOf();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    // Without a sequence the ruler has a length of 0 frames.
    return sequence ? sequence->Settings().FrameCount() : 0;
}

// Shared end of the playhead handlers. The mode goes unchanged into the notice: 0 for a move still
// under way, 1 for a final one.
void SequenceTimebarGpxView::PostCurrentTime(int frame, int mode) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    sequence->SetCurrentTimeIndicator(frame);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceCti, mode,
                             QVariant());
}

void SequenceTimebarGpxView::ApplyPlayheadFrame(int frame, bool final) {
    PostCurrentTime(frame, final ? 1 : 0);
}

void SequenceTimebarGpxView::CommitPlayheadFrame(int frame) {
    PostCurrentTime(frame, 1);
}

void SequenceTimebarGpxView::ApplyInOut(int in, int out, bool final) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const int mode = final ? 1 : 0;
    // The points are stored and announced one after the other, so an observer of the first notice
    // reads the new in point while the out point has yet to be set.
    sequence->SetInPoint(in);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceInPoint, mode,
                             QVariant());
    sequence->SetOutPoint(out);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceOutPoint,
                             mode, QVariant());
}

// The old values come from the caller because ApplyInOut may already have written the dragged ones
// to the sequence. For a drag from 10 and 50 to 20 and 40, the commands hold 20 over 10 and 40
// over 50.
void SequenceTimebarGpxView::CommitInOut(int newIn, int newOut, int oldIn, int oldOut) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const common::ObserverBlocker blocker(*this);
    const kcore::KtID id = model->GetEditorSequence()->ID();
    // Joins the two commands, so that one undo restores both points. The label then reads "Set
    // In/Out Points (20/40)".
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points (%1/%2)").arg(newIn).arg(newOut));
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    processor.Push(
        new SetDataCmd(model, common::DataTypeSequence, id, common::DataFieldSequenceInPoint, newIn, oldIn));
    processor.Push(new SetDataCmd(model, common::DataTypeSequence, id, common::DataFieldSequenceOutPoint,
                                  newOut, oldOut));
}

// Nothing is played here: the request goes out as a signal of the document's controller, and
// without a document it is dropped.
void SequenceTimebarGpxView::PlayForwardsPause() {
    if (const SequenceModelPtr model = SequenceModelOf())
        if (const common::OxelDocumentPtr document = model->GetDocument())
            emit document->GetSignalSlotController()->SignalSequencePlayForwardsPauseViewer();
}

void SequenceTimebarGpxView::ViewerTransport(int shortcutId) {
    if (const SequenceModelPtr model = SequenceModelOf())
        if (const common::OxelDocumentPtr document = model->GetDocument())
            emit document->GetSignalSlotController()->SignalViewerTransport(shortcutId);
}

void SequenceTimebarGpxView::SetInOutToContents() {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points To Contents"));
    SequenceTools::SetInOutToContents(model);
}

void SequenceTimebarGpxView::SetInOutToView() {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    // The visible range is read before any change, so the points match what the user saw when
    // calling this.
    const QPair<int, int> range = VisibleFrameRange();
    common::ScopedTransaction transaction(QObject::tr("Set In/Out Points To View"));
    SequenceTools::SetInOutPoints(model, range.first, range.second);
}

void SequenceTimebarGpxView::OnDataChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model || n.type != common::DataTypeSequence)
        return;
    // Held while the setters below run, so it also covers whatever they set off in this view.
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    switch (n.field) {
    // A change of either point sets both, as the ruler takes them as a pair.
    case common::DataFieldSequenceInPoint:
    case common::DataFieldSequenceOutPoint:
        SetInOutFrames(sequence->InPoint(), sequence->OutPoint());
        break;
    case common::DataFieldSequenceCti:
    case common::DataFieldSequenceViewerCti:
        SetPlayheadFrame(sequence->CurrentTimeIndicator());
        // Comes after the playhead has been set, so that the scroll aims at its new place. GoTo in
        // SequenceTools keeps its guard alive through the notice for this test.
        if (model->FollowPlayhead())
            SlotScrollToPlayhead();
        break;
    case common::DataFieldSequenceFrameRate:
        SetFrameRate(sequence->Settings().FrameRate());
        break;
    case common::DataFieldSequenceTimeFormat:
        SetDisplayTimeFormat(sequence->TimelineTimeFormat());
        break;
    default:
        break;
    }
}

void SequenceTimebarGpxView::paintEvent(QPaintEvent* event) {
    QGraphicsView::paintEvent(event);
    // A QGraphicsView is a scroll area, so painting goes to its viewport and not to the widget.
    // The base class has painted by now, which puts the lines on top of the ruler.
    QPainter painter(viewport());
    painter.setPen(common::BorderGreyColor());
    painter.drawLine(0, 0, 0, height());
    // The last visible row is height() - 1: in a ruler 30 pixels high the line lies at 29, and at
    // 30 it would be cut off.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

} // namespace oxel::ui::sequence
