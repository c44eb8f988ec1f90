#pragma once
// The rectangle the sequence timeline puts on a track while something is dragged over it: where a
// clip or transition would land, in the pen and brush of the dragged kind, outlined in red where
// the drop is not allowed. It also carries the values the timeline computes the drop from.

#include <settings/LorvexAppApi.h>

#include <QBrush>
#include <QGraphicsItem>
#include <QPen>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API DropIndicatorGpxItem : public QGraphicsItem {
public:
    enum { Type = QGraphicsItem::UserType + 1300 };

    // kind: 1203 visual clip, 1204 audio clip, 1205 transition.
    DropIndicatorGpxItem(int length, const QPen& pen, const QBrush& brush, int kind,
                         QGraphicsItem* parent = nullptr);
    ~DropIndicatorGpxItem() override;
    DropIndicatorGpxItem(const DropIndicatorGpxItem&) = delete;
    DropIndicatorGpxItem& operator=(const DropIndicatorGpxItem&) = delete;

    void SetStartFrame(int frame);
    int StartFrame() const;
    void SetLength(int length);
    int Length() const;
    int FullLength() const;
    void SetSourceStart(int frame);
    int SourceStart() const;
    void SetSourceEnd(int frame);
    int SourceEnd() const;
    void SetTrackIndex(int index);
    int TrackIndex() const;
    // A part the dragged asset lacks on this kind of track; left out of the timeline's counts.
    void SetPlaceholder(bool placeholder);
    bool IsPlaceholder() const;
    void SetValid(bool valid);
    bool IsValid() const;
    // The width follows the view's zoom and the height the track's: call before either changes.
    void PrepareGeometryChange();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
