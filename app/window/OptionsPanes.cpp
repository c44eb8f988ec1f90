/*
 * Two panes show stored settings in their fields, check what is typed and write the fields back
 * when asked. A pane builds its widgets on a scrolled page, connects them, then copies the
 * settings in with signals blocked, so that filling the fields sets off no checks. In the number
 * fields each text change marks a value out of range, and the end of editing, or the loss of
 * focus, replaces it. The time fields go through time codes counted at one fixed frame rate. The
 * cache pane also measures and empties the cache in use, which happens at once and does not wait
 * for ApplyChanges.
 */
#include <window/OptionsPanes.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/FrameTimeEdit.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <kit/UiTheme.h>

#include <project/AudioVideoSettings.h>
#include <project/TimeCode.h>
#include <vimra/Vimra.h>

#include <QBoxLayout>
#include <QDir>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <optional>

namespace oxel::ui::common {
namespace {

// The one rate for reading, writing and showing time codes. If one of these used another rate, a
// stored length would come back as a different number of frames: "00:00:30:00" is 900 frames here.
double Fps() {
    return project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_30);
}

// The frames of a time code at 30 frames per second; nothing when the text is not one.
std::optional<int> ParseFrames(const QString& text) {
    project::TimeCode code;
    const std::wstring wide = text.toStdWString();
    if (!project::TimeCode::FromString(wide.c_str(), Fps(), code))
        return std::nullopt;
    return code.ToFrame();
}

// The inverse of ParseFrames. ApplyChanges stores this text and Load parses it again, so 900
// frames go out as the time code of 30 seconds and come back as 900.
QString TimeCodeText(int frames) {
    return QString::fromStdString(project::TimeCode::FromFrame(frames, Fps()).ToString());
}

Label* FieldLabel(const QString& text, QWidget* parent) {
    return new Label(text, HeadingFont(12), parent);
}

// Marks a whole-number field whose text is not a number within [minimum, maximum].
void MarkNumber(LineEdit* field, int minimum, int maximum) {
    // Normal comes first, so a text that has become valid loses its earlier mark. An empty text,
    // or one too large for an int, fails the conversion and is marked too. With 1 to 300, "300"
    // stays normal and "301" is marked.
    field->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        field->SetDisplayMode(LineEdit::AlertDisplay);
}

// Puts a whole-number field's text into [minimum, maximum] once editing finished.
void ClampNumber(LineEdit* field, int lowText, int minimum, int maximum) {
    // With 1 to 300, an empty text or "0" becomes "1", "999" becomes "300" and "45" stays. A text
    // too large for an int cannot be read, so it takes the low value and not the maximum.
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (!ok || value < minimum)
        field->setText(QString::number(lowText));
    else if (value > maximum)
        field->setText(QString::number(maximum));
    // By now the text lies within the range whichever branch ran, so the mark can go.
    field->SetDisplayMode(LineEdit::NormalDisplay);
}

LineEdit* NumberField(QWidget* parent) {
    auto* field = new LineEdit(QString(), parent);
    field->setFixedWidth(70);
    // The validator keeps out signs and letters but not a number beyond the field's own range, so
    // "301" can be typed and seen as marked before it is clamped. An empty text is merely
    // unfinished to it, which is the case FinishOnFocusOut exists for.
    field->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), field));
    return field;
}

} // namespace

AbstractOptionsPane::AbstractOptionsPane(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

AbstractOptionsPane::~AbstractOptionsPane() = default;

// Gives the pane its own layout, so a pane calls this once and puts its fields and their grid on
// the returned page, not on itself.
QWidget* AbstractOptionsPane::MakeContentPage() {
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The page follows the size of the viewport, so a page with few rows still fills the pane. Its
    // grid may be added later, by the caller.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_content);
    // A bar that is always there keeps the width left for the fields the same, whether or not the
    // rows fit.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFrameShadow(QFrame::Plain);
    column->addWidget(scroll);
    // The page is a plain QWidget, so its painting is done in eventFilter instead of an override.
    m_content->installEventFilter(this);
    return m_content;
}

// The handler is a method of the derived pane cast to the base type. That is valid because
// eventFilter calls it on this same pane. Registering a field again replaces its handler.
void AbstractOptionsPane::FinishOnFocusOut(LineEdit* field, void (AbstractOptionsPane::*finished)()) {
    m_finishers.insert(field, finished);
    field->installEventFilter(this);
}

bool AbstractOptionsPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && m_finishers.contains(watched)) {
        // For an acceptable text the line edit reports the end of editing by itself, so the
        // handler is needed just for the others. When the undo field is emptied and left, this
        // line turns it into "1".
        if (!static_cast<QLineEdit*>(watched)->hasAcceptableInput())
            (this->*m_finishers.value(watched))();
        // The event goes on to the field, which still needs it for its own focus handling. Should
        // the field then report a finished edit, a second clamp changes nothing.
        return false;
    }
    // A paint event is being delivered to the page at this point, which is what allows a painter
    // on it from outside its class. Returning true skips the page's own painting; the fields on it
    // are widgets with paint events of their own.
    if (watched == m_content && event->type() == QEvent::Paint) {
        QPainter painter(m_content);
        painter.fillRect(m_content->rect(), QColor(81, 81, 81));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

GeneralOptionsPane::GeneralOptionsPane(const QString& title, QWidget* parent)
    : AbstractOptionsPane(parent), m_title(title.toUpper()) {
    // These keys are also the item data of the combo box and the value ApplyChanges stores. If
    // they were renumbered, Load would no longer find depths that are already stored.
    m_bitDepthNames.insert(1000, tr("8-bit Integer"));
    m_bitDepthNames.insert(1001, tr("16-bit Float"));
    QWidget* page = MakeContentPage();
    m_undo = NumberField(page);
    m_imageLength = NumberField(page);
    m_compositionLength = new FrameTimeEdit(page);
    m_editorLength = new FrameTimeEdit(page);
    for (FrameTimeEdit* field : {m_compositionLength, m_editorLength}) {
        // The fields must count at the rate ParseFrames uses, since Load and ResetOptions hand
        // them plain frame numbers.
        field->SetFrameRate(Fps());
        field->setContextMenuPolicy(Qt::NoContextMenu);
    }
    m_bitDepth = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, page);
    m_bitDepth->SetCompact(true);
    m_bitDepth->setFixedWidth(150);
    m_bitDepth->addItem(m_bitDepthNames.value(1000), 1000);
    m_bitDepth->addItem(m_bitDepthNames.value(1001), 1001);
    m_autoSleep = new CheckBox(tr("Auto sleep/wake assets"), page);
    m_layout = new CheckBox(tr("Save and restore screen layout in project file"), page);
    m_relative = new CheckBox(tr("Save projects with relative file paths"), page);
    m_scrubAudio = new CheckBox(tr("Play audio for frames when scrubbing timeline"), page);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(1, 10);
    // Puts a right-aligned label in column 0 and the field in column 2; column 1 is the gap of 10
    // pixels. When a layout is given it takes the field's place, and the field argument is
    // ignored.
    const auto row = [&](int at, const QString& text, QWidget* field, QLayout* layout = nullptr) {
        grid->addWidget(FieldLabel(text, page), at, 0, Qt::AlignRight);
        if (layout != nullptr)
            grid->addLayout(layout, at, 2, Qt::AlignLeft);
        else
            grid->addWidget(field, at, 2, Qt::AlignLeft);
    };
    row(0, tr("Maximum levels of undo:"), m_undo);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->setContentsMargins(0, 0, 0, 0);
    lengthRow->setSpacing(5);
    lengthRow->addWidget(m_imageLength);
    lengthRow->addWidget(FieldLabel(tr("frames"), page));
    lengthRow->addStretch();
    row(1, tr("Plane/Image default duration:"), nullptr, lengthRow);
    row(2, tr("Composite Shot default duration:"), m_compositionLength);
    row(3, tr("Editor default duration:"), m_editorLength);
    row(4, tr("Default render bit depth:"), m_bitDepth);
    grid->setRowMinimumHeight(6, 10);
    int at = 7;
    // The four switches fill rows 7 to 10 across all three columns, in the order of Switches(). A
    // fifth would land in row 11, which is the row that takes up the spare height.
    for (CheckBox* box : Switches())
        grid->addWidget(box, at++, 0, 1, 3, Qt::AlignLeft);
    grid->setRowStretch(11, 1);

    // textChanged also fires when code sets the text, so the values from ResetOptions and from the
    // clamp are checked again and lose any old mark.
    connect(m_undo, &QLineEdit::textChanged, this, &GeneralOptionsPane::SlotUndoLevelsTextChanged);
    connect(m_undo, &QLineEdit::editingFinished, this, &GeneralOptionsPane::SlotUndoLevelsEditingFinished);
    connect(m_imageLength, &QLineEdit::textChanged, this,
            &GeneralOptionsPane::SlotSequenceObjectLengthTextChanged);
    connect(m_imageLength, &QLineEdit::editingFinished, this,
            &GeneralOptionsPane::SlotSequenceObjectLengthEditingFinished);
    // After the field's own check of each edit, which clears the mark.
    connect(m_compositionLength, &QLineEdit::textEdited, this,
            &GeneralOptionsPane::SlotCompositionLengthTextChanged);
    connect(m_compositionLength, &FrameTimeEdit::SignalTimeWasChanged, this,
            &GeneralOptionsPane::SlotCompositionLengthEditingFinished);
    connect(m_editorLength, &QLineEdit::textEdited, this,
            &GeneralOptionsPane::SlotEditorSequenceLengthTextChanged);
    connect(m_editorLength, &FrameTimeEdit::SignalTimeWasChanged, this,
            &GeneralOptionsPane::SlotEditorSequenceLengthEditingFinished);
    FinishOnFocusOut(m_undo, static_cast<void (AbstractOptionsPane::*)()>(
                                 &GeneralOptionsPane::SlotUndoLevelsEditingFinished));
    FinishOnFocusOut(m_imageLength, static_cast<void (AbstractOptionsPane::*)()>(
                                        &GeneralOptionsPane::SlotSequenceObjectLengthEditingFinished));
    Load();
}

GeneralOptionsPane::~GeneralOptionsPane() = default;

void GeneralOptionsPane::Load() {
    // Without the block, the marks and clamps would run on the stored values while the pane is
    // still filling. The check boxes are left out because nothing in this pane is connected to
    // them.
    const SignalBlocker blocker{m_undo, m_imageLength, m_compositionLength, m_editorLength, m_bitDepth};
    m_undo->setText(QString::number(GetMaxUndo()));
    m_imageLength->setText(QString::number(GetSequenceObjectDefaultImageLength()));
    // A stored length that does not parse, or is not positive, leaves the field as it was built.
    if (const auto frames = ParseFrames(GetCompositionDefaultLength()); frames && *frames > 0)
        m_compositionLength->SetFrame(*frames);
    if (const auto frames = ParseFrames(GetEditorSequenceDefaultLength()); frames && *frames > 0)
        m_editorLength->SetFrame(*frames);
    // A stored depth that is not in the list gives a negative index, which becomes 0, the 8-bit
    // item.
    m_bitDepth->setCurrentIndex(std::max(0, m_bitDepth->FindData(GetRenderBitDepth())));
    m_autoSleep->setChecked(GetAutoSleepWakeAssets());
    m_layout->setChecked(GetSerializeScreenLayout());
    m_relative->setChecked(GetSavePathsAsRelative());
    m_scrubAudio->setChecked(GetPlayAudioDuringScrub());
}

const QString& GeneralOptionsPane::Title() const {
    return m_title;
}

// Signals stay on here, unlike in Load, so the new texts pass through the checks.
void GeneralOptionsPane::ResetOptions() {
    m_undo->setText(QStringLiteral("30"));
    m_imageLength->setText(QStringLiteral("150"));
    // The result is used without a test, so these literals must remain valid time codes. They
    // stand for 900 frames here and 9000 in the next line.
    m_compositionLength->SetFrame(*ParseFrames(QStringLiteral("00:00:30:00")));
    m_editorLength->SetFrame(*ParseFrames(QStringLiteral("00:05:00:00")));
    m_bitDepth->setCurrentIndex(m_bitDepth->FindData(1000));
    m_autoSleep->setChecked(false);
    m_layout->setChecked(false);
    m_relative->setChecked(false);
    m_scrubAudio->setChecked(true);
}

void GeneralOptionsPane::ApplyChanges() {
    // The texts are stored as they stand, without a range check. The end of editing must have run
    // before, because an empty text reads as 0.
    const int undo = m_undo->text().toInt();
    // The comparison has to come before SetMaxUndo, or the two numbers would already agree. With
    // an unchanged limit the undo history survives OK.
    if (undo != GetMaxUndo()) {
        // The stack takes a new limit only while empty: the history goes.
        QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
        stack->clear();
        stack->setUndoLimit(undo);
    }
    SetMaxUndo(undo);
    SetSequenceObjectDefaultImageLength(m_imageLength->text().toInt());
    SetCompositionDefaultLength(TimeCodeText(m_compositionLength->Frame()));
    SetEditorSequenceDefaultLength(TimeCodeText(m_editorLength->Frame()));
    SetRenderBitDepth(m_bitDepth->currentData().toInt());
    SetAutoSleepWakeAssets(m_autoSleep->isChecked());
    SetSerializeScreenLayout(m_layout->isChecked());
    SetSavePathsAsRelative(m_relative->isChecked());
    SetPlayAudioDuringScrub(m_scrubAudio->isChecked());
}

// The bounds must match those of the clamp in the next method. Otherwise a text could be replaced
// without having been marked, or marked and then kept.
void GeneralOptionsPane::SlotUndoLevelsTextChanged(const QString&) {
    MarkNumber(m_undo, 1, 300);
}

void GeneralOptionsPane::SlotUndoLevelsEditingFinished() {
    ClampNumber(m_undo, 1, 1, 300);
}

void GeneralOptionsPane::SlotSequenceObjectLengthTextChanged(const QString&) {
    MarkNumber(m_imageLength, 1, 1000);
}

void GeneralOptionsPane::SlotSequenceObjectLengthEditingFinished() {
    ClampNumber(m_imageLength, 1, 1, 1000);
}

// This can only add the mark, for a text that parses to zero or less. A text that is no time code
// is left to the field's own check.
void GeneralOptionsPane::SlotCompositionLengthTextChanged(const QString& text) {
    if (const auto frames = ParseFrames(text); frames && *frames <= 0)
        m_compositionLength->SetDisplayMode(LineEdit::AlertDisplay);
}

// The shortest length is one frame. If setting it reports a change again, the slot is entered with
// 1 and does nothing.
void GeneralOptionsPane::SlotCompositionLengthEditingFinished(project::FrameNumber frame) {
    if (frame <= 0)
        m_compositionLength->SetValue(QVariant(1));
}

// The editor needs at least 30 frames, one second at this rate: 29 is marked, 30 is not.
void GeneralOptionsPane::SlotEditorSequenceLengthTextChanged(const QString& text) {
    if (const auto frames = ParseFrames(text); frames && *frames < 30)
        m_editorLength->SetDisplayMode(LineEdit::AlertDisplay);
}

void GeneralOptionsPane::SlotEditorSequenceLengthEditingFinished(project::FrameNumber frame) {
    if (frame < 30)
        m_editorLength->SetValue(QVariant(30));
}

// Both paths are read-only to the user and change through Browse or Reset; the days are typed. The
// size label is not a setting and is computed.
CacheOptionsPane::CacheOptionsPane(const QString& title, QWidget* parent)
    : AbstractOptionsPane(parent), m_title(title.toUpper()) {
    QWidget* page = MakeContentPage();
    m_database = new LineEdit(QString(), page);
    m_database->setReadOnly(true);
    m_databaseBrowse = new Button(tr("Browse..."), QPixmap(), 0, page);
    m_folder = new LineEdit(QString(), page);
    m_folder->setReadOnly(true);
    m_folderBrowse = new Button(tr("Browse..."), QPixmap(), 0, page);
    m_size = new Label(QString(), HeadingFont(12), page);
    m_size->setStyleSheet(QStringLiteral("margin-left: 9px;"));
    m_size->SetColor(QColor(255, 255, 255), false);
    m_days = NumberField(page);
    m_clear = new Button(tr("Clear Media Cache..."), QPixmap(), 2, page);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(1, 10);
    grid->addWidget(FieldLabel(tr("Media cache database:"), page), 0, 0, Qt::AlignLeft);
    grid->addWidget(m_database, 1, 0);
    grid->addWidget(m_databaseBrowse, 1, 2);
    grid->addWidget(FieldLabel(tr("Media cache folder path:"), page), 2, 0, Qt::AlignLeft);
    grid->addWidget(m_folder, 3, 0);
    grid->addWidget(m_folderBrowse, 3, 2);
    auto* note = new QLabel(tr("Changes to the media cache database or folder path will take effect when you "
                               "next start the application."),
                            page);
    note->setFont(HeadingFont(12));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: rgb(191, 191, 191);"));
    grid->addWidget(note, 4, 0, 1, 3);
    grid->addItem(new QSpacerItem(1, 30), 5, 0);
    auto* inner = new QGridLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setHorizontalSpacing(0);
    inner->setVerticalSpacing(4);
    inner->setColumnMinimumWidth(1, 10);
    inner->addWidget(FieldLabel(tr("Days to keep unused cache files:"), page), 0, 0, Qt::AlignRight);
    inner->addWidget(m_days, 0, 2, Qt::AlignLeft);
    inner->addWidget(FieldLabel(tr("Currently using:"), page), 1, 0, Qt::AlignRight);
    inner->addWidget(m_size, 1, 2);
    grid->addLayout(inner, 6, 0, 1, 3);
    grid->addItem(new QSpacerItem(1, 30), 7, 0);
    grid->addWidget(m_clear, 8, 0, 1, 3, Qt::AlignHCenter);
    grid->setRowStretch(9, 1);

    connect(m_databaseBrowse, &QPushButton::clicked, this,
            &CacheOptionsPane::SlotChooseMediaCacheDatabaseFilename);
    connect(m_folderBrowse, &QPushButton::clicked, this, &CacheOptionsPane::SlotChooseMediaCacheFolderPath);
    connect(m_days, &QLineEdit::textChanged, this, &CacheOptionsPane::SlotMediaCacheDaysTextChanged);
    connect(m_days, &QLineEdit::editingFinished, this, &CacheOptionsPane::SlotMediaCacheDaysEditingFinished);
    connect(m_clear, &QPushButton::clicked, this, &CacheOptionsPane::SlotClearCache);
    FinishOnFocusOut(m_days, static_cast<void (AbstractOptionsPane::*)()>(
                                 &CacheOptionsPane::SlotMediaCacheDaysEditingFinished));

    {
        const SignalBlocker blocker{m_database, m_folder, m_days};
        m_database->setText(GetMediaCacheDB());
        m_folder->setText(GetMediaCacheFiles());
        m_days->setText(QString::number(GetDaysToKeepMediaCacheFiles()));
    }
    UpdateSizeText();
}

CacheOptionsPane::~CacheOptionsPane() = default;

const QString& CacheOptionsPane::Title() const {
    return m_title;
}

// The size label stays as it is, since it measures the stored folder and nothing is stored here.
void CacheOptionsPane::ResetOptions() {
    m_database->setText(GetDefaultMediaCacheDB());
    m_folder->setText(GetDefaultMediaCacheFiles());
    m_days->setText(QStringLiteral("30"));
}

void CacheOptionsPane::ApplyChanges() {
    SetMediaCacheDB(m_database->text());
    SetMediaCacheFiles(m_folder->text());
    SetDaysToKeepMediaCacheFiles(m_days->text().toInt());
}

// The limits themselves belong to the smaller unit and the division drops the remainder: 1048576
// bytes show as 1024 KB, 1572864 as 1 MB, and 1024 still as bytes. %L1 groups the digits as the
// locale does.
QString CacheOptionsPane::SizeText(qint64 bytes) {
    if (bytes > 1048576)
        return tr("%L1 MB").arg(bytes / 1048576);
    if (bytes > 1024)
        return tr("%L1 KB").arg(bytes / 1024);
    return tr("%L1 bytes").arg(bytes);
}

void CacheOptionsPane::UpdateSizeText() {
    // The folder in use, as stored, not the text in the pane.
    const QDir folder(GetMediaCacheFiles());
    qint64 total = 0;
    // Counts just the files with these two endings directly in the folder, not in subfolders.
    // Hidden files count, links do not. A folder that does not exist yields no files and so 0
    // bytes.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.lvtx"), QStringLiteral("*.lvzb")},
                                                     QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& file : files)
        total += file.size();
    m_size->setText(SizeText(total));
}

void CacheOptionsPane::SlotChooseMediaCacheDatabaseFilename() {
    const QString chosen = ChooseSaveFileName(this, tr("Choose media cache database"), m_database->text(),
                                              tr("Cache databases (*.db)"));
    // An empty name means the user cancelled, and the old path stays. A chosen path reaches the
    // settings through ApplyChanges.
    if (chosen.isEmpty())
        return;
    const SignalBlocker blocker(m_database);
    m_database->setText(chosen);
}

void CacheOptionsPane::SlotChooseMediaCacheFolderPath() {
    const QString chosen = ChooseExistingFolder(this, tr("Choose media cache folder path"), m_folder->text(),
                                                QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

// Unlike the other number fields this one allows 0, so an emptied field ends as "0" and not "1".
void CacheOptionsPane::SlotMediaCacheDaysTextChanged(const QString&) {
    MarkNumber(m_days, 0, 365);
}

void CacheOptionsPane::SlotMediaCacheDaysEditingFinished() {
    ClampNumber(m_days, 0, 0, 365);
}

// Takes effect as soon as the question is answered; cancelling the dialog later does not bring the
// files back.
void CacheOptionsPane::SlotClearCache() {
    const QString text = tr("This will delete all %1 media cache files from your computer.\n\nAre you sure "
                            "you want to continue?")
                             .arg(PromptTitle());
    if (AskQuestion(this, text) != QMessageBox::Yes)
        return;
    // Must be paired with the restore below, so a return added in between would leave the busy
    // cursor on.
    SetOverrideCursorShape(Qt::BusyCursor);
    if (OxelApplication* app = OxelApplication::Instance())
        if (const std::shared_ptr<vimra::Vimra>& vimra = app->GetDocument()->GetVimra())
            vimra->ClearCache();
    // Measured anew instead of set to zero, so files that are still there, or a cache that was not
    // cleared, show up in the label.
    UpdateSizeText();
    RestoreOverrideCursor();
}

} // namespace oxel::ui::common
