#pragma once
// The editor sequence's timeline, the content of the sequence timeline panel: the current-time
// field and the ruler above the video tracks, which lie over the audio tracks, each half a column
// of track headers beside its clip area, and the zoom control in the bottom-left corner. It makes
// the sequence actions and the timeline's keyboard actions under the hosting panel's identifier,
// attaches its children to the model, starts the model, and keeps its activity.

#include <common/AbstractTimelinePanel.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

#include <QStringList>

namespace oxel::ui::sequence {

class SequenceActions;
class SequenceFrameTimeEdit;
class SequenceScaleControlWidget;
class SequenceTimebarGpxView;
class TimelineGpxView;
class TrackListGpxView;

class SequenceEditorPanel : public common::AbstractTimelinePanel,
                            public common::ModelObserverAdaptor<SequenceModel> {
    Q_OBJECT

public:
    SequenceEditorPanel(const SequenceModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~SequenceEditorPanel() override;

    SequenceActions* Actions() const { return m_actions; }
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Asks the thumbnail and waveform workers of both timeline views to drop their pending requests.
    void CancelPreviewRequests();

    void GoToNextEditPoint() override;
    void GoToPreviousEditPoint() override;

    TimelineGpxView* VideoTimeline() const { return m_videoTimeline; }
    TimelineGpxView* AudioTimeline() const { return m_audioTimeline; }
    TrackListGpxView* VideoTrackList() const { return m_videoTrackList; }
    TrackListGpxView* AudioTrackList() const { return m_audioTrackList; }

    // What the host asked of the editor so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }

private slots:
    // A drop onto the timeline makes this the active panel.
    void SlotTimelineDropAccepted();
    // A composite shot's clip opens the composite shot.
    void SlotObjectDoubleClicked(kcore::KtID clip);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    void LayOut();

    kcore::KtID m_panelId;
    SequenceModelPtr m_model;
    TrackListGpxView* m_videoTrackList = nullptr;
    TrackListGpxView* m_audioTrackList = nullptr;
    TimelineGpxView* m_videoTimeline = nullptr;
    TimelineGpxView* m_audioTimeline = nullptr;
    SequenceTimebarGpxView* m_timebar = nullptr;
    SequenceFrameTimeEdit* m_timeEdit = nullptr;
    SequenceScaleControlWidget* m_scaleControl = nullptr;
    SequenceActions* m_actions = nullptr;
    bool m_active = false;
    QStringList m_calls;
};

} // namespace oxel::ui::sequence
