#pragma once
// The time bar above each timeline: a ruler with time or frame labels, the playhead that the user
// clicks or drags, and the in/out range. The interaction lives here; the owner (the sequence
// editor, a composition timeline) answers eight operations on its model. The range is [in, out)
// and every change made here keeps out - in >= 1; the playhead lies in [0, FrameCount()].

#include <common/timeline/AbstractTimelineGpxView.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <kcore/KtID.h>

#include <memory>

namespace oxel::ui::common {

class PlayheadOverlayWidget;
class ShortcutsController;
class TimebarInOutMarker;
class TimebarPlayheadHandle;
class TimebarRulerItem;

class LORVEX_APP_API AbstractTimebarGpxView : public AbstractTimelineGpxView {
    Q_OBJECT

public:
    // The overlay is not owned; the controller may be none (the actions then have no keys).
    AbstractTimebarGpxView(ShortcutsController* shortcuts, const kcore::KtID& shortcutContext,
                           PlayheadOverlayWidget* overlay, QWidget* parent = nullptr);
    ~AbstractTimebarGpxView() override;

    TimebarRulerItem* Ruler() const;
    TimebarInOutMarker* Marker() const;
    TimebarPlayheadHandle* PlayheadHandle() const;
    PlayheadOverlayWidget* Overlay() const;
    QMenu* ContextMenu() const;

    int PlayheadFrame() const;
    void SetPlayheadFrame(int frame);
    void ApplyPlayhead(int frame, bool final);
    void CommitPlayhead(int frame);
    int InFrame() const;
    int OutFrame() const;
    void SetInOutFrames(int in, int out);
    void SetPlayheadHover(bool hover);

    // The owner's side.
    virtual int FrameCount() const = 0;
    virtual void ApplyPlayheadFrame(int frame, bool final) = 0;
    virtual void CommitPlayheadFrame(int frame) = 0;
    virtual void ApplyInOut(int in, int out, bool final) = 0;
    virtual void CommitInOut(int newIn, int newOut, int oldIn, int oldOut) = 0;
    virtual void PlayForwardsPause() = 0;
    // A viewer transport key (its shortcut identifier) for the viewer that shows this timeline.
    virtual void ViewerTransport(int shortcutId) = 0;
    virtual void SetInOutToContents() = 0;
    virtual void SetInOutToView() = 0;

signals:
    void SignalPlayheadTimeChanged(oxel::project::FrameNumber t);

public slots:
    void SlotSetInTimeToPlayhead();
    void SlotSetOutTimeToPlayhead();
    void SlotSetPlayheadTimeToStart();
    void SlotSetPlayheadTimeToEnd();
    void SlotIncPlayheadTime(oxel::project::FrameNumber frames);
    void SlotIncPlayheadTime();
    void SlotIncPlayheadTen();
    void SlotDecPlayheadTime(oxel::project::FrameNumber frames);
    void SlotDecPlayheadTime();
    void SlotDecPlayheadTen();
    void SlotScrollToPlayhead();
    void SlotSetInOutTimesToContentsAction();
    void SlotSetInOutTimesToViewAction();
    void SlotPlayForwardsPause();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StepPlayhead(int frame, bool final);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
