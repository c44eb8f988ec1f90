#pragma once
// The one coordinate system of every timeline: 40 pixels per frame at zoom 1 in the root item's
// own coordinates, with conversions between frames, pixels and milliseconds and the look-ups that
// the timeline views, their items and their panels share.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QGraphicsItem;
class QGraphicsView;

namespace oxel::ui::common {

// Unscaled width of one frame in the root item's coordinates.
inline constexpr int kPixelsPerFrame = 40;
// The item data key under which an item keeps the identifier of the object it stands for.
inline constexpr int kItemIdDataKey = 100;
// Item kinds of the timeline kit, added to QGraphicsItem::UserType.
inline constexpr int kTrackObjectHandleKind = 1301;
inline constexpr int kAutoScrollItemKind = 1302;

LORVEX_APP_API int FramesToPixels(int frames, int pixelsPerFrame);
// Rounded to the nearest frame; the division is done in double.
LORVEX_APP_API int PixelsToFrames(int pixels, int pixelsPerFrame);
// The pixel position of a time given in milliseconds plus a frame offset. A position within a
// twentieth of a frame below the next whole frame snaps to it; otherwise the fraction of a frame
// is kept at pixelsPerFrame. 0 for a frame rate that is not positive.
LORVEX_APP_API int MsOffsetToPixels(int originMs, int frameOffset, double frameRate, int pixelsPerFrame);
LORVEX_APP_API int MsOffsetToFrames(int originMs, int frameOffset, double frameRate);
LORVEX_APP_API int FrameOffsetToMs(int frame, int originFrame, double frameRate);
LORVEX_APP_API int AddFramesToMs(int ms, int frames, double frameRate);
LORVEX_APP_API int SubtractFramesFromMs(int ms, int frames, double frameRate);

LORVEX_APP_API int ItemFramePosition(const QGraphicsItem* item);
LORVEX_APP_API int SceneXToItemFrame(const QPointF& scenePoint, const QGraphicsItem* item);
LORVEX_APP_API QPointF ItemFrameToScene(int frame, const QGraphicsItem* item);
// In the view's viewport coordinates.
LORVEX_APP_API QPoint ItemFrameToView(int frame, const QGraphicsView* view, const QGraphicsItem* item);
LORVEX_APP_API QPoint MapSceneToGlobal(const QPointF& scenePoint, const QGraphicsView* view);
LORVEX_APP_API QPointF MapGlobalToScene(const QPoint& globalPoint, const QGraphicsView* view);
// A span of frames starting at the item's scene position, scaled by the reference item's zoom.
QRect FrameSpanSceneRect(const QGraphicsItem* item, int frameCount, const QGraphicsItem* reference);
// The identifiers of the items that stand for an object, in list order.
LORVEX_APP_API QList<kcore::KtID> ItemsToIds(const QList<QGraphicsItem*>& items);

enum FindItemFlag : int {
    FindOwnerOfHandle = 1, // a handle of a wanted owner yields the owner
    FindTopmostOnly = 2,   // only the topmost item at the point is a candidate
};
// The first item at a viewport point whose kind (type - UserType) is wanted.
LORVEX_APP_API QGraphicsItem* FindItemAt(const QPoint& viewportPoint, const QGraphicsView* view,
                                         const QList<int>& kinds, int flags);

// An empty callback for items that need one.
template <class... Args> void DoNothing(Args&&...) {}

} // namespace oxel::ui::common
