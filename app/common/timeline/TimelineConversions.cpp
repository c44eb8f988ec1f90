/*
 * Implements the timeline's conversions as free functions without any state. FramesToPixels and
 * PixelsToFrames hold the basic arithmetic, and the item and view helpers apply them at
 * kPixelsPerFrame and leave zoom and scrolling to Qt's coordinate mapping. The millisecond
 * functions take the length of a frame from AudioVideoSettings::MsPerFrame. The look-ups at the
 * end turn items into identifiers and viewport points into items.
 */
#include <common/timeline/TimelineConversions.h>

#include <common/timeline/AbstractTrackObject.h>
#include <model/KtIDMetaType.h>

#include <project/AudioVideoSettings.h>

#include <QGraphicsItem>
#include <QGraphicsView>

#include <cmath>

namespace oxel::ui::common {

using project::AudioVideoSettings;

int FramesToPixels(int frames, int pixelsPerFrame) {
    return frames * pixelsPerFrame;
}

// At 40 pixels per frame, 70 pixels are 1.75 frames and give 2, where an integer division would
// give 1. pixelsPerFrame must not be 0.
int PixelsToFrames(int pixels, int pixelsPerFrame) {
    return qRound(static_cast<double>(pixels) / static_cast<double>(pixelsPerFrame));
}

int MsOffsetToPixels(int originMs, int frameOffset, double frameRate, int pixelsPerFrame) {
    const double msPerFrame = AudioVideoSettings::MsPerFrame(frameRate);
    // Written as a negated comparison so that NaN is caught as well, before the division below.
    if (!(msPerFrame > 0.0))
        return 0;
    const int t = originMs + static_cast<int>(frameOffset * msPerFrame);
    const double q = t / msPerFrame;
    const int r = qRound(q);
    if (std::abs(q) - std::abs(r) < 0.05)
        return FramesToPixels(r, kPixelsPerFrame);
    // With frames of 40 ms, origin 90 and offset 3 give t = 210 and q = 5.25: five whole frames
    // make 200 pixels and the quarter adds 10. Rounding down keeps the fraction positive for
    // negative times too.
    const int f = static_cast<int>(std::floor(q));
    return static_cast<int>(FramesToPixels(f, kPixelsPerFrame) + pixelsPerFrame * (q - f));
}

int MsOffsetToFrames(int originMs, int frameOffset, double frameRate) {
    return PixelsToFrames(MsOffsetToPixels(originMs, frameOffset, frameRate, kPixelsPerFrame),
                          kPixelsPerFrame);
}

int FrameOffsetToMs(int frame, int originFrame, double frameRate) {
    return static_cast<int>((frame - originFrame) * AudioVideoSettings::MsPerFrame(frameRate));
}

int AddFramesToMs(int ms, int frames, double frameRate) {
    return ms + static_cast<int>(frames * AudioVideoSettings::MsPerFrame(frameRate));
}

// Truncates the same product as AddFramesToMs, so subtracting the frames just added gives back the
// original time.
int SubtractFramesFromMs(int ms, int frames, double frameRate) {
    return ms - static_cast<int>(frames * AudioVideoSettings::MsPerFrame(frameRate));
}

// x() is relative to the parent, so the result is a timeline frame only where the parent's origin
// is frame 0.
int ItemFramePosition(const QGraphicsItem* item) {
    return PixelsToFrames(static_cast<int>(item->x()), kPixelsPerFrame);
}

int SceneXToItemFrame(const QPointF& scenePoint, const QGraphicsItem* item) {
    return PixelsToFrames(static_cast<int>(item->mapFromScene(scenePoint).x()), kPixelsPerFrame);
}

QPointF ItemFrameToScene(int frame, const QGraphicsItem* item) {
    return item->mapToScene(QPointF(FramesToPixels(frame, kPixelsPerFrame), 0));
}

QPoint ItemFrameToView(int frame, const QGraphicsView* view, const QGraphicsItem* item) {
    return view->mapFromScene(ItemFrameToScene(frame, item));
}

QPoint MapSceneToGlobal(const QPointF& scenePoint, const QGraphicsView* view) {
    return view->mapToGlobal(view->mapFromScene(scenePoint));
}

QPointF MapGlobalToScene(const QPoint& globalPoint, const QGraphicsView* view) {
    return view->mapToScene(view->viewport()->mapFromGlobal(globalPoint));
}

// Only the width follows the zoom: 10 frames at a scale of 0.5 are 200 wide, while the height
// stays the item's own.
QRect FrameSpanSceneRect(const QGraphicsItem* item, int frameCount, const QGraphicsItem* reference) {
    const QPointF at = item->scenePos();
    const int width =
        static_cast<int>(FramesToPixels(frameCount, kPixelsPerFrame) * reference->sceneTransform().m11());
    const int height = static_cast<int>(item->boundingRect().height());
    return QRect(at.toPoint(), QSize(width, height));
}

// Null items and items without an identifier are skipped, so the result can be shorter than the
// input and their indexes need not match.
QList<kcore::KtID> ItemsToIds(const QList<QGraphicsItem*>& items) {
    QList<kcore::KtID> ids;
    for (const QGraphicsItem* item : items) {
        if (item == nullptr)
            continue;
        const QVariant data = item->data(kItemIdDataKey);
        if (!data.isNull())
            ids.append(data.value<kcore::KtID>());
    }
    return ids;
}

QGraphicsItem* FindItemAt(const QPoint& viewportPoint, const QGraphicsView* view, const QList<int>& kinds,
                          int flags) {
    QList<QGraphicsItem*> candidates;
    if (flags & FindTopmostOnly) {
        if (QGraphicsItem* item = view->itemAt(viewportPoint))
            candidates.append(item);
    } else {
        candidates = view->items(viewportPoint);
    }
    // Qt lists the topmost item first, so the first match is the one in front. With
    // FindTopmostOnly an unwanted item on top hides a wanted one beneath it.
    for (QGraphicsItem* item : candidates) {
        if (kinds.contains(item->type() - QGraphicsItem::UserType))
            return item;
        if ((flags & FindOwnerOfHandle) && item->type() == TrackObjectHandleItem::Type) {
            QGraphicsItem* owner = static_cast<TrackObjectHandleItem*>(item)->Owner();
            if (owner != nullptr && kinds.contains(owner->type() - QGraphicsItem::UserType))
                return owner;
        }
    }
    return nullptr;
}

} // namespace oxel::ui::common
