// The drop indicator of the sequence timeline.

#include <common/timeline/DropIndicatorGpxItem.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

// The image is sized from the rectangle's bottom rather than its height, because an indicator can
// start below zero: a rectangle from 42 with height 19 needs rows up to 61. The two spare pixels
// keep lines on the far edges inside the image.
QImage Paint(DropIndicatorGpxItem& item) {
    QImage image(int(item.boundingRect().width()) + 2, int(item.boundingRect().bottom()) + 2,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    item.paint(&painter, &option, nullptr);
    return image;
}

TEST(DropIndicator, CoversItsTrackAtTheViewsZoom) {
    QGraphicsScene scene;
    auto* track = scene.addRect(QRectF(0, 0, 2000, 60));
    // The timeline zooms its tracks; the indicator ignores the zoom yet keeps the zoomed width.
    track->setTransform(QTransform::fromScale(0.5, 1.0));

    DropIndicatorGpxItem clip(10, QPen(Qt::blue, 3), QBrush(Qt::NoBrush), 1203);
    // Without a parent there is no track to measure, so the rectangle stays null until
    // setParentItem gives one.
    EXPECT_TRUE(clip.boundingRect().isNull());
    EXPECT_EQ(clip.type(), 66836);
    EXPECT_EQ(clip.zValue(), 100000);
    EXPECT_TRUE(clip.flags() & QGraphicsItem::ItemIgnoresTransformations);
    clip.setParentItem(track);
    EXPECT_EQ(clip.boundingRect(), QRectF(0, 0, 200, 61));

    // This type covers just the lower strip of the track: 42 plus 19 ends at 61, the same bottom
    // edge as the clip's.
    auto* transition = new DropIndicatorGpxItem(10, QPen(Qt::blue), QBrush(), 1205, track);
    EXPECT_EQ(transition->boundingRect(), QRectF(0, 42, 200, 19));

    // The shown width follows the new length at the same 20 pixels a frame, while FullLength keeps
    // the constructor's 10.
    clip.SetLength(5);
    EXPECT_EQ(clip.boundingRect().width(), 100);
    EXPECT_EQ(clip.FullLength(), 10);

    clip.SetStartFrame(3);
    EXPECT_EQ(clip.StartFrame(), 3);
    EXPECT_EQ(clip.y(), 0);
    DropIndicatorGpxItem audio(10, QPen(), QBrush(), 1204, track);
    audio.SetStartFrame(2);
    EXPECT_EQ(audio.y(), -1);
    EXPECT_EQ(audio.SourceStart(), -1);
    EXPECT_EQ(audio.TrackIndex(), 0);
    // Both items live on the stack, so they leave the scene here, which hands them back to the
    // test; transition stays and is deleted with its parent track.
    scene.removeItem(&clip);
    scene.removeItem(&audio);
}

TEST(DropIndicator, AnInvalidDropIsOutlinedInRed) {
    QGraphicsRectItem track(QRectF(0, 0, 400, 59));
    DropIndicatorGpxItem item(5, QPen(Qt::blue, 4), QBrush(Qt::NoBrush), 1203, &track);
    EXPECT_EQ(Paint(item).pixelColor(1, 20), QColor(Qt::blue));
    EXPECT_EQ(Paint(item).pixelColor(3, 20), QColor(Qt::white)); // a one-pixel pen, whatever was given
    // Paint starts from a fresh white image, so the red comes from this state alone. Row 20 is far
    // from the top and bottom edges and meets just the left one.
    item.SetValid(false);
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(Paint(item).pixelColor(1, 20), QColor(255, 0, 0));
}

} // namespace
