#pragma once
// The picture area of the media panel: the asset that is current in the media tree as a still, a
// frame of its video, the waveform of a file that has sound only, or the offline symbol. Video and
// sound assets carry a trimmer (in and out points, a scrubber) and a play button: the in and out
// handles are dragged on the picture (frame by frame with Ctrl or the right button), the panel's
// keyboard actions step the scrubber and set the points, each change of a point is one undo step,
// the trimmed asset can be dragged out onto a timeline, and play and stop go through the playback
// engine the program shares. Pictures and waveforms are made on the widget's own worker thread;
// at most one request is outstanding, and an answer for an asset that is no longer shown is
// dropped. GUI thread only.

#include <media/MediaModel.h>
#include <media/MediaTreeWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/CommonModel.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;

namespace oxel::ui::common {
class ToolButton;
class TrimmerWidget;
} // namespace oxel::ui::common

namespace oxel::ui::media {

class PreviewPlayback;

enum class PreviewKind : int { None = 0, Image = 1, Video = 2, Audio = 3, Offline = 4 };

class LORVEX_APP_API AssetPreviewWidget : public QWidget, public MediaModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::media::MediaModelObserver)

public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    // Moves the pointer to a point of the screen.
    using PointerMover = std::function<void(const QPoint&)>;

    AssetPreviewWidget(const MediaModelPtr& model, QWidget* parent = nullptr);
    // Stops the engine when it plays this preview's asset; the worker drops its tasks first.
    ~AssetPreviewWidget() override;

    // Shows the asset; a null identifier, or one the project does not hold, shows nothing.
    void SetAsset(const kcore::KtID& id);
    // Stops a playback of a media asset (the viewer's playbacks are left alone).
    void StopPlayback();

    // Seams: the engine, the clock of the click guard and of the frame requests, the pointer.
    void SetPlayback(std::shared_ptr<PreviewPlayback> playback);
    void SetClock(Clock clock);
    void SetPointerMover(PointerMover mover);

    // --- what the preview shows ------------------------------------------------------------------------
    PreviewKind Kind() const;
    kcore::KtID AssetID() const;
    int InFrame() const;
    int OutFrame() const;
    int Duration() const;
    int FrameCount() const;
    bool HandlesShown() const;
    bool IsFramePending() const;
    bool IsFineMode() const;
    int ActiveHandle() const;
    int WaveformStyle() const;
    double PixelsPerFrame() const;
    float Scale() const;
    QSize DisplaySize() const;
    QSize AreaSize() const;
    // The handles' places on the track and their hit rectangles, as the next paint draws them.
    int InX() const;
    int OutX() const;
    QRect InHandleRect() const;
    QRect OutHandleRect() const;
    QPoint ScreenCentre() const;
    // The text of the box over the picture: the name, or the dragged point and the duration.
    QString OverlayText() const;
    // Where the box is drawn, and its text as drawn (elided in the middle when the area is narrow).
    QRect OverlayBox(QString* shownText = nullptr) const;
    const QImage& CurrentImage() const;
    const QImage& WaveformImage() const;
    const QImage& PlaceholderImage() const;
    bool IsPlaybackTimerActive() const;
    common::TrimmerWidget* Trimmer() const;
    common::ToolButton* PlayButton() const;
    QMenu* StyleMenu() const;
    // The frame under an offset from the handle track's start: nearest, halves away from zero.
    int FrameAtX(int x) const;

    using MediaModelObserver::OnDataChanged;
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;

signals:
    // A picture or waveform from the worker; request tells answers for earlier requests apart.
    void SignalFrameExtracted(int loadErr, int getFrameErr, QImage frame, quint64 request);

public slots:
    void SlotTrimmerEditingStarted();
    void SlotTrimmerValueChanged(int32_t notifyChangedType);
    void SlotRequestFrame(int frame);
    void SlotDisplayFrame(int loadErr, int getFrameErr, QImage frame);
    void SlotSliderMouseReleased();
    void SlotSliderMousePressed();
    void SlotPlayPause();
    void SlotPlaybackUpdate();
    void SlotSetInAction();
    void SlotSetOutAction();
    void SlotMoveLScrub();
    void SlotMoveRScrub();
    void SlotJumpLScrub();
    void SlotJumpRScrub();
    void SlotStartScrub();
    void SlotEndScrub();
    void SlotPreviewStyleList();
    void SlotPreviewStyleComposite();
    void SlotPreviewStyleRMS();
    void StartDrag();
    void SlotSlowDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void SlotFrameArrived(int loadErr, int getFrameErr, QImage frame, quint64 request);

private:
    void BuildStyleMenu();
    void ResetPreview(int width, int height);
    void UpdateAreaSize(int width, int height);
    void UpdateHandleScale();
    void UpdateDisplayScale();
    void UpdateHandlePositions();
    void MakePlaceholderImage();
    void LoadInOutPoints();
    void SetupTrimmer();
    void UpdateDuration();
    void ShowHandleFrame(int frame);
    void CommitInPoint();
    void CommitOutPoint();
    void RememberPosition();
    // The scrubber's new place, clamped to the clip's frames; nothing without a clip.
    void MoveScrubberTo(int position);
    void InitializeEngine();
    void EnterFineMode();
    void SetWaveformStyle(int style);
    void OnPlaybackFinished();
    void MovePointer(const QPoint& global);
    bool IsTrimmable() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
