#pragma once
// What the two timeline panels share: the zoom model that turns the scale slider's 0 to 1
// position into the horizontal scale of every view of the panel, the timeline's keyboard actions,
// Ctrl + wheel zooming, and the previous/next edit-point commands whose meaning each panel gives.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::common {

class AbstractTimebarGpxView;
class ScaleControlWidget;
class ShortcutsController;

class LORVEX_APP_API AbstractTimelinePanel : public QWidget {
    Q_OBJECT

public:
    explicit AbstractTimelinePanel(QWidget* parent = nullptr);
    ~AbstractTimelinePanel() override;

    AbstractTimebarGpxView* Timebar() const;
    void SetTimebar(AbstractTimebarGpxView* view);
    ScaleControlWidget* ScaleControl() const;
    void SetScaleControl(ScaleControlWidget* widget);
    QList<QAction*> Actions() const;

    int ViewWidth() const;
    // An unchanged width does nothing.
    void SetViewWidth(int pixels);
    int TimelineWidth() const;
    // Always recomputes the scale.
    void SetTimelineWidth(int pixels);
    double ZoomPosition() const;
    // The position eases from the scale that fits the timeline into the view (0) to 40 pixels
    // per frame (1). Always a finite, positive number.
    double Scale() const;

    // After the time bar and the scale control are set.
    void CreateTimelineActions(ShortcutsController* shortcuts, const kcore::KtID& contextId);

    virtual void GoToNextEditPoint() = 0;
    virtual void GoToPreviousEditPoint() = 0;

signals:
    void SignalScrolledX(int x);
    void SignalScaled(double scale);

public slots:
    void SlotScrollX(int x);
    void SlotSetScale(double position);
    void SlotPrevEditPoint();
    void SlotNextEditPoint();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
