#pragma once
// The time ruler, the current-time field and the zoom control of a composite shot's timeline:
// the ruler and the field follow the shot's current time, in and out points, frame rate and time
// format, and change them for the user. Each blocks its own observer while it changes the shot, so
// that it never hears its own change.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTimebarGpxView.h>
#include <kit/FrameTimeEdit.h>
#include <kit/ScaleControlWidget.h>
#include <model/KtIDMetaType.h>

namespace oxel::ui::common {
class PlayheadOverlayWidget;
class ShortcutsController;
} // namespace oxel::ui::common

namespace oxel::ui::composition {

class CompositionTimebarGpxView : public common::AbstractTimebarGpxView, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    LORVEX_APP_API CompositionTimebarGpxView(common::ShortcutsController* shortcuts,
                                             const kcore::KtID& panelId,
                                             common::PlayheadOverlayWidget* overlay,
                                             QWidget* parent = nullptr);
    LORVEX_APP_API CompositionTimebarGpxView(const CompositionTimebarGpxView&) = delete;
    CompositionTimebarGpxView& operator=(const CompositionTimebarGpxView&) = delete;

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

    using CompositionModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& n) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompositionModelPtr ShotModel() const;
};

class CompositionFrameTimeEdit : public common::FrameTimeEdit, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl oxel::ui::composition::CompositionModelObserver)

public:
    LORVEX_APP_API explicit CompositionFrameTimeEdit(QWidget* parent = nullptr);
    LORVEX_APP_API CompositionFrameTimeEdit(const CompositionFrameTimeEdit&) = delete;
    CompositionFrameTimeEdit& operator=(const CompositionFrameTimeEdit&) = delete;

    // A typed time beyond the shot's end goes to its end (the frame count).
    void FrameChanged(int frame) override;
    void DisplayFormatChanged(project::TimeFormat format) override;

    using CompositionModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    CompositionModelPtr ShotModel() const;
};

// The kit's zoom control; the panel stores its value in the shot.
class LORVEX_APP_API CompositionScaleControlWidget : public common::ScaleControlWidget {
    Q_OBJECT

public:
    using ScaleControlWidget::ScaleControlWidget;
};

} // namespace oxel::ui::composition
