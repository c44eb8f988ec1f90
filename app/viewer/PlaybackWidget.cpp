/*
 * Builds the transport strip and runs playback for the object its controller stands for. User
 * moves set the trimmer, go from there to the controller, and come back as a display refresh;
 * changes made elsewhere arrive through the controller's call of UpdateDisplay. Forward play is
 * the document's playback engine at work, while backward play is a timer here that steps the
 * playhead. Until a sequence or composition has been set there is no controller, and the slots do
 * nothing.
 */
#include <viewer/PlaybackWidget.h>

#include <common/document/OxelDocument.h>
#include <common/lanes/HandOver.h>
#include <kit/Button.h>
#include <kit/FrameTimeEdit.h>
#include <kit/Placard.h>
#include <kit/PopLayout.h>
#include <kit/ShortcutsController.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <kit/UiTheme.h>

#include <glaro/Glaro.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace oxel::ui::viewer {

namespace {

// More than a picture: the icon in place also tells OnPlaybackFinished whether a playback still
// has to be wound up.
const char* const kPlayIcon = ":/Icons/16/play.png";
const char* const kStopIcon = ":/Icons/16/control-stop-square.png";
// The longest Play waits for the panes' first pictures before the clock starts without them: a
// 2160-line clip's three on a loaded machine take some 200 ms, a heavy shot's more.
constexpr int kClockHoldMs = 1500;

// A time display in its plate.
common::FrameTimeEdit* Display(QWidget* parent) {
    // Made without a parent: adding it to the plate's layout makes the plate its parent. The
    // constructor relies on this when it lays out the plates through parentWidget().
    auto* display = new common::FrameTimeEdit;
    display->setFont(HeadingFont(10));
    display->SetBorderSides(4);
    display->setFixedHeight(16);
    display->setReadOnly(true);
    display->setAlignment(Qt::AlignHCenter);
    display->setFocusPolicy(Qt::NoFocus);
    auto* plate = new common::Placard(3, parent);
    plate->setMaximumSize(100, 23);
    plate->setMinimumSize(0, 0);
    auto* layout = new QHBoxLayout(plate);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(display, 0, Qt::AlignHCenter);
    return display;
}

common::Button* PointButton(const QString& text, QWidget* parent) {
    auto* button = new common::Button(text, QPixmap(), 0x200, 23, 2, QColor(64, 64, 64, 255), parent);
    button->setFixedWidth(25);
    button->setFont(HeadingFont(10));
    // Setting the fixed width also set the minimum width to 25. This lifts the minimum again, so
    // the button may shrink in a narrow strip but not grow past 25.
    button->setMinimumSize(0, 0);
    return button;
}

common::ToolButton* TransportButton(const char* icon, bool repeat, QWidget* parent) {
    auto* button = new common::ToolButton(QIcon(QString::fromLatin1(icon)), 0, parent);
    button->SetBorderSides(2);
    button->setMinimumSize(0, 0);
    // With repeat on, holding the button down keeps sending clicked, so the frame steps go on
    // until release.
    button->setAutoRepeat(repeat);
    return button;
}

vimra::PlaybackEnginePtr EngineOf(const common::OxelDocumentPtr& document) {
    const auto& vimra = document ? document->GetVimra() : nullptr;
    return vimra ? vimra->Playback() : nullptr;
}

} // namespace

// Shared between the strip and the end-of-playback callback, so it can outlive the strip. The
// callback then finds a null widget instead of a dangling pointer.
struct PlaybackWidget::Token {
    QPointer<PlaybackWidget> widget;
};

PlaybackWidget::PlaybackWidget(QWidget* parent)
    // Space and the transport keys (j, k, l) stay with the timeline the viewer shows, which sends
    // them here: its keys are on whenever the viewer's are, and one key bound twice would do nothing.
    : QWidget(parent), m_clock([] { return std::chrono::steady_clock::now().time_since_epoch(); }),
      m_token(std::make_shared<Token>()) {
    m_token->widget = this;
    // Qt's default coarse timer may be some 5% off, which is 2 ms on a 40 ms frame.
    m_reverse.setTimerType(Qt::PreciseTimer);
    connect(&m_reverse, &QTimer::timeout, this, &PlaybackWidget::SlotReverseTick);
    // Counts as a stop just now, so Play is also ignored for the first half second of the strip's
    // life.
    m_lastStop = m_clock();
    m_clockHold.setSingleShot(true);
    // The engine is looked up when the timer fires, since the strip may show another object by
    // then. A clock that is no longer held is left alone.
    connect(&m_clockHold, &QTimer::timeout, this, [this] {
        const vimra::PlaybackEnginePtr engine = m_controller ? EngineOf(m_controller->Document()) : nullptr;
        if (engine && engine->IsClockHeld())
            engine->StartClock();
    });
    m_current = Display(this);
    m_in = PointButton(tr("In"), this);
    connect(m_in, &QPushButton::clicked, this, &PlaybackWidget::SlotSetInValue);
    m_out = PointButton(tr("Out"), this);
    connect(m_out, &QPushButton::clicked, this, &PlaybackWidget::SlotSetOutValue);
    m_start = TransportButton(":/Icons/16/control_stop_180.png", false, this);
    connect(m_start, &QPushButton::clicked, this, &PlaybackWidget::SlotMovePlayheadToStart);
    m_backward = TransportButton(":/Icons/16/frame_previous.png", true, this);
    connect(m_backward, &QPushButton::clicked, this, &PlaybackWidget::SlotStepBackward);
    m_forward = TransportButton(":/Icons/16/frame_next.png", true, this);
    connect(m_forward, &QPushButton::clicked, this, &PlaybackWidget::SlotStepForward);
    m_play = TransportButton(kPlayIcon, false, this);
    m_playIcon = QString::fromLatin1(kPlayIcon);
    connect(m_play, &QPushButton::clicked, this, &PlaybackWidget::SlotPlayPause);
    m_trimmer = new common::TrimmerWidget(this);
    connect(m_trimmer, &common::TrimmerWidget::SignalValueChanged, this,
            &PlaybackWidget::SlotTrimmerValueChanged);
    m_length = Display(this);
    // Connected after the buttons' own slots. Qt calls slots in the order of connection, so the
    // click has already taken effect when SignalUsedByMouse goes out.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_in, m_out, m_start, m_backward, m_forward, m_play})
        connect(button, &QAbstractButton::clicked, this, &PlaybackWidget::SignalUsedByMouse);
    connect(m_trimmer, &common::TrimmerWidget::SignalValueChanged, this, [this](int32_t notifyChangedType) {
        // 1: the drag's release.
        if (notifyChangedType == 1)
            emit SignalUsedByMouse();
    });

    auto* layout = new common::PopLayout(QMargins(0, 0, 0, 0), 0, this);
    layout->setSpacing(0);
    // This list sets the order on screen, from the current time to the length. The two displays go
    // in as their plates.
    for (QWidget* item :
         std::initializer_list<QWidget*>{m_current->parentWidget(), m_in, m_out, m_start, m_backward,
                                         m_forward, m_play, m_trimmer, m_length->parentWidget()})
        layout->addWidget(item);
    m_current->installEventFilter(this);
    m_length->installEventFilter(this);
}

PlaybackWidget::~PlaybackWidget() {
    // A late end of playback finds no strip.
    m_token->widget = nullptr;
}

// The last stop is taken anew from the new clock, because times of two clocks cannot be
// subtracted. With the old stop kept, a clock that begins at zero could give a negative
// difference, and SlotPlayPause would ignore Play.
void PlaybackWidget::SetClock(Stopwatch::Clock clock) {
    m_clock = std::move(clock);
    m_lastStop = m_clock();
}

// Keeps mouse moves from the two time displays, so dragging over them does nothing. The event is
// accepted as well, so that it does not travel on to the parent widgets.
bool PlaybackWidget::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_current || watched == m_length) && event->type() == QEvent::MouseMove) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlaybackWidget::SetSequence(const sequence::SequenceModelPtr& model) {
    // Has to come before the controller is replaced: stopping scrolls to the playhead through the
    // controller that was being played.
    StopPlayingBackwards();
    m_controller = std::make_shared<SequencePlaybackController>(model, this);
    UpdateDisplay(common::DataFieldNone);
}

// A kind other than Composition or Layer makes no new controller, and the one in place stays.
void PlaybackWidget::SetComposition(const composition::CompositionModelPtr& model, ViewModelType kind) {
    StopPlayingBackwards();
    if (kind == ViewModelType::Composition)
        m_controller = std::make_shared<CompositionPlaybackController>(model, this);
    else if (kind == ViewModelType::Layer)
        m_controller = std::make_shared<LayerPlaybackController>(model, this);
    UpdateDisplay(common::DataFieldNone);
    // Comes after the full refresh, which gives the trimmer a layer's in and out points of -1. For
    // a layer this call replaces them with the layer's whole range. SetLayer keeps the same order.
    ApplyKindButtons();
}

void PlaybackWidget::SetLayer(const project::LayerPtr& layer) {
    if (!m_controller)
        return;
    m_controller->SetLayer(layer);
    ApplyKindButtons();
}

void PlaybackWidget::ApplyKindButtons() {
    if (!m_controller)
        return;
    if (m_controller->Kind() == ViewModelType::Composition) {
        m_in->show();
        m_out->show();
        m_play->show();
    } else if (m_controller->Kind() == ViewModelType::Layer) {
        m_in->hide();
        m_out->hide();
        m_play->hide();
        m_trimmer->SetInOutPoints(0, m_controller->FrameCount());
    }
}

// Needs a controller; the callers have tested for one. The position may run up to the frame count
// itself: with 100 frames, forward is still enabled at 99 and goes off at 100, in line with the
// limit in MoveTrimmerTo.
void PlaybackWidget::UpdatePositionAndSteps() {
    const int cti = m_controller->CurrentTimeIndicator();
    m_trimmer->SetPosition(cti);
    m_backward->setEnabled(cti >= 1);
    m_forward->setEnabled(cti < m_controller->FrameCount());
}

// Sequence and composition codes share their cases, so a caller may pass the sequence's code
// whatever the controller's kind, as the slots below do. Codes not listed change nothing.
void PlaybackWidget::UpdateDisplay(int field) {
    if (!m_controller)
        return;
    const AbstractPlaybackController& c = *m_controller;
    switch (field) {
    case common::DataFieldNone: // everything
        m_current->SetFrameRate(c.FrameRate());
        m_length->SetFrameRate(c.FrameRate());
        m_current->SetFrame(c.CurrentTimeIndicator());
        m_length->SetFrame(c.FrameCount());
        m_trimmer->SetMaximum(c.FrameCount());
        m_trimmer->SetInOutPoints(c.InPoint(), c.OutPoint());
        UpdatePositionAndSteps();
        break;
    case common::DataFieldSequenceInPoint:
    case common::DataFieldSequenceOutPoint:
    case common::DataFieldCompositionInPoint:
    case common::DataFieldCompositionOutPoint:
        m_trimmer->SetInOutPoints(c.InPoint(), c.OutPoint());
        break;
    case common::DataFieldSequenceCti:
    case common::DataFieldCompositionCti:
    case common::DataFieldSequenceViewerCti:
    case common::DataFieldViewerCti:
        m_current->SetFrame(c.CurrentTimeIndicator());
        UpdatePositionAndSteps();
        break;
    case common::DataFieldSequenceFrameRate:
    case common::DataFieldCompositionFrameRate:
        m_current->SetFrameRate(c.FrameRate());
        m_length->SetFrameRate(c.FrameRate());
        break;
    case common::DataFieldSequenceLength:
    case common::DataFieldCompositionDuration:
        m_trimmer->SetMaximum(c.FrameCount());
        m_length->SetFrame(c.FrameCount());
        m_trimmer->SetInOutPoints(c.InPoint(), c.OutPoint());
        m_trimmer->SetPosition(c.CurrentTimeIndicator());
        break;
    case common::DataFieldLayerStart:
    case common::DataFieldLayerEnd:
        m_current->SetFrame(c.CurrentTimeIndicator());
        m_length->SetFrame(c.FrameCount());
        m_trimmer->SetMaximum(c.FrameCount());
        // The layer controller has no points of its own and would answer -1, so its full range is
        // given instead.
        m_trimmer->SetInOutPoints(0, c.FrameCount());
        UpdatePositionAndSteps();
        break;
    default:
        break;
    }
}

void PlaybackWidget::MoveTrimmerTo(int frame) {
    // The inner max keeps the upper limit from falling below the lower one, for which std::clamp
    // is undefined. A layer whose start and end are equal has a frame count of -1.
    m_trimmer->SetPosition(std::clamp(frame, 0, std::max(0, m_controller->FrameCount())));
}

void PlaybackWidget::SlotMovePlayheadToStart() {
    if (!m_controller)
        return;
    MoveTrimmerTo(0);
    // The same path as a finished drag, with 1 as the mode for a release. The trimmer is set first
    // because the slot reads the new frame from it.
    SlotTrimmerValueChanged(1);
}

void PlaybackWidget::SlotStepBackward() {
    if (!m_controller)
        return;
    MoveTrimmerTo(m_controller->CurrentTimeIndicator() - 1);
    SlotTrimmerValueChanged(1);
}

void PlaybackWidget::SlotStepForward() {
    if (!m_controller)
        return;
    MoveTrimmerTo(m_controller->CurrentTimeIndicator() + 1);
    SlotTrimmerValueChanged(1);
}

// The trimmer's position is the value that counts here. The controller does not hear its own post,
// so the display has to be refreshed in this slot.
void PlaybackWidget::SlotTrimmerValueChanged(int32_t notifyChangedType) {
    if (!m_controller)
        return;
    m_controller->SetCurrentTimeIndicator(m_trimmer->Position(), notifyChangedType);
    UpdateDisplay(common::DataFieldSequenceCti);
}

void PlaybackWidget::SlotSetInValue() {
    if (!m_controller)
        return;
    const int in = m_controller->InPoint();
    const int out = m_controller->OutPoint();
    const int cti = m_controller->CurrentTimeIndicator();
    const int count = m_controller->FrameCount();
    int newIn = cti;
    int newOut = out;
    // The out point must stay behind the in point. With the playhead at 50 and out at 30, the
    // result is in 50 and out 51.
    if (out <= cti)
        newOut = cti + 1;
    // A playhead at or past the end marks the last frame: with 100 frames and the playhead at 100,
    // in becomes 99 and out 100.
    if (cti >= count) {
        newIn = count - 1;
        newOut = count;
    }
    if (newIn != in || newOut != out) {
        m_controller->SetInPoint(newIn);
        m_controller->SetOutPoint(newOut);
    }
    UpdateDisplay(common::DataFieldSequenceInPoint);
}

void PlaybackWidget::SlotSetOutValue() {
    if (!m_controller)
        return;
    const int in = m_controller->InPoint();
    const int out = m_controller->OutPoint();
    const int cti = m_controller->CurrentTimeIndicator();
    int newOut = cti;
    int newIn = in;
    // Mirrors SlotSetInValue: with the playhead at 10 and in at 20, the result is in 9 and out 10.
    if (in >= cti)
        newIn = cti - 1;
    // Also turns an in point of -1 into 0. With the playhead at 0 the range would be empty, so out
    // moves to 1 and one frame is left.
    if (newIn <= 0) {
        newIn = 0;
        if (newOut <= 0)
            newOut = 1;
    }
    if (newIn != in || newOut != out) {
        m_controller->SetInPoint(newIn);
        m_controller->SetOutPoint(newOut);
    }
    UpdateDisplay(common::DataFieldSequenceOutPoint);
}

void PlaybackWidget::SetPlayIcon(const QString& resource) {
    m_playIcon = resource;
    m_play->setIcon(QIcon(resource));
}

// The engine belongs to the document, so a playback of it that was not started by this strip
// counts too.
bool PlaybackWidget::IsPlaying() const {
    if (m_reverse.isActive())
        return true;
    const vimra::PlaybackEnginePtr engine = m_controller ? EngineOf(m_controller->Document()) : nullptr;
    return engine && engine->IsPlaying();
}

bool PlaybackWidget::IsPlayingBackwards() const {
    return m_reverse.isActive();
}

// Toggles: backward play is stopped first, then a running engine, and only when neither runs does
// a new playback start. DataFieldPlaybackStarting is posted before the engine is asked to play,
// and either DataFieldPlaybackStarted or DataFieldPlaybackStopped follows it, so listeners can
// undo what they prepared.
void PlaybackWidget::SlotPlayPause() {
    if (!m_controller)
        return;
    if (m_reverse.isActive()) {
        StopPlayingBackwards();
        return;
    }
    // Play is ignored for half a second after the last stop. A press 300 ms after it does nothing,
    // one after 500 ms goes through.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_lastStop).count() < 500)
        return;
    const common::OxelDocumentPtr document = m_controller->Document();
    const vimra::PlaybackEnginePtr engine = EngineOf(document);
    const std::shared_ptr<glaro::Glaro> glaro = document ? document->GetGlaro() : nullptr;
    if (!engine || !glaro)
        return;
    if (engine->IsPlaying()) {
        StopPlayback();
        return;
    }
    const ViewModelType kind = m_controller->Kind();
    if ((kind == ViewModelType::Sequence && engine->InitializedType() != vimra::PlaybackEngine::Sequence) ||
        (kind == ViewModelType::Composition &&
         engine->InitializedType() != vimra::PlaybackEngine::Composition))
        m_controller->InitializePlayback();
    m_controller->PostDataField(common::DataFieldPlaybackStarting, 1);
    if (kind == ViewModelType::Sequence)
        glaro->SetPlaybackMode(true);
    // The callback captures the token, not the strip, since the playback may end after the strip
    // is gone.
    const std::shared_ptr<Token> token = m_token;
    const vimra::PlaybackEngine::Err result = engine->Play(
        [token](void*) {
            // The engine calls from its audio thread: the strip is changed on its own, if it is
            // still there.
            common::HandOver(QCoreApplication::instance(), [token] {
                if (token->widget)
                    token->widget->OnPlaybackFinished();
            });
        },
        nullptr, -1, true);
    if (result != vimra::PlaybackEngine::Ok) {
        // Nothing plays: the strip stays stopped and the announcement is taken back.
        if (kind == ViewModelType::Sequence)
            glaro->SetPlaybackMode(false);
        m_controller->PostDataField(common::DataFieldPlaybackStopped, 1);
        return;
    }
    SetPlayIcon(QString::fromLatin1(kStopIcon));
    // Started only once the engine has accepted the playback. FinishPlayback stops it if the end
    // comes sooner.
    m_clockHold.start(kClockHoldMs);
    m_controller->PostDataField(common::DataFieldPlaybackStarted, 1);
}

// Ends play in either direction. An engine set up for Media is left running, as that playback is
// not one this strip starts.
void PlaybackWidget::StopPlayback() {
    if (!m_controller)
        return;
    StopPlayingBackwards();
    const common::OxelDocumentPtr document = m_controller->Document();
    const vimra::PlaybackEnginePtr engine = EngineOf(document);
    const std::shared_ptr<glaro::Glaro> glaro = document ? document->GetGlaro() : nullptr;
    if (!engine || !glaro)
        return;
    if (engine->InitializedType() == vimra::PlaybackEngine::Media || !engine->IsPlaying())
        return;
    engine->Stop();
    FinishPlayback();
}

// Shared by the user's stop and the engine's own end; needs a controller. The stop time and the
// icon are set before the notice goes out, so the strip already counts as stopped while listeners
// react to it.
void PlaybackWidget::FinishPlayback() {
    // A hold still pending belongs to the playback that has just ended.
    m_clockHold.stop();
    const common::OxelDocumentPtr document = m_controller->Document();
    if (m_controller->Kind() == ViewModelType::Sequence)
        if (const std::shared_ptr<glaro::Glaro> glaro = document ? document->GetGlaro() : nullptr)
            glaro->SetPlaybackMode(false);
    m_lastStop = m_clock();
    SetPlayIcon(QString::fromLatin1(kPlayIcon));
    m_controller->PostDataField(common::DataFieldPlaybackStopped, 1);
    m_controller->ScrollToPlayhead();
    // Hearing the stop, the viewer puts the playhead on the clock's last frame, inside this strip's
    // own notice, which the strip does not hear: the time it shows is read back here.
    UpdateDisplay(common::DataFieldSequenceCti);
}

// After StopPlayback the icon is back to play, so a notice that comes in afterwards is ignored.
// Otherwise the stop would be announced twice and the half-second wait would begin again.
void PlaybackWidget::OnPlaybackFinished() {
    // A stop by the user got there first.
    if (m_controller && m_playIcon != QLatin1String(kPlayIcon))
        FinishPlayback();
}

void PlaybackWidget::SlotPlayBackwards() {
    if (!m_controller || m_controller->Kind() == ViewModelType::Layer || m_reverse.isActive())
        return;
    // Forward play has to end before the playhead is read, because ending it can move the playhead
    // to the clock's last frame. Backward play then starts from there.
    StopPlayback();
    if (m_controller->CurrentTimeIndicator() <= 0)
        return;
    const double rate = m_controller->FrameRate();
    m_reverseFrom = m_controller->CurrentTimeIndicator();
    m_reverseClock.start();
    // One tick a frame: 25 frames a second give 40 ms, 60 give 17. The lower limit of 1 ms catches
    // rates so high that the interval would round to 0, and an unusable rate falls back to 40 ms.
    m_reverse.start(rate > 0.0 ? std::max(1, int(std::lround(1000.0 / rate))) : 40);
    SetPlayIcon(QString::fromLatin1(kStopIcon));
}

void PlaybackWidget::SlotPause() {
    StopPlayback();
}

void PlaybackWidget::SlotPlayForwards() {
    if (!m_controller)
        return;
    // Must come first: with backward play active IsPlaying is true, and forward play would not
    // start. Unlike SlotPlayPause, this slot leaves a playback already running forwards alone.
    StopPlayingBackwards();
    if (!IsPlaying())
        SlotPlayPause();
}

void PlaybackWidget::SlotReverseTick() {
    if (!m_controller || m_controller->CurrentTimeIndicator() <= 0) {
        StopPlayingBackwards();
        return;
    }
    const double rate = m_controller->FrameRate() > 0.0 ? m_controller->FrameRate() : 25.0;
    // The frame comes from the time elapsed, not from the number of ticks, so late ticks skip
    // frames and do not slow the play. From frame 100 at 25 frames a second, 200 ms give 100 - 5 =
    // 95.
    const int due = m_reverseFrom - int(std::floor(double(m_reverseClock.elapsed()) * rate / 1000.0));
    // A tick that comes before the next frame is due moves nothing, and the playhead is never
    // pushed forwards.
    if (due < m_controller->CurrentTimeIndicator()) {
        MoveTrimmerTo(std::max(0, due));
        SlotTrimmerValueChanged(1);
    }
    // Ends on the tick that reaches frame 0, so the play icon returns without waiting for another.
    if (m_controller->CurrentTimeIndicator() <= 0)
        StopPlayingBackwards();
}

// Does nothing when backward play is off, so callers need not ask first. The last stop time stays
// as it was, so forward play may follow at once.
void PlaybackWidget::StopPlayingBackwards() {
    if (!m_reverse.isActive())
        return;
    m_reverse.stop();
    SetPlayIcon(QString::fromLatin1(kPlayIcon));
    m_controller->ScrollToPlayhead();
}

// Entry for the transport keys the timeline forwards. Ids that are not transport commands are
// ignored.
void PlaybackWidget::SlotShortcutTriggered(int id) {
    switch (id) {
    case common::ShortcutPlayForwardsOrPause:
        SlotPlayPause();
        break;
    case common::ShortcutPlayBackwards:
        SlotPlayBackwards();
        break;
    case common::ShortcutPause:
        SlotPause();
        break;
    case common::ShortcutPlayForwards:
        SlotPlayForwards();
        break;
    default:
        break;
    }
}

} // namespace oxel::ui::viewer
