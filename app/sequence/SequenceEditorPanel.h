#pragma once
// The editor sequence's timeline, the content of the sequence timeline panel. Until its views,
// tool column and overlays are built here, it is an empty page that makes the sequence actions and
// the timeline's keyboard actions under the hosting panel's identifier, starts the model, and keeps
// its activity.

#include <common/AbstractTimelinePanel.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

#include <QStringList>

namespace oxel::ui::sequence {

class SequenceActions;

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

    // What the host asked of the editor so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }

private:
    kcore::KtID m_panelId;
    SequenceActions* m_actions;
    bool m_active = false;
    QStringList m_calls;
};

} // namespace oxel::ui::sequence
