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

class PlayheadWidget : public QWidget {
public:
    explicit PlayheadWidget(PlayheadOverlayWidget* overlay);
    ~PlayheadWidget() override;
    PlayheadWidget(const PlayheadWidget&) = delete;
    PlayheadWidget& operator=(const PlayheadWidget&) = delete;

    LORVEX_APP_API int Frame() const;
    // Places the head on the frame at the overlay's zoom and scroll.
    void SetFrame(int frame);
    LORVEX_APP_API bool IsSnapping() const;
    LORVEX_APP_API void SetSnapping(bool snapping);
    LORVEX_APP_API bool IsHover() const;
    LORVEX_APP_API void SetHover(bool hover);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class PlayheadOverlayWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit PlayheadOverlayWidget(QWidget* parent = nullptr);
    LORVEX_APP_API ~PlayheadOverlayWidget() override;
    LORVEX_APP_API PlayheadOverlayWidget(const PlayheadOverlayWidget&) = delete;
    PlayheadOverlayWidget& operator=(const PlayheadOverlayWidget&) = delete;

    LORVEX_APP_API PlayheadWidget* Playhead() const;
    int ScrollX() const;
    LORVEX_APP_API double Scale() const;
    LORVEX_APP_API void SetPlayheadFrame(int frame);

public slots:
    LORVEX_APP_API void SlotScrollX(int x);
    LORVEX_APP_API void SlotSetScale(double s);
    LORVEX_APP_API void SlotSetPlayheadTime(oxel::project::FrameNumber t);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
