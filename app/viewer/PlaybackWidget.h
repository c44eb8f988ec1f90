#pragma once
// The transport strip under a viewer's picture: the current frame and the length, In and Out, go to
// start, single steps, play/pause and the trimmer. It drives the shown object's time through a
// playback controller and starts and stops real-time playback on the playback engine (the render
// engine goes into playback mode for the editor sequence). The end of playback, which the engine
// reports from its audio thread, is handled on the GUI thread, and not at all once the strip is gone.
// Playing backwards has no sound: a timer of the frame rate moves the playhead back to the start.

#include <settings/LorvexAppApi.h>
#include <viewer/PlaybackControllers.h>
#include <viewer/Stopwatch.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <project/AbstractLayer.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace oxel::ui::common {
class Button;
class FrameTimeEdit;
class ToolButton;
class TrimmerWidget;
} // namespace oxel::ui::common

namespace oxel::ui::viewer {

class PlaybackWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit PlaybackWidget(QWidget* parent = nullptr);
    LORVEX_APP_API ~PlaybackWidget() override;

    void SetSequence(const sequence::SequenceModelPtr& model);
    // kind 1 a composite shot, 2 one of its layers.
    LORVEX_APP_API void SetComposition(const composition::CompositionModelPtr& model, ViewModelType kind);
    LORVEX_APP_API void SetLayer(const project::LayerPtr& layer);
    // Refreshes what a notification's field concerns (1000: everything).
    void UpdateDisplay(int field);
    void StopPlayback();
    const std::vector<int>& ShortcutIds() const { return m_shortcutIds; }
    const AbstractPlaybackControllerPtr& Controller() const { return m_controller; }
    // Forwards with sound, or backwards.
    LORVEX_APP_API bool IsPlaying() const;
    LORVEX_APP_API bool IsPlayingBackwards() const;

    common::FrameTimeEdit* CurrentDisplay() const { return m_current; }
    common::FrameTimeEdit* LengthDisplay() const { return m_length; }
    common::Button* InButton() const { return m_in; }
    common::Button* OutButton() const { return m_out; }
    common::ToolButton* StartButton() const { return m_start; }
    common::ToolButton* BackwardButton() const { return m_backward; }
    common::ToolButton* ForwardButton() const { return m_forward; }
    common::ToolButton* PlayButton() const { return m_play; }
    common::TrimmerWidget* Trimmer() const { return m_trimmer; }
    // ":/Icons/16/play.png" or the stop icon, as the play button shows it.
    const QString& PlayIcon() const { return m_playIcon; }

    // The time source of the guard after a stop; tests give their own.
    LORVEX_APP_API void SetClock(Stopwatch::Clock clock);

    // The end of playback that the engine reported, on the GUI thread.
    void OnPlaybackFinished();

signals:
    // A person used one of the strip's buttons or its trimmer with the mouse (after its own work).
    void SignalUsedByMouse();

public slots:
    LORVEX_APP_API void SlotShortcutTriggered(int id);
    void SlotPlayPause();
    void SlotPlayBackwards();
    void SlotPause();
    void SlotPlayForwards();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlotTrimmerValueChanged(int32_t notifyChangedType);
    void SlotSetInValue();
    void SlotSetOutValue();
    void SlotMovePlayheadToStart();
    void SlotStepBackward();
    void SlotStepForward();
    void SlotReverseTick();

private:
    void ApplyKindButtons();
    void MoveTrimmerTo(int frame);
    void UpdatePositionAndSteps();
    void SetPlayIcon(const QString& resource);
    // What a stop leaves behind, whether the user stopped or the engine reached the end.
    void FinishPlayback();
    void StopPlayingBackwards();

    AbstractPlaybackControllerPtr m_controller;
    std::vector<int> m_shortcutIds;
    common::FrameTimeEdit* m_current = nullptr;
    common::Button* m_in = nullptr;
    common::Button* m_out = nullptr;
    common::ToolButton* m_start = nullptr;
    common::ToolButton* m_backward = nullptr;
    common::ToolButton* m_forward = nullptr;
    common::ToolButton* m_play = nullptr;
    common::TrimmerWidget* m_trimmer = nullptr;
    common::FrameTimeEdit* m_length = nullptr;
    Stopwatch::Clock m_clock;
    std::chrono::nanoseconds m_lastStop{0};
    QString m_playIcon;
    QTimer m_reverse;
    // Play holds the engine's clock until the panes have their first pictures (they start it);
    // a pane that never does (its lane lost, nothing painted) does not keep the sound from starting.
    QTimer m_clockHold;
    // Backwards playback keeps to the clock: a frame that takes longer to show is skipped past.
    QElapsedTimer m_reverseClock;
    int m_reverseFrom = 0;
    struct Token;
    std::shared_ptr<Token> m_token;
};

} // namespace oxel::ui::viewer
