#pragma once
// The track-header column beside a clip area: one header per track of its kind (view type 102
// video, 103 audio) in the order of the track list. Tracks are inserted, renamed and deleted from
// its context menu and reordered by dragging a header; where a dragged header would land is told
// through two signals that the panel turns into a marker line. Headers come and go with the
// model's notifications only.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTimelineGpxView.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QPoint>
#include <QString>

#include <memory>

class QMenu;

namespace oxel::ui::sequence {

class TrackGpxWidget;

LORVEX_APP_API QString VideoTrackMimeType();
QString AudioTrackMimeType();

class LORVEX_APP_API TrackListGpxView : public common::AbstractTimelineGpxView, public SequenceModelObserver {
    Q_OBJECT

public:
    enum Type : int { VideoHeaders = 102, AudioHeaders = 103 };

    explicit TrackListGpxView(int viewType, QWidget* parent = nullptr);
    ~TrackListGpxView() override;

    // The header of a track; null when the view has none.
    TrackGpxWidget* HeaderOfTrack(const kcore::KtID& track) const;
    QMenu* ContextMenu() const;
    QAction* InsertAction() const;
    QAction* RenameAction() const;
    QAction* DeleteAction() const;

signals:
    void SignalValidDrop(const QPoint& globalPt);
    void SignalInvalidDrop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    void OnInserted(const common::CommonModel::Notification& n) override;
    void OnRemoved(const common::CommonModel::Notification& n) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
