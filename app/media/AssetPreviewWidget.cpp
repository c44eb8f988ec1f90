// The thread library first: a header of it names a member "emit", which Qt's headers define away.
#include <media/MediaActiveObject.h>

#include <media/AssetPreviewWidget.h>

#include <media/AssetPreviewItem.h>
#include <media/MediaTransfer.h>
#include <media/PreviewPlayback.h>
#include <media/SetDataCmd.h>

#include <common/document/RelinkAsset.h>
#include <common/lanes/HandOver.h>
#include <kit/ModalRunners.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>

#include <kit/UiTheme.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/ImageAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/TimeCode.h>

#include <media/KtMediaTypes.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <limits>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// Pixel positions of frames count from this offset, so mouse coordinates have it subtracted before
// they are turned into frames.
constexpr int kTrackLeft = 5; // the handle track starts this far right of the widget's edge
constexpr int kTrimmerHeight = 25;
// A click on the play button this soon after a stop is ignored.
constexpr int kClickGuardMs = 500;
constexpr int kPlaybackUpdateMs = 30;
// In fine mode a handle moves by one frame at most per interval of this length.
constexpr int kFineStepMs = 500;

const QColor kRangeColor(64, 127, 255);
const QColor kTabOutline(98, 147, 248);
const QColor kTabDragged(112, 159, 255);
const QColor kPlaceholderOutline(153, 153, 153);

// Counts from the first call, so the values mean something only as differences from each other.
std::int64_t MonotonicMs() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QString TimeText(int frame, double rate) {
    return QString::fromStdString(project::TimeCode::FromFrame(frame, rate).ToString());
}

} // namespace

// The engine calls back on its own thread, possibly after the widget is gone: the callback only
// queues a call that finds the widget, if it still exists, on the GUI thread.
struct PlaybackToken {
    // Emptied by the widget's destructor, so a finish notice that is delivered later finds nothing
    // to call.
    QPointer<AssetPreviewWidget> widget;
};

// State shared by the three flows of the widget: selection (SetAsset), pictures (SlotRequestFrame
// out, SlotFrameArrived back) and trimming (the mouse handlers). Frames are the truth for the trim
// range; the pixel positions and handle rectangles are derived from them and are recomputed before
// they are used for hit tests or painting.
struct AssetPreviewWidget::Private {
    MediaModelPtr model;
    std::unique_ptr<MediaActiveObject> worker;
    std::unique_ptr<AssetPreviewItem> item;
    std::shared_ptr<PreviewPlayback> playback;
    std::shared_ptr<PlaybackToken> token = std::make_shared<PlaybackToken>();
    Clock clock = MonotonicMs;
    PointerMover pointerMover = [](const QPoint& global) { QCursor::setPos(global); };

    PreviewKind kind = PreviewKind::None;
    kcore::KtID assetID;
    // The asset whose playback was started here. It differs from assetID once another asset is
    // selected while the first still plays.
    kcore::KtID playedAsset;
    // Counts the selections: answers to an earlier one are dropped.
    quint64 generation = 0;
    // Where the last press landed. It is set to (-1, -1) after a drag that nobody accepted, which
    // keeps mouse moves from starting another.
    QPoint pressPos;
    QPoint screenCentre;
    // 0 means that no handle is held, 1 the in handle, 2 the out handle.
    int activeHandle = 0;
    QTimer* slowDragTimer = nullptr;
    // One frame request at a time: while this is set, further ones are skipped, and
    // SlotDisplayFrame clears it when the answer comes.
    bool framePending = false;
    // A waveform is being drawn: scrubbing asks for it again and again until it arrives.
    bool waveformPending = false;
    // False while the asset plays or the scrubber is dragged. The mouse handlers for trimming do
    // nothing then.
    bool handlesShown = false;
    // The press landed beside both handles, so moving far enough drags the asset out instead of
    // trimming it.
    bool dragArmed = false;
    bool fineMode = false;
    bool suppressContextMenu = false;
    // Set by the slow timer and used up by the next mouse move, which may then step the handle
    // once.
    bool fineStepDue = false;
    // Offsets from the start of the track, not widget coordinates: kTrackLeft is added where the
    // range is drawn.
    int inX = 0;
    int outX = 0;
    // Distance from the handle's offset to the pointer at the press, used to put the pointer back
    // on the handle after fine mode.
    int grabOffset = 0;
    // Both ends belong to the range, so in and out may be equal and then describe a single frame.
    int inFrame = 0;
    int outFrame = 0;
    int duration = 0;
    // 0 when there are fewer than two frames, so code that divides by it has to check first.
    double pixelsPerFrame = 0.0;
    // 0 means that there is no picture to draw; paintEvent skips the picture then.
    float scale = 0.0f;
    // The picture's size after its pixels are made square, before it is scaled to the area.
    QSize displaySize;
    QSize areaSize;
    QRect inHandleRect;
    QRect outHandleRect;
    QImage currentImage;
    QImage placeholderImage;
    QImage waveformImage;
    QImage offlineImage{QStringLiteral(":/Icons/Special/offline_symbol.png")};
    QIcon playIcon{QStringLiteral(":/Icons/16/control.png")};
    QCursor rippleCursor;
    QCursor blankCursor;
    int waveformStyle = 0;
    std::unique_ptr<QMenu> styleMenu;
    QList<QAction*> styleActions;
    TrimmerWidget* trimmer = nullptr;
    ToolButton* playButton = nullptr;
    QTimer* playbackTimer = nullptr;
    std::int64_t lastStopTime = 0;
};

AssetPreviewWidget::AssetPreviewWidget(const MediaModelPtr& model, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    const OxelDocumentPtr document = model ? model->Document() : nullptr;
    m_d->worker = std::make_unique<MediaActiveObject>(document, 0);
    m_d->playback = DocumentPlayback(document);
    m_d->token->widget = this;
    const QPixmap ripple(QStringLiteral(":/Cursors/ripple_cursor.png"));
    m_d->rippleCursor = QCursor(ripple, ripple.width() / 2, ripple.height() / 2);
    m_d->styleMenu = std::make_unique<QMenu>();
    m_d->trimmer = new TrimmerWidget(this);
    // Counts as a stop, so the play button's click guard also covers the first moments of the
    // widget's life.
    m_d->lastStopTime = m_d->clock();
    // Fine mode parks the pointer here, away from the screen's edges, so that it has room to move
    // either way.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        m_d->screenCentre = QPoint(area.x() + area.width() / 2, area.y() + area.height() / 2);
    }

    m_d->playButton = new ToolButton(m_d->playIcon, 0, this);
    m_d->playButton->setFixedSize(40, kTrimmerHeight);
    connect(m_d->playButton, &QPushButton::clicked, this, &AssetPreviewWidget::SlotPlayPause);
    m_d->trimmer->setFixedHeight(kTrimmerHeight);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(5);
    row->addWidget(m_d->playButton);
    row->addWidget(m_d->trimmer);
    row->addSpacing(5);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Takes up the free height, which keeps the button and the trimmer at the bottom with the
    // picture area above them.
    column->addStretch();
    column->addLayout(row);

    BuildStyleMenu();

    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change when the pointer merely hovers over a handle.
    setMouseTracking(true);
    QPixmap blank(32, 32);
    blank.fill(Qt::transparent);
    // A fully transparent cursor: it hides the pointer while a handle is dragged and while fine
    // mode keeps moving it to the screen's centre.
    m_d->blankCursor = QCursor(blank, 16, 16);
    ResetPreview(width(), height());
    // The children lie outside the trimming area, so entering one has to take the handle cursor
    // off again; eventFilter does that.
    m_d->trimmer->installEventFilter(this);
    m_d->playButton->installEventFilter(this);

    m_d->slowDragTimer = new QTimer(this);
    connect(m_d->slowDragTimer, &QTimer::timeout, this, &AssetPreviewWidget::SlotSlowDrag);
    m_d->playbackTimer = new QTimer(this);
    connect(m_d->playbackTimer, &QTimer::timeout, this, &AssetPreviewWidget::SlotPlaybackUpdate);
    connect(m_d->trimmer, &TrimmerWidget::SignalEditingStarted, this,
            &AssetPreviewWidget::SlotTrimmerEditingStarted);
    connect(m_d->trimmer, &TrimmerWidget::SignalValueChanged, this,
            &AssetPreviewWidget::SlotTrimmerValueChanged);
    // Queued because the signal may be emitted on the worker's thread. It also means that a still,
    // answered inside the request, reaches SlotFrameArrived only after the current call has
    // returned to the event loop.
    connect(this, &AssetPreviewWidget::SignalFrameExtracted, this, &AssetPreviewWidget::SlotFrameArrived,
            Qt::QueuedConnection);
}

AssetPreviewWidget::~AssetPreviewWidget() {
    m_d->token->widget = nullptr;
    // The engine is shared, so it is stopped only when it plays media that this widget started or
    // shows. A sequence or another asset plays on.
    if (m_d->playback && m_d->playback->InitializedType() == PreviewPlayback::kMediaType) {
        const kcore::KtID playing = m_d->playback->InitializedObjectID();
        if (!playing.IsNull() && (playing == m_d->playedAsset || playing == m_d->assetID) &&
            m_d->playback->IsPlaying())
            m_d->playback->Stop();
    }
    // The worker's running task may still answer through this object: it goes first.
    m_d->worker.reset();
    // The item holds a reference to the worker but its destructor does not use it, so it can go
    // after the worker.
    m_d->item.reset();
    SetModel(nullptr);
}

void AssetPreviewWidget::SetPlayback(std::shared_ptr<PreviewPlayback> playback) {
    m_d->playback = std::move(playback);
}

void AssetPreviewWidget::SetClock(Clock clock) {
    m_d->clock = std::move(clock);
    // Times from the old clock cannot be compared with those of the new one, so the last stop is
    // taken again.
    m_d->lastStopTime = m_d->clock();
}

void AssetPreviewWidget::SetPointerMover(PointerMover mover) {
    m_d->pointerMover = std::move(mover);
}

// --- readers -------------------------------------------------------------------------------------

PreviewKind AssetPreviewWidget::Kind() const {
    return m_d->kind;
}
kcore::KtID AssetPreviewWidget::AssetID() const {
    return m_d->assetID;
}
int AssetPreviewWidget::InFrame() const {
    return m_d->inFrame;
}
int AssetPreviewWidget::OutFrame() const {
    return m_d->outFrame;
}
int AssetPreviewWidget::Duration() const {
    return m_d->duration;
}
int AssetPreviewWidget::FrameCount() const {
    return m_d->item ? m_d->item->FrameCount() : 0;
}
bool AssetPreviewWidget::HandlesShown() const {
    return m_d->handlesShown;
}
bool AssetPreviewWidget::IsFramePending() const {
    return m_d->framePending;
}
bool AssetPreviewWidget::IsFineMode() const {
    return m_d->fineMode;
}
int AssetPreviewWidget::ActiveHandle() const {
    return m_d->activeHandle;
}
int AssetPreviewWidget::WaveformStyle() const {
    return m_d->waveformStyle;
}
double AssetPreviewWidget::PixelsPerFrame() const {
    return m_d->pixelsPerFrame;
}
float AssetPreviewWidget::Scale() const {
    return m_d->scale;
}
QSize AssetPreviewWidget::DisplaySize() const {
    return m_d->displaySize;
}
QSize AssetPreviewWidget::AreaSize() const {
    return m_d->areaSize;
}
int AssetPreviewWidget::InX() const {
    return m_d->inX;
}
int AssetPreviewWidget::OutX() const {
    return m_d->outX;
}
QRect AssetPreviewWidget::InHandleRect() const {
    return m_d->inHandleRect;
}
QRect AssetPreviewWidget::OutHandleRect() const {
    return m_d->outHandleRect;
}
QPoint AssetPreviewWidget::ScreenCentre() const {
    return m_d->screenCentre;
}
const QImage& AssetPreviewWidget::CurrentImage() const {
    return m_d->currentImage;
}
const QImage& AssetPreviewWidget::WaveformImage() const {
    return m_d->waveformImage;
}
const QImage& AssetPreviewWidget::PlaceholderImage() const {
    return m_d->placeholderImage;
}
bool AssetPreviewWidget::IsPlaybackTimerActive() const {
    return m_d->playbackTimer->isActive();
}
TrimmerWidget* AssetPreviewWidget::Trimmer() const {
    return m_d->trimmer;
}
ToolButton* AssetPreviewWidget::PlayButton() const {
    return m_d->playButton;
}
QMenu* AssetPreviewWidget::StyleMenu() const {
    return m_d->styleMenu.get();
}

// While a handle is held the text shows that end and the resulting length; otherwise it is the
// asset's name.
QString AssetPreviewWidget::OverlayText() const {
    if (!m_d->item)
        return QString();
    const double rate = m_d->item->FrameRate();
    const QString blanks = QStringLiteral("   ");
    if (m_d->activeHandle == 1)
        return tr("In: ") + TimeText(m_d->inFrame, rate) + blanks + tr("Duration: ") +
               TimeText(m_d->duration, rate);
    if (m_d->activeHandle == 2)
        return tr("Out: ") + TimeText(m_d->outFrame, rate) + blanks + tr("New Duration: ") +
               TimeText(m_d->duration, rate);
    return m_d->item->Name();
}

// Centres the box over the picture and gives the text 10 pixels on either side. With an area of
// 500 and a text of 200, the box is 220 wide and starts at 140.
QRect AssetPreviewWidget::OverlayBox(QString* shownText) const {
    const QString text = OverlayText();
    const QFontMetrics metrics(HeadingFont(11));
    int boxWidth = metrics.horizontalAdvance(text) + 20;
    int x = (m_d->areaSize.width() - boxWidth) / 2;
    QString shown = text;
    // Too little room: the box is pinned at 15 and the text is shortened in the middle. With an
    // area of 200 and a text of 180, x would be 0, so the box becomes 150 wide and the text is cut
    // to 135.
    if (x < 15) {
        x = 15;
        boxWidth = m_d->areaSize.width() - 50;
        shown = metrics.elidedText(text, Qt::ElideMiddle, boxWidth - 15);
    }
    if (shownText != nullptr)
        *shownText = shown;
    return QRect(x, 10, boxWidth, 15);
}

int AssetPreviewWidget::FrameAtX(int x) const {
    // A single frame has no track to spread over: everything is frame 0.
    if (m_d->pixelsPerFrame <= 0.0)
        return 0;
    // Rounds to the nearest frame. At 4 pixels per frame, offset 101 gives 25.25 and so frame 25,
    // while offset 103 gives 25.75 and so frame 26.
    return static_cast<int>(std::lround(x / m_d->pixelsPerFrame));
}

// Only these kinds have a frame range, the handles, the trimmer and a play button. Code that reads
// the trim points relies on this check, because it also implies a media asset.
bool AssetPreviewWidget::IsTrimmable() const {
    return m_d->kind == PreviewKind::Video || m_d->kind == PreviewKind::Audio;
}

// --- selecting an asset --------------------------------------------------------------------------

void AssetPreviewWidget::SetAsset(const kcore::KtID& id) {
    // Raised before anything else, even when the selection is being cleared, so that no answer
    // still on its way is taken for the new selection.
    ++m_d->generation;
    // The new asset's first request goes out now, whatever the previous asset still waits for.
    m_d->framePending = false;
    m_d->waveformPending = false;
    project::AssetPtr asset;
    // A null ID, a widget without a project and an ID that the list does not find all end in the
    // same empty preview.
    if (!id.IsNull() && m_d->model && m_d->model->Project())
        asset = m_d->model->Project()->Assets().GetByID(id);
    if (!asset) {
        m_d->item.reset();
        ResetPreview(width(), height());
        update();
        return;
    }
    // Another asset's picture is never shown as this one's: only the same asset keeps it until its
    // new picture arrives.
    if (id != m_d->assetID)
        m_d->currentImage = QImage();
    // Set only after the comparison above, which needs the previous ID to tell a reload from a
    // change.
    m_d->assetID = id;
    // A fresh item has no request behind it, so its time limit cannot hold back the first frame
    // asked for below.
    m_d->item = std::make_unique<AssetPreviewItem>(asset, *m_d->worker);
    m_d->activeHandle = 0;
    m_d->kind = m_d->item->Kind();
    if (m_d->kind == PreviewKind::None)
        m_d->currentImage = m_d->placeholderImage;
    // Cleared even when the same asset is selected again, so an audio asset has its waveform drawn
    // anew.
    m_d->waveformImage = QImage();
    if (IsTrimmable())
        LoadInOutPoints();
    // Needs the trim points loaded above, and has to come before UpdateAreaSize, which looks at
    // whether the trimmer is hidden.
    SetupTrimmer();
    if (m_d->kind == PreviewKind::Image || IsTrimmable()) {
        // Returns to where this asset was last left. SetupTrimmer has just put the trimmer at 0,
        // so the position is applied after it.
        const int position = m_d->model->PreviewPosition(id);
        m_d->trimmer->SetPosition(position);
        SlotRequestFrame(position);
    }
    UpdateAreaSize(width(), height());
    // Pixels per frame depend on the area's width, so this follows UpdateAreaSize.
    if (IsTrimmable())
        UpdateHandleScale();
    update();
}

void AssetPreviewWidget::LoadInOutPoints() {
    const project::MediaAssetPtr media = m_d->item->GetMediaAsset();
    m_d->inFrame = media->TrimmerInPoint();
    m_d->outFrame = media->TrimmerOutPoint();
    // Only both ends at -1 count as unset. A clip of 100 frames then gets 0 to 99, and one without
    // frames gets 0 to 0.
    if (m_d->inFrame == -1 && m_d->outFrame == -1) {
        // Never set: the whole clip, written straight to the asset without an undo step.
        m_d->inFrame = 0;
        m_d->outFrame = std::max(0, m_d->item->FrameCount() - 1);
        media->SetTrimmerInPoint(m_d->inFrame);
        media->SetTrimmerOutPoint(m_d->outFrame);
    }
    UpdateDuration();
}

// Shows or hides the trimmer, the button and the handles together, then fits the trimmer to the
// clip. For kinds that cannot be trimmed it stops after hiding them.
void AssetPreviewWidget::SetupTrimmer() {
    const bool trimmable = IsTrimmable();
    m_d->handlesShown = trimmable;
    m_d->trimmer->setEnabled(trimmable);
    m_d->trimmer->setVisible(trimmable);
    m_d->playButton->setEnabled(trimmable);
    m_d->playButton->setVisible(trimmable);
    if (!trimmable)
        return;
    // Positions are frame numbers from 0, so 100 frames give a maximum of 99.
    m_d->trimmer->SetMaximum(std::max(0, m_d->item->FrameCount() - 1));
    m_d->trimmer->SetInOutPoints(m_d->inFrame, m_d->outFrame);
    m_d->trimmer->SetPosition(0);
}

// Brings the widget back to the state without an asset. It leaves the item alone: callers drop
// that themselves before they call.
void AssetPreviewWidget::ResetPreview(int width, int height) {
    m_d->assetID = kcore::KtID();
    m_d->kind = PreviewKind::None;
    m_d->activeHandle = 0;
    m_d->trimmer->setEnabled(false);
    m_d->trimmer->hide();
    m_d->playButton->setEnabled(false);
    m_d->playButton->hide();
    m_d->trimmer->SetInOutPoints(0, 0);
    m_d->trimmer->SetPosition(0);
    m_d->handlesShown = false;
    m_d->currentImage = m_d->placeholderImage;
    m_d->scale = 0.0f;
    // Comes after the trimmer is hidden, so that the area gets the trimmer's height as well.
    UpdateAreaSize(width, height);
}

void AssetPreviewWidget::UpdateAreaSize(int width, int height) {
    // Asks isHidden rather than isVisible, since a child of a window not yet shown is not visible
    // although it will take up its space.
    const int trimmer = m_d->trimmer->isHidden() ? 0 : m_d->trimmer->height();
    // Leaves 5 pixels free on the left and on the right.
    m_d->areaSize = QSize(width - 10, height - trimmer);
}

void AssetPreviewWidget::UpdateHandleScale() {
    const int count = m_d->item ? m_d->item->FrameCount() : 0;
    // The first frame sits on the first pixel and the last frame on the last. An area 401 wide
    // with 101 frames gives 400 / 100, that is 4 pixels per frame. One frame would divide by zero,
    // hence the 0.
    m_d->pixelsPerFrame = count > 1 ? (m_d->areaSize.width() - 1) / static_cast<double>(count - 1) : 0.0;
    UpdateHandlePositions();
}

void AssetPreviewWidget::UpdateDisplayScale() {
    if (m_d->currentImage.isNull() || !m_d->item) {
        m_d->displaySize = QSize();
        m_d->scale = 0.0f;
        return;
    }
    // Stretches the width by the pixel aspect ratio and leaves the height alone. A 720 x 576
    // picture with a ratio of 1.5 counts as 1080 x 576.
    const double par = project::AudioVideoSettings::PARValue(m_d->item->PixelAspectRatio());
    m_d->displaySize =
        QSize(static_cast<int>(std::ceil(m_d->currentImage.width() * par)), m_d->currentImage.height());
    // An empty size would be divided by below.
    if (m_d->displaySize.width() <= 0 || m_d->displaySize.height() <= 0) {
        m_d->scale = 0.0f;
        return;
    }
    const float sx = static_cast<float>(m_d->areaSize.width()) / static_cast<float>(m_d->displaySize.width());
    const float sy =
        static_cast<float>(m_d->areaSize.height()) / static_cast<float>(m_d->displaySize.height());
    // The smaller factor makes the whole picture fit. For 1080 x 576 in an area of 540 x 576 the
    // factors are 0.5 and 1, so 0.5 is used and the picture is drawn as 540 x 288.
    m_d->scale = std::min(sx, sy);
}

void AssetPreviewWidget::UpdateHandlePositions() {
    m_d->inX = static_cast<int>(m_d->inFrame * m_d->pixelsPerFrame);
    m_d->outX = static_cast<int>(m_d->outFrame * m_d->pixelsPerFrame);
    // The handles lie outside the range they mark. The range is drawn from inX + 5, and the in
    // handle covers inX to inX + 5; the out handle begins where the range ends. Both therefore
    // stay within reach when in and out are the same frame.
    m_d->inHandleRect = QRect(m_d->inX, 0, 6, m_d->areaSize.height());
    m_d->outHandleRect = QRect(m_d->outX + kTrackLeft, 0, 6, m_d->areaSize.height());
}

void AssetPreviewWidget::MakePlaceholderImage() {
    const QSize size = m_d->areaSize;
    // A QPainter cannot work on an empty image, so a widget too small for an area has no
    // placeholder at all.
    if (size.width() <= 0 || size.height() <= 0) {
        m_d->placeholderImage = QImage();
        return;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(DarkGreyColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box((size.width() - 200) / 2.0, (size.height() - 60) / 2.0, 200, 60);
    painter.setPen(QPen(kPlaceholderOutline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 10, 10);
    painter.setFont(HeadingFont(12));
    painter.drawText(box, Qt::AlignCenter, tr("Select a media file\nbelow to preview here"));
    painter.end();
    m_d->placeholderImage = image;
}

// --- pictures ------------------------------------------------------------------------------------

void AssetPreviewWidget::SlotRequestFrame(int frame) {
    // Captured by value with the callback, so that the answer carries the selection it was asked
    // for and not the one current when it arrives.
    const quint64 generation = m_d->generation;
    const auto callback = [this, generation](const kcore::KtID&, int status, int code, QImage image) {
        // On the worker thread (or at once for a still): only the signal crosses to the GUI thread.
        emit SignalFrameExtracted(status, code, image, generation);
    };
    switch (m_d->kind) {
    case PreviewKind::Audio:
        if (!m_d->item)
            return;
        // An audio preview looks the same at every position, so a waveform once drawn is shown
        // again and the frame number does not matter.
        if (!m_d->waveformImage.isNull())
            SlotDisplayFrame(0, 0, m_d->waveformImage);
        else if (!m_d->waveformPending)
            m_d->waveformPending = m_d->item->RequestWaveform(m_d->waveformStyle, callback);
        return;
    case PreviewKind::Image:
    case PreviewKind::Video:
        // Requests made meanwhile are skipped, not queued. RememberPosition asks once more at the
        // end of a gesture if the last frame requested is not the one it stopped at.
        if (m_d->framePending)
            return;
        if (!m_d->item) {
            ResetPreview(width(), height());
            update();
            return;
        }
        m_d->framePending = true;
        // A request turned away gets no answer, so nothing else would clear the flag and later
        // frames would be blocked.
        if (!m_d->item->RequestFrame(frame, m_d->clock(), callback))
            m_d->framePending = false;
        return;
    default:
        return;
    }
}

void AssetPreviewWidget::SlotFrameArrived(int loadErr, int getFrameErr, QImage frame, quint64 request) {
    // Checked before anything is touched: a late answer must not clear the flags that belong to
    // the current selection's own request.
    if (request != m_d->generation)
        return;
    SlotDisplayFrame(loadErr, getFrameErr, frame);
}

// Takes both fresh answers and the kept waveform. Whatever the outcome, the request is over, so
// both flags are cleared first.
void AssetPreviewWidget::SlotDisplayFrame(int loadErr, int getFrameErr, QImage frame) {
    m_d->framePending = false;
    m_d->waveformPending = false;
    // A failure does not keep the previous picture. The item goes too, so the widget returns to
    // the placeholder and no longer has an asset.
    if (loadErr != 0 || getFrameErr != 0 || frame.isNull()) {
        m_d->item.reset();
        ResetPreview(width(), height());
        update();
        return;
    }
    if (m_d->kind == PreviewKind::Audio) {
        m_d->waveformImage = frame;
    } else if (m_d->kind == PreviewKind::Image || m_d->kind == PreviewKind::Video) {
        m_d->currentImage = frame;
        // The new picture may differ in size from the last one, and its scale has to be known
        // before it is painted.
        UpdateDisplayScale();
    }
    update();
}

// --- painting and resizing -----------------------------------------------------------------------

void AssetPreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    const int w = width();
    const int h = height();
    // The trimmer's height whether or not it shows.
    const int trimmerHeight = m_d->trimmer->height();
    const QSize area = m_d->areaSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkGreyColor());
    painter.drawRect(rect().adjusted(kTrackLeft, 0, -kTrackLeft, 0));

    switch (m_d->kind) {
    case PreviewKind::None:
        if (!m_d->placeholderImage.isNull())
            painter.drawImage(QPoint(kTrackLeft, 0), m_d->placeholderImage);
        break;
    case PreviewKind::Audio:
        // Until the waveform arrives only the dark background shows. The image is stretched to the
        // area, whatever its own proportions.
        if (!m_d->waveformImage.isNull())
            painter.drawImage(QRect(kTrackLeft, 0, w - 10, h - trimmerHeight - 1), m_d->waveformImage);
        break;
    case PreviewKind::Offline:
        painter.drawImage(
            QPoint(static_cast<int>((area.width() - m_d->offlineImage.width()) * 0.5 + kTrackLeft),
                   static_cast<int>((area.height() - m_d->offlineImage.height()) * 0.5)),
            m_d->offlineImage);
        break;
    case PreviewKind::Image:
    case PreviewKind::Video:
        if (!m_d->currentImage.isNull() && m_d->scale > 0.0f) {
            const QSize scaledSize(static_cast<int>(m_d->displaySize.width() * m_d->scale),
                                   static_cast<int>(m_d->displaySize.height() * m_d->scale));
            if (!scaledSize.isEmpty()) {
                // The proportions are already in displaySize, pixel aspect included. Keeping the
                // image's own ratio here would undo that.
                const QImage scaled =
                    m_d->currentImage.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                painter.drawImage(QPoint(static_cast<int>((area.width() - scaled.width()) * 0.5 + kTrackLeft),
                                         static_cast<int>((area.height() - scaled.height()) * 0.5)),
                                  scaled);
            }
        }
        break;
    }

    if (IsTrimmable() && m_d->handlesShown && m_d->item) {
        QString shown;
        const QRect box = OverlayBox(&shown);
        const QFont font = HeadingFont(11);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.setOpacity(0.5);
        painter.drawRoundedRect(box, 5, 5);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setOpacity(1.0);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        painter.setFont(font);
        // The second value is the text's baseline, not its top; the box itself spans 10 to 24.
        painter.drawText(QPoint(box.x() + 10, 21), shown);

        // The trim frames may have changed since the last event, so the positions are taken from
        // them again before they are drawn.
        UpdateHandlePositions();
        const int inX = m_d->inX;
        const int outX = m_d->outX;
        painter.setPen(kRangeColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(inX + kTrackLeft, 0, outX - inX, h - trimmerHeight - 1));

        // Centres the 35 pixel high tabs in the space above the trimmer. With a height of 325 and
        // a trimmer of 25 the sum is 132.5, so they run from 132 to 166.
        const int y0 = static_cast<int>((h - trimmerHeight - 35) * 0.5);
        // The tabs mirror each other: the in tab points left from the range's start and the out
        // tab points right from its end, in the same columns as the handle rectangles that take
        // the mouse.
        const QPolygon inTab(
            {QPoint(inX + 5, y0), QPoint(inX, y0 + 5), QPoint(inX, y0 + 29), QPoint(inX + 5, y0 + 34)});
        const QPolygon outTab({QPoint(outX + 5, y0), QPoint(outX + 10, y0 + 5), QPoint(outX + 10, y0 + 29),
                               QPoint(outX + 5, y0 + 34)});
        painter.setPen(kTabOutline);
        painter.setBrush(m_d->activeHandle == 1 ? kTabDragged : kRangeColor);
        painter.drawPolygon(inTab);
        painter.setBrush(m_d->activeHandle == 2 ? kTabDragged : kRangeColor);
        painter.drawPolygon(outTab);
    }
    painter.restore();
}

// The area comes first, because the placeholder, the handle scale and the picture scale are all
// computed from it.
void AssetPreviewWidget::resizeEvent(QResizeEvent* event) {
    UpdateAreaSize(event->size().width(), event->size().height());
    MakePlaceholderImage();
    if (m_d->kind == PreviewKind::None)
        m_d->currentImage = m_d->placeholderImage;
    if (IsTrimmable())
        UpdateHandleScale();
    if (m_d->kind == PreviewKind::Image || m_d->kind == PreviewKind::Video)
        UpdateDisplayScale();
    QWidget::resizeEvent(event);
}

// --- model changes -------------------------------------------------------------------------------

void AssetPreviewWidget::OnDataChanged(DataType type, const kcore::KtID& id, DataField field) {
    if (type == DataTypeMediaAsset) {
        switch (static_cast<int>(field)) {
        case DataFieldMediaFrameRate:
            // Positions counted at the old rate mean nothing at the new one.
            if (m_d->model)
                m_d->model->SetPreviewPosition(id, 0);
            [[fallthrough]];
        case DataFieldMediaName:
        case DataFieldMediaPixelAspectRatio:
        case DataFieldMediaTrimmerIn:
        case DataFieldMediaTrimmerOut:
            if (id == m_d->assetID)
                SetAsset(id);
            return;
        default:
            return;
        }
    }
    if (type == DataTypeImageAsset && field == DataFieldImagePixelAspectRatio && id == m_d->assetID)
        SetAsset(id);
}

// --- playback ------------------------------------------------------------------------------------

void AssetPreviewWidget::InitializeEngine() {
    if (!IsTrimmable() || !m_d->item || !m_d->playback || !m_d->model)
        return;
    if (const project::MediaAssetPtr media = m_d->item->GetMediaAsset())
        m_d->playback->Initialize(m_d->model->Project(), media);
}

void AssetPreviewWidget::SlotPlayPause() {
    const project::MediaAssetPtr asset = m_d->item ? m_d->item->GetMediaAsset() : nullptr;
    if (!asset || !m_d->playback || !m_d->model)
        return;
    if (asset->HasAudio()) {
        const project::MediaAudioStreamPtr audio = asset->AudioStream();
        // Asked before anything reaches the engine, so a clip whose audio is not ready neither
        // starts nor changes the button.
        if (audio && !audio->ReadyToPreview()) {
            MessageBoxRequest request;
            request.icon = QMessageBox::Information;
            request.title = tr("Audio Preview");
            request.text =
                tr("%1 is creating the audio preview for this file.\n\nPlease try again in a few moments.")
                    .arg(PromptTitle());
            request.buttons = QMessageBox::Ok;
            UserPrompts::Current().MessageBox(this, request);
            return;
        }
    }
    // With a stop at 1000 ms, a click at 1300 does nothing and one at 1500 is accepted. A second
    // click of a double click therefore does not start playback again.
    if (m_d->clock() - m_d->lastStopTime < kClickGuardMs)
        return;
    if (m_d->playback->IsPlaying()) {
        StopPlayback();
        return;
    }
    // A refused start leaves the preview as it was: the play icon, the handles, no timer.
    if (m_d->playback->Initialize(m_d->model->Project(), asset) != 0)
        return;
    int start = m_d->trimmer->Position();
    // Playing from the last frame would end at once, so it starts over from the beginning.
    if (start == m_d->trimmer->Maximum())
        start = 0;
    const std::shared_ptr<PlaybackToken> token = m_d->token;
    // The function holds its own share of the token, so the token outlives the widget for as long
    // as the engine keeps the callback.
    const auto finished = [token](void*) {
        // The engine calls from its audio thread: the preview is changed on its own, if it is still
        // there.
        common::HandOver(QCoreApplication::instance(), [token] {
            if (token->widget)
                token->widget->OnPlaybackFinished();
        });
    };
    if (m_d->playback->Play(finished, token.get(), start) != 0)
        return;
    // SlotPlaybackUpdate compares the engine's asset with this one, so it has to be set before the
    // timer's first tick.
    m_d->playedAsset = m_d->assetID;
    m_d->playbackTimer->start(kPlaybackUpdateMs);
    m_d->playButton->setIcon(QIcon(QStringLiteral(":/Icons/16/control-stop-square.png")));
    // The handles cannot be grabbed during playback; StopPlayback or OnPlaybackFinished brings
    // them back.
    m_d->handlesShown = false;
    update();
}

// Stops the engine only when it is set up for media, which leaves a sequence alone. The update
// timer keeps running here: its next tick finds the engine idle and ends it.
void AssetPreviewWidget::StopPlayback() {
    if (!m_d->playback || m_d->playback->InitializedType() != PreviewPlayback::kMediaType)
        return;
    if (m_d->playback->IsPlaying()) {
        m_d->playback->Stop();
        // Only a stop made here starts the click guard. A clip that ends by itself can be played
        // again at once.
        m_d->lastStopTime = m_d->clock();
        m_d->playButton->setIcon(QIcon(QStringLiteral(":/Icons/16/play.png")));
    }
    m_d->handlesShown = IsTrimmable();
    update();
}

void AssetPreviewWidget::SlotPlaybackUpdate() {
    // The run is over when the engine stops or plays something else: it ended, or another owner
    // took the engine (the viewer starting the sequence, or preparing it as its panel is made),
    // which stops it without the end's notice. The preview shows it stopped either way.
    if (!m_d->playback || !m_d->playback->IsPlaying() ||
        m_d->playback->InitializedType() != PreviewPlayback::kMediaType ||
        m_d->playback->InitializedObjectID() != m_d->playedAsset) {
        m_d->playbackTimer->stop();
        // The finish notice may arrive as well. Running this twice changes nothing, since it sets
        // the same icon and the same state.
        OnPlaybackFinished();
        return;
    }
    // Another asset's playback would move this one's scrubber with the other's frames.
    if (!m_d->item || m_d->playback->InitializedObjectID() != m_d->assetID)
        return;
    const int frame = m_d->playback->CurrentPlaybackVideoFrame();
    // A frame past the clip's end is ignored, and the picture and scrubber stay at the last valid
    // one.
    if (frame < m_d->item->FrameCount()) {
        SlotRequestFrame(frame);
        // The scrubber moves even if the picture request was skipped, so it keeps pace with
        // playback when decoding is slower.
        m_d->trimmer->SetPosition(frame);
    }
}

void AssetPreviewWidget::OnPlaybackFinished() {
    m_d->playButton->setIcon(QIcon(QStringLiteral(":/Icons/16/play.png")));
    m_d->handlesShown = IsTrimmable();
    update();
}

// --- waveform styles -----------------------------------------------------------------------------

void AssetPreviewWidget::BuildStyleMenu() {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // The order sets the order in the menu, and the first entry must belong to style 0, because it
    // is the one checked at the start.
    const struct {
        QString text;
        void (AssetPreviewWidget::*slot)();
    } styles[] = {
        {tr("Channel List"), &AssetPreviewWidget::SlotPreviewStyleList},
        {tr("Channel Composite"), &AssetPreviewWidget::SlotPreviewStyleComposite},
        {tr("RMS Amplitude"), &AssetPreviewWidget::SlotPreviewStyleRMS},
    };
    for (const auto& style : styles) {
        auto* action = new QAction(style.text, this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, style.slot);
        group->addAction(action);
        m_d->styleMenu->addAction(action);
    }
    m_d->waveformStyle = 0;
    m_d->styleMenu->actions().front()->setChecked(true);
}

// Throws away the waveform in hand and asks for one in the new style. Raising the generation is
// what makes it possible to clear the pending flag while the old drawing is still under way.
void AssetPreviewWidget::SetWaveformStyle(int style) {
    m_d->waveformStyle = style;
    m_d->waveformImage = QImage();
    // A waveform of the earlier style still being drawn is not shown.
    ++m_d->generation;
    m_d->waveformPending = false;
    m_d->framePending = false;
    // The frame number has no effect on a waveform, so 0 will do.
    SlotRequestFrame(0);
}

void AssetPreviewWidget::SlotPreviewStyleList() {
    SetWaveformStyle(0);
}
void AssetPreviewWidget::SlotPreviewStyleComposite() {
    SetWaveformStyle(1);
}
void AssetPreviewWidget::SlotPreviewStyleRMS() {
    SetWaveformStyle(2);
}

void AssetPreviewWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Holds for one menu event only: the flag is cleared here, and the next right click opens the
    // menu as usual.
    if (m_d->suppressContextMenu) {
        m_d->suppressContextMenu = false;
        return;
    }
    if (m_d->kind == PreviewKind::Audio)
        ExecMenu(*m_d->styleMenu, event->globalPos());
}

// --- cursors -------------------------------------------------------------------------------------

bool AssetPreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the handling here, so the child itself does not receive the Enter event.
    if ((watched == m_d->trimmer || watched == m_d->playButton) && event->type() == QEvent::Enter) {
        RestoreOverrideCursor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AssetPreviewWidget::leaveEvent(QEvent* event) {
    RestoreOverrideCursor();
    QWidget::leaveEvent(event);
}

void AssetPreviewWidget::MovePointer(const QPoint& global) {
    if (m_d->pointerMover)
        m_d->pointerMover(global);
}

// --- trimming ------------------------------------------------------------------------------------

void AssetPreviewWidget::UpdateDuration() {
    // Both ends count: from 10 to 19 there are 10 frames, and with in equal to out there is 1.
    m_d->duration = m_d->outFrame - m_d->inFrame + 1;
}

// Brings the picture, the trimmer and the engine to the end being dragged. It does not write to
// the asset; that waits for the release, so a whole drag becomes one command.
void AssetPreviewWidget::ShowHandleFrame(int frame) {
    SlotRequestFrame(frame);
    m_d->trimmer->SetInOutPoints(m_d->inFrame, m_d->outFrame);
    m_d->trimmer->SetPosition(frame);
    if (m_d->playback)
        m_d->playback->PlayFrame(frame);
}

void AssetPreviewWidget::CommitInPoint() {
    if (!m_d->model)
        return;
    // OnDataChanged answers a trim change by selecting the asset afresh, which would let go of the
    // held handle and drop the waveform. The blocker therefore has to live until the push is done.
    const ObserverBlocker blocker(*this);
    CommandProcessor::Instance().Push(new SetDataCmd(m_d->model, DataTypeMediaAsset, m_d->assetID,
                                                     DataFieldMediaTrimmerIn, QVariant(m_d->inFrame)));
}

void AssetPreviewWidget::CommitOutPoint() {
    if (!m_d->model)
        return;
    const ObserverBlocker blocker(*this);
    CommandProcessor::Instance().Push(new SetDataCmd(m_d->model, DataTypeMediaAsset, m_d->assetID,
                                                     DataFieldMediaTrimmerOut, QVariant(m_d->outFrame)));
}

// Run at the end of a gesture. It stores the position for the next time this asset is selected and
// makes up for skipped frames: if the scrubber stops at 57 while 55 was the last frame requested,
// 57 is asked for now.
void AssetPreviewWidget::RememberPosition() {
    const int position = m_d->trimmer->Position();
    if (m_d->model)
        m_d->model->SetPreviewPosition(m_d->assetID, position);
    if (m_d->item && position != m_d->item->LastRequestedFrame())
        SlotRequestFrame(position);
}

// Instead of following the pointer, the handle now steps by single frames. The pointer is held at
// the screen's centre, and the side to which it is moved gives the direction.
void AssetPreviewWidget::EnterFineMode() {
    m_d->fineMode = true;
    MovePointer(m_d->screenCentre);
    m_d->slowDragTimer->start(kFineStepMs);
}

void AssetPreviewWidget::SlotSlowDrag() {
    // The timer itself moves nothing. Without a mouse move the handle stays where it is, however
    // many ticks pass.
    m_d->fineStepDue = true;
}

void AssetPreviewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    // Done before the handle is held, because the moves that follow send frames to the engine.
    if (IsTrimmable() && m_d->item)
        InitializeEngine();
    UpdateHandlePositions();
    setFocus(Qt::MouseFocusReason);
    m_d->dragArmed = false;
    if (!m_d->handlesShown)
        return;
    const QPoint pos = event->position().toPoint();
    m_d->pressPos = pos;
    // The in handle is tested first and wins where the two touch. With both at offset 100 they
    // cover 100 to 105 and 105 to 110, so a press at 105 takes the in handle.
    if (m_d->inHandleRect.contains(pos)) {
        m_d->activeHandle = 1;
    } else if (m_d->outHandleRect.contains(pos)) {
        m_d->activeHandle = 2;
    } else {
        m_d->dragArmed = true;
        m_d->activeHandle = 0;
        return;
    }
    const int frame = m_d->activeHandle == 1 ? m_d->inFrame : m_d->outFrame;
    const int x = m_d->activeHandle == 1 ? m_d->inX : m_d->outX;
    SetOverrideCursor(m_d->blankCursor);
    SlotRequestFrame(frame);
    m_d->trimmer->SetPosition(frame);
    // Pressing at 103 with the in handle at 100 gives 3. The out handle's rectangle starts 5
    // pixels further right, so there the offset runs from 5 to 10.
    m_d->grabOffset = pos.x() - x;
    // The right button starts fine mode without Ctrl, and Ctrl does the same for the left button.
    if (event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier))
        EnterFineMode();
    update();
}

void AssetPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_d->handlesShown)
        return;
    UpdateHandlePositions();
    const QPoint pos = event->position().toPoint();
    const int x = pos.x();
    // While a handle is held the pointer stays hidden, so the cursor follows the hover only when
    // none is.
    if (m_d->activeHandle == 0) {
        if (m_d->inHandleRect.contains(pos) || m_d->outHandleRect.contains(pos))
            SetOverrideCursor(m_d->rippleCursor);
        else
            RestoreOverrideCursor();
    }
    const Qt::MouseButtons buttons = event->buttons();
    const bool left = buttons & Qt::LeftButton;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int count = m_d->item ? m_d->item->FrameCount() : 0;
    // Ctrl may be pressed or let go in the middle of a drag, and either change takes up this one
    // event. Dragging the asset out is left alone, as is a fine drag with the right button alone,
    // which lasts until the release.
    if (left && ctrl && !m_d->fineMode && !m_d->dragArmed) {
        EnterFineMode();
    } else if (left && !ctrl && m_d->fineMode && !m_d->dragArmed) {
        m_d->fineMode = false;
        m_d->slowDragTimer->stop();
        if (m_d->activeHandle != 0) {
            const int handleX = m_d->activeHandle == 1 ? m_d->inX : m_d->outX;
            // The pointer was parked at the screen's centre. Putting it back on the handle with
            // the old grab offset keeps the next ordinary move from making the handle jump.
            MovePointer(mapToGlobal(QPoint(handleX + m_d->grabOffset, m_d->pressPos.y())));
        }
    } else if (left || (buttons & Qt::RightButton)) {
        if (m_d->fineMode) {
            // Moves between two ticks change nothing, which limits the speed however fast the
            // mouse goes.
            if (m_d->fineStepDue) {
                const int gx = static_cast<int>(event->globalPosition().x());
                const int cx = m_d->screenCentre.x();
                if (m_d->activeHandle == 1) {
                    // The in point stays between 0 and the out point, and the out point below
                    // stays between the in point and the last frame. A pointer exactly at the
                    // centre moves neither.
                    if (gx > cx && m_d->inFrame < m_d->outFrame)
                        ++m_d->inFrame;
                    else if (gx < cx && m_d->inFrame > 0)
                        --m_d->inFrame;
                    UpdateDuration();
                    ShowHandleFrame(m_d->inFrame);
                } else if (m_d->activeHandle == 2) {
                    if (gx < cx && m_d->inFrame < m_d->outFrame)
                        --m_d->outFrame;
                    else if (gx > cx && m_d->outFrame < count - 1)
                        ++m_d->outFrame;
                    UpdateDuration();
                    ShowHandleFrame(m_d->outFrame);
                }
                m_d->fineStepDue = false;
            }
            // Centred again after each move, so that the next one is measured from the middle and
            // the pointer never reaches the screen's edge.
            MovePointer(m_d->screenCentre);
        } else if (m_d->activeHandle == 1) {
            m_d->outX = static_cast<int>(m_d->outFrame * m_d->pixelsPerFrame);
            // At 4 pixels per frame with the out point at 50, outX is 200 and positions 6 to 204
            // count as on the track. A pointer at 105 gives offset 100 and frame 25.
            if (kTrackLeft < x && x < m_d->outX + kTrackLeft) {
                const int frame = FrameAtX(x - kTrackLeft);
                // Close to the out handle, rounding can give the out frame itself: 204 gives 49.75
                // and so 50. The in point then keeps its last value.
                if (frame < m_d->outFrame)
                    m_d->inFrame = frame;
            } else {
                // Left of the track the in point goes to 0. At or beyond the out handle it takes
                // the out frame, which leaves a range of one frame.
                m_d->inFrame = x < m_d->outX ? 0 : m_d->outFrame;
            }
            UpdateDuration();
            ShowHandleFrame(m_d->inFrame);
        } else if (m_d->activeHandle == 2) {
            m_d->inX = static_cast<int>(m_d->inFrame * m_d->pixelsPerFrame);
            // The mirror of the in handle: past the area's right edge the out point becomes the
            // last frame, and at or left of the in handle it becomes the in frame.
            if (x < m_d->areaSize.width() + kTrackLeft && m_d->inX < x) {
                const int frame = FrameAtX(x - kTrackLeft);
                if (frame > m_d->inFrame)
                    m_d->outFrame = frame;
            } else {
                m_d->outFrame = m_d->inX < x ? std::max(0, count - 1) : m_d->inFrame;
            }
            UpdateDuration();
            ShowHandleFrame(m_d->outFrame);
        } else if (m_d->dragArmed) {
            // A small tremble during a click must not start a drag, so the pointer has to travel
            // the platform's drag distance first. The check for (-1, -1) holds off a retry after a
            // refused drag.
            if (m_d->pressPos != QPoint(-1, -1) &&
                (pos - m_d->pressPos).manhattanLength() >= QApplication::startDragDistance())
                StartDrag();
        }
        update();
    }
}

void AssetPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    // With the handles hidden there is no gesture to finish, so the commits and the cursor change
    // are skipped.
    if (m_d->handlesShown) {
        UpdateHandlePositions();
        int x = 0;
        // The moves changed only the widget's own values; this is the one place where a dragged
        // handle reaches the asset.
        if (m_d->activeHandle == 1) {
            CommitInPoint();
            x = m_d->inX;
        } else if (m_d->activeHandle == 2) {
            CommitOutPoint();
            x = m_d->outX;
        }
        QPoint at = event->position().toPoint();
        if (m_d->activeHandle != 0 && m_d->fineMode) {
            // In fine mode the event's position is the parked pointer's, so the handle's own place
            // is used for both the pointer and the hover test below.
            at = QPoint(x + m_d->grabOffset, m_d->pressPos.y());
            MovePointer(mapToGlobal(at));
            // The right button's release would open the style menu otherwise.
            m_d->suppressContextMenu = true;
        }
        UpdateHandlePositions();
        if (m_d->inHandleRect.contains(at) || m_d->outHandleRect.contains(at))
            SetOverrideCursor(m_d->rippleCursor);
        else
            RestoreOverrideCursor();
        // The trimmer still stands at the dragged end, so that frame becomes the remembered
        // position.
        RememberPosition();
        m_d->dragArmed = false;
        m_d->fineMode = false;
        m_d->fineStepDue = false;
        m_d->slowDragTimer->stop();
        m_d->activeHandle = 0;
        update();
    }
    // An offline asset has no handles, so its click is dealt with apart from them. The release
    // must be inside the widget, so moving out before letting go cancels it.
    if (m_d->kind == PreviewKind::Offline && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && m_d->model && m_d->model->Document()) {
        if (const project::AssetPtr asset = m_d->model->FindAsset(m_d->assetID))
            RelinkAsset(asset, *m_d->model->Document(), this);
    }
}

// --- the trimmer's signals and the keyboard actions ----------------------------------------------

void AssetPreviewWidget::SlotTrimmerEditingStarted() {
    InitializeEngine();
    SlotSliderMousePressed();
}

void AssetPreviewWidget::SlotSliderMousePressed() {
    // A request still under way must not hold up the first frame of the new scrub.
    m_d->framePending = false;
    m_d->handlesShown = false;
    update();
}

// Type 1 ends the scrub and type 0 is a move during it; other values are ignored.
void AssetPreviewWidget::SlotTrimmerValueChanged(int32_t notifyChangedType) {
    if (notifyChangedType == 1) {
        SlotSliderMouseReleased();
    } else if (notifyChangedType == 0) {
        const int frame = m_d->trimmer->Position();
        SlotRequestFrame(frame);
        if (m_d->playback)
            m_d->playback->PlayFrame(frame);
    }
}

void AssetPreviewWidget::SlotSliderMouseReleased() {
    // Cleared before RememberPosition, whose request for the final frame would otherwise be
    // skipped while an earlier one is pending.
    m_d->framePending = false;
    m_d->handlesShown = IsTrimmable();
    RememberPosition();
    update();
}

void AssetPreviewWidget::SlotSetInAction() {
    if (!m_d->trimmer->isEnabled() || !m_d->item)
        return;
    const int p = m_d->trimmer->Position();
    // The scrubber stands past the out point, so that is first moved to the clip's end to keep the
    // range in order. With 10 to 40 in a clip of 100 and the scrubber at 60, the result is 60 to
    // 99.
    if (m_d->outFrame < p) {
        m_d->outFrame = m_d->item->FrameCount() - 1;
        CommitOutPoint();
    }
    m_d->inFrame = p;
    // CommitInPoint writes the member, not an argument, so inFrame has to be set beforehand.
    CommitInPoint();
    m_d->trimmer->SetInOutPoints(m_d->inFrame, m_d->outFrame);
    UpdateDuration();
    m_d->trimmer->SetPosition(m_d->inFrame);
    RememberPosition();
    update();
}

void AssetPreviewWidget::SlotSetOutAction() {
    if (!m_d->trimmer->isEnabled() || !m_d->item)
        return;
    const int p = m_d->trimmer->Position();
    // The same rule the other way round: with 10 to 40 and the scrubber at 5, the in point goes
    // back to 0 and the range becomes 0 to 5.
    if (p < m_d->inFrame) {
        m_d->inFrame = 0;
        CommitInPoint();
    }
    m_d->outFrame = p;
    CommitOutPoint();
    m_d->trimmer->SetInOutPoints(m_d->inFrame, m_d->outFrame);
    UpdateDuration();
    m_d->trimmer->SetPosition(m_d->outFrame);
    RememberPosition();
    update();
}

// All the keyboard moves end here, so they may pass positions outside the clip. In a clip of 100
// frames, 97 + 5 is brought back to 99 and 3 - 5 to 0.
void AssetPreviewWidget::MoveScrubberTo(int position) {
    if (!m_d->trimmer->isEnabled() || !m_d->item)
        return;
    m_d->trimmer->SetPosition(std::clamp(position, 0, std::max(0, m_d->item->FrameCount() - 1)));
    RememberPosition();
}

void AssetPreviewWidget::SlotMoveLScrub() {
    MoveScrubberTo(m_d->trimmer->Position() - 1);
}

void AssetPreviewWidget::SlotMoveRScrub() {
    MoveScrubberTo(m_d->trimmer->Position() + 1);
}

void AssetPreviewWidget::SlotJumpLScrub() {
    MoveScrubberTo(m_d->trimmer->Position() - 5);
}

void AssetPreviewWidget::SlotJumpRScrub() {
    MoveScrubberTo(m_d->trimmer->Position() + 5);
}

void AssetPreviewWidget::SlotStartScrub() {
    MoveScrubberTo(0);
}

void AssetPreviewWidget::SlotEndScrub() {
    // Clamped to the last frame, whatever the clip's length.
    MoveScrubberTo(std::numeric_limits<int>::max());
}

// --- dragging the trimmed asset out --------------------------------------------------------------

void AssetPreviewWidget::StartDrag() {
    if (m_d->duration < 1)
        return;
    auto* data = new QMimeData;
    data->setData(DragMimeType(DragKind::MediaTrimmer), MediaTransfer::CreateAssetDragData(m_d->assetID));
    // The drag takes over the mime data, and Qt disposes of the drag object after it has run.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction result = ExecDrag(*drag, Qt::MoveAction, Qt::MoveAction);
    // Sent whether or not the drop was accepted, so that listeners learn of the end in both cases.
    if (m_d->model && m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitExternalDragComplete();
    // Nobody took it: no further drag before the next press.
    if (result == Qt::IgnoreAction)
        m_d->pressPos = QPoint(-1, -1);
}

} // namespace oxel::ui::media
