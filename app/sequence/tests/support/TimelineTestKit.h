#pragma once
// The timeline of the kit's sequence as the panel builds it: the video and the audio clip area,
// paired, each 800 x 300 in one shown window, attached to the model with the DataTypes they hear
// of, and the sequence announced to them; also the painting of one item into a transparent image
// without antialiasing.

#include "SequenceTestKit.h"

#include <WidgetTestSupport.h>

#include <sequence/ObjectGpxItems.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TransitionGpxItem.h>

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>

namespace seqtest {

// The item alone, painted at its own size into a transparent image, antialiasing off.
inline QImage Painted(QGraphicsItem& item) {
    const QRectF bounds = item.boundingRect();
    QImage image(std::max(1, int(std::ceil(bounds.width()))), std::max(1, int(std::ceil(bounds.height()))),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QStyleOptionGraphicsItem option;
    option.rect = bounds.toRect();
    option.exposedRect = bounds;
    item.paint(&painter, &option, nullptr);
    return image;
}

class TimelineFixture : public SequenceFixture {
protected:
    TimelineFixture() {
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        video = new TimelineGpxView(TimelineGpxView::VideoView, document, &panel);
        audio = new TimelineGpxView(TimelineGpxView::AudioView, document, &panel);
        for (TimelineGpxView* view : {video, audio})
            view->setFixedSize(800, 300);
        layout->addWidget(video);
        layout->addWidget(audio);
        video->SetPartnerView(audio);
        audio->SetPartnerView(video);
    }
    ~TimelineFixture() override {
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
    }
    // Attaches the views as the panel does, then announces the sequence to them.
    void Attach() {
        using common::DataType;
        video->SetModel(model,
                        {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                         common::DataTypeVisualEffect, common::DataTypeTransition});
        audio->SetModel(model,
                        {common::DataTypeSequence, common::DataTypeAudioTrack, common::DataTypeAudioObject,
                         common::DataTypeAudioEffect, common::DataTypeTransition});
        Start();
        ASSERT_TRUE(kittest::ShowExposed(panel));
    }
    template <typename Item> Item* ItemOf(TimelineGpxView* view, const KtID& id) const {
        for (QGraphicsItem* item : view->scene()->items())
            if (item->type() == Item::ItemType &&
                item->data(common::kItemIdDataKey).template value<KtID>() == id)
                return dynamic_cast<Item*>(item);
        return nullptr;
    }
    VisualObjGpxItem* Visual(const KtID& id) const { return ItemOf<VisualObjGpxItem>(video, id); }
    AudioObjGpxItem* Sound(const KtID& id) const { return ItemOf<AudioObjGpxItem>(audio, id); }
    TransitionGpxItem* TransitionIn(TimelineGpxView* view, const KtID& id) const {
        return ItemOf<TransitionGpxItem>(view, id);
    }
    // The rows of a view, first track first, and the empty row.
    static QList<QGraphicsItem*> Rows(TimelineGpxView* view, int type) {
        QList<QGraphicsItem*> rows;
        for (QGraphicsItem* item : view->RootItem()->childItems())
            if (item->type() == type)
                rows.append(item);
        return rows;
    }
    static ProxyTrackGpxItem* ProxyOf(TimelineGpxView* view) {
        for (QGraphicsItem* item : view->RootItem()->childItems())
            if (auto* proxy = dynamic_cast<ProxyTrackGpxItem*>(item))
                return proxy;
        return nullptr;
    }
    QWidget panel;
    TimelineGpxView* video = nullptr;
    TimelineGpxView* audio = nullptr;
};

} // namespace seqtest
