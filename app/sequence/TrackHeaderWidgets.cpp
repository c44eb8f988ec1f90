/*
 * Builds the track headers and ties their button and name field to the model in both directions.
 * User edits arrive in the slots, which push a SetDataCmd when the value differs from the track's;
 * changes in the model arrive through RefreshField, which writes them into the controls. The base
 * class lays out the shared controls, and the audio and video classes give the button its meaning,
 * icons and field.
 */
#include <sequence/TrackHeaderWidgets.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceTools.h>

#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <model/CommandProcessor.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/InLineEdit.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>

namespace oxel::ui::sequence {

namespace {

// Qt picks the pixmap by the button's checked state: On is shown while it is checked, Off while it
// is not.
QIcon TwoStateIcon(const char* on, const char* off) {
    QIcon icon;
    icon.addPixmap(QPixmap(QString::fromLatin1(on)), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap(QString::fromLatin1(off)), QIcon::Normal, QIcon::Off);
    return icon;
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

} // namespace

// --- the carried widget --------------------------------------------------------------------------

struct TrackListWidget::Private {
    QObject* owner = nullptr;
    // 0 draws the separator at the top; other values draw it at the bottom.
    int trackKind = 0;
    bool highlighted = false;
};

TrackListWidget::TrackListWidget(QObject* owner, int trackKind, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->owner = owner;
    m_d->trackKind = trackKind;
}

TrackListWidget::~TrackListWidget() = default;

// Schedules a repaint; the new background appears when the paint event comes.
void TrackListWidget::SetHighlighted(bool highlighted) {
    m_d->highlighted = highlighted;
    update();
}

bool TrackListWidget::IsHighlighted() const {
    return m_d->highlighted;
}

void TrackListWidget::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before the base class handles the event, since two
        // painters may not be active on one widget at once.
        QPainter painter(this);
        painter.fillRect(rect(), m_d->highlighted ? QColor(106, 106, 106) : QColor(89, 89, 89));
        painter.setPen(common::BorderGreyColor());
        // For a widget 60 high, rect().bottom() is 59, the last row of pixels still inside it.
        const int y = m_d->trackKind == 0 ? 0 : rect().bottom();
        painter.drawLine(0, y, rect().right(), y);
    }
    QWidget::paintEvent(event);
}

// --- the header ----------------------------------------------------------------------------------

struct TrackGpxWidget::Private {
    // None of these pointers is deleted here. The proxy takes ownership of the widget in
    // setWidget, and the widget owns the two controls as its children.
    TrackListWidget* widget = nullptr;
    common::InLineEdit* nameEdit = nullptr;
    common::ToolButton* stateButton = nullptr;
};

// The widget must come without a parent, because Qt embeds only top-level widgets in a proxy. It
// is handed over last, when its children and layout are complete.
TrackGpxWidget::TrackGpxWidget(TrackListWidget* widget, QGraphicsItem* parent)
    : QGraphicsProxyWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->widget = widget;
    // This icon is a placeholder: the audio and video constructors set their own two-state icon.
    m_d->stateButton =
        new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/invalid_state.png")),
                               common::ToolButton::NoBackground | common::ToolButton::Checkable,
                               QSize(23, 24), 0, common::BorderGreyColor(), widget);
    auto* divider = new QFrame(widget);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(
        QStringLiteral("border-style: solid; border-left-width: 1px; border-color: rgb(64,64,64);"));
    m_d->nameEdit = new common::InLineEdit(24, widget);
    m_d->nameEdit->setFrame(false);
    m_d->nameEdit->setFont(HeadingFont(14));
    m_d->nameEdit->setToolTip(tr("Track Name"));
    // The header view gives its root rectangle the same width of 200, so the two numbers must
    // change together.
    widget->setFixedWidth(200);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(1, 0, 5, 0);
    layout->setSpacing(0);
    layout->addWidget(m_d->stateButton);
    layout->addWidget(divider);
    layout->addWidget(m_d->nameEdit);
    setWidget(widget);
}

TrackGpxWidget::~TrackGpxWidget() = default;

common::ToolButton* TrackGpxWidget::StateButton() const {
    return m_d->stateButton;
}

common::InLineEdit* TrackGpxWidget::NameEdit() const {
    return m_d->nameEdit;
}

TrackListWidget* TrackGpxWidget::HeaderWidget() const {
    return m_d->widget;
}

// --- audio ---------------------------------------------------------------------------------------

AudioTrackGpxWidget::AudioTrackGpxWidget(const project::AudioTrackPtr& track, const SequenceModelPtr& model,
                                         QGraphicsItem* parent)
    : TrackGpxWidget(new TrackListWidget(this, 1), parent), AudioTrackFlyweight(track, model) {
    // Checked means muted here, so the crossed-out speaker is the On picture.
    StateButton()->setIcon(
        TwoStateIcon(":/Icons/16/speaker_volume_control_mute.png", ":/Icons/16/speaker_volume.png"));
    // The controls are filled from the track before the signals are connected, so building a
    // header pushes no command.
    StateButton()->setChecked(track->IsMuted());
    StateButton()->setToolTip(tr("Track Mute"));
    NameEdit()->SetText(QString::fromStdWString(track->Name()));
    connect(NameEdit(), &QLineEdit::editingFinished, this, &AudioTrackGpxWidget::SlotNameChanged);
    // Uses clicked and not toggled: setChecked in RefreshField does not emit clicked, so a change
    // coming from the model does not return as a new command.
    connect(StateButton(), &QPushButton::clicked, this, &AudioTrackGpxWidget::SlotMuteChanged);
}

// Goes through RefreshField for each field the header shows, so the mapping from field to control
// is kept in one place.
void AudioTrackGpxWidget::RefreshAll() {
    RefreshField(common::DataFieldAudioTrackMuted);
    RefreshField(common::DataFieldAudioTrackName);
    RefreshField(common::DataFieldSequencePreviewSize);
}

// Copies one field from the model into its control; fields the header does not show are ignored.
void AudioTrackGpxWidget::RefreshField(common::DataField field) {
    switch (field) {
    case common::DataFieldSequencePreviewSize:
        // The row height belongs to the sequence, not to the track. This resizes a single header;
        // the view has to restack the column afterwards.
        HeaderWidget()->setFixedHeight(SequenceTools::TrackRowHeight(Model()));
        break;
    case common::DataFieldAudioTrackName:
        NameEdit()->SetText(QString::fromStdWString(Data()->Name()));
        break;
    case common::DataFieldAudioTrackMuted:
        StateButton()->setChecked(Data()->IsMuted());
        break;
    default:
        break;
    }
}

void AudioTrackGpxWidget::SlotMuteChanged() {
    const bool checked = StateButton()->isChecked();
    // Qt has already toggled the button when clicked arrives, while the track still holds the old
    // value. If the two agree there is nothing to change, and no empty undo step is pushed.
    if (checked != Data()->IsMuted())
        Push(new SetDataCmd(Model(), common::DataTypeAudioTrack, ID(), common::DataFieldAudioTrackMuted,
                            QVariant::fromValue(uint(checked ? 1 : 0))));
}

void AudioTrackGpxWidget::SlotNameChanged() {
    const QString text = NameEdit()->CommittedText();
    // editingFinished also comes when the field loses focus with its text unchanged; the
    // comparison keeps such cases off the undo stack.
    if (text != QString::fromStdWString(Data()->Name()))
        Push(
            new SetDataCmd(Model(), common::DataTypeAudioTrack, ID(), common::DataFieldAudioTrackName, text));
}

// --- video ---------------------------------------------------------------------------------------

VideoTrackGpxWidget::VideoTrackGpxWidget(const project::VideoTrackPtr& track, const SequenceModelPtr& model,
                                         QGraphicsItem* parent)
    : TrackGpxWidget(new TrackListWidget(this, 0), parent), VideoTrackFlyweight(track, model) {
    // Checked means visible, the opposite sense to the audio button, where checked means silenced.
    StateButton()->setIcon(TwoStateIcon(":/Icons/16/eye.png", ":/Icons/16/eye_close.png"));
    // Set before the connections below, as in the audio header, so the first state is not taken
    // for a user's change.
    StateButton()->setChecked(track->IsVisible());
    StateButton()->setToolTip(tr("Track Visibility"));
    NameEdit()->SetText(QString::fromStdWString(track->Name()));
    connect(NameEdit(), &QLineEdit::editingFinished, this, &VideoTrackGpxWidget::SlotNameChanged);
    connect(StateButton(), &QPushButton::clicked, this, &VideoTrackGpxWidget::SlotVisibilityChanged);
}

void VideoTrackGpxWidget::RefreshAll() {
    RefreshField(common::DataFieldVideoTrackVisible);
    RefreshField(common::DataFieldVideoTrackName);
    RefreshField(common::DataFieldSequencePreviewSize);
}

// The video counterpart of the audio mapping. The view calls it with the field of a change notice,
// so a field without a case must pass quietly.
void VideoTrackGpxWidget::RefreshField(common::DataField field) {
    switch (field) {
    case common::DataFieldSequencePreviewSize:
        HeaderWidget()->setFixedHeight(SequenceTools::TrackRowHeight(Model()));
        break;
    case common::DataFieldVideoTrackName:
        NameEdit()->SetText(QString::fromStdWString(Data()->Name()));
        break;
    case common::DataFieldVideoTrackVisible:
        StateButton()->setChecked(Data()->IsVisible());
        break;
    default:
        break;
    }
}

void VideoTrackGpxWidget::SlotVisibilityChanged() {
    const bool checked = StateButton()->isChecked();
    // For example, clicking the eye of a visible track leaves the button unchecked while
    // IsVisible() is still true, so the command carries 0.
    if (checked != Data()->IsVisible())
        Push(new SetDataCmd(Model(), common::DataTypeVideoTrack, ID(), common::DataFieldVideoTrackVisible,
                            QVariant::fromValue(uint(checked ? 1 : 0))));
}

void VideoTrackGpxWidget::SlotNameChanged() {
    const QString text = NameEdit()->CommittedText();
    // The stored name is a wide string, so it is converted before the comparison; equal texts push
    // nothing.
    if (text != QString::fromStdWString(Data()->Name()))
        Push(
            new SetDataCmd(Model(), common::DataTypeVideoTrack, ID(), common::DataFieldVideoTrackName, text));
}

} // namespace oxel::ui::sequence
