#pragma once
// The current-time field and the time ruler of the editor sequence: both follow the sequence's
// current time, in and out points, frame rate and time format, and change them for the user. Each
// blocks its own observer while it changes the sequence, so that it never hears its own change.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTimebarGpxView.h>
#include <kit/FrameTimeEdit.h>
#include <model/KtIDMetaType.h>

#include <boost/noncopyable.hpp>

namespace oxel::ui::sequence {

class SequenceFrameTimeEdit : public common::FrameTimeEdit,
                              public SequenceModelObserver,
                              private boost::noncopyable {
    Q_OBJECT

public:
    LORVEX_APP_API explicit SequenceFrameTimeEdit(QWidget* parent = nullptr);

    // A typed time beyond the sequence's end goes to its end.
    void FrameChanged(int frame) override;
    void DisplayFormatChanged(project::TimeFormat format) override;

protected:
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    SequenceModelPtr SequenceModelOf() const;
};

class SequenceTimebarGpxView : public common::AbstractTimebarGpxView,
                               public SequenceModelObserver,
                               private boost::noncopyable {
    Q_OBJECT

public:
    LORVEX_APP_API SequenceTimebarGpxView(common::ShortcutsController* shortcuts,
                                          const kcore::KtID& shortcutContext,
                                          common::PlayheadOverlayWidget* overlay, QWidget* parent = nullptr);

    int FrameCount() const override;
    // No undo step: the current time is not part of the edit history.
    void ApplyPlayheadFrame(int frame, bool final) override;
    void CommitPlayheadFrame(int frame) override;
    // Live, while a marker is dragged; the commit is one undo step from the old points.
    void ApplyInOut(int in, int out, bool final) override;
    void CommitInOut(int newIn, int newOut, int oldIn, int oldOut) override;
    void PlayForwardsPause() override;
    void ViewerTransport(int shortcutId) override;
    void SetInOutToContents() override;
    void SetInOutToView() override;

protected:
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SequenceModelPtr SequenceModelOf() const;
    void PostCurrentTime(int frame, int mode);
};

} // namespace oxel::ui::sequence
