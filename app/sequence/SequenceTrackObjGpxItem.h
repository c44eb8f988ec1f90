#pragma once
// What every clip of the timeline shares: the 24-pixel title bar with the asset icon, the name and
// the link and effects icons, the border, the hatched part of a clip that runs past the end of its
// media, the two edge handles that trim it (every step handed to the view), and the hit zones the
// view asks while a transition is dragged over it. The clip's frames change only when a trim is
// released, never while the handle moves.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTrackObject.h>

#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>

#include <QPixmap>
#include <QPointF>
#include <QString>

#include <memory>

namespace oxel::ui::sequence {

class TimelineGpxView;

// A clip's edge handle: tells the view when its drag starts and how far it has moved.
class SequenceObjectHandle : public common::TrackObjectHandleItem {
public:
    SequenceObjectHandle(TimelineGpxView* view, int kind, common::AbstractTrackObject* owner,
                         QGraphicsItem* parent);

    void DragStarted() override;
    void PositionChanged(int state) override;

private:
    TimelineGpxView* m_view;
};

class SequenceTrackObjGpxItem : public common::AbstractTrackObject {
public:
    // dataType: 1203 visual, 1204 audio. std::domain_error "Asset not found" for an empty asset.
    SequenceTrackObjGpxItem(const SequenceModelPtr& model, const project::AssetPtr& asset,
                            const project::SequenceObjectPtr& object, TimelineGpxView* view, int dataType,
                            QGraphicsItem* parent);
    ~SequenceTrackObjGpxItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void CreateHandles() override;
    void HandleDragStarted(int kind) override;
    void HandleDragFinished(int kind) override;
    void StartCommitted() override;
    void EndCommitted() override;
    // Both kinds of clip keep a trimmed edge within the rooms and snap it through the view.
    void ConstrainStart(int& frame) override;
    void ConstrainEnd(int& frame) override;
    bool SnapStart(int frame, int& snapped) override;
    bool SnapEnd(int frame, int& snapped) override;

    const QString& Title() const;
    void SetTitle(const QString& title);
    // Media and images only; the previews are drawn only while online.
    LORVEX_APP_API void SetOnline(bool online);
    bool IsOnline() const;
    void SetResizeRoom(int left, int right);
    void ClearResizeRoom();
    int LeftResizeRoom() const;
    int RightResizeRoom() const;
    // Both handles 20 pixels wide, as high as the row, centred on their edges.
    LORVEX_APP_API void SetRowHeight(int height);
    void SetJoinedToNext(bool joined);
    LORVEX_APP_API bool IsJoinedToNext() const;
    bool HasEffects() const;
    bool IsLinked() const;

    // The frames of the clip that its asset's media covers, and where they end on screen (less 10
    // pixels): the right limit of the previews.
    int ContentFrames() const;
    int ContentEndX() const;
    void UpdateAssetLength();
    int AssetLength() const;

    // Scene points, for a transition dragged over the clip: the 10-pixel seams and the 20-pixel
    // zones at either end.
    LORVEX_APP_API bool HitsStartSeam(const QPointF& scenePoint) const;
    LORVEX_APP_API bool HitsEndSeam(const QPointF& scenePoint) const;
    LORVEX_APP_API bool HitsStartZone(const QPointF& scenePoint) const;
    LORVEX_APP_API bool HitsEndZone(const QPointF& scenePoint) const;

    // What the title row shows at a width: the asset icon, the link icon, the effects icon, the name.
    struct TitleLayout {
        bool icon = false;
        bool link = false;
        bool effects = false;
        bool text = false;
    };
    LORVEX_APP_API static TitleLayout LayoutTitle(double width, bool linked, bool hasEffects);

    project::AssetPtr Asset() const;
    LORVEX_APP_API const project::SequenceObjectPtr& Object() const;
    TimelineGpxView* View() const;
    int AssetTypeCode() const;
    int DataTypeCode() const;
    const SequenceModelPtr& ItemModel() const;

private:
    double SceneScale() const;
    double ItemX(const QPointF& scenePoint) const;
    bool HitsBand(const QPointF& scenePoint, double fromLeft, double toLeft) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
