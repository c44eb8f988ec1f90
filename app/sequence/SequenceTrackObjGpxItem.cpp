/*
 * Draws one clip of a sequence timeline and turns drags of its two edge handles into resizes. A
 * handle reports each move to the timeline view as a distance from the press point, while the clip
 * limits and snaps the dragged frame and tells the view when a drag starts, is committed or
 * finishes. The limits rest on a left and a right resize room, which the clip holds until a commit
 * clears them. The handles come from CreateHandles, not the constructor, so it has to run before
 * SetRowHeight can size them. Painting reads the trim points from the sequence object but takes
 * the asset's length from a stored value that UpdateAssetLength refreshes.
 */
#include <sequence/SequenceTrackObjGpxItem.h>

#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>

#include <common/timeline/TimelineConversions.h>
#include <kit/Theme.h>
#include <model/DataType.h>

#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>
#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace oxel::ui::sequence {

namespace {

// The handles are siblings of the clip, so these values decide the stacking between them: both
// handles lie above the clip, and where the two overlap on a narrow clip the end handle is on top
// and gets the mouse first.
constexpr qreal kClipZ = 3000;
constexpr qreal kStartHandleZ = 4000;
constexpr qreal kEndHandleZ = 5000;
constexpr int kTitleHeight = 24;

// Every clip of a sequence shows the same few icons: each is loaded once and shared (a pixmap is
// implicitly shared) rather than looked up again for every clip, a look-up that stats the resource
// and dominated the build of a long track's items. Clip items live on the GUI thread only. The
// table is never freed, so that no pixmap outlives the application object in a static destructor.
QPixmap Icon(const char* name) {
    static auto* loaded = new QHash<QString, QPixmap>;
    const QString key = QString::fromLatin1(name);
    auto found = loaded->constFind(key);
    // A path that fails to load is stored as a null pixmap too, so it is not tried again.
    if (found == loaded->cend())
        found = loaded->insert(key, QPixmap(key));
    return *found;
}

// A rectangle given by its left, top, right and bottom edges.
QRectF Span(double left, double top, double right, double bottom) {
    return QRectF(left, top, right - left, bottom - top);
}

// The size is in pixels, not points, so the text keeps fitting the fixed title band whatever the
// screen's DPI.
QFont TitleFont() {
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

// --- the handle ----------------------------------------------------------------------------------

SequenceObjectHandle::SequenceObjectHandle(TimelineGpxView* view, int kind,
                                           common::AbstractTrackObject* owner, QGraphicsItem* parent)
    : TrackObjectHandleItem(view, kind, owner, parent), m_view(view) {}

void SequenceObjectHandle::DragStarted() {
    if (m_view && (Kind() == KindStart || Kind() == KindEnd))
        m_view->BeginResize();
}

// The argument is ignored: the distance is measured from the frame where the press happened, not
// from the previous move. Pressed at frame 120 and now at 135, the handle reports 15, however many
// moves came between.
void SequenceObjectHandle::PositionChanged(int) {
    if (!m_view)
        return;
    const int delta = common::ItemFramePosition(this) - PressFrame();
    if (Kind() == KindStart)
        m_view->MoveResizeStart(delta);
    else if (Kind() == KindEnd)
        m_view->MoveResizeEnd(delta);
}

// --- the clip ------------------------------------------------------------------------------------

struct SequenceTrackObjGpxItem::Private {
    SequenceModelPtr model;
    project::AssetPtr asset;
    project::SequenceObjectPtr object;
    // May be null, so it is checked before each call through it.
    TimelineGpxView* view = nullptr;
    int dataType = common::DataTypeVisualObject;
    int assetType = 0;
    // Resize room to the left and right, passed to SequenceTools while an edge is dragged; 0 again
    // once a drag is committed.
    int leftResizeRoom = 0;
    int rightResizeRoom = 0;
    // Length in frames at the sequence's frame rate. 0 means that no length is known or that the
    // asset has none, as with stills, solids and offline media.
    int assetLength = 0;
    // The icon that is painted. For media and images it is a copy of one of the next two; for
    // other assets those two stay null.
    QPixmap icon;
    QPixmap onlineIcon;
    QPixmap offlineIcon;
    QPixmap linkIcon;
    QPixmap effectIcon;
    QString title = QStringLiteral("<No Title>");
    // Set when the next clip follows without a gap; painting then leaves out the dark line at the
    // right edge.
    bool joinedToNext = false;
    bool online = true;
};

// Only a missing asset is reported by an exception; model and object are dereferenced here and
// must be set. The members are filled before UpdateAssetLength runs because it reads the model and
// the asset from them.
SequenceTrackObjGpxItem::SequenceTrackObjGpxItem(const SequenceModelPtr& model,
                                                 const project::AssetPtr& asset,
                                                 const project::SequenceObjectPtr& object,
                                                 TimelineGpxView* view, int dataType, QGraphicsItem* parent)
    : AbstractTrackObject(view, 0, parent), m_d(std::make_unique<Private>()) {
    if (!asset)
        throw std::domain_error("Asset not found");
    m_d->model = model;
    m_d->asset = asset;
    m_d->object = object;
    m_d->view = view;
    m_d->dataType = dataType;
    m_d->assetType = int(asset->Type());
    m_d->linkIcon = Icon(":/Icons/16/chain.png");
    m_d->effectIcon = Icon(object->Type() == project::ObjectType_Visual ? ":/Icons/16/2d_effect.png"
                                                                        : ":/Icons/16/audio_effect.png");
    // An asset type without a case keeps a null icon, which paints nothing.
    switch (asset->Type()) {
    case project::AssetType::MediaAsset:
        m_d->onlineIcon = Icon(":/Icons/16/film.png");
        m_d->offlineIcon = Icon(":/Icons/16/film_offline.png");
        m_d->icon = m_d->onlineIcon;
        break;
    case project::AssetType::ImageAsset:
        m_d->onlineIcon = Icon(":/Icons/16/image.png");
        m_d->offlineIcon = Icon(":/Icons/16/image_offline.png");
        m_d->icon = m_d->onlineIcon;
        break;
    case project::AssetType::SolidAsset:
        m_d->icon = Icon(":/Icons/16/solid_empty.png");
        break;
    case project::AssetType::CompositionAsset:
        m_d->icon = Icon(":/Icons/16/composition.png");
        break;
    }
    // Without this flag Qt passes the whole bounding rectangle as exposedRect, and the clipping in
    // paint would save no work.
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(kClipZ);
    // Lets code that holds a plain QGraphicsItem read the object's ID without a cast.
    setData(common::kItemIdDataKey, QVariant::fromValue(object->ID()));
    UpdateAssetLength();
}

// Defined here because unique_ptr needs the complete Private type to delete it.
SequenceTrackObjGpxItem::~SequenceTrackObjGpxItem() = default;

// The handles get the clip's parent, not the clip, as their parent item, so the clip must already
// be in its final place in the item tree. UpdateGeometry comes last, when both handles are
// registered.
void SequenceTrackObjGpxItem::CreateHandles() {
    auto* start =
        new SequenceObjectHandle(m_d->view, common::TrackObjectHandleItem::KindStart, this, parentItem());
    start->setZValue(kStartHandleZ);
    SetStartHandle(start);
    auto* end =
        new SequenceObjectHandle(m_d->view, common::TrackObjectHandleItem::KindEnd, this, parentItem());
    end->setZValue(kEndHandleZ);
    SetEndHandle(end);
    SetBodyHandle(nullptr);
    UpdateGeometry();
}

void SequenceTrackObjGpxItem::HandleDragStarted(int kind) {
    if (m_d->view)
        m_d->view->SetResizeBounds(this, kind);
}

void SequenceTrackObjGpxItem::HandleDragFinished(int) {
    if (m_d->view)
        m_d->view->EndResize();
}

// The room belongs to the drag that has just ended, so it is cleared first; whatever the view
// reads from this clip while applying the resize is already 0. EndCommitted keeps the same order.
void SequenceTrackObjGpxItem::StartCommitted() {
    ClearResizeRoom();
    if (m_d->view)
        m_d->view->ApplyStartResize();
}

void SequenceTrackObjGpxItem::EndCommitted() {
    ClearResizeRoom();
    if (m_d->view)
        m_d->view->ApplyEndResize();
}

// Changes the frame in place, using the room on both sides and not just the side being dragged.
void SequenceTrackObjGpxItem::ConstrainStart(int& frame) {
    SequenceTools::LimitToStartFrame(m_d->model, LeftResizeRoom(), RightResizeRoom(), frame, m_d->object);
}

void SequenceTrackObjGpxItem::ConstrainEnd(int& frame) {
    SequenceTools::LimitToEndFrame(m_d->model, LeftResizeRoom(), RightResizeRoom(), frame, m_d->object);
}

// Without a view this returns false and leaves snapped untouched, so callers should read snapped
// only after true.
bool SequenceTrackObjGpxItem::SnapStart(int frame, int& snapped) {
    return m_d->view &&
           m_d->view->SnapObjectStart(frame, DragStartFrame(), DragEndFrame(), snapped, true) != 0;
}

bool SequenceTrackObjGpxItem::SnapEnd(int frame, int& snapped) {
    return m_d->view && m_d->view->SnapObjectEnd(frame, DragStartFrame(), DragEndFrame(), snapped, true) != 0;
}

const QString& SequenceTrackObjGpxItem::Title() const {
    return m_d->title;
}

void SequenceTrackObjGpxItem::SetTitle(const QString& title) {
    m_d->title = title;
    update();
}

// Only media and images have an offline icon. For other assets the early return keeps their icon
// from being replaced by a null pixmap, and they stay online. The stored asset length is not
// touched here; UpdateAssetLength has to be called for that.
void SequenceTrackObjGpxItem::SetOnline(bool online) {
    if (m_d->assetType != int(project::AssetType::MediaAsset) &&
        m_d->assetType != int(project::AssetType::ImageAsset))
        return;
    m_d->online = online;
    m_d->icon = online ? m_d->onlineIcon : m_d->offlineIcon;
    update();
}

bool SequenceTrackObjGpxItem::IsOnline() const {
    return m_d->online;
}

void SequenceTrackObjGpxItem::SetResizeRoom(int left, int right) {
    m_d->leftResizeRoom = left;
    m_d->rightResizeRoom = right;
}

void SequenceTrackObjGpxItem::ClearResizeRoom() {
    SetResizeRoom(0, 0);
}

int SequenceTrackObjGpxItem::LeftResizeRoom() const {
    return m_d->leftResizeRoom;
}

int SequenceTrackObjGpxItem::RightResizeRoom() const {
    return m_d->rightResizeRoom;
}

// Handles that do not exist yet are skipped, so a call before CreateHandles has no effect on them.
void SequenceTrackObjGpxItem::SetRowHeight(int height) {
    for (common::TrackObjectHandleItem* handle : {StartHandle(), EndHandle()}) {
        if (!handle)
            continue;
        handle->SetSize(QSizeF(20, height));
        handle->SetAnchor(common::TrackObjectHandleItem::AnchorCentre);
        handle->SetFlags(common::TrackObjectHandleItem::FollowZoom |
                         common::TrackObjectHandleItem::SizeCursor |
                         common::TrackObjectHandleItem::DragTooltip);
    }
}

void SequenceTrackObjGpxItem::SetJoinedToNext(bool joined) {
    m_d->joinedToNext = joined;
    update();
}

bool SequenceTrackObjGpxItem::IsJoinedToNext() const {
    return m_d->joinedToNext;
}

bool SequenceTrackObjGpxItem::HasEffects() const {
    return !m_d->object->Effects().IsEmpty();
}

bool SequenceTrackObjGpxItem::IsLinked() const {
    return !m_d->object->LinkedObjectID().IsNull();
}

// Must be called again when the sequence's frame rate or the media's offline state changes, since
// the result is stored. The video stream takes precedence; audio gives the length only when there
// is no video.
void SequenceTrackObjGpxItem::UpdateAssetLength() {
    const double rate = m_d->model->GetEditorSequence()->Settings().FrameRate();
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(m_d->asset)) {
        if (media->IsOffline()) {
            m_d->assetLength = 0;
        } else if (const auto video = media->VideoStream()) {
            m_d->assetLength = video->FrameCount(rate);
        } else if (const auto audio = media->AudioStream()) {
            m_d->assetLength = audio->FrameCount(rate);
        }
    } else if (const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(m_d->asset)) {
        m_d->assetLength = shot->Settings().FrameCount(rate);
    } else {
        m_d->assetLength = 0;
    }
}

int SequenceTrackObjGpxItem::AssetLength() const {
    return m_d->assetLength;
}

// Counts the frames of the clip that the asset can really fill. The instance end is inclusive and
// is cut off at the asset's last frame. With length 100 and start 10, an end of 49 gives 100 - 50
// - 10 = 40 frames, and an end of 120 gives 100 - 0 - 10 = 90. A start at or past the length gives
// 0, as do assets without a length of their own.
int SequenceTrackObjGpxItem::ContentFrames() const {
    if (m_d->assetType != int(project::AssetType::MediaAsset) &&
        m_d->assetType != int(project::AssetType::CompositionAsset))
        return 0;
    const int length = m_d->assetLength;
    const int start = m_d->object->AssetInstanceStart();
    if (start >= length)
        return 0;
    return length - std::max(0, length - m_d->object->AssetInstanceEnd() - 1) - start;
}

// With a root item the result is the mapped scene position less 10. Without one, the added 10
// cancels the subtraction, so 250 pixels of content give 250.
int SequenceTrackObjGpxItem::ContentEndX() const {
    const QGraphicsItem* root = m_d->view ? m_d->view->RootItem() : nullptr;
    const double pixels = common::FramesToPixels(ContentFrames(), common::kPixelsPerFrame);
    const double x = root ? root->mapToScene(QPointF(pixels, 0)).x() : pixels + 10;
    return int(x) - 10;
}

// Horizontal scale from item to scene; the view's own zoom is not part of it.
double SequenceTrackObjGpxItem::SceneScale() const {
    return sceneTransform().m11();
}

// Scales the local x, so band widths do not grow with the item: local x 3 at scale 2 counts as 6.
double SequenceTrackObjGpxItem::ItemX(const QPointF& scenePoint) const {
    return mapFromScene(scenePoint).x() * SceneScale();
}

bool SequenceTrackObjGpxItem::HitsBand(const QPointF& scenePoint, double fromLeft, double toLeft) const {
    // Half-open bands: the pixel just past a band belongs to the next one.
    const double x = ItemX(scenePoint);
    const double y = mapFromScene(scenePoint).y();
    return x >= fromLeft && x < toLeft && y >= 0 && y < boundingRect().height();
}

// The 10-wide seam lies inside the 20-wide zone, so a point at 5 hits both; test the seam first
// where the two mean different things. On a narrow clip the start and end bands overlap as well:
// at width 12 the end seam covers 2 to 12, and 5 hits both seams.
bool SequenceTrackObjGpxItem::HitsStartSeam(const QPointF& p) const {
    return HitsBand(p, 0, 10);
}

bool SequenceTrackObjGpxItem::HitsEndSeam(const QPointF& p) const {
    const double w = boundingRect().width();
    return HitsBand(p, w - 10, w);
}

bool SequenceTrackObjGpxItem::HitsStartZone(const QPointF& p) const {
    return HitsBand(p, 0, 20);
}

bool SequenceTrackObjGpxItem::HitsEndZone(const QPointF& p) const {
    const double w = boundingRect().width();
    return HitsBand(p, w - 20, w);
}

// Decides what fits into a title band of width w; the link icon wins over the effects icon, and
// both win over the text. A linked clip with effects shows icon and link at 60, adds effects at 80
// and the text only at 95. With neither extra, the text already appears at 60. The limits are
// strict: exactly 50 shows the icon alone.
SequenceTrackObjGpxItem::TitleLayout SequenceTrackObjGpxItem::LayoutTitle(double w, bool linked,
                                                                          bool hasEffects) {
    TitleLayout layout;
    layout.icon = w > 30;
    layout.link = w > 50 && linked;
    layout.effects = hasEffects && (w > 70 || (!layout.link && w > 50));
    const int extras = int(layout.link) + int(layout.effects);
    layout.text = w > 90 || (w > 50 && extras == 0) || (w > 70 && extras <= 1);
    return layout;
}

project::AssetPtr SequenceTrackObjGpxItem::Asset() const {
    return m_d->asset;
}

const project::SequenceObjectPtr& SequenceTrackObjGpxItem::Object() const {
    return m_d->object;
}

TimelineGpxView* SequenceTrackObjGpxItem::View() const {
    return m_d->view;
}

int SequenceTrackObjGpxItem::AssetTypeCode() const {
    return m_d->assetType;
}

int SequenceTrackObjGpxItem::DataTypeCode() const {
    return m_d->dataType;
}

const SequenceModelPtr& SequenceTrackObjGpxItem::ItemModel() const {
    return m_d->model;
}

void SequenceTrackObjGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF bounds = boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // Audio clips are drawn one pixel higher: their separator line is at the bottom edge, while
    // other clips have it at the top and start the band below it.
    const int o = m_d->dataType == common::DataTypeAudioObject ? 1 : 0;
    // Width that real content covers. An unknown length counts as fully covered, so offline media
    // and stills get no hatching. A clip that starts past the end of its asset gets 0 and is
    // hatched over its whole width.
    const double c = m_d->assetLength > 0
                         ? common::FramesToPixels(ContentFrames(), common::kPixelsPerFrame) * SceneScale()
                         : w;
    painter->setClipRect(option->exposedRect.adjusted(0, 0, 1, 0), Qt::ReplaceClip);
    painter->setViewTransformEnabled(false);

    const bool composite = m_d->assetType == int(project::AssetType::CompositionAsset);
    // Which of the three looks the clip has; each brush is made only when its part is drawn: a
    // zoomed-out sequence paints thousands of clips a pixel wide or less, with no title band.
    enum class Look : std::uint8_t { Plain, Active, Inactive };
    // A selected clip without a view is painted as inactive.
    const Look look = !IsSelectedInModel()                 ? Look::Plain
                      : m_d->view && m_d->view->IsActive() ? Look::Active
                                                           : Look::Inactive;
    const auto fill = [&]() -> QBrush {
        switch (look) {
        case Look::Plain: {
            QLinearGradient gradient(QPointF(1, 1 - o), QPointF(w, kTitleHeight - o));
            if (composite) {
                gradient.setColorAt(0, QColor(109, 82, 87));
                gradient.setColorAt(1, QColor(104, 78, 83));
            } else {
                gradient.setColorAt(0, QColor(81, 100, 82));
                gradient.setColorAt(1, QColor(77, 95, 78));
            }
            return QBrush(gradient);
        }
        case Look::Active:
            return QBrush(common::HighlightBlueColor());
        case Look::Inactive:
            break;
        }
        return QBrush(common::MidGreyColor());
    };
    const auto border = [&]() -> QBrush {
        switch (look) {
        case Look::Plain:
            return QBrush(composite ? QColor(124, 100, 104) : QColor(99, 116, 100));
        case Look::Active:
            return QBrush(QColor(109, 154, 246));
        case Look::Inactive:
            break;
        }
        return QBrush(QColor(157, 157, 157));
    };
    const auto overrun = [&]() -> QBrush {
        switch (look) {
        case Look::Plain:
            return QBrush(composite ? QColor(104, 78, 83) : QColor(81, 100, 82), Qt::BDiagPattern);
        case Look::Active:
            return QBrush(common::HighlightBlueColor(), Qt::BDiagPattern);
        case Look::Inactive:
            break;
        }
        return QBrush(common::MidGreyColor(), Qt::BDiagPattern);
    };

    painter->setPen(Qt::NoPen);
    if (c > 3) {
        painter->setBrush(fill());
        painter->drawRect(Span(1, 1 - o, c - 1, kTitleHeight - o));
    }
    // The part of the clip beyond the asset's last frame is hatched instead of filled.
    if (w > c) {
        painter->setBrush(overrun());
        painter->drawRect(Span(c, 1 - o, w - 1, kTitleHeight - o));
    }
    if (c > 0) {
        painter->setBrush(border());
        painter->drawRect(Span(1, 1 - o, 2, h - o));
        painter->drawRect(Span(2, 1 - o, c - 1, 2 - o));
        painter->drawRect(Span(2, 23 - o, c - 1, kTitleHeight - o));
        // A joined clip has no dark line in its last pixel column, so its border moves one pixel
        // right to fill that column.
        if (m_d->joinedToNext)
            painter->drawRect(Span(c - 1, 1 - o, c, kTitleHeight - o));
        else
            painter->drawRect(Span(c - 2, 1 - o, c - 1, kTitleHeight - o));
    }
    // Separator lines come after the fills and borders, so they stay visible on top of them.
    painter->setBrush(QColor(58, 58, 58));
    if (o == 1)
        painter->drawRect(Span(0, h - 1, w, h));
    else
        painter->drawRect(Span(0, 0, w, 1));
    painter->drawRect(Span(2, kTitleHeight - o, w, kTitleHeight + 1 - o));
    painter->drawRect(Span(0, 0, 1, h));
    if (!m_d->joinedToNext)
        painter->drawRect(Span(w - 1, 0, w, h));

    const TitleLayout layout = LayoutTitle(w, IsLinked(), HasEffects());
    int x = 10;
    if (layout.icon) {
        painter->drawPixmap(QRect(10, 5 - o, 16, 16), m_d->icon);
        x = 30;
    }
    if (layout.text) {
        painter->setPen(QColor(255, 255, 255));
        painter->setFont(TitleFont());
        // 35 is the text's left edge at 30 plus the 5 that follow it, and each extra icon takes
        // 20. At width 95 with both extras this leaves 60 - 40 = 20. The limits in LayoutTitle
        // keep the result above zero whenever text is shown.
        const int width = int(w - 35) - 20 * (int(layout.link) + int(layout.effects));
        const QRect textRect(x, 1 - o, std::max(width, 0), 23);
        const QString elided =
            painter->fontMetrics().elidedText(m_d->title, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
        // The next icon follows the text as drawn, not the reserved width: 40 pixels of text put
        // it at 30 + 40 + 5 = 75. Without text, x is still 30, just after the asset icon.
        x = painter->fontMetrics().horizontalAdvance(elided) + textRect.left() + 5;
    }
    if (layout.link) {
        painter->drawPixmap(QRect(x, 5 - o, 16, 16), m_d->linkIcon);
        x += 20;
    }
    if (layout.effects)
        painter->drawPixmap(QRect(x, 5 - o, 16, 16), m_d->effectIcon);
}

} // namespace oxel::ui::sequence
