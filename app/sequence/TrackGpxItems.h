#pragma once
// The rows of the timeline: one per track, as tall as the sequence's preview size asks and as wide
// as the sequence, parent of the clips and transitions of its track; and the empty row beyond the
// last track where a drop makes a new track. Video rows draw their separator at the top, audio rows
// at the bottom.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <model/AbstractDataFlyweight.h>
#include <model/DataType.h>

#include <kcore/KtID.h>
#include <project/SequenceTracks.h>

#include <sequence/SequenceFlyweight.h>

#include <boost/noncopyable.hpp>

#include <QGraphicsItem>

#include <string>

namespace oxel::ui::sequence {

// The size of every row: the sequence's length at 40 units a frame, the preview size's height.
QRectF TrackRowRect(const SequenceModelPtr& model);

class LORVEX_APP_API VideoTrackGpxItem : public QGraphicsItem,
                                         public SequenceFlyweight<project::VideoTrack>,
                                         private boost::noncopyable {
public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeVideoTrack) };
    VideoTrackGpxItem(const project::VideoTrackPtr& track, const SequenceModelPtr& model);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return ItemType; }

    common::DataType Type() const override { return common::DataTypeVideoTrack; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override { RefreshField(common::DataFieldNone); }
    // The preview size, and with it the row's height, may have changed.
    void RefreshField(common::DataField) override {
        prepareGeometryChange();
        update();
    }
};

class LORVEX_APP_API AudioTrackGpxItem : public QGraphicsItem, public SequenceFlyweight<project::AudioTrack> {
public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeAudioTrack) };
    AudioTrackGpxItem(const project::AudioTrackPtr& track, const SequenceModelPtr& model);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return ItemType; }

    common::DataType Type() const override { return common::DataTypeAudioTrack; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override { RefreshField(common::DataFieldNone); }
    // The preview size, and with it the row's height, may have changed.
    void RefreshField(common::DataField) override {
        prepareGeometryChange();
        update();
    }
};

class LORVEX_APP_API ProxyTrackGpxItem : public QGraphicsItem, private boost::noncopyable {
public:
    // trackType: 1201 in the video view, 1202 in the audio view.
    ProxyTrackGpxItem(const SequenceModelPtr& model, int trackType);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int TrackType() const { return m_trackType; }
    void SizeChanged() { prepareGeometryChange(); }

private:
    SequenceModelPtr m_model;
    int m_trackType;
};

} // namespace oxel::ui::sequence
