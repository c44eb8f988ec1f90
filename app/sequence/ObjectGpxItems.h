#pragma once
// The clips of the timeline: a visual clip with its start and end thumbnails, its film strip, its
// plane colour or its still, and an audio clip with its waveform, each following its object field
// by field. What they draw follows the sequence's preview size and mode, read at every paint; the
// images come from the view's thumbnail manager.

#include <sequence/SequenceTrackObjGpxItem.h>
#include <sequence/TrackGpxItems.h>
#include <settings/LorvexAppApi.h>

#include <project/AudioObject.h>
#include <project/VisualObject.h>

#include <boost/noncopyable.hpp>

#include <QColor>
#include <QPixmap>

namespace oxel::ui::sequence {

class LORVEX_APP_API VisualObjGpxItem : public SequenceTrackObjGpxItem,
                                        public SequenceFlyweight<project::VisualObject>,
                                        private boost::noncopyable {
public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeVisualObject) };
    VisualObjGpxItem(const project::VisualObjectPtr& object, const SequenceModelPtr& model,
                     TimelineGpxView* view, QGraphicsItem* parent);
    ~VisualObjGpxItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return ItemType; }

    void SetStartThumbnail(const QPixmap& image);
    void SetEndThumbnail(const QPixmap& image);
    // An empty image clears it.
    void SetFilmStrip(const QPixmap& image);
    const QPixmap& StartThumbnail() const;
    const QPixmap& EndThumbnail() const;
    const QPixmap& FilmStrip() const;
    // The strip was set while the clip had its present extent (a cut, trim or zoom since then
    // leaves it unfit to draw).
    bool FilmStripFits() const;

    common::DataType Type() const override { return common::DataTypeVisualObject; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API AudioObjGpxItem : public SequenceTrackObjGpxItem,
                                       public SequenceFlyweight<project::AudioObject>,
                                       private boost::noncopyable {
public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeAudioObject) };
    AudioObjGpxItem(const project::AudioObjectPtr& object, const SequenceModelPtr& model,
                    TimelineGpxView* view, QGraphicsItem* parent);
    ~AudioObjGpxItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return ItemType; }

    void SetWaveform(const QPixmap& image);
    const QPixmap& Waveform() const;

    common::DataType Type() const override { return common::DataTypeAudioObject; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
