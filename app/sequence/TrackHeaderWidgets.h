#pragma once
// The headers of the track-header column: one per track, with a mute (audio) or visibility
// (video) button, a divider and the track's name edited in place. Each header shows what the
// model holds; each change the user makes is one undo step.

#include <sequence/TrackGpxItems.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <boost/noncopyable.hpp>

#include <QGraphicsProxyWidget>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {
class InLineEdit;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::sequence {

// The widget a header carries: its background, with the row's separator.
class TrackListWidget : public QWidget {
public:
    // trackKind: 0 video, 1 audio.
    TrackListWidget(QObject* owner, int trackKind, QWidget* parent = nullptr);
    ~TrackListWidget() override;
    void SetHighlighted(bool highlighted);
    LORVEX_APP_API bool IsHighlighted() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class TrackGpxWidget : public QGraphicsProxyWidget, private boost::noncopyable {
public:
    TrackGpxWidget(TrackListWidget* widget, QGraphicsItem* parent);
    ~TrackGpxWidget() override;
    LORVEX_APP_API common::ToolButton* StateButton() const;
    LORVEX_APP_API common::InLineEdit* NameEdit() const;
    LORVEX_APP_API TrackListWidget* HeaderWidget() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using AudioTrackFlyweight = SequenceFlyweight<project::AudioTrack>;
using VideoTrackFlyweight = SequenceFlyweight<project::VideoTrack>;

class AudioTrackGpxWidget : public TrackGpxWidget, public AudioTrackFlyweight {
    Q_OBJECT

public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeAudioTrack) };
    AudioTrackGpxWidget(const project::AudioTrackPtr& track, const SequenceModelPtr& model,
                        QGraphicsItem* parent = nullptr);
    int type() const override { return ItemType; }

    common::DataType Type() const override { return common::DataTypeAudioTrack; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

private slots:
    void SlotMuteChanged();
    void SlotNameChanged();
};

class VideoTrackGpxWidget : public TrackGpxWidget, public VideoTrackFlyweight {
    Q_OBJECT

public:
    enum { ItemType = QGraphicsItem::UserType + int(common::DataTypeVideoTrack) };
    VideoTrackGpxWidget(const project::VideoTrackPtr& track, const SequenceModelPtr& model,
                        QGraphicsItem* parent = nullptr);
    int type() const override { return ItemType; }

    common::DataType Type() const override { return common::DataTypeVideoTrack; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
    void RefreshAll() override;
    void RefreshField(common::DataField field) override;

private slots:
    void SlotVisibilityChanged();
    void SlotNameChanged();
};

} // namespace oxel::ui::sequence
