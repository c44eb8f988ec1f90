/*
 * Builds the settings page shared by video property forms and keeps its size, scale mode and frame
 * rate fields in order. A form gets a page from BuildSettingsPage, fills its grid with
 * AddSettingsRow and closes it with FinishSettingsGrid. FrameFields ties the fields to a timeline:
 * Make creates the widgets, Bind takes the source size to compare with, and the Typed and Finished
 * methods answer the user's edits. While typing, a bad value is merely marked; when editing ends,
 * it is corrected. Values set by the program go in with signals blocked, and the loading flag
 * makes the edit methods do nothing.
 */
#include <exportscreen/VideoPropertySupport.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/formats/XmlAttributeReaders.h>
#include <exportscreen/ExportScreenOperations.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <model/DataType.h>
#include <model/SettingsNames.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QXmlStreamWriter>

#include <climits>

namespace oxel::ui::exportscreen {

// Falls back to the sequence's settings for any other source type, and also when the id finds no
// asset or one that is not a composition. The result is a reference, so the project has to outlive
// its use.
const project::AudioVideoSettings& TimelineSettings(const project::Project& project, int sourceType,
                                                    const kcore::KtID& sourceId) {
    if (sourceType == common::DataTypeCompositionAsset) {
        if (const auto composition =
                std::dynamic_pointer_cast<project::CompositionAsset>(project.Assets().GetByID(sourceId)))
            return composition->Settings();
    }
    return project.Sequence()->Settings();
}

namespace {

// A settings page scrolls downwards only. QScrollArea keeps the size its page had when it was
// first laid out, so a page made before its rows (a form made before the project is open) kept
// asking for that width, and its pane was laid out too narrow for the rows that came later. This
// one asks for the width its rows need now, and tells its layout whenever they change.
class SettingsScrollArea : public QScrollArea {
public:
    explicit SettingsScrollArea(QWidget* parent) : QScrollArea(parent) {}

    // With a line height of 16, an area without a page asks for 192 by 128 plus the bar and frame,
    // and a large page is held to 576 by 384. The minimum is applied last, so it wins over that
    // cap when the rows need more width.
    QSize sizeHint() const override {
        const int line = fontMetrics().height();
        const QSize page = widget() != nullptr ? widget()->sizeHint() : QSize(12 * line, 8 * line);
        return QSize(page.width() + Chrome(), page.height() + 2 * frameWidth())
            .boundedTo(QSize(36 * line, 24 * line))
            .expandedTo(minimumSizeHint());
    }
    // The width has to cover the rows because there is no horizontal bar to reach a part cut off.
    // The height can stay the base class's, as the page scrolls that way.
    QSize minimumSizeHint() const override {
        const int width = widget() != nullptr ? widget()->minimumSizeHint().width() : 0;
        return QSize(width + Chrome(), QScrollArea::minimumSizeHint().height());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea installs itself as the event filter of its page, which is how the page's
        // events get here. LayoutRequest arrives when the page's rows change. The event must still
        // go on to the base class, which resizes the page.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The vertical bar is always shown, so its width counts at all times and not just when the
    // page is too tall.
    int Chrome() const { return verticalScrollBar()->sizeHint().width() + 2 * frameWidth(); }
};

} // namespace

// The owner must not have a layout yet, since the column made here becomes its layout. The grid
// has five columns: caption, gap, control, stretch and warning.
SettingsPage BuildSettingsPage(QWidget* owner) {
    SettingsPage page;
    page.content = new QWidget(owner);
    QPalette palette = page.content->palette();
    palette.setColor(QPalette::Window, QColor(81, 81, 81, 255));
    palette.setColor(QPalette::Base, QColor(81, 81, 81, 255));
    page.content->setPalette(palette);
    page.content->setAutoFillBackground(true);
    page.grid = new QGridLayout(page.content);
    page.grid->setContentsMargins(10, 10, 10, 10);
    // No spacing between columns: the gap between caption and control is the minimum width of
    // column 1, which stays empty.
    page.grid->setHorizontalSpacing(0);
    page.grid->setVerticalSpacing(4);
    page.grid->setColumnMinimumWidth(0, 100);
    page.grid->setColumnMinimumWidth(1, 10);

    auto* scroll = new SettingsScrollArea(owner);
    // Lets the page follow the width of the area, so that the stretch column has spare room to
    // take up.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFrameShadow(QFrame::Plain);
    scroll->setWidget(page.content);
    auto* column = new QVBoxLayout(owner);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);
    return page;
}

// Null widgets are skipped, so a row can go without a caption, control or warning. With
// alignControl the control keeps its own width at the left; without it the control may fill the
// cell.
void AddSettingsRow(QGridLayout* grid, int row, QWidget* caption, QWidget* control, QWidget* warning,
                    bool alignControl) {
    if (caption != nullptr)
        grid->addWidget(caption, row, 0, Qt::AlignRight);
    if (control != nullptr) {
        if (alignControl)
            grid->addWidget(control, row, 2, Qt::AlignLeft);
        else
            grid->addWidget(control, row, 2);
    }
    if (warning != nullptr)
        grid->addWidget(warning, row, 4, Qt::AlignRight);
}

void FinishSettingsGrid(QGridLayout* grid, int spacerRow, int stretchRow) {
    // Keeps the warning column at least 50 pixels wide even when no button shows, so a warning
    // that appears does not push the controls aside.
    grid->addItem(new QSpacerItem(50, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), spacerRow, 4);
    // This row takes the spare height and so keeps the others together at the top; it should lie
    // below the last used row.
    grid->setRowStretch(stretchRow, 1);
    grid->setColumnStretch(3, 1);
}

common::Label* MakeCaption(const QString& text, QWidget* parent) {
    return new common::Label(text, HeadingFont(12), parent);
}

common::ComboBox* MakeCodeList(QWidget* parent, bool editable) {
    auto* list =
        new common::ComboBox(common::ComboBox::IntegerData,
                             editable ? common::ComboBox::Editable : common::ComboBox::NotEditable, parent);
    list->SetCompact(true);
    list->setFixedWidth(220);
    return list;
}

common::LineEdit* MakeSizeEdit(QWidget* parent) {
    auto* field = new common::LineEdit(QString(), parent);
    field->setFixedWidth(70);
    // The validator lets through 0, an empty field and sides above kMaximumFrameSide, so that
    // typing is not blocked halfway. MarkSizeText and FinishSizeText deal with those values.
    field->setValidator(new QIntValidator(0, INT_MAX, field));
    return field;
}

common::ToolButton* MakeWarningButton(const QString& tooltip, QWidget* parent) {
    auto* button = new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/exclamation.png")),
                                          common::ToolButton::NoBackground, parent);
    button->SetTooltipContent(tooltip, QPixmap(QStringLiteral(":/Icons/Special/exclamation_large.png")));
    return button;
}

// A code the list does not hold leaves the selection as it was. Signals are blocked so that the
// form does not take the change for a choice by the user.
void SelectCode(common::ComboBox* list, int code) {
    const int index = list->FindData(code);
    if (index < 0)
        return;
    const common::SignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

int CurrentCode(const common::ComboBox* list) {
    const QVariant data = list->currentData();
    // With nothing selected the result is -1, because toInt on an invalid value would give 0,
    // which is a real code.
    return data.isValid() ? data.toInt() : -1;
}

bool HasCode(const common::ComboBox* list, int code) {
    return list->FindData(code) >= 0;
}

void AddCodeEntry(common::ComboBox* list, const QString& text, int code) {
    // The first entry added to an empty list becomes the current one and would otherwise emit a
    // change signal while the list is still being filled.
    const common::SignalBlocker blocker(list);
    list->addItem(text, code);
    // The lists keep their fixed width unless an entry's text would be cut ("Non-interlaced
    // (Progressive)"): then the list widens to show it whole, measured in the font and style sheet
    // it will be shown with.
    list->ensurePolished();
    const int needed = list->WidthToShow(text);
    // The width only grows: an entry needing 260 widens a list of 220 to 260, and a later one
    // needing 200 leaves it there.
    if (needed > list->width())
        list->setFixedWidth(needed);
}

// Empty or unreadable text and numbers too large for an int all give 0, which callers cannot tell
// from a typed 0.
int FieldInteger(const common::LineEdit* field) {
    bool ok = false;
    const int value = QLocale::c().toInt(field->text(), &ok);
    return ok ? value : 0;
}

void MarkSizeText(common::LineEdit* field, const QString& text) {
    // Back to normal first, so that an alert from the previous keystroke goes away once the text
    // is valid. The text itself is left alone, since it may be half typed.
    field->SetDisplayMode(common::LineEdit::NormalDisplay);
    bool ok = false;
    const int value = QLocale::c().toInt(text, &ok);
    if (!ok || value <= 0 || value > kMaximumFrameSide)
        field->SetDisplayMode(common::LineEdit::AlertDisplay);
}

// An empty field or "0" becomes "1", and a side above kMaximumFrameSide becomes that maximum, so
// the field ends up with a usable side.
void FinishSizeText(common::LineEdit* field) {
    bool ok = false;
    const int value = QLocale::c().toInt(field->text(), &ok);
    if (!ok || value <= 0)
        field->setText(QStringLiteral("1"));
    else if (value > kMaximumFrameSide)
        field->setText(QString::number(kMaximumFrameSide));
    field->SetDisplayMode(common::LineEdit::NormalDisplay);
}

common::ComboBox* MakeFrameRateBox(QWidget* parent) {
    // The order has to match projectscreen::FrameRateName, which supplies the text for the same
    // index; the loop below also counts on nine entries.
    static constexpr double kFrameRates[] = {15.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
    common::ComboBox* box = MakeCodeList(parent, true);
    box->setValidator(common::MakeDoubleValidator(0, INT_MAX, 3, box));
    // The default completer could turn a typed "2" into a listed rate such as "23.976", and the
    // default insert policy would add typed rates to the list on Enter.
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setTextMargins(6, 0, 0, 0);
    const common::SignalBlocker blocker(box);
    for (int index = 0; index < 9; ++index)
        box->addItem(projectscreen::FrameRateName(index), kFrameRates[index]);
    return box;
}

double FrameRateValue(const common::ComboBox* box) {
    bool ok = false;
    // Read from the text and not from the entry's data, so that a typed rate counts too. The C
    // locale expects a decimal point, as in "29.97"; unreadable text gives 0.
    const double rate = QLocale::c().toDouble(box->currentText(), &ok);
    return ok ? rate : 0.0;
}

FrameFields::FrameFields(int type, const kcore::KtID& timeline)
    : id(kcore::KtID::Generate()), sourceType(type), sourceId(timeline) {}

// Has to run before the other methods that use the fields, as it is what creates them. The scale
// mode codes 0 to 3 are also the indexes given to ScaleModeName.
void FrameFields::Make(QWidget* content) {
    width = MakeSizeEdit(content);
    height = MakeSizeEdit(content);
    scaleMode = MakeCodeList(content);
    for (int mode = 0; mode < 4; ++mode)
        AddCodeEntry(scaleMode, ScaleModeName(mode), mode);
}

// Null without a project, and the remembered source size then stays as it was. Otherwise the
// pointer refers to the timeline's settings and does not pass ownership.
const project::AudioVideoSettings* FrameFields::Bind(const project::ProjectPtr& project) {
    if (!project)
        return nullptr;
    const project::AudioVideoSettings& settings = TimelineSettings(*project, sourceType, sourceId);
    m_sourceSize = QSize(settings.Width(), settings.Height());
    return &settings;
}

// Changes just the reference to the timeline. The source size still belongs to the old one until
// Bind is called again.
void FrameFields::Rebind(int type, const kcore::KtID& timeline) {
    sourceType = type;
    sourceId = timeline;
}

void FrameFields::ShowSize(int w, int h) {
    // Both fields are blocked, so no handler sees one new side next to one old one. For the same
    // reason nothing updates the scale mode list here; that takes a call to
    // UpdateScaleModeEnabled.
    const common::SignalBlocker blocker{width, height};
    width->setText(QString::number(w));
    height->setText(QString::number(h));
}

void FrameFields::UpdateScaleModeEnabled() {
    // Scaling matters only when the sizes differ: with a 1920 by 1080 source, the same size
    // disables the list and 1280 by 720 enables it. A disabled list keeps its code, and WriteSize
    // still writes it.
    scaleMode->setEnabled(QSize(Width(), Height()) != m_sourceSize);
}

void FrameFields::SizeTyped(common::LineEdit* field, const QString& text) const {
    if (!loading)
        MarkSizeText(field, text);
}

// False means that loading is under way and nothing was done, so the caller can stop there too.
// The text is corrected first because the comparison with the source size reads the fields again.
bool FrameFields::SizeFinished(common::LineEdit* field) {
    if (loading)
        return false;
    FinishSizeText(field);
    UpdateScaleModeEnabled();
    return true;
}

void FrameFields::FrameRateTyped(common::ComboBox* box, const QString& text) const {
    if (!loading)
        common::ReadFrameRateText(box, text);
}

bool FrameFields::FrameRateFinished(common::ComboBox* box) const {
    if (loading)
        return false;
    // Replaces the typed text with its snapped form before the alert is cleared, so the normal
    // display belongs to the final text.
    box->setEditText(projectscreen::SnappedFrameRateText(box->currentText()));
    box->SetDisplayMode(common::LineEdit::NormalDisplay);
    return true;
}

// Restores the two sides only. WriteSize also writes ScaleMode, which whoever loads the form has
// to read separately.
void FrameFields::ReadSize(const QXmlStreamReader& reader) {
    const int w = common::ReadIntAttribute(reader, QStringLiteral("Width"), 0, INT_MAX, false);
    const int h = common::ReadIntAttribute(reader, QStringLiteral("Height"), 0, INT_MAX, false);
    ShowSize(w, h);
}

// The writer must have just started an element, as attributes can be added only before its
// content. ScaleMode is written as -1 when no mode is selected.
void FrameFields::WriteSize(QXmlStreamWriter& writer) const {
    writer.writeAttribute(QStringLiteral("Width"), QString::number(Width()));
    writer.writeAttribute(QStringLiteral("Height"), QString::number(Height()));
    writer.writeAttribute(QStringLiteral("ScaleMode"), QString::number(ScaleMode()));
}

int FrameFields::Width() const {
    return FieldInteger(width);
}

int FrameFields::Height() const {
    return FieldInteger(height);
}

int FrameFields::ScaleMode() const {
    return CurrentCode(scaleMode);
}

} // namespace oxel::ui::exportscreen
