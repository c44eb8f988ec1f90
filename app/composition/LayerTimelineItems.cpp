/*
 * Draws the rows, layer bars and key-frame icons of a composite shot's timeline and passes the
 * edits made on them to the view's managers. A layer row creates its bar as a child item and
 * shades itself by the bar's selected or highlighted state. During a gesture the drag hooks limit
 * and snap the frame, then report each change and the final commit to the layer or key-frame
 * manager. Changes to the model come back through the bar's refresh methods, which do nothing
 * while the bar is applying its own edit. Edit hooks run inside a guard that logs exceptions.
 */
#include <composition/LayerTimelineItems.h>

#include <composition/KeyFrameIcons.h>
#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineGpxView.h>

#include <common/timeline/TimelineConversions.h>
#include <model/KtIDMetaType.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcLayerTimelineItems, "lorvex.composition.timeline.items")

namespace oxel::ui::composition {

namespace {

// Z values rise from rows to bars to key-frame icons. The raise for a selected icon, from 10000 to
// 10020, is enough to lift it over unselected icons at the same place.
constexpr double kTrackZ = 2000;
constexpr double kBarZ = 6000;
constexpr double kKeyFrameZ = 10000;
constexpr double kSelectedKeyFrameRaise = 20;
const QColor kBarEdgeShadow(58, 58, 58);

project::AssetLayerPtr AsAssetLayer(const project::LayerPtr& layer) {
    // The type check is what makes the static cast below valid. A null layer and a layer of
    // another type both give null, so callers need one test only.
    if (!layer || layer->Type() != project::LayerType::AssetLayer)
        return nullptr;
    return std::static_pointer_cast<project::AssetLayer>(layer);
}

bool HasTimedSource(const project::AssetLayerPtr& layer) {
    if (!layer)
        return false;
    // Only media and shots count as having a length in time. For other assets the bar has no
    // covered part and a drag records no source start.
    const project::AssetType type = layer->AssetType();
    return type == project::AssetType::MediaAsset || type == project::AssetType::CompositionAsset;
}

// Item hooks run inside Qt's event handling: a failure ends the gesture, never the program.
template <typename Call> void Guarded(const char* what, Call&& call) {
    // Catches what derives from std::exception; anything else still passes through. The call's
    // effects up to the throw are not undone here.
    try {
        call();
    } catch (const std::exception& e) {
        qCWarning(lcLayerTimelineItems) << what << "failed:" << e.what();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TrackGpxItem

TrackGpxItem::TrackGpxItem(const common::TreeItemPtr& treeItem, const CompositionModelPtr& model)
    : m_treeItem(treeItem), m_model(model) {
    // Without this flag Qt hands paint the whole bounding rectangle as exposedRect, and the clip
    // set there would save nothing.
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(kTrackZ);
}

TrackGpxItem::~TrackGpxItem() = default;

QRectF TrackGpxItem::boundingRect() const {
    // The row is as wide as the whole shot, whatever its layers cover. Without a model the width
    // is 0 but the height stays 20.
    const int frames = m_model ? m_model->Composition()->Settings().FrameCount() : 0;
    return QRectF(0, 0, common::FramesToPixels(frames, common::kPixelsPerFrame), kTrackRowHeight);
}

QRectF TrackGpxItem::PaintRect() const {
    return boundingRect().adjusted(0, 0, -1, -1);
}

void TrackGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    painter->setClipRect(option->exposedRect);
    const QRectF r = PaintRect();
    painter->setPen(QColor(61, 61, 61));
    // PaintRect ends at y = 19 in a row 20 high. The separator is drawn on that edge, where the
    // fill that follows stops, so it stays visible.
    painter->drawLine(QPointF(0, r.bottom()), QPointF(r.right(), r.bottom()));
    const bool propertyRow = m_treeItem && m_treeItem->ObjectType() == common::DataTypePropertyRow;
    painter->fillRect(r, propertyRow ? QColor(77, 77, 77) : QColor(70, 70, 70));
}

int TrackGpxItem::type() const {
    // The data type keeps the row kinds apart; a row without a tree item reports plain UserType.
    // Layer rows override this with their own fixed kind.
    return QGraphicsItem::UserType + (m_treeItem ? int(m_treeItem->ObjectType()) : 0);
}

// ---------------------------------------------------------------------------------------------
// LayerTrackGpxItem

LayerTrackGpxItem::LayerTrackGpxItem(const common::TreeItemPtr& treeItem, LayerTimelineGpxView* view)
    : TrackGpxItem(treeItem, view->TimelineModel()) {
    // The row is the bar's parent item, so Qt deletes the bar with the row and the raw pointer
    // needs no cleanup. The bar dereferences the layer in its constructor, so it must not be null.
    m_bar = new LayerBarGpxItem(Model()->GetLayer(treeItem->ObjectID()), view, this);
}

LayerTrackGpxItem::~LayerTrackGpxItem() = default;

void LayerTrackGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    // The base paints first; the lighter fill then covers its background over the same rectangle
    // and leaves the separator line.
    TrackGpxItem::paint(painter, option, widget);
    if (m_bar->IsSelectedInModel() || m_bar->IsHighlighted())
        painter->fillRect(PaintRect(), QColor(90, 90, 90));
}

// ---------------------------------------------------------------------------------------------
// LayerBarGpxItem

class LayerBarGpxItem::Applying {
public:
    // Saves the former flag rather than assuming false, so that with nested scopes the inner one
    // ends with the flag still set and only the outermost clears it.
    explicit Applying(LayerBarGpxItem& bar) : m_bar(bar), m_previous(bar.m_applying) {
        bar.m_applying = true;
    }
    ~Applying() { m_bar.m_applying = m_previous; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    LayerBarGpxItem& m_bar;
    bool m_previous;
};

LayerBarGpxItem::LayerBarGpxItem(const project::LayerPtr& layer, LayerTimelineGpxView* view,
                                 QGraphicsItem* parent)
    : AbstractTrackObject(view, LiveUpdates, parent), LayerFlyweight(layer, view->TimelineModel()),
      m_view(view) {
    UpdateSourceLength();
    // The layer's identifier is kept in the item's data, where code holding a plain QGraphicsItem
    // can read it.
    setData(common::kItemIdDataKey, QVariant::fromValue(layer->ID()));
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(kBarZ);
}

LayerBarGpxItem::~LayerBarGpxItem() = default;

void LayerBarGpxItem::SetHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
    // The row's background depends on the highlight too, so repainting the bar alone would leave
    // the row in its old shade.
    if (parentItem() != nullptr)
        parentItem()->update();
}

void LayerBarGpxItem::UpdateSourceLength() {
    const project::AssetLayerPtr layer = AsAssetLayer(Data());
    const project::ProjectPtr project = Model() ? Model()->Project() : nullptr;
    if (!layer || !project) {
        m_sourceLength = 0;
        return;
    }
    // Lengths are asked for at the shot's rate, not the source's own, because the bar is measured
    // in frames of the shot.
    const double rate = Model()->Composition()->Settings().FrameRate();
    const project::AssetPtr asset = layer->Asset(project->Assets());
    if (const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(asset)) {
        m_sourceLength = shot->Settings().FrameCount(rate);
    } else if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
               media && !media->IsOffline()) {
        // Video decides the length when the media has both streams; audio counts only when there
        // is no video.
        if (const auto video = media->VideoStream())
            m_sourceLength = video->FrameCount(rate);
        else if (const auto audio = media->AudioStream())
            m_sourceLength = audio->FrameCount(rate);
    } else {
        // Offline media and other assets get 0, which makes paint draw the bar filled over its
        // full width instead of hatched.
        m_sourceLength = 0;
    }
}

int LayerBarGpxItem::CoveredLength() const {
    const project::AssetLayerPtr layer = AsAssetLayer(Data());
    if (!HasTimedSource(layer))
        return 0;
    const int sourceStart = layer->AssetInstanceStart();
    const int sourceEnd = layer->AssetInstanceEnd();
    // The layer starts at or past the end of its source, so no frame is covered. This also catches
    // a source length of 0 and keeps the result below from going negative.
    if (sourceStart >= m_sourceLength)
        return 0;
    // The end frame is inclusive. With a source of 100 frames used from 10 to 59, 40 frames are
    // left unused at the end, giving 100 - 40 - 10 = 50. With an end of 120 nothing is left
    // unused, giving 90, and the bar's remaining 21 frames have no material.
    return m_sourceLength - std::max(0, m_sourceLength - sourceEnd - 1) - sourceStart;
}

void LayerBarGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    painter->setViewTransformEnabled(false);
    painter->setClipRect(option->exposedRect.adjusted(0, 0, 1, 0));
    const QRectF r = boundingRect().adjusted(0, 0, 0, -1);
    const double w = r.width();
    const double h = r.height();
    // c is the width of the part with source material, w that of the whole bar. Without a known
    // source length c stays w, so nothing is hatched; with a length but no covered frame c becomes
    // 0 and the whole bar is hatched.
    double c = w;
    if (m_sourceLength > 0)
        c = common::FramesToPixels(CoveredLength(), common::kPixelsPerFrame) * sceneTransform().m11();

    QBrush fill;
    QBrush edge;
    QBrush hatch;
    // A highlighted bar takes the same colours as a selected one: blue while the panel is active,
    // grey otherwise.
    if (!IsSelectedInModel() && !m_highlighted) {
        QLinearGradient gradient(0, r.top(), 0, r.bottom());
        gradient.setColorAt(0, QColor(81, 100, 82));
        gradient.setColorAt(1, QColor(75, 92, 75));
        fill = QBrush(gradient);
        edge = QColor(94, 110, 95);
        hatch = QBrush(QColor(81, 100, 82), Qt::BDiagPattern);
    } else if (m_view != nullptr && m_view->IsPanelActive()) {
        fill = QColor(64, 128, 255);
        edge = QColor(109, 154, 246);
        hatch = QBrush(QColor(64, 128, 255), Qt::BDiagPattern);
    } else {
        fill = QColor(122, 122, 122);
        edge = QColor(157, 157, 157);
        hatch = QBrush(QColor(122, 122, 122), Qt::BDiagPattern);
    }

    painter->setPen(Qt::NoPen);
    const auto box = [&](const QBrush& brush, double x0, double y0, double x1, double y1) {
        painter->setBrush(brush);
        painter->drawRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    };
    // Under three pixels there is no room for fill and edges, so the bar becomes one dark block
    // and stays visible when zoomed far out.
    if (w < 3) {
        box(kBarEdgeShadow, r.left(), r.top(), r.right(), r.bottom());
        return;
    }
    if (c > 3)
        box(fill, r.left(), r.top(), c - 1, r.bottom());
    if (w > c)
        box(hatch, c, r.top(), w - 1, r.bottom());
    // The light edge frames only the covered part, one pixel inside the dark outer columns drawn
    // last. With nothing covered it is left out, since c - 2 would lie left of the bar.
    if (c != 0) {
        box(edge, 1, 0, 2, h);
        box(edge, c - 2, 0, c - 1, h);
        box(edge, 2, 0, c - 2, 1);
        box(edge, 2, h - 1, c - 2, h);
    }
    box(kBarEdgeShadow, 0, 0, 1, h);
    box(kBarEdgeShadow, w - 1, 0, w, h);
}

int LayerBarGpxItem::type() const {
    return QGraphicsItem::UserType + int(Type());
}

void LayerBarGpxItem::ConstrainStart(int& frame) {
    const LayerManager& manager = m_view->GetLayerManager();
    // Limits are relative to where the drag began, not to the current frame, so they don't drift
    // as the bar moves. From frame 100 with 30 frames before and 12 after, the start may go from
    // 70 to 112. std::clamp needs the lower limit not to exceed the upper.
    frame = std::clamp(frame, DragStartFrame() - manager.FramesBefore(),
                       DragStartFrame() + manager.FramesAfter());
}

void LayerBarGpxItem::ConstrainEnd(int& frame) {
    const LayerManager& manager = m_view->GetLayerManager();
    frame =
        std::clamp(frame, DragEndFrame() - manager.FramesBefore(), DragEndFrame() + manager.FramesAfter());
}

void LayerBarGpxItem::ConstrainMove(int& frame) {
    // The start frame stands for the whole bar in a move, so its limits are enough.
    ConstrainStart(frame);
}

bool LayerBarGpxItem::SnapStart(int frame, int& snapped) {
    return m_view->SnapStart(frame, DragStartFrame(), DragEndFrame(), snapped, true) != 0;
}

bool LayerBarGpxItem::SnapEnd(int frame, int& snapped) {
    return m_view->SnapEnd(frame, DragStartFrame(), DragEndFrame(), snapped, true) != 0;
}

bool LayerBarGpxItem::SnapMove(int frame, int& snapped) {
    const auto [earliest, latest] = m_view->GetLayerManager().SelectionSpan();
    // d is this bar's distance from the start of the selection. Say the bar began at 40 and the
    // selection spans 10 to 90: d is 30 and span 80. Dragged to 45, the selection's start is tried
    // at 15; a target at 20 puts the bar at 50. Failing that, its end is tried at 95; a target at
    // 96 puts the bar at 96 + 30 - 80 = 46.
    const int d = DragStartFrame() - earliest;
    const int span = latest - earliest;
    int s = 0;
    if (m_view->SnapStart(frame - d, earliest, latest, s, false) != 0) {
        snapped = s + d;
        return true;
    }
    if (m_view->SnapEnd(frame - d + span, earliest, latest, s, false) != 0) {
        snapped = s + d - span;
        return true;
    }
    return false;
}

void LayerBarGpxItem::HandleDragStarted(int kind) {
    Guarded("layer drag start", [&] {
        // Recorded before the manager begins the drag, because the commit of a start resize needs
        // the source start as it was before the edit.
        if (const project::AssetLayerPtr layer = AsAssetLayer(Data()); HasTimedSource(layer))
            m_dragSourceStart = layer->AssetInstanceStart();
        m_view->GetLayerManager().BeginDrag(Data(), kind);
    });
}

void LayerBarGpxItem::HandleDragFinished(int kind) {
    Guarded("layer drag end", [&] { m_view->GetLayerManager().EndDrag(Data(), kind); });
}

void LayerBarGpxItem::StartChanged(int state) {
    // Declared outside the guarded call, so the flag is restored when the method returns, even
    // after a caught failure.
    Applying applying(*this);
    Guarded("layer start drag",
            [&] { m_view->GetLayerManager().ResizeStart(Data(), StartFrame(), DragStartFrame(), state); });
}

void LayerBarGpxItem::StartCommitted() {
    Applying applying(*this);
    Guarded("layer start commit", [&] {
        // The commit gets the new start together with the start and source start from before the
        // drag, so it has both the old and the new state.
        m_view->GetLayerManager().CommitResizeStart(Data(), StartFrame(), DragStartFrame(),
                                                    m_dragSourceStart);
    });
}

void LayerBarGpxItem::EndChanged(int state) {
    Applying applying(*this);
    Guarded("layer end drag", [&] { m_view->GetLayerManager().ResizeEnd(Data(), EndFrame(), state); });
}

void LayerBarGpxItem::EndCommitted() {
    Applying applying(*this);
    Guarded("layer end commit",
            [&] { m_view->GetLayerManager().CommitResizeEnd(Data(), EndFrame(), DragEndFrame()); });
}

void LayerBarGpxItem::Moved(int state) {
    Applying applying(*this);
    Guarded("layer move", [&] { m_view->GetLayerManager().Move(Data(), StartFrame(), state); });
}

void LayerBarGpxItem::MoveCommitted() {
    Applying applying(*this);
    Guarded("layer move commit",
            [&] { m_view->GetLayerManager().CommitMove(Data(), StartFrame(), DragStartFrame()); });
}

void LayerBarGpxItem::SelectedInModelChanged() {
    if (parentItem() != nullptr)
        parentItem()->update();
}

common::DataType LayerBarGpxItem::Type() const {
    return common::DataUtilities::LayerObjectType(std::uint32_t(Data()->Type()));
}

const kcore::KtID& LayerBarGpxItem::ID() const {
    return Data()->ID();
}

void LayerBarGpxItem::RefreshAll() {
    // Handles may be null, so each is tested. The start is refreshed before the end.
    for (common::TrackObjectHandleItem* handle : {StartHandle(), EndHandle()})
        if (handle != nullptr)
            handle->SetSize(QSizeF(20, 20));
    RefreshField(common::DataFieldLayerStart);
    RefreshField(common::DataFieldLayerEnd);
}

void LayerBarGpxItem::RefreshField(common::DataField field) {
    // This skips every field, not just start and end, while one of the bar's own edits is running.
    if (m_applying)
        return;
    switch (field) {
    case common::DataFieldLayerStart:
        SetStartFrame(Data()->StartFrame());
        break;
    case common::DataFieldLayerEnd:
        SetEndFrame(Data()->EndFrame());
        break;
    case common::DataFieldMediaFrameRate:
    case common::DataFieldAsset:
    case common::DataFieldCompositionDuration:
    case common::DataFieldCompositionFrameRate:
        // Any of these changes can alter the source's length in shot frames, and with it where the
        // hatching begins, though the bar itself stays in place.
        UpdateSourceLength();
        update();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// KeyFrameGpxItem

KeyFrameGpxItem::KeyFrameGpxItem(const kcore::KtID& keyFrame, TrackGpxItem* track, LayerTimelineGpxView* view)
    : TrackObjectHandleItem(view, KindPosition, nullptr, track), m_track(track), m_view(view) {
    // The item's data is the only place the identifier is kept; KeyFrameId reads it back from
    // there.
    setData(common::kItemIdDataKey, QVariant::fromValue(keyFrame));
    SetSize(QSizeF(12, 12));
    SetOffset(QPoint(0, 4));
    SetFlags(DragTooltip);
    // Icons keep their size in pixels when the timeline is zoomed.
    setFlag(ItemIgnoresTransformations, true);
    setZValue(kKeyFrameZ);
}

KeyFrameGpxItem::~KeyFrameGpxItem() = default;

kcore::KtID KeyFrameGpxItem::KeyFrameId() const {
    return data(common::kItemIdDataKey).value<kcore::KtID>();
}

void KeyFrameGpxItem::SetInterpolation(int type) {
    m_offset = KeyFrameIconOffset(type);
    // Each interpolation has four consecutive icons, one per state: offset 2 with state 1 gives
    // 1000 + 8 + 1 = 1009. All four are loaded here, so Show has nothing to draw until this has
    // been called once.
    for (int state = 0; state < 4; ++state)
        m_pixmaps[state] = KeyFrameIcon(1000 + 4 * m_offset + state);
    if (IsSelectedInModel()) {
        Show(KeyFrameIconSelected);
        SetInactivePixmap(m_pixmaps[KeyFrameIconSelectedInactive]);
    } else {
        Show(KeyFrameIconNormal);
        // An empty pixmap clears the inactive picture, which only a selected icon has.
        SetInactivePixmap(QPixmap());
    }
    update();
}

void KeyFrameGpxItem::Show(int state) {
    m_iconNumber = 1000 + 4 * m_offset + state;
    SetPixmap(m_pixmaps[state]);
    update();
}

void KeyFrameGpxItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // Selection wins over hover, so a selected icon keeps its picture; the base handler still runs
    // in both cases.
    if (!IsSelectedInModel())
        Show(KeyFrameIconHover);
    TrackObjectHandleItem::hoverEnterEvent(event);
}

void KeyFrameGpxItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (!IsSelectedInModel())
        Show(KeyFrameIconNormal);
    TrackObjectHandleItem::hoverLeaveEvent(event);
}

void KeyFrameGpxItem::SelectedInModelChanged() {
    // The kit calls this on every mark; only a change of state moves the icon up or down.
    const bool raised = zValue() > kKeyFrameZ;
    if (IsSelectedInModel()) {
        Show(KeyFrameIconSelected);
        SetInactivePixmap(m_pixmaps[KeyFrameIconSelectedInactive]);
        if (!raised)
            setZValue(zValue() + kSelectedKeyFrameRaise);
    } else {
        Show(KeyFrameIconNormal);
        SetInactivePixmap(QPixmap());
        if (raised)
            setZValue(zValue() - kSelectedKeyFrameRaise);
    }
}

void KeyFrameGpxItem::DragStarted() {
    Guarded("key-frame drag start",
            [&] { m_view->GetKeyFrameManager().BeginDrag(KeyFrameId(), m_track->TreeItem()); });
}

void KeyFrameGpxItem::ConstrainFrame(int& frame) {
    const KeyFrameManager& manager = m_view->GetKeyFrameManager();
    // As with the bars, the limits count from the frame at the press, so repeated calls during a
    // drag give the same range.
    frame = std::clamp(frame, PressFrame() - manager.FramesBefore(), PressFrame() + manager.FramesAfter());
}

void KeyFrameGpxItem::PositionChanged(int state) {
    Guarded("key-frame drag", [&] {
        // The new frame is read from the icon's own position, so the icon must already have been
        // moved when this is called; the press frame goes along as the starting point.
        m_view->GetKeyFrameManager().Drag(KeyFrameId(), m_track->TreeItem(), common::ItemFramePosition(this),
                                          PressFrame(), state);
    });
}

void KeyFrameGpxItem::Committed() {
    Guarded("key-frame commit", [&] {
        m_view->GetKeyFrameManager().CommitDrag(KeyFrameId(), m_track->TreeItem(),
                                                common::ItemFramePosition(this), PressFrame());
    });
}

} // namespace oxel::ui::composition
