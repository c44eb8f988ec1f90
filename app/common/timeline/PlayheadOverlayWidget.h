#pragma once
// The playhead of a timeline panel: one line with a head across the time bar and every view of
// the panel. The overlay lies transparent over them (mouse events pass through to the views) and
// moves the playhead widget with the frame, the zoom and the horizontal scroll.

#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class PlayheadOverlayWidget;

class LORVEX_APP_API PlayheadWidget : public QWidget {
public:
    explicit PlayheadWidget(PlayheadOverlayWidget* overlay);
    ~PlayheadWidget() override;
    PlayheadWidget(const PlayheadWidget&) = delete;
    PlayheadWidget& operator=(const PlayheadWidget&) = delete;

    int Frame() const;
    // Places the head on the frame at the overlay's zoom and scroll.
    void SetFrame(int frame);
    bool IsSnapping() const;
    void SetSnapping(bool snapping);
    bool IsHover() const;
    void SetHover(bool hover);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API PlayheadOverlayWidget : public QWidget {
    Q_OBJECT

public:
    explicit PlayheadOverlayWidget(QWidget* parent = nullptr);
    ~PlayheadOverlayWidget() override;
    PlayheadOverlayWidget(const PlayheadOverlayWidget&) = delete;
    PlayheadOverlayWidget& operator=(const PlayheadOverlayWidget&) = delete;

    PlayheadWidget* Playhead() const;
    int ScrollX() const;
    double Scale() const;
    void SetPlayheadFrame(int frame);

public slots:
    void SlotScrollX(int x);
    void SlotSetScale(double s);
    void SlotSetPlayheadTime(oxel::project::FrameNumber t);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
