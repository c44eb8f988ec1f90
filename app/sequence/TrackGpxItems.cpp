/*
 * Draws the rows of the timeline, each as one separator line along the edge of its rectangle. The
 * rectangle is computed from the model at each call and not cached, so an item must announce a
 * geometry change when the sequence's length or row height changes; RefreshField and SizeChanged
 * do that.
 */
#include <sequence/TrackGpxItems.h>

#include <sequence/SequenceTools.h>

#include <common/timeline/TimelineConversions.h>

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace oxel::ui::sequence {

namespace {

constexpr qreal kRowZ = 2000;

QColor SeparatorColor() {
    return QColor(61, 61, 61);
}

// The row's separator: at the top of a video row, at the bottom of an audio row.
void PaintRow(QPainter* painter, const QStyleOptionGraphicsItem* option, const QRectF& bounds, bool top) {
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    painter->setPen(SeparatorColor());
    // The one-unit inset keeps the line inside the bounding rectangle: a row 400 wide and 50 high
    // draws to x 399, and an audio row's line lies at y 49.
    QRectF r = bounds.adjusted(0, 0, -1, top ? 0 : -1);
    const int right = int(r.right());
    if (top) {
        painter->drawLine(0, 0, right, 0);
    } else {
        const int bottom = int(r.bottom());
        painter->drawLine(0, bottom, right, bottom);
    }
}

void SetUpRow(QGraphicsItem& item) {
    // Without this flag Qt sets exposedRect to the whole bounding rectangle, and the clip in the
    // paint methods would no longer narrow the work to the part being redrawn.
    item.setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
    item.setZValue(kRowZ);
}

} // namespace

// Needs a model that has an editor sequence. At 40 units a frame, 100 frames give a width of 4000.
QRectF TrackRowRect(const SequenceModelPtr& model) {
    const int width =
        common::FramesToPixels(model->GetEditorSequence()->Settings().FrameCount(), common::kPixelsPerFrame);
    return QRectF(0, 0, width, SequenceTools::TrackRowHeight(model));
}

VideoTrackGpxItem::VideoTrackGpxItem(const project::VideoTrackPtr& track, const SequenceModelPtr& model)
    : SequenceFlyweight<project::VideoTrack>(track, model) {
    SetUpRow(*this);
}

QRectF VideoTrackGpxItem::boundingRect() const {
    return TrackRowRect(Model());
}

void VideoTrackGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    PaintRow(painter, option, boundingRect(), true);
}

AudioTrackGpxItem::AudioTrackGpxItem(const project::AudioTrackPtr& track, const SequenceModelPtr& model)
    : SequenceFlyweight<project::AudioTrack>(track, model) {
    SetUpRow(*this);
}

QRectF AudioTrackGpxItem::boundingRect() const {
    return TrackRowRect(Model());
}

void AudioTrackGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    PaintRow(painter, option, boundingRect(), false);
}

ProxyTrackGpxItem::ProxyTrackGpxItem(const SequenceModelPtr& model, int trackType)
    : m_model(model), m_trackType(trackType) {
    SetUpRow(*this);
}

QRectF ProxyTrackGpxItem::boundingRect() const {
    return TrackRowRect(m_model);
}

// Follows the same edge rule as the track rows, but chooses at run time: a type other than video
// gets the line at the bottom.
void ProxyTrackGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF r = boundingRect().adjusted(0, 0, -1, -1);
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    painter->setPen(SeparatorColor());
    if (m_trackType == common::DataTypeVideoTrack)
        painter->drawLine(0, 0, int(r.right()), 0);
    else
        painter->drawLine(0, int(r.bottom()), int(r.right()), int(r.bottom()));
}

} // namespace oxel::ui::sequence
