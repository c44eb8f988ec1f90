/*
 * Runs a frameless dialog that follows an export or upload from start to end, and holds the
 * helpers that format durations and open the result. SetState records the new state at once.
 * Except for Uploading, which updates in place, it then fades an overlay in over the contents,
 * rearranges them while covered, animates the dialog's height, changes the header and fades the
 * overlay out. That chain runs through the overlay's SignalFadeComplete, so SlotAdjustContents and
 * SlotAdjustHeader depend on its connection being made and removed in step. Elapsed and remaining
 * times are both counted from the first showing, which also starts the one-second clock. The clock
 * source, the URL opener and the animation lengths are process-wide and can be replaced from
 * outside.
 */
#include <exportscreen/ExportProgressDialog.h>

#include <kit/AnimatedThumbnail.h>
#include <kit/Button.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/UiTheme.h>

#include <project/Project.h>
#include <shell/ShowInFileManager.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace oxel::ui::exportscreen {

namespace {

// An empty hook means the system clock. The static lives inside the function, so it is constructed
// on first use and does not depend on the initialization order of other globals.
std::function<qint64()>& ClockHook() {
    static std::function<qint64()> hook;
    return hook;
}

std::function<bool(const QUrl&)>& OpenerHook() {
    static std::function<bool(const QUrl&)> hook;
    return hook;
}

// Both lengths are in milliseconds and shared by all dialogs. Zero means no animation object at
// all: the step and whatever follows it run synchronously inside the caller.
int g_fadeLength = 300;
int g_heightLength = 500;

// One count for the whole program run, shared by every progress dialog.
int& ProgressUpdateCount() {
    static int count = 0;
    return count;
}

qint64 Now() {
    return ClockHook() ? ClockHook()() : QDateTime::currentMSecsSinceEpoch();
}

// Free functions have no tr() of the dialog, so the context is spelled out here. It must stay
// equal to the qualified class name used in the translation catalogues, or lookups fall back to
// the source text.
QString Tr(const char* text) {
    return QApplication::translate("oxel::ui::exportscreen::ExportProgressDialog", text);
}

// A state without a case gives a null string, which leaves the header title blank.
QString StateTitle(int state) {
    switch (state) {
    case ExportProgressDialog::Exporting:
        return Tr("Exporting...");
    case ExportProgressDialog::Uploading:
        return Tr("Uploading...");
    case ExportProgressDialog::ExportComplete:
        return Tr("Export Complete");
    case ExportProgressDialog::UploadComplete:
        return Tr("Upload Complete");
    case ExportProgressDialog::ExportError:
        return Tr("Export Error");
    case ExportProgressDialog::UploadError:
        return Tr("Upload Error");
    case ExportProgressDialog::CancellingExport:
        return Tr("Cancelling Export...");
    case ExportProgressDialog::CancellingUpload:
        return Tr("Cancelling Upload...");
    default:
        return QString();
    }
}

// A zero-width space: a line of the message may break after it.
constexpr QChar kBreakPoint(0x200B);

// A path as the message shows it whole: a long one wraps after its separators.
QString BreakablePath(const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    shown.replace(QDir::separator(), QString(QDir::separator()) + kBreakPoint);
    return shown;
}

// The new group takes ownership of the layout, and widgets later added to that layout become the
// group's children. Hiding the group therefore hides its whole row and takes it out of the size
// hint.
QWidget* Group(QWidget* parent, QBoxLayout* layout, const QMargins& margins, int spacing) {
    auto* group = new QWidget(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    group->setLayout(layout);
    return group;
}

} // namespace

void ReplaceExportDialogClock(std::function<qint64()> now) {
    ClockHook() = std::move(now);
}

void ReplaceExportUrlOpener(std::function<bool(const QUrl&)> opener) {
    OpenerHook() = std::move(opener);
}

// A negative length restores that default, so (-1, 0) gives a 300 ms fade and an immediate height
// change.
void SetExportDialogAnimationLengths(int fadeMilliseconds, int heightMilliseconds) {
    g_fadeLength = fadeMilliseconds < 0 ? 300 : fadeMilliseconds;
    g_heightLength = heightMilliseconds < 0 ? 500 : heightMilliseconds;
}

void ResetExportProgressUpdateCount() {
    ProgressUpdateCount() = 0;
}

// The overlay covers the whole dialog even when nothing is painted, so mouse events must pass
// through it or the buttons beneath could not be clicked.
FadeOverlay::FadeOverlay(QWidget* parent) : QWidget(parent) {
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FadeOverlay::SetOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

// Fading out means the overlay disappears (1 to 0) and reveals the contents; fading in (0 to 1)
// covers them. Both directions end in the same SignalFadeComplete, so a listener that wants just
// one of them must disconnect in between, as SlotAdjustHeader does.
void FadeOverlay::Fade(bool fadeOut) {
    const qreal from = fadeOut ? 1.0 : 0.0;
    const qreal to = fadeOut ? 0.0 : 1.0;
    // The signal is emitted before Fade returns, so with zero lengths the whole rearrangement is
    // finished by the time SetState returns.
    if (g_fadeLength == 0) {
        SetOpacity(to);
        emit SignalFadeComplete();
        return;
    }
    // The property is looked up by this string at run time; renaming the property without changing
    // it here compiles but animates nothing.
    auto* animation = new QPropertyAnimation(this, "Opacity", this);
    animation->setDuration(g_fadeLength);
    animation->setEasingCurve(QEasingCurve::InCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, &FadeOverlay::SignalFadeComplete);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The margins are the part of the overlay left unpainted. The dialog uses a top margin equal to
// ContentsTop, so the header stays visible while the contents are covered.
void FadeOverlay::SetMargins(int left, int top, int right, int bottom) {
    m_margins = QMargins(left, top, right, bottom);
    update();
}

void FadeOverlay::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0.0)
        return;
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0.0, QColor(89, 89, 89, 255));
    gradient.setColorAt(1.0, QColor(76, 76, 76, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.setOpacity(m_opacity);
    painter.drawRect(rect().marginsRemoved(m_margins));
}

// The widget pointers do not own their targets: each widget belongs to its Qt parent and the
// dialog deletes them with itself. The fields state and text change as soon as SetState is called,
// while the widgets catch up after the fade, so the two can differ for a moment.
struct ExportProgressDialog::Private {
    std::shared_ptr<project::Project> project;
    int options = 0;
    int state = Exporting;
    // Kept as the caller gave it, not rounded or clamped; the progress bar holds the clamped
    // value.
    double percent = 0.0;
    // Its meaning follows the state: the exported file's path after ExportComplete, the address or
    // path to open after UploadComplete, the message to show after an error.
    QString text;
    // Milliseconds from Now(), set at the first showing; it stays zero until then.
    qint64 startTime = 0;
    bool shown = false;
    QTimer* clock = nullptr;
    FadeOverlay* overlay = nullptr;
    common::AnimatedThumbnail* picture = nullptr;
    common::Label* title = nullptr;
    common::Label* startLabel = nullptr;
    common::Label* elapsedLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    common::Label* remainingLabel = nullptr;
    QLabel* messageLabel = nullptr;
    common::LineEdit* pathField = nullptr;
    common::Button* showButton = nullptr;
    common::Button* playButton = nullptr;
    common::Button* cancelButton = nullptr;
    common::Button* okButton = nullptr;
    QWidget* contents = nullptr;
    QVBoxLayout* contentsLayout = nullptr;
    QWidget* timesGroup = nullptr;
    QWidget* progressGroup = nullptr;
    QWidget* messageGroup = nullptr;
    QWidget* pathRow = nullptr;
    QWidget* buttonRow = nullptr;
    QVBoxLayout* headerColumn = nullptr;
};

// Builds all groups once; later states just show and hide them. The header sits in the content
// widget, while the contents are a direct child of the dialog and are placed by hand in
// PlaceContents, so that their position does not depend on the header's layout.
ExportProgressDialog::ExportProgressDialog(const std::shared_ptr<project::Project>& project,
                                           const QString& title, int options, QWidget* parent)
    : common::FloatingWindow(Qt::FramelessWindowHint, title, parent, 1001, false, false),
      m_d(std::make_unique<Private>()) {
    m_d->project = project;
    m_d->options = options;
    m_d->clock = new QTimer(this);
    m_d->clock->setInterval(1000);

    const QColor white(255, 255, 255);
    // ContentsTop repeats this height of 48, so the two must change together.
    m_d->picture = new common::AnimatedThumbnail(QSize(48, 48), ContentWidget());
    m_d->title = new common::Label(Tr("Initializing...").toUpper(), HeadingFont(14), ContentWidget());
    m_d->title->SetColor(white, false);
    auto* header = new QGridLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setHorizontalSpacing(20);
    header->setVerticalSpacing(0);
    header->addWidget(m_d->picture, 0, 0);
    header->addWidget(m_d->title, 0, 1, Qt::AlignLeft);
    m_d->headerColumn = new QVBoxLayout(ContentWidget());
    m_d->headerColumn->setContentsMargins(20, 15, 20, 20);
    m_d->headerColumn->setSpacing(0);
    m_d->headerColumn->addLayout(header);
    m_d->headerColumn->addStretch();

    m_d->contents = new QWidget(this);
    m_d->startLabel = new common::Label(Tr("Time Started:"), HeadingFont(12));
    m_d->elapsedLabel = new common::Label(Tr("Time Elapsed:"), HeadingFont(12));
    m_d->timesGroup = Group(m_d->contents, new QVBoxLayout, QMargins(0, 0, 0, 0), 2);
    m_d->timesGroup->layout()->addWidget(m_d->startLabel);
    m_d->timesGroup->layout()->addWidget(m_d->elapsedLabel);

    m_d->progressBar = new QProgressBar;
    m_d->progressBar->setRange(0, 100);
    m_d->progressBar->setTextVisible(false);
    m_d->remainingLabel = new common::Label(Tr("Time Remaining: calculating..."), HeadingFont(12));
    m_d->remainingLabel->setAlignment(Qt::AlignCenter);
    auto* progressLayout = new QVBoxLayout;
    m_d->progressGroup = Group(m_d->contents, progressLayout, QMargins(0, 5, 0, 0), 5);
    progressLayout->addWidget(m_d->progressBar);
    progressLayout->addWidget(m_d->remainingLabel, 0, Qt::AlignCenter);

    m_d->messageLabel = new QLabel;
    m_d->messageLabel->setStyleSheet(QStringLiteral("QLabel{ color: rgb(191, 191, 191); }"));
    m_d->messageLabel->setFont(HeadingFont(12));
    // Word wrap makes the label's height depend on its width, which is what ContentsHeight checks
    // for through hasHeightForWidth.
    m_d->messageLabel->setWordWrap(true);
    m_d->messageLabel->setScaledContents(true);
    m_d->messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_d->messageGroup = Group(m_d->contents, new QVBoxLayout, QMargins(10, 10, 10, 0), 0);
    m_d->messageGroup->layout()->addWidget(m_d->messageLabel);

    m_d->pathField = new common::LineEdit(QString());
    m_d->pathField->setReadOnly(true);
    // The filter lets the dialog shorten the path again whenever the field's width changes.
    m_d->pathField->installEventFilter(this);
    m_d->showButton = new common::Button(Tr("Show"), QPixmap(), 0);
    m_d->pathRow = Group(m_d->contents, new QHBoxLayout, QMargins(0, 10, 0, 10), 10);
    m_d->pathRow->layout()->addWidget(m_d->pathField);
    m_d->pathRow->layout()->addWidget(m_d->showButton);

    const int large = common::Button::Large | common::Button::BrightText;
    m_d->playButton = new common::Button(Tr("Play"), QPixmap(), large);
    m_d->okButton = new common::Button(Tr("OK"), QPixmap(), large);
    m_d->cancelButton = new common::Button(Tr("Cancel"), QPixmap(), large);
    auto* buttons = new QHBoxLayout;
    m_d->buttonRow = Group(m_d->contents, buttons, QMargins(0, 10, 0, 0), 0);
    buttons->addWidget(m_d->playButton);
    buttons->addStretch();
    buttons->addWidget(m_d->okButton);
    buttons->addWidget(m_d->cancelButton);

    m_d->contentsLayout = new QVBoxLayout(m_d->contents);
    m_d->contentsLayout->setContentsMargins(20, 0, 20, 20);
    m_d->contentsLayout->setSpacing(0);
    for (QWidget* group :
         {m_d->timesGroup, m_d->progressGroup, m_d->messageGroup, m_d->pathRow, m_d->buttonRow})
        m_d->contentsLayout->addWidget(group);

    m_d->overlay = new FadeOverlay(this);
    SetCloseButtonVisible(false);
    setWindowModality((options & Modal) != 0 ? Qt::WindowModal : Qt::NonModal);
    setFixedWidth(420);
    // The overlay must stay above both the header's widget and the contents, otherwise fading it
    // in would not hide the rearrangement.
    m_d->overlay->raise();

    connect(m_d->clock, &QTimer::timeout, this, &ExportProgressDialog::SlotUpdateElapsedTime);
    connect(m_d->showButton, &QPushButton::clicked, this, &ExportProgressDialog::SlotExecuteMedia);
    connect(m_d->playButton, &QPushButton::clicked, this, &ExportProgressDialog::SlotPlayMedia);
    connect(m_d->okButton, &QPushButton::clicked, this, &QDialog::accept);
    // The button just passes the request on: the dialog stays open in its present state until
    // SetState reports the cancelling or the end.
    connect(m_d->cancelButton, &QPushButton::clicked, this, &ExportProgressDialog::SignalCancel);
}

// The child widgets still exist here, since Qt deletes them in the base destructor after this body
// and after m_d has gone.
ExportProgressDialog::~ExportProgressDialog() {
    m_d->clock->stop();
    m_d->progressBar->setValue(m_d->progressBar->maximum());
}

void ExportProgressDialog::SetProgress(double percent) {
    m_d->percent = percent;
    // Rounding up makes any started work visible: 0.2 shows as 1, and 99.1 already as 100. NaN and
    // infinity are caught first, because converting them to int is undefined.
    const double bar = std::isfinite(percent) ? std::clamp(std::ceil(percent), 0.0, 100.0) : 0.0;
    m_d->progressBar->setValue(static_cast<int>(bar));
    UpdateRemainingTime();
}

// Assumes the rest will go at the average speed so far. With 60000 ms elapsed at 25 percent, the
// estimate is 60000 / 25 * 75 = 180000 ms, shown as "3 minutes".
void ExportProgressDialog::UpdateRemainingTime() {
    // Counted before the early returns, so updates at zero percent also use up the first six.
    const int updatesBefore = ProgressUpdateCount()++;
    const double percent = m_d->percent;
    // Written as a negation so that NaN returns here too, along with zero and negative values;
    // this also keeps the division below from dividing by zero.
    if (!(percent > 0.0))
        return;
    const auto elapsed = static_cast<quint32>(Now() - m_d->startTime);
    // Early estimates jump about, so the label keeps its text while both hold: at most six updates
    // have been counted and no more than 30 seconds have passed. Either one being exceeded is
    // enough to show an estimate.
    if (updatesBefore <= 5 && elapsed <= 30000)
        return;
    const double estimate = static_cast<double>(elapsed) / percent * (100.0 - percent);
    // Above 100 percent the estimate turns negative and becomes zero, and an infinite percent
    // gives NaN and also zero; both read as less than 10 seconds.
    const qint64 remaining = std::isfinite(estimate) ? static_cast<qint64>(std::max(estimate, 0.0)) : 0;
    const QString left =
        remaining <= 10000 ? QStringLiteral("less than 10 seconds")
                           : FormatDuration(static_cast<unsigned>(std::min<qint64>(remaining, 0xFFFFFFFFLL)));
    m_d->remainingLabel->setText(Tr("Time Remaining: ") + left);
}

// For states other than Uploading this just starts the covering fade; the new layout appears when
// SlotAdjustContents runs. The test for a running clock also skips the elapsed time before the
// first showing, when there is no start time to count from.
void ExportProgressDialog::SetState(int state, const QString& text) {
    m_d->state = state;
    m_d->text = text;
    // The clock ticks each second: a job that ends between ticks would show the time of the last one
    // (one shorter than a second none at all), and the contents are arranged only after a fade.
    if ((state == ExportComplete || state == UploadComplete) && m_d->clock->isActive()) {
        m_d->clock->stop();
        SlotUpdateElapsedTime();
    }
    if (state == Uploading) {
        UpdateHeader();
        SetProgress(0.0);
        // SetProgress(0.0) returns before touching this label, so the export's last estimate would
        // remain without this reset. The elapsed time is not restarted and goes on counting from
        // the export's start.
        m_d->remainingLabel->setText(Tr("Time Remaining: calculating..."));
        return;
    }
    // A second SetState during the same change would otherwise connect the slot twice and run the
    // arrangement twice for one fade.
    connect(m_d->overlay, &FadeOverlay::SignalFadeComplete, this, &ExportProgressDialog::SlotAdjustContents,
            Qt::UniqueConnection);
    m_d->overlay->Fade(false);
}

// Runs when the overlay is opaque. The groups must be shown and hidden first, because the
// contents' height, and with it the target height, is computed from what is visible. Contents of
// 200 under a top of 123 give a dialog 333 high.
void ExportProgressDialog::SlotAdjustContents() {
    ArrangeForState();
    PlaceContents();
    QRect target = geometry();
    target.setHeight(ContentsTop() + ContentsHeight() + 10);
    if (g_heightLength == 0) {
        setGeometry(target);
        SlotAdjustHeader();
        return;
    }
    // Only the height differs between start and end, and each step raises a resize event that
    // stretches the overlay along with the dialog.
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(g_heightLength);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(geometry());
    animation->setEndValue(target);
    connect(animation, &QPropertyAnimation::finished, this, &ExportProgressDialog::SlotAdjustHeader);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ExportProgressDialog::SlotAdjustHeader() {
    // Must come before the fade out: its completion emits the same signal and would start
    // SlotAdjustContents again, in an endless cycle of fades. The null receiver removes every
    // connection to this signal, including one made elsewhere.
    disconnect(m_d->overlay, &FadeOverlay::SignalFadeComplete, nullptr, nullptr);
    UpdateHeader();
    m_d->overlay->Fade(true);
}

void ExportProgressDialog::UpdateHeader() {
    m_d->title->setText(StateTitle(m_d->state).toUpper());
    switch (m_d->state) {
    case ExportComplete:
    case UploadComplete:
        m_d->picture->SetStaticPixmap(QPixmap(QStringLiteral(":/Icons/Special/circle_ok.png")));
        break;
    case ExportError:
    case UploadError:
        m_d->picture->SetStaticPixmap(QPixmap(QStringLiteral(":/Icons/Special/circle_stop.png")));
        break;
    // States in progress or being cancelled keep the picture already shown.
    default:
        break;
    }
}

// Shows the groups that belong to the state. Each case sets just what it changes and relies on the
// rest being as the previous state left it, so a new state must be checked against every state
// that can come before it. Uploading has no case and keeps the present arrangement.
void ExportProgressDialog::ArrangeForState() {
    switch (m_d->state) {
    case Exporting:
        m_d->messageGroup->hide();
        m_d->pathRow->hide();
        m_d->playButton->hide();
        m_d->okButton->hide();
        m_d->timesGroup->show();
        m_d->progressGroup->show();
        m_d->cancelButton->show();
        break;
    case ExportComplete: {
        m_d->clock->stop();
        m_d->progressGroup->hide();
        m_d->cancelButton->hide();
        m_d->pathRow->show();
        m_d->okButton->show();
        // The message shows all of the path, to be read and copied; the field shows it on one line.
        m_d->messageLabel->setText(BreakablePath(m_d->text));
        m_d->messageGroup->show();
        const QFileInfo file(m_d->text);
        const QString suffix = file.suffix();
        // Play is offered when the path is an existing regular file with one of these two endings;
        // a folder of exported images or a missing file leaves just the folder button.
        m_d->playButton->setVisible(file.isFile() &&
                                    (suffix == QLatin1String("avi") || suffix == QLatin1String("mp4")));
        ShowPathInField();
        m_d->showButton->setText(Tr("Open Folder"));
        break;
    }
    case UploadComplete:
        m_d->clock->stop();
        m_d->progressGroup->hide();
        m_d->cancelButton->hide();
        m_d->pathRow->show();
        m_d->okButton->show();
        ShowPathInField();
        m_d->showButton->setText(Tr("Open"));
        break;
    case ExportError:
    case UploadError:
        m_d->messageLabel->setText(m_d->text);
        m_d->clock->stop();
        m_d->messageGroup->show();
        m_d->timesGroup->hide();
        m_d->progressGroup->hide();
        m_d->okButton->show();
        m_d->cancelButton->hide();
        break;
    case CancellingExport:
    case CancellingUpload:
        m_d->clock->stop();
        m_d->timesGroup->hide();
        m_d->progressGroup->hide();
        m_d->buttonRow->hide();
        // With every button and progress row gone, the margins would otherwise still hold empty
        // space open below the header.
        m_d->contentsLayout->setContentsMargins(0, 0, 0, 0);
        break;
    default:
        break;
    }
    // Enter means the button shown: a hidden button keeps the focus it had, and Enter clicked it,
    // asking an ended job to cancel and leaving the dialog without a button to close it.
    QPushButton* shown = m_d->okButton->isVisibleTo(this)       ? m_d->okButton
                         : m_d->cancelButton->isVisibleTo(this) ? m_d->cancelButton
                                                                : nullptr;
    if (shown != nullptr) {
        shown->setDefault(true);
        shown->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

// The header column's margins are 15 above and 20 below, so this gives 30 + 10 + 15 + 48 + 20 =
// 123. The overlay's top margin is taken from it once, at the first showing.
int ExportProgressDialog::ContentsTop() const {
    const QMargins margins = m_d->headerColumn->contentsMargins();
    return 30 + 10 + margins.top() + 48 + margins.bottom();
}

int ExportProgressDialog::ContentsHeight() const {
    // A wrapped message needs the height of its lines at the width it gets; the preferred height
    // is taken at another width and would cut its first and last lines.
    const int preferred = m_d->contents->sizeHint().height();
    if (!m_d->contents->hasHeightForWidth())
        return preferred;
    // If the preferred height is 180 but the wrapped message needs 230 at the real width, 230 is
    // used.
    return std::max(preferred, m_d->contents->heightForWidth(ContentWidget()->width()));
}

void ExportProgressDialog::PlaceContents() {
    m_d->contents->setGeometry(10, ContentsTop(), ContentWidget()->width(), ContentsHeight());
}

// Arranges before measuring, so that rows hidden in the current state do not count towards the
// first height, and calls the base class last, once size and position are settled.
void ExportProgressDialog::showEvent(QShowEvent* event) {
    UpdateHeader();
    ArrangeForState();
    // The window system shows the dialog again when it is restored or mapped anew: the export's
    // start, its clock and the dialog's size belong to the first showing alone, or the estimate
    // of the time left would be taken from a shorter time than the export has run.
    if (m_d->shown) {
        common::FloatingWindow::showEvent(event);
        return;
    }
    m_d->shown = true;
    m_d->startLabel->setText(
        Tr("Time Started: %1").arg(QTime::currentTime().toString(QStringLiteral("hh:mm ap"))));
    m_d->clock->start(1000);
    m_d->startTime = Now();
    m_d->overlay->SetMargins(10, ContentsTop(), 10, 10);
    const int w = width();
    // The window grows by the contents' height, as the contents are not in the layout that sizes
    // the header.
    const int h = height() + ContentsHeight();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->geometry();
        resize(w, h);
        // Centres on the owner: an owner at x 100 and 1000 wide puts a 420 wide dialog at 100 +
        // 500 - 210 = 390.
        move(static_cast<int>(area.x() + area.width() * 0.5 - w * 0.5),
             static_cast<int>(area.y() + area.height() * 0.5 - h * 0.5));
    } else {
        resize(w, h);
    }
    PlaceContents();
    common::FloatingWindow::showEvent(event);
}

// Accepting the event ends its handling here. Passed on, Escape would reach the dialog's usual
// handling, which rejects and closes it while the job runs.
void ExportProgressDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (m_d->options & BlockEscape) != 0) {
        event->accept();
        return;
    }
    common::FloatingWindow::keyPressEvent(event);
}

// The field gets its final width after the arrangement, so the text is shortened afresh on each
// resize. The event is still handed to the base class and so reaches the field.
bool ExportProgressDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_d->pathField && event->type() == QEvent::Resize &&
        (m_d->state == ExportComplete || m_d->state == UploadComplete))
        ShowPathInField();
    return common::FloatingWindow::eventFilter(watched, event);
}

// A path or address longer than the field loses its middle, never its start (the disk, the top
// folders) nor its end (the file's name); the whole of it is the field's tip and the message's text.
void ExportProgressDialog::ShowPathInField() {
    common::LineEdit* field = m_d->pathField;
    constexpr int kLineEditMargins = 2 * 2; // QLineEdit's own margin left and right of its text
    const QMargins text = field->textMargins();
    const int frame = field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // With a field 300 wide, a frame of 1 on each side and no text margins, 300 - 2 - 4 = 294
    // pixels are left for the text.
    const int room = field->width() - frame - text.left() - text.right() - kLineEditMargins;
    // Shortened from the full text and not from what the field holds, so a field that grows wider
    // gets the hidden part back. A field not yet laid out could give negative room, hence the
    // zero.
    field->setText(field->fontMetrics().elidedText(m_d->text, Qt::ElideMiddle, std::max(room, 0)));
    // Setting the text puts the cursor at its end, which could scroll the start out of view.
    field->setCursorPosition(0);
    field->setToolTip(m_d->text);
}

void ExportProgressDialog::resizeEvent(QResizeEvent* event) {
    common::FloatingWindow::resizeEvent(event);
    m_d->overlay->resize(size());
}

// Accepting and rejecting both end here, so SignalFinished follows either way of closing, after
// the base class has dealt with the result.
void ExportProgressDialog::done(int result) {
    common::FloatingWindow::done(result);
    emit SignalFinished();
}

void ExportProgressDialog::SlotUpdateElapsedTime() {
    m_d->elapsedLabel->setText(Tr("Time Elapsed: ") +
                               FormatDuration(static_cast<unsigned>(Now() - m_d->startTime)));
}

// The same button serves two states: after an export it shows the file in the file manager, after
// an upload it opens the address. In other states a click does nothing.
void ExportProgressDialog::SlotExecuteMedia() {
    if (m_d->state == ExportComplete)
        ShowInExplorer(m_d->text);
    else if (m_d->state == UploadComplete)
        OpenWithShell(m_d->text);
}

void ExportProgressDialog::SlotPlayMedia() {
    if (m_d->state == ExportComplete)
        OpenWithShell(m_d->text);
}

int ExportProgressDialog::GetState() const {
    return m_d->state;
}
QString ExportProgressDialog::Text() const {
    return m_d->text;
}
double ExportProgressDialog::Percent() const {
    return m_d->percent;
}
QString ExportProgressDialog::HeaderTitle() const {
    return m_d->title->text();
}
QString ExportProgressDialog::StartedText() const {
    return m_d->startLabel->text();
}
QString ExportProgressDialog::ElapsedText() const {
    return m_d->elapsedLabel->text();
}
QString ExportProgressDialog::RemainingText() const {
    return m_d->remainingLabel->text();
}
QString ExportProgressDialog::MessageText() const {
    // Removes the break points added by BreakablePath, so callers get a path they can compare or
    // use.
    return m_d->messageLabel->text().remove(kBreakPoint);
}
QLabel* ExportProgressDialog::MessageLabel() const {
    return m_d->messageLabel;
}
int ExportProgressDialog::ProgressValue() const {
    return m_d->progressBar->value();
}
FadeOverlay* ExportProgressDialog::Overlay() const {
    return m_d->overlay;
}
QWidget* ExportProgressDialog::ContentsWidget() const {
    return m_d->contents;
}
QWidget* ExportProgressDialog::TimesGroup() const {
    return m_d->timesGroup;
}
QWidget* ExportProgressDialog::ProgressGroup() const {
    return m_d->progressGroup;
}
QWidget* ExportProgressDialog::MessageGroup() const {
    return m_d->messageGroup;
}
QWidget* ExportProgressDialog::PathRow() const {
    return m_d->pathRow;
}
QWidget* ExportProgressDialog::ButtonRow() const {
    return m_d->buttonRow;
}
QPushButton* ExportProgressDialog::ShowButton() const {
    return m_d->showButton;
}
QPushButton* ExportProgressDialog::PlayButton() const {
    return m_d->playButton;
}
QPushButton* ExportProgressDialog::CancelButton() const {
    return m_d->cancelButton;
}
QPushButton* ExportProgressDialog::OkButton() const {
    return m_d->okButton;
}
QString ExportProgressDialog::PathText() const {
    return m_d->pathField->text();
}

QString ExportProgressDialog::PathToolTip() const {
    return m_d->pathField->toolTip();
}

// Names the largest unit that is not zero and the next one below it, dropping the rest without
// rounding: 125000 gives "2 minutes and 5 seconds", 90061000 gives "1 day and 1 hour", and 999
// gives "0 seconds".
QString FormatDuration(unsigned milliseconds) {
    constexpr unsigned kDay = 86400000u;
    const unsigned days = milliseconds / kDay;
    // QTime wraps at midnight, so whole days are taken off first; the remainder is below 86400000
    // and fits an int.
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(milliseconds - days * kDay));
    const int hours = time.hour();
    const int minutes = time.minute();
    const int seconds = time.second();
    const auto word = [](int n, const char* one, const char* many) {
        return QObject::tr(n == 1 ? one : many);
    };
    const auto pair = [&](int big, const QString& bigWord, int small, const QString& smallWord) {
        // A zero second unit is left out, so 3605000 reads "1 hour" although 5 seconds remain: the
        // unit after hours is minutes, and seconds are not looked at.
        if (small != 0)
            return QObject::tr("%1 %2 and %3 %4").arg(big).arg(bigWord).arg(small).arg(smallWord);
        return QObject::tr("%1 %2").arg(big).arg(bigWord);
    };
    if (days > 0)
        return pair(static_cast<int>(days), word(static_cast<int>(days), "day", "days"), hours,
                    word(hours, "hour", "hours"));
    if (hours > 0)
        return pair(hours, word(hours, "hour", "hours"), minutes, word(minutes, "minute", "minutes"));
    if (minutes > 0)
        return pair(minutes, word(minutes, "minute", "minutes"), seconds, word(seconds, "second", "seconds"));
    return QObject::tr("%1 %2").arg(seconds).arg(word(seconds, "second", "seconds"));
}

void ShowInExplorer(const QString& path) {
    if (path.isNull())
        return;
    shell::ShowInFileManager(path);
}

// An existing file or folder wins over reading the text as an address. Anything that is neither is
// dropped silently, so the caller gets no sign that nothing was opened.
void OpenWithShell(const QString& pathOrAddress) {
    if (pathOrAddress.isNull())
        return;
    QUrl url;
    if (QFileInfo::exists(pathOrAddress)) {
        // A file URL needs a full path, so a relative one is first resolved against the current
        // directory.
        url = QUrl::fromLocalFile(QFileInfo(pathOrAddress).absoluteFilePath());
    } else {
        // Only web addresses open as addresses: a text naming another scheme could start anything.
        const QUrl address(pathOrAddress, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        // The path of a file since deleted, such as C:/clip.mp4, parses with the scheme "c" and is
        // refused here, as is text with no scheme at all.
        if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return;
        url = address;
    }
    if (OpenerHook())
        OpenerHook()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace oxel::ui::exportscreen
