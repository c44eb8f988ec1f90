#pragma once
// A timeline view: the auto-scrolling view with a length in frames, a time format and a frame
// rate, the scroll signals that keep the stacked views of a panel aligned, shading of the frames
// outside a range, track stacking, snap signals and Ctrl + wheel left to the panel (which zooms).

#include <common/timeline/AutoScrollingGpxView.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <kcore/KtID.h>

#include <QList>
#include <QPair>
#include <QPoint>
#include <QVariantList>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API AbstractTimelineGpxView : public AutoScrollingGpxView {
    Q_OBJECT

public:
    enum ViewType : int {
        ViewStackUp = 100,
        ViewStackDown = 101,
        ViewStackUpAlt = 102,
        ViewStackDownAlt = 103,
        ViewLayerTimeline = 104,
        ViewTimebar = 105,
    };
    enum StackDirection : int {
        StackUpwards = 1000,
        StackDownwards = 1001,
    };
    // What a derived view records about the snap of a dragged edge.
    struct SnapState {
        int flags = 0;
        int frame = 0;
        QList<kcore::KtID> ids;
        QVariantList objects;
    };

    // While one lives, the view's snap signals place their points on the screen through one
    // mapping of the view, made when it began: a drag step tells the snap overlay up to four
    // points of each view, and the view does not move on the screen within the step. Nests; a
    // null view is allowed.
    class SnapPointBatch {
    public:
        explicit SnapPointBatch(AbstractTimelineGpxView* view);
        ~SnapPointBatch();
        SnapPointBatch(const SnapPointBatch&) = delete;
        SnapPointBatch& operator=(const SnapPointBatch&) = delete;

    private:
        AbstractTimelineGpxView* m_view;
    };

    AbstractTimelineGpxView(int viewType, int flags, QWidget* parent = nullptr);
    // The scene goes first, while the items can still reach the whole view.
    ~AbstractTimelineGpxView() override;

    int ViewType() const;
    int Length() const;
    // Resizes the root rectangle to the length.
    void SetLength(int frames);
    project::TimeFormat DisplayTimeFormat() const;
    void SetDisplayTimeFormat(project::TimeFormat format);
    double FrameRate() const;
    void SetFrameRate(double frameRate);
    // The viewport is shaded outside [from, to] while both are 0 or more.
    void SetShadedRange(int from, int to);
    bool IsActive() const;
    void SetActive(bool active);

    SnapState& StartSnapFlags();
    SnapState& EndSnapFlags();
    void ShowStartSnap(int flags, int frame);
    void ShowEndSnap(int flags, int frame);

    void StackItems(const QList<QGraphicsItem*>& items, int direction);
    // Clamped to [0, Length()].
    QPair<int, int> VisibleFrameRange() const;
    bool IsEmptyAt(QMouseEvent* event) const;

signals:
    void SignalScrolledX(int x);
    void SignalScrolledY(int y);
    void SignalObjectStartSnap(int gpxViewType, QPoint globalPt = QPoint());
    void SignalObjectEndSnap(int gpxViewType, QPoint globalPt = QPoint());

public slots:
    // Set without echo: no SignalScrolledX / SignalScrolledY follows.
    void SlotScrollX(int x);
    void SlotScrollY(int y);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPoint SnapPoint(int frame) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
