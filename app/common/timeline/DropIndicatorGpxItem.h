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

class DropIndicatorGpxItem : public QGraphicsItem {
public:
    enum { Type = QGraphicsItem::UserType + 1300 };

    // kind: 1203 visual clip, 1204 audio clip, 1205 transition.
    LORVEX_APP_API DropIndicatorGpxItem(int length, const QPen& pen, const QBrush& brush, int kind,
                                        QGraphicsItem* parent = nullptr);
    LORVEX_APP_API ~DropIndicatorGpxItem() override;
    LORVEX_APP_API DropIndicatorGpxItem(const DropIndicatorGpxItem&) = delete;
    DropIndicatorGpxItem& operator=(const DropIndicatorGpxItem&) = delete;

    LORVEX_APP_API void SetStartFrame(int frame);
    LORVEX_APP_API int StartFrame() const;
    LORVEX_APP_API void SetLength(int length);
    LORVEX_APP_API int Length() const;
    LORVEX_APP_API int FullLength() const;
    LORVEX_APP_API void SetSourceStart(int frame);
    LORVEX_APP_API int SourceStart() const;
    LORVEX_APP_API void SetSourceEnd(int frame);
    LORVEX_APP_API int SourceEnd() const;
    LORVEX_APP_API void SetTrackIndex(int index);
    LORVEX_APP_API int TrackIndex() const;
    // A part the dragged asset lacks on this kind of track; left out of the timeline's counts.
    LORVEX_APP_API void SetPlaceholder(bool placeholder);
    LORVEX_APP_API bool IsPlaceholder() const;
    LORVEX_APP_API void SetValid(bool valid);
    LORVEX_APP_API bool IsValid() const;
    // The width follows the view's zoom and the height the track's: call before either changes.
    LORVEX_APP_API void PrepareGeometryChange();

    LORVEX_APP_API QRectF boundingRect() const override;
    LORVEX_APP_API void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget) override;
    int type() const override { return Type; }

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
