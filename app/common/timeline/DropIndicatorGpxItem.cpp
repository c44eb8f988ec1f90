/*
 * Draws the rectangle that marks the place and length of a drop on its parent item. The item
 * ignores transformations, so its position is in the parent's units while its size is worked out
 * in device pixels from the length, the parent's height and the current scale. The start frame is
 * kept in the x position itself; the source range, track index and placeholder mark are merely
 * carried for callers.
 */
#include <common/timeline/DropIndicatorGpxItem.h>

#include <common/timeline/TimelineConversions.h>

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace oxel::ui::common {

namespace {

constexpr int kAudioClip = 1204;
constexpr int kTransition = 1205;
constexpr int kTransitionStripHeight = 19;

} // namespace

struct DropIndicatorGpxItem::Private {
    int length = 0;
    int fullLength = 0;
    int sourceStart = -1;
    int sourceEnd = -1;
    int trackIndex = 0;
    QPen pen;
    QPen invalidPen{QColor(Qt::red)};
    QBrush brush;
    int kind = 0;
    bool placeholder = false;
    bool valid = true;
};

DropIndicatorGpxItem::DropIndicatorGpxItem(int length, const QPen& pen, const QBrush& brush, int kind,
                                           QGraphicsItem* parent)
    : QGraphicsItem(parent), m_d(new Private) {
    m_d->length = length;
    // Keeps the length given here; SetLength does not touch it.
    m_d->fullLength = length;
    m_d->pen = pen;
    // Width 0 makes the pen cosmetic: one pixel at any scale.
    m_d->pen.setWidth(0);
    m_d->brush = brush;
    m_d->kind = kind;
    // The extended option gives paint the exact exposed rectangle instead of the whole bounding
    // rectangle.
    setFlags(ItemIgnoresTransformations | ItemUsesExtendedStyleOption);
    setZValue(100000);
}

DropIndicatorGpxItem::~DropIndicatorGpxItem() = default;

void DropIndicatorGpxItem::SetStartFrame(int frame) {
    setX(FramesToPixels(frame, kPixelsPerFrame));
    if (m_d->kind == kAudioClip)
        setY(-1);
}

int DropIndicatorGpxItem::StartFrame() const {
    return PixelsToFrames(static_cast<int>(x()), kPixelsPerFrame);
}

void DropIndicatorGpxItem::SetLength(int length) {
    // Every drag step sets the length again, mostly to what it was: the scene's index and the
    // repaint need not hear of a rectangle that did not change.
    if (length == m_d->length)
        return;
    // The bounding rectangle follows the length: the scene's index must hear of it first.
    prepareGeometryChange();
    m_d->length = length;
}

int DropIndicatorGpxItem::Length() const {
    return m_d->length;
}

int DropIndicatorGpxItem::FullLength() const {
    return m_d->fullLength;
}

void DropIndicatorGpxItem::SetSourceStart(int frame) {
    m_d->sourceStart = frame;
}

int DropIndicatorGpxItem::SourceStart() const {
    return m_d->sourceStart;
}

void DropIndicatorGpxItem::SetSourceEnd(int frame) {
    m_d->sourceEnd = frame;
}

int DropIndicatorGpxItem::SourceEnd() const {
    return m_d->sourceEnd;
}

void DropIndicatorGpxItem::SetTrackIndex(int index) {
    m_d->trackIndex = index;
}

int DropIndicatorGpxItem::TrackIndex() const {
    return m_d->trackIndex;
}

void DropIndicatorGpxItem::SetPlaceholder(bool placeholder) {
    m_d->placeholder = placeholder;
}

bool DropIndicatorGpxItem::IsPlaceholder() const {
    return m_d->placeholder;
}

void DropIndicatorGpxItem::SetValid(bool valid) {
    m_d->valid = valid;
    // A null rectangle asks for a repaint of the whole item, since the pen changes.
    update(QRectF());
}

bool DropIndicatorGpxItem::IsValid() const {
    return m_d->valid;
}

// The rectangle also depends on the zoom and the parent's height, which change without a call to
// this item. Whoever changes them calls this first, as the inherited method is protected.
void DropIndicatorGpxItem::PrepareGeometryChange() {
    prepareGeometryChange();
}

QRectF DropIndicatorGpxItem::boundingRect() const {
    const QGraphicsItem* parent = parentItem();
    if (parent == nullptr)
        return QRectF();
    // The scale has to be applied by hand because the item ignores it: a length worth 100 units at
    // scale 0.5 is 50 device pixels wide.
    const double width = FramesToPixels(m_d->length, kPixelsPerFrame) * sceneTransform().m11();
    const int parentHeight = static_cast<int>(parent->boundingRect().height());
    // A transition takes the bottom strip alone: y 41 to 60 in a parent 60 high.
    if (m_d->kind == kTransition)
        return QRectF(0, parentHeight - kTransitionStripHeight, width, kTransitionStripHeight);
    return QRectF(0, 0, width, parentHeight);
}

void DropIndicatorGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    painter->setClipRect(option->exposedRect.adjusted(0, 0, 1, 0));
    painter->setPen(m_d->valid ? m_d->pen : m_d->invalidPen);
    painter->setBrush(m_d->brush);
    // Inset by one pixel to keep the outline inside the bounding rectangle: 50 by 40 is drawn from
    // 1, 1 to 49, 39.
    painter->drawRect(boundingRect().adjusted(1, 1, -1, -1));
}

} // namespace oxel::ui::common
