#pragma once
// A transition on the timeline: a 20-pixel bar at the bottom of its row, over the cut it belongs
// to, at the start of a clip (1000), at its end (1001) or across two clips (1002). Its length
// follows its handles while they are dragged; the release records the new length, and for a
// transition across two clips its new relative start, as one undo step.

#include <sequence/TrackGpxItems.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTrackObject.h>

#include <project/Transition.h>

#include <boost/noncopyable.hpp>

#include <QPixmap>
#include <QString>

#include <memory>

namespace oxel::ui::sequence {

class TimelineGpxView;

class LORVEX_APP_API TransitionGpxItem : public common::AbstractTrackObject,
                                         public SequenceFlyweight<project::Transition>,
                                         private boost::noncopyable {
public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeTransition) };
    enum Placement : int { AtStart = 1000, AtEnd = 1001, Between = 1002 };

    // rowType: 1203 in the video view, 1204 in the audio view.
    TransitionGpxItem(const project::TransitionPtr& transition, const SequenceModelPtr& model, int placement,
                      TimelineGpxView* view, int rowType, QGraphicsItem* parent);
    ~TransitionGpxItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return ItemType; }

    void CreateHandles() override;
    void UpdateGeometry() override;
    void ConstrainStart(int& frame) override;
    void ConstrainEnd(int& frame) override;
    void HandleDragStarted(int kind) override;
    void StartCommitted() override;
    void EndCommitted() override;

    const QString& Title() const;
    void SetTitle(const QString& title);
    int Placement() const;
    void SetPlacement(int placement);
    // Handles 20 x 20 at the bottom of a row that high.
    void SetRowHeight(int height);
    int LeftRoom() const;
    int RightRoom() const;

    common::DataType Type() const override { return common::DataTypeTransition; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
