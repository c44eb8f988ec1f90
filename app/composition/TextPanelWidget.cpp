/*
 * Shows and edits the font, size, spacing, colours and justification of text in a composition.
 * OnSelectionChanged picks the text layer and OnDataChanged reads its tokens into the controls; in
 * the other direction scrubbers and pipettes change the characters live through ApplyLive, and
 * SlotControlEditingFinished then turns the finished edit into commands. StoreCurrentFormat copies
 * the controls to the model as well, so a chosen format is kept while no text is being edited. The
 * flags in the shared Private state hold the two directions apart: with syncSuppressed set,
 * OnDataChanged ignores the notification. The build steps in the constructor rely on their order,
 * and the controls stay disabled until SetCompositionModel runs.
 */
#include <composition/TextPanelWidget.h>

#include <composition/TextOperations.h>
#include <composition/TextTokenCommands.h>

#include <common/document/OxelDocument.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/InformationWidget.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/PipetteButton.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <model/CommandProcessor.h>

#include <project/FontCache.h>

#include <kit/UiTheme.h>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QVBoxLayout>

#include <limits>

// Lets the enum travel in a QVariant as the data of the justification actions. Qt needs the
// declaration outside any namespace and ahead of the first fromValue or value call with this type.
Q_DECLARE_METATYPE(oxel::project::TextLayer::JustificationType)

namespace oxel::ui::composition {

using common::ColorBlockWidget;
using common::ComboBox;
using common::LabelScrubber;
using common::PipetteButton;
using common::ToolButton;
using project::TextLayer;

namespace {

// The second file is used while the action or button is disabled; without it Qt would derive a
// greyed picture from the normal one.
QIcon IconWithDisabled(const QString& normal, const QString& disabled) {
    QIcon icon(normal);
    icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

QLabel* IconLabel(const char* picture) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    return label;
}

// The entry texts are the menu's data as well as its labels: the preset slots parse
// action->text(), so an entry has to be a plain number or the exact text of the Auto label.
QMenu* PresetMenu(const QStringList& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const QString& entry : entries)
        menu->addAction(entry);
    return menu;
}

QStringList Numbers(std::initializer_list<const char*> values) {
    QStringList list;
    for (const char* v : values)
        list << QString::fromLatin1(v);
    return list;
}

// The id is left out on purpose of the comparison: StoreCurrentFormat generates a new one for each
// format it builds, so comparing ids would make every format look changed.
bool SameValues(const CompositionTextFormat& a, const CompositionTextFormat& b) {
    return a.family == b.family && a.style == b.style && a.size == b.size && a.fillColor == b.fillColor &&
           a.strokeColor == b.strokeColor && a.strokeWidth == b.strokeWidth && a.tracking == b.tracking &&
           a.leading == b.leading;
}

// Gives one Mixed bit for each field in which the formats disagree, 0 when these eight agree. Two
// characters of the same font with sizes 12 and 18 give just MixedSize. OnDataChanged joins the
// results with |, so one differing character is enough to mark a field.
int DifferingFields(const TextLayer::Format& a, const TextLayer::Format& b) {
    int mask = 0;
    mask |= a.Family != b.Family ? TextPanelWidget::MixedFamily : 0;
    mask |= a.Style != b.Style ? TextPanelWidget::MixedStyle : 0;
    mask |= a.Size != b.Size ? TextPanelWidget::MixedSize : 0;
    mask |= a.FillColor != b.FillColor ? TextPanelWidget::MixedFillColor : 0;
    mask |= a.StrokeColor != b.StrokeColor ? TextPanelWidget::MixedStrokeColor : 0;
    mask |= a.StrokeWidth != b.StrokeWidth ? TextPanelWidget::MixedStrokeWidth : 0;
    mask |= a.Tracking != b.Tracking ? TextPanelWidget::MixedTracking : 0;
    mask |= a.Leading != b.Leading ? TextPanelWidget::MixedLeading : 0;
    return mask;
}

// A combo without a current item stands for no value, whatever it held before.
kcore::KtID ChosenId(const ComboBox* combo) {
    // The null id matches no entry of the name maps, so StoreCurrentFormat gets an empty name from
    // it and a commit finds nothing to push.
    return combo->currentIndex() < 0 ? kcore::KtID() : combo->Value().value<kcore::KtID>();
}

} // namespace

// The panel's state and its controls. The widget pointers do not own: the widgets are created
// without a parent and belong to the panel's widget tree once LayOutPanel has placed them.
struct TextPanelWidget::Private {
    project::TextLayerPtr textLayer;
    // Mixed bits of the text last read by OnDataChanged; 0 when the caret stands without a
    // selection. It has to be set before ShowFormat and ShowJustification, which take the mixed
    // fields from here and not from an argument.
    int mixedFields = 0;
    // Combo item id to family name. The ids are generated on each load, so they hold only until
    // the next LoadFontFamilies.
    QMap<kcore::KtID, QString> familyNames;
    // Combo item id to the full font name, such as "Arial Bold", while the combo itself shows just
    // "Bold". The full name is what a text format stores as its style. The map covers one family
    // at a time and is replaced by LoadFontStyles.
    QMap<kcore::KtID, QString> styleNames;
    // Formats the characters had before the first live change of an edit, one per character in the
    // order of CharacterTokensInScope. The commit passes them to its command as the state to go
    // back to, and then clears them.
    TextFormatVector formatsBeforeEdit;
    bool fontListPending = true;
    // Set by a commit that came from Return or Enter; the next key press that reaches the panel is
    // then accepted and dropped by keyPressEvent, which clears the flag.
    bool swallowNextKey = false;
    // While true, OnDataChanged returns at once, so that the panel's own writes do not refill the
    // controls they are being read from.
    bool syncSuppressed = false;
    // True until the first live change of an edit has stored the old formats, and true again after
    // the commit. Later live changes must not store, since by then the characters already carry
    // the edited values.
    bool captureFormats = true;
    bool returnTyped = false; // Return or Enter pressed in a scrubber's inline editor
    // A cache given by SetFontCache; when null, Fonts falls back on the cache of the model's
    // document.
    std::shared_ptr<project::FontCache> fonts;

    QActionGroup* justification = nullptr;
    QAction* left = nullptr;
    QAction* center = nullptr;
    QAction* right = nullptr;

    ComboBox* family = nullptr;
    ComboBox* style = nullptr;
    LabelScrubber* size = nullptr;
    LabelScrubber* tracking = nullptr;
    LabelScrubber* leading = nullptr;
    LabelScrubber* strokeWidth = nullptr;
    // Stands in for the leading scrubber while the leading is automatic; one of the two is shown
    // at a time.
    common::Label* autoLabel = nullptr;
    ToolButton* sizeButton = nullptr;
    ToolButton* trackingButton = nullptr;
    ToolButton* leadingButton = nullptr;
    ToolButton* strokeButton = nullptr;
    QMenu* sizeMenu = nullptr;
    QMenu* trackingMenu = nullptr;
    QMenu* leadingMenu = nullptr;
    QMenu* strokeMenu = nullptr;
    ColorBlockWidget* fill = nullptr;
    ColorBlockWidget* stroke = nullptr;
    PipetteButton* fillPipette = nullptr;
    PipetteButton* strokePipette = nullptr;
    QLabel* fillNone = nullptr;
    QLabel* strokeNone = nullptr;
    common::ToolButtonGroup* justificationButtons = nullptr;
    common::InformationWidget* information = nullptr;

    // The widgets that DisableControls and EnableControls switch together. A new control has to be
    // listed here, or it stays usable without a model. The preset menus are not listed because
    // they are opened through their buttons, which are.
    QList<QWidget*> Controls() const {
        return {family,     style,          size,          tracking,     leading,    strokeWidth,
                sizeButton, trackingButton, leadingButton, strokeButton, autoLabel,  fill,
                stroke,     fillPipette,    strokePipette, fillNone,     strokeNone, justificationButtons};
    }
};

// The format row icons, each the buddy of the control it labels.
struct TextPanelWidget::FormatIcons {
    QLabel* family = nullptr;
    QLabel* size = nullptr;
    QLabel* leading = nullptr;
    QLabel* tracking = nullptr;
    QLabel* strokeWidth = nullptr;
    QLabel* stroke = nullptr;
    QLabel* fill = nullptr;
};

namespace {

// Widgets side by side without margins; a null widget stands for a spacing of its number, or a
// stretch when the number is 0.
QHBoxLayout* Row(std::initializer_list<std::pair<QWidget*, int>> items) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [widget, spacing] : items) {
        if (widget)
            layout->addWidget(widget);
        else if (spacing > 0)
            layout->addSpacing(spacing);
        else
            layout->addStretch();
    }
    return layout;
}

// Both boxes use the same grid so that their columns line up: icons in column 0, at least 16 wide,
// then two columns of controls of which the first has twice the stretch of the second.
QGridLayout* ContentGrid(common::PropertyContainerWidget* box) {
    auto* grid = new QGridLayout(box->ContentWidget());
    grid->setContentsMargins(15, 10, 15, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    return grid;
}

} // namespace

// The order matters. The justification actions must exist before BuildFormatControls puts them
// into the button group, and the controls, icons and information widget before LayOutPanel places
// them. The tab order comes after the layout because setTabOrder needs both widgets in the same
// window.
TextPanelWidget::TextPanelWidget(const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_panelId(panelId), m_d(std::make_unique<Private>()) {
    BuildJustificationActions();
    BuildFormatControls();
    const FormatIcons icons = BuildFormatIcons();
    m_d->information = new common::InformationWidget({});
    LayOutPanel(icons);
    ConnectControls();
    LinkIconsAndTabOrder(icons);
    WatchControls();
    // Comes after the layout has given the label a parent; showing a widget without one would open
    // it as a window of its own.
    m_d->autoLabel->show();
    // Comes after WatchControls, so that the event filter sees the no-colour blocks being disabled
    // and gives them their disabled picture.
    DisableControls();
}

void TextPanelWidget::BuildJustificationActions() {
    Private& d = *m_d;
    d.justification = new QActionGroup(this);
    const struct {
        QAction** action;
        const char* text;
        const char* icon;
        const char* disabled;
        TextLayer::JustificationType value;
    } justifications[] = {
        {&d.left, QT_TRANSLATE_NOOP("ActionSupport", "Left Alignment"),
         ":/Icons/16/left_align_text_white.png", ":/Icons/16/left_align_text_white_disabled.png",
         TextLayer::Left},
        {&d.center, QT_TRANSLATE_NOOP("ActionSupport", "Center Alignment"),
         ":/Icons/16/centre_text_align_white.png", ":/Icons/16/centre_text_align_white_disabled.png",
         TextLayer::Center},
        {&d.right, QT_TRANSLATE_NOOP("ActionSupport", "Right Alignment"),
         ":/Icons/16/right_align_text_white.png", ":/Icons/16/right_align_text_white_disabled.png",
         TextLayer::Right},
    };
    // An action created with the group as its parent joins the group by itself. Groups are
    // exclusive by default, so checking one of the three unchecks the others. The enum stored as
    // data is what ShowJustification and SlotSetJustification read back.
    for (const auto& j : justifications) {
        *j.action =
            new QAction(IconWithDisabled(QString::fromLatin1(j.icon), QString::fromLatin1(j.disabled)),
                        QCoreApplication::translate("ActionSupport", j.text), d.justification);
        (*j.action)->setCheckable(true);
        (*j.action)->setData(QVariant::fromValue(j.value));
    }
    addActions(d.justification->actions());
    // The group's triggered signal follows a user's choice but not setChecked, so
    // ShowJustification can check an action without starting an edit.
    connect(d.justification, &QActionGroup::triggered, this, &TextPanelWidget::SlotSetJustification);
}

void TextPanelWidget::BuildFormatControls() {
    Private& d = *m_d;
    const QFont heading = HeadingFont(12);
    d.family = new ComboBox(ComboBox::IdData, ComboBox::NotEditable);
    d.family->setMinimumWidth(68);
    d.style = new ComboBox(ComboBox::IdData, ComboBox::NotEditable);
    constexpr double kMax = std::numeric_limits<int>::max();
    // Builds a scrubber of the shared width and font. Decimals are set just for non-integer types,
    // and an empty unit leaves the label unset, as for tracking.
    const auto scrubber = [&](int type, double minimum, double maximum, const QString& unit) {
        auto* s = new LabelScrubber(type, minimum, maximum, 0);
        s->setFixedWidth(68);
        if (type != LabelScrubber::IntType)
            s->SetDecimals(1);
        if (!unit.isEmpty())
            s->SetLabel(unit);
        s->SetLabelFont(heading);
        return s;
    };
    const QString px = QStringLiteral("px");
    d.size = scrubber(LabelScrubber::IntType, 1, 1024, px);
    d.size->SetValue(48);
    d.tracking = scrubber(LabelScrubber::FloatType, -kMax, kMax, QString());
    d.leading = scrubber(LabelScrubber::FloatType, 0, kMax, px);
    d.leading->hide();
    d.strokeWidth = scrubber(LabelScrubber::FloatType, 0, kMax, px);
    d.autoLabel = new common::Label(tr("Auto"), heading);
    d.autoLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d.autoLabel->setFixedWidth(68);

    const QIcon arrow = IconWithDisabled(QStringLiteral(":/Icons/16/arrow_down_combo.png"),
                                         QStringLiteral(":/Icons/16/arrow_down_combo_disabled.png"));
    const auto presetButton = [&](QMenu* menu) {
        auto* button = new ToolButton(arrow, 0);
        button->setFixedSize(17, 16);
        button->setMenu(menu);
        return button;
    };
    d.sizeMenu = PresetMenu(Numbers({"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                                     "26", "28", "36", "48", "72"}),
                            this);
    d.trackingMenu = PresetMenu(
        Numbers({"-100", "-75", "-50", "-25", "-10", "-5", "0", "5", "10", "25", "50", "75", "100", "200"}),
        this);
    // The leading presets start with the automatic leading, named as its label is.
    d.leadingMenu = PresetMenu(QStringList{d.autoLabel->text()} +
                                   Numbers({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                                            "26", "28", "36", "48", "72"}),
                               this);
    d.strokeMenu =
        PresetMenu(Numbers({"0", "0.25", "0.50", "0.75", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
                            "9", "10",   "20",   "30",   "40", "50", "60", "70", "80", "90", "100"}),
                   this);
    d.sizeButton = presetButton(d.sizeMenu);
    d.trackingButton = presetButton(d.trackingMenu);
    d.leadingButton = presetButton(d.leadingMenu);
    d.strokeButton = presetButton(d.strokeMenu);

    d.fill = new ColorBlockWidget(QSize(40, 26), Qt::white);
    d.stroke = new ColorBlockWidget(QSize(40, 26), Qt::red);
    d.fillPipette = new PipetteButton;
    d.strokePipette = new PipetteButton;
    for (PipetteButton* pipette : {d.fillPipette, d.strokePipette}) {
        // With ClickFocus the pipettes take focus from the mouse but are skipped by the Tab key,
        // which matches the tab order set in LinkIconsAndTabOrder.
        pipette->setFocusPolicy(Qt::ClickFocus);
        pipette->SetBorderSides(13);
    }
    d.fillNone = IconLabel(":/Icons/Special/transparent_block.png");
    d.strokeNone = IconLabel(":/Icons/Special/transparent_block.png");
    for (QLabel* none : {d.fillNone, d.strokeNone})
        none->setContentsMargins(0, 0, 0, 1);

    d.justificationButtons = new common::ToolButtonGroup(Qt::Horizontal, 15, true, 10);
    d.justificationButtons->AddActions(d.justification);
}

// The labels have no parent yet. The struct only carries them from here to LayOutPanel, which
// places them, and to LinkIconsAndTabOrder; after construction the panel no longer needs the
// pointers.
TextPanelWidget::FormatIcons TextPanelWidget::BuildFormatIcons() {
    FormatIcons icons;
    icons.family = IconLabel(":/Icons/16/font_family_white.png");
    icons.size = IconLabel(":/Icons/16/font_size_white.png");
    icons.leading = IconLabel(":/Icons/16/leading_white.png");
    icons.tracking = IconLabel(":/Icons/16/tracking_white.png");
    icons.strokeWidth = IconLabel(":/Icons/16/stroke_width_white.png");
    icons.stroke = IconLabel(":/Icons/16/font_stroke_color_white.png");
    icons.fill = IconLabel(":/Icons/16/font_fill_color_white.png");
    return icons;
}

void TextPanelWidget::LayOutPanel(const FormatIcons& icons) {
    common::PropertyContainerWidget* character = BuildCharacterBox(icons);
    common::PropertyContainerWidget* paragraph = BuildParagraphBox();

    auto* informationBox = new QVBoxLayout;
    informationBox->setSpacing(0);
    informationBox->setContentsMargins(15, 10, 15, 10);
    informationBox->addWidget(m_d->information);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 5, 0, 0);
    layout->addWidget(character);
    layout->addWidget(paragraph);
    layout->addLayout(informationBox);
    layout->addStretch();
}

// Rows 0 to 3 hold font and style, size and leading, tracking and stroke width, and fill and
// stroke. Column 0 has the icon of the first control; the icon of the second sits at the end of
// the row in column 1, so that column 2 starts with the control itself.
common::PropertyContainerWidget* TextPanelWidget::BuildCharacterBox(const FormatIcons& icons) {
    Private& d = *m_d;
    auto* character = new common::PropertyContainerWidget(tr("CHARACTER"), 4, 4);
    QGridLayout* grid = ContentGrid(character);
    const Qt::Alignment right = Qt::AlignRight, leftAlign = Qt::AlignLeft;
    grid->addWidget(icons.family, 0, 0, right);
    grid->addWidget(d.family, 0, 1);
    grid->addWidget(d.style, 0, 2);
    grid->addWidget(icons.size, 1, 0, right);
    grid->addLayout(
        Row({{d.size, 0}, {nullptr, 10}, {d.sizeButton, 0}, {nullptr, 0}, {nullptr, 10}, {icons.leading, 0}}),
        1, 1, leftAlign);
    {
        // The scrubber and the Auto label share this place. Hidden widgets take no room in a Qt
        // layout and both are 68 wide, so the preset button does not move when one replaces the
        // other.
        auto* leadingRow = new QHBoxLayout;
        leadingRow->setContentsMargins(0, 0, 0, 0);
        leadingRow->setSpacing(0);
        leadingRow->addWidget(d.leading, 0, right);
        leadingRow->addWidget(d.autoLabel, 0, right);
        leadingRow->addSpacing(10);
        leadingRow->addWidget(d.leadingButton);
        leadingRow->addStretch();
        grid->addLayout(leadingRow, 1, 2, leftAlign);
    }
    grid->addWidget(icons.tracking, 2, 0, right);
    grid->addLayout(Row({{d.tracking, 0},
                         {nullptr, 10},
                         {d.trackingButton, 0},
                         {nullptr, 0},
                         {nullptr, 10},
                         {icons.strokeWidth, 0}}),
                    2, 1, leftAlign);
    grid->addLayout(Row({{d.strokeWidth, 0}, {nullptr, 10}, {d.strokeButton, 0}, {nullptr, 0}}), 2, 2,
                    leftAlign);
    grid->addWidget(icons.fill, 3, 0, right);
    grid->addLayout(Row({{d.fill, 0},
                         {nullptr, 5},
                         {d.fillPipette, 0},
                         {d.fillNone, 0},
                         {nullptr, 0},
                         {nullptr, 10},
                         {icons.stroke, 0}}),
                    3, 1, leftAlign);
    grid->addLayout(Row({{d.stroke, 0}, {nullptr, 5}, {d.strokePipette, 0}, {d.strokeNone, 0}, {nullptr, 0}}),
                    3, 2, leftAlign);
    return character;
}

common::PropertyContainerWidget* TextPanelWidget::BuildParagraphBox() {
    Private& d = *m_d;
    auto* paragraph = new common::PropertyContainerWidget(tr("PARAGRAPH"), 4, 4);
    QGridLayout* paragraphGrid = ContentGrid(paragraph);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addWidget(d.justificationButtons);
    buttons->addStretch();
    paragraphGrid->addLayout(buttons, 0, 0, Qt::AlignLeft);
    // Left is also what OnDataChanged assumes when no paragraph is in scope. The call emits
    // toggled but not triggered, so nothing is written to a model here.
    d.left->setChecked(true);
    return paragraph;
}

void TextPanelWidget::ConnectControls() {
    Private& d = *m_d;
    // A control's own slot runs before the commit that the same signal reaches: these come first.
    connect(d.family, &ComboBox::SignalEditingFinished, this, &TextPanelWidget::SlotFontFamilyChanged);
    connect(d.sizeMenu, &QMenu::triggered, this, &TextPanelWidget::SlotSizeActionChanged);
    connect(d.trackingMenu, &QMenu::triggered, this, &TextPanelWidget::SlotTrackingActionChanged);
    connect(d.leadingMenu, &QMenu::triggered, this, &TextPanelWidget::SlotLeadingActionChanged);
    connect(d.strokeMenu, &QMenu::triggered, this, &TextPanelWidget::SlotStrokeActionChanged);
    // The swatch has to receive the colour before SlotPipetteValueChanged runs on the same signal,
    // because that slot takes the colour from the swatch. Qt calls the slots of a signal in the
    // order in which they were connected.
    connect(d.fillPipette, &PipetteButton::SignalCurrentColor, d.fill,
            &ColorBlockWidget::SlotSetCurrentColor);
    connect(d.strokePipette, &PipetteButton::SignalCurrentColor, d.stroke,
            &ColorBlockWidget::SlotSetCurrentColor);
    for (LabelScrubber* s : {d.size, d.leading, d.tracking, d.strokeWidth})
        connect(s, &LabelScrubber::SignalValueChanged, this, &TextPanelWidget::SlotLabelScrubberValueChanged);
    for (PipetteButton* p : {d.fillPipette, d.strokePipette})
        connect(p, &PipetteButton::SignalCurrentColor, this, &TextPanelWidget::SlotPipetteValueChanged);
    // All finished edits meet in one slot, which tells them apart by sender(). A control or menu
    // connected here therefore also needs its branch in SlotControlEditingFinished, or its edit
    // reaches the model's format but not the text.
    const auto commit = &TextPanelWidget::SlotControlEditingFinished;
    connect(d.family, &ComboBox::SignalEditingFinished, this, commit);
    connect(d.style, &ComboBox::SignalEditingFinished, this, commit);
    connect(d.size, &LabelScrubber::SignalEditingFinished, this, commit);
    connect(d.sizeMenu, &QMenu::triggered, this, commit);
    connect(d.leading, &LabelScrubber::SignalEditingFinished, this, commit);
    connect(d.leadingMenu, &QMenu::triggered, this, commit);
    connect(d.strokeMenu, &QMenu::triggered, this, commit);
    connect(d.tracking, &LabelScrubber::SignalEditingFinished, this, commit);
    connect(d.trackingMenu, &QMenu::triggered, this, commit);
    connect(d.strokeWidth, &LabelScrubber::SignalEditingFinished, this, commit);
    connect(d.fillPipette, &PipetteButton::SignalCommitColor, this, commit);
    connect(d.strokePipette, &PipetteButton::SignalCommitColor, this, commit);
    connect(d.fill, &ColorBlockWidget::SignalColorChosen, this, commit);
    connect(d.stroke, &ColorBlockWidget::SignalColorChosen, this, commit);
}

void TextPanelWidget::LinkIconsAndTabOrder(const FormatIcons& icons) {
    Private& d = *m_d;
    icons.family->setBuddy(d.family);
    icons.size->setBuddy(d.size);
    icons.tracking->setBuddy(d.tracking);
    icons.fill->setBuddy(d.fill);
    icons.leading->setBuddy(d.leading);
    icons.strokeWidth->setBuddy(d.strokeWidth);
    icons.stroke->setBuddy(d.stroke);
    const QList<QWidget*> tabOrder = {d.family,   d.style,       d.size, d.leading,
                                      d.tracking, d.strokeWidth, d.fill, d.stroke};
    // Links neighbours pairwise, since setTabOrder takes two widgets: family to style, style to
    // size, and so on up to the stroke swatch.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// The no-colour blocks and pipettes take clicks, and the scrubbers' inline editors keys, through
// the panel's event filter.
void TextPanelWidget::WatchControls() {
    Private& d = *m_d;
    for (QObject* watched : {static_cast<QObject*>(d.fillNone), static_cast<QObject*>(d.strokeNone),
                             static_cast<QObject*>(d.fillPipette), static_cast<QObject*>(d.strokePipette)})
        watched->installEventFilter(this);
    for (LabelScrubber* s : {d.size, d.leading, d.tracking, d.strokeWidth})
        s->InlineEditor()->installEventFilter(this);
}

// Detaches from the model while m_d still exists; members are destroyed after this body has run,
// and the observer methods read m_d.
TextPanelWidget::~TextPanelWidget() {
    if (Model())
        SetModel(nullptr);
}

// Only stores the cache. The family list is filled once, by the first SetCompositionModel, so a
// cache meant for that list has to be set earlier; style lookups use whichever cache is current.
void TextPanelWidget::SetFontCache(const std::shared_ptr<project::FontCache>& cache) {
    m_d->fonts = cache;
}

// The cast is unchecked, so SetModel must be given nothing but a CompositionModel or null. Null
// stays null, and the callers test for it.
CompositionModelPtr TextPanelWidget::Shot() const {
    return std::static_pointer_cast<CompositionModel>(Model());
}

// A cache set on the panel wins over the document's. The result is null without either, and the
// font loaders then leave their combos empty while HasFontStyle answers false.
std::shared_ptr<project::FontCache> TextPanelWidget::Fonts() const {
    if (m_d->fonts)
        return m_d->fonts;
    const CompositionModelPtr model = Shot();
    const common::OxelDocumentPtr document = model ? model->Document() : nullptr;
    return document ? document->GetFontCache() : nullptr;
}

void TextPanelWidget::DisableControls() {
    for (QWidget* control : m_d->Controls())
        control->setEnabled(false);
}

void TextPanelWidget::EnableControls() {
    for (QWidget* control : m_d->Controls())
        control->setEnabled(true);
}

// SetModel comes first because the steps after it reach the model through Shot and Fonts. The
// fonts are loaded before StoreCurrentFormat so that the format handed to the model already names
// a family and a style, not empty strings.
void TextPanelWidget::SetCompositionModel(const CompositionModelPtr& model) {
    SetModel(model, {common::DataTypeTextLayer}, common::CommonModel::kDeferredObserver);
    if (m_d->fontListPending) {
        LoadFontFamilies();
        m_d->fontListPending = false;
    }
    StoreCurrentFormat();
    m_d->information->ClearAndHide();
    EnableControls();
}

// The counterpart of SetCompositionModel, which hides this message and enables the controls again.
// The model and the current text layer are left as they are.
void TextPanelWidget::ShowUnavailable() {
    DisableControls();
    m_d->information->SetLines({tr("Text panel is only available for composite shot timeline.")});
}

project::TextLayerPtr TextPanelWidget::CurrentTextLayer() const {
    return m_d->textLayer;
}

// Edits of the text itself, as opposed to the model's stored format, are made only when this
// holds: a text layer is current, it is in editing mode, and a model is attached.
bool TextPanelWidget::IsEditing() const {
    return m_d->textLayer && m_d->textLayer->IsEditingMode() && Model();
}

// --- following the text --------------------------------------------------------------------------

void TextPanelWidget::OnSelectionChanged(const common::CommonModel::DataRecord& record) {
    // Decides which text layer the panel follows. Three outcomes are possible: a single text layer
    // is taken over, a single item of another type leaves the current layer in place, and an empty
    // or multiple selection clears it.
    const CompositionModelPtr model = Shot();
    // A type listed without identifiers names nothing and does not count.
    common::DataType type = common::DataTypeNone;
    QList<kcore::KtID> ids;
    int types = 0;
    for (auto it = record.selection.constBegin(); it != record.selection.constEnd(); ++it)
        if (!it.value().isEmpty()) {
            ++types;
            type = it.key();
            ids = it.value();
        }
    // One text layer listed beside a type with no ids still counts as one type and passes. No ids
    // at all gives types 0, and two text layers give ids.size() 2; both clear the layer. Past this
    // test ids holds exactly one entry, which makes ids.front() below valid.
    if (types != 1 || ids.size() > 1) {
        m_d->textLayer.reset();
        return;
    }
    if (type != common::DataTypeTextLayer || !model)
        return;
    // A layer that is not a text layer gives null through the cast, and a lookup that throws is
    // treated the same way: the panel then follows no layer.
    try {
        m_d->textLayer = std::dynamic_pointer_cast<TextLayer>(model->GetLayer(ids.front()));
    } catch (const std::exception&) {
        m_d->textLayer.reset();
    }
}

// Refills the controls from the text after a text-editing notification for the current layer.
// Other fields, modes and layers are ignored, as is a layer out of editing mode or a change the
// panel is making itself.
void TextPanelWidget::OnDataChanged(const common::CommonModel::Notification& n) {
    Private& d = *m_d;
    if (n.field != common::DataFieldTextEditing || n.mode != 1 || !d.textLayer || n.id != d.textLayer->ID() ||
        !d.textLayer->IsEditingMode() || d.syncSuppressed)
        return;
    const TextLayer& layer = *d.textLayer;
    const TextTokenVector paragraphs = ParagraphTokensInScope(d.textLayer);
    // The first paragraph in scope is the measure for the others, and Left serves when there is
    // none.
    const int j = paragraphs.empty() ? int(TextLayer::Left) : int(paragraphs.front()->Justification());
    // Without a selection there is one format to show, that of the token at the caret. A paragraph
    // token carries no character format to show, so the character right after it is used. If that
    // is missing too, the format controls keep what they show and just the justification is
    // updated.
    if (!layer.SelectionStart()) {
        d.mixedFields = 0;
        const TextLayer::TokenPtr& t = layer.CursorPosition();
        if (t && t->Type() == TextLayer::Character && t->Format())
            ShowFormat(*t->Format());
        else if (t && t->Type() == TextLayer::Paragraph && t->Next() &&
                 t->Next()->Type() == TextLayer::Character && t->Next()->Format())
            ShowFormat(*t->Next()->Format());
        ShowJustification(j);
        return;
    }
    int mask = 0;
    TextLayer::FormatPtr reference;
    const TextLayer::TokenPtr& last = layer.SelectionEnd();
    // Walks the linked tokens from the start of the selection to its end, including the end token.
    // With no end token the walk runs to the end of the text.
    for (TextLayer::TokenPtr t = layer.SelectionStart(); t; t = t->Next()) {
        if (t->Type() == TextLayer::Character && t->Format()) {
            // The first character is the reference and the rest are compared with it alone. Sizes
            // 12, 12, 18 set MixedSize at the third character; it does not matter whether later
            // ones return to 12, since bits are only added.
            if (!reference)
                reference = t->Format();
            else
                mask |= DifferingFields(*reference, *t->Format());
        } else if (t->Type() == TextLayer::Paragraph && int(t->Justification()) != j) {
            mask |= MixedJustification;
        }
        if (last && t->ID() == last->ID())
            break;
    }
    // Stored before the two Show calls, which read it. A selection with no formatted character has
    // no reference, and the format controls then stay unchanged.
    d.mixedFields = mask;
    if (reference)
        ShowFormat(*reference);
    ShowJustification(j);
}

// Puts one format into the controls, showing the fields marked in mixedFields as undecided. The
// family comes before the style because LoadFontStyles fills the map in which the style is then
// looked up.
void TextPanelWidget::ShowFormat(const TextLayer::Format& format) {
    Private& d = *m_d;
    const common::SignalBlocker blockStyle(d.style);
    const int mixed = d.mixedFields;
    const QString familyName = QString::fromStdWString(format.Family);
    const QString styleName = QString::fromStdWString(format.Style);
    // With several families selected there is no single list of styles to offer, so the style
    // combo is disabled until a family is chosen; SlotFontFamilyChanged enables it again.
    if (mixed & MixedFamily) {
        d.family->SetNoSelection(true);
        const common::SignalBlocker blockFamily(d.family);
        d.family->setCurrentIndex(-1);
        d.style->setEnabled(false);
    } else {
        d.style->setEnabled(true);
        d.family->SetNoSelection(false);
        const kcore::KtID id = d.familyNames.key(familyName);
        // key() gives a null id for a name that is not in the map. The family also counts as
        // missing when it exists but lacks this style. Index -1 with the override text shows the
        // name without choosing an item, so ChosenId gives a null id and a commit does not write a
        // substitute font into the text.
        if (id.IsNull() || !HasFontStyle(familyName, styleName)) {
            const common::SignalBlocker blockFamily(d.family);
            d.family->setCurrentIndex(-1);
            d.family->SetOverrideText(tr("%1 [Missing]").arg(familyName));
        } else {
            d.family->SetOverrideText(QString());
            d.family->SetValue(QVariant::fromValue(id));
            LoadFontStyles(familyName);
        }
    }
    if (mixed & MixedStyle) {
        d.style->SetNoSelection(true);
        d.style->setCurrentIndex(-1);
    } else {
        d.style->SetNoSelection(false);
        const kcore::KtID id = d.styleNames.key(styleName);
        // A style outside the loaded list empties both the combo and its map, so that no style of
        // another font can be committed by accident.
        if (id.IsNull()) {
            d.style->setEnabled(false);
            d.style->clear();
            d.styleNames.clear();
        } else {
            d.style->SetOverrideText(QString());
            d.style->SetValue(QVariant::fromValue(id));
        }
    }
    // A mixed field keeps its old number behind the indeterminate display. That number belongs to
    // no common format, which is why StoreCurrentFormat refuses to store while such a field is
    // mixed.
    const auto scrub = [&](LabelScrubber* s, int bit, const QVariant& value) {
        if (mixed & bit) {
            s->SetIndeterminate(true);
        } else {
            s->SetValue(value);
            s->SetIndeterminate(false);
        }
    };
    const auto swatch = [&](ColorBlockWidget* w, int bit, const kcore::KtColorRGBA_32f& color) {
        if (mixed & bit) {
            w->SetUndefined(true);
        } else {
            w->SetValue(common::ToQColor(color));
            w->SetUndefined(false);
        }
    };
    scrub(d.size, MixedSize, format.Size);
    swatch(d.fill, MixedFillColor, format.FillColor);
    swatch(d.stroke, MixedStrokeColor, format.StrokeColor);
    scrub(d.strokeWidth, MixedStrokeWidth, format.StrokeWidth);
    scrub(d.tracking, MixedTracking, format.Tracking);
    if (mixed & MixedLeading) {
        d.leading->SetIndeterminate(true);
    } else {
        // A negative leading means automatic and swaps the scrubber for the Auto label; 0 is an
        // ordinary value and shows the scrubber.
        const bool automatic = format.Leading < 0;
        d.leading->setVisible(!automatic);
        d.autoLabel->setVisible(automatic);
        d.leading->SetValue(automatic ? -1.0f : format.Leading);
        d.leading->SetIndeterminate(false);
    }
    // Makes the text just read the model's current format too. With a mixed format field the call
    // does nothing and the model keeps its last uniform format.
    StoreCurrentFormat();
}

// Takes the justification as an int, the form in which the tokens' values are compared. When
// mixed, no button is checked and the model's justification is left untouched.
void TextPanelWidget::ShowJustification(int justification) {
    if (m_d->mixedFields & MixedJustification) {
        m_d->justificationButtons->UncheckAll();
        return;
    }
    for (QAction* action : m_d->justification->actions())
        if (action->data().value<TextLayer::JustificationType>() == justification)
            action->setChecked(true);
    if (const CompositionModelPtr model = Shot())
        model->SetTextJustification(justification);
}

// --- fonts ---------------------------------------------------------------------------------------

void TextPanelWidget::LoadFontFamilies() {
    // Signals of the combo are blocked while it is refilled, since an edit reported from here
    // would be taken for a choice of the user.
    Private& d = *m_d;
    const common::SignalBlocker block(d.family);
    d.family->clear();
    d.familyNames.clear();
    const std::shared_ptr<project::FontCache> fonts = Fonts();
    if (!fonts)
        return;
    for (const project::FontCache::Font& font : fonts->FontFamilies()) {
        const kcore::KtID id = kcore::KtID::Generate();
        const QString name = QString::fromStdWString(font.familyName);
        d.familyNames.insert(id, name);
        d.family->addItem(name, QVariant::fromValue(id));
    }
    // Starts with the first family and its styles, so both combos have a value before any text has
    // been read. An empty cache leaves them without items.
    if (d.family->count() > 0) {
        d.family->SetValue(d.family->itemData(0));
        LoadFontStyles(d.family->itemText(0));
    }
}

// Refills the style combo and styleNames for one family, and picks a default style. Ids from an
// earlier load are no longer valid after this.
void TextPanelWidget::LoadFontStyles(const QString& family) {
    Private& d = *m_d;
    const common::SignalBlocker block(d.style);
    d.styleNames.clear();
    d.style->clear();
    d.style->setDuplicatesEnabled(false);
    const std::shared_ptr<project::FontCache> fonts = Fonts();
    if (!fonts)
        return;
    const QString prefix = family + QLatin1Char(' ');
    const QString regular = QStringLiteral("Regular");
    kcore::KtID regularId;
    for (const project::FontCache::Font& face : fonts->FontStyles(family.toStdWString())) {
        const QString fullName = QString::fromStdWString(face.fullName);
        // The label is what remains after the family name and a space. For family "Arial", "Arial
        // Bold" becomes "Bold", while "Arial" itself lacks the prefix with its trailing space and
        // becomes "Regular".
        const QString label = fullName.startsWith(prefix) ? fullName.mid(prefix.size()) : regular;
        // Two faces can end in the same label, for instance two that both fall back to "Regular".
        // The first is kept and the later one gets neither an item nor an entry in styleNames. The
        // match is exact and respects case.
        if (d.style->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        const kcore::KtID id = kcore::KtID::Generate();
        d.style->addItem(label, QVariant::fromValue(id));
        d.styleNames.insert(id, fullName);
        if (label == regular)
            regularId = id;
    }
    // Prefers the regular face. Otherwise the style with the smallest id is taken, which need not
    // be the first one in the combo because the map is ordered by id.
    if (!regularId.IsNull())
        d.style->SetValue(QVariant::fromValue(regularId));
    else if (!d.styleNames.isEmpty())
        d.style->SetValue(QVariant::fromValue(d.styleNames.firstKey()));
}

// Compares the full font name, the form in which text formats keep their style, not the short
// label shown in the combo.
bool TextPanelWidget::HasFontStyle(const QString& family, const QString& style) const {
    const std::shared_ptr<project::FontCache> fonts = Fonts();
    if (!fonts)
        return false;
    const std::wstring wanted = style.toStdWString();
    for (const project::FontCache::Font& face : fonts->FontStyles(family.toStdWString()))
        if (face.fullName == wanted)
            return true;
    return false;
}

// Builds a format from what the controls show and gives it to the model when it differs from the
// one there. It does not touch the text tokens.
void TextPanelWidget::StoreCurrentFormat() {
    Private& d = *m_d;
    const CompositionModelPtr model = Shot();
    // A mixed justification does not count, as it is no part of this format. Any other mixed bit
    // stops the store, because the control behind it shows no single value.
    if (!model || (d.mixedFields & ~MixedJustification) != 0)
        return;
    CompositionTextFormat format;
    format.id = kcore::KtID::Generate();
    format.family = d.familyNames.value(ChosenId(d.family)).toStdWString();
    format.style = d.styleNames.value(ChosenId(d.style)).toStdWString();
    format.size = float(d.size->Value().toInt());
    format.fillColor = common::ToKtColor(d.fill->CurrentColor());
    format.strokeColor = common::ToKtColor(d.stroke->CurrentColor());
    format.strokeWidth = d.strokeWidth->Value().toFloat();
    format.tracking = d.tracking->Value().toFloat();
    format.leading = d.leading->Value().toFloat();
    // Setting an equal format would differ only by its new id, so it is skipped and the model sees
    // no change.
    if (!SameValues(format, model->TextFormat()))
        model->SetTextFormat(format);
}

// --- edits ---------------------------------------------------------------------------------------

void TextPanelWidget::SlotSizeActionChanged(QAction* action) {
    // Sets the scrubber only. The commit connected to the same menu signal runs next and reads the
    // value from there, so the preset slots must stay connected ahead of it.
    bool ok = false;
    const int value = action->text().toInt(&ok, 10);
    if (ok)
        m_d->size->SetValue(value);
}

void TextPanelWidget::SlotTrackingActionChanged(QAction* action) {
    bool ok = false;
    const float value = action->text().toFloat(&ok);
    if (ok)
        m_d->tracking->SetValue(value);
}

void TextPanelWidget::SlotStrokeActionChanged(QAction* action) {
    // toFloat reads numbers in the C locale, so "0.25" gives 0.25 even where the user's locale
    // writes a decimal comma.
    bool ok = false;
    const float value = action->text().toFloat(&ok);
    if (ok)
        m_d->strokeWidth->SetValue(value);
}

void TextPanelWidget::SlotLeadingActionChanged(QAction* action) {
    Private& d = *m_d;
    // The automatic entry is recognised by its text, which the menu took from this label. Changing
    // the label's text later would break the match, and the entry would then fail to parse as a
    // number and be ignored.
    if (action->text() == d.autoLabel->text()) {
        d.leading->hide();
        d.autoLabel->show();
        d.leading->SetValue(-1.0f);
        return;
    }
    bool ok = false;
    const float value = action->text().toFloat(&ok);
    if (!ok)
        return;
    // A number ends automatic leading, so the scrubber takes the place of the Auto label again.
    d.leading->show();
    d.autoLabel->hide();
    d.leading->SetValue(value);
}

// Loads the styles of the new family before the commit of the same signal, so the commit finds a
// style that belongs to it. The combo may have been disabled by a mixed or missing font and is
// usable again from here.
void TextPanelWidget::SlotFontFamilyChanged() {
    Private& d = *m_d;
    {
        const common::SignalBlocker block(d.style);
        LoadFontStyles(d.family->currentText());
    }
    d.style->setEnabled(true);
}

// Ends an edit from any control: stores the format in the model and, while text is being edited,
// pushes the change for the characters in scope. sender() decides the field, so this must run as a
// slot of the control or menu concerned.
void TextPanelWidget::SlotControlEditingFinished() {
    Private& d = *m_d;
    QObject* from = sender();
    // Done before the editing test, so that a format chosen with no text in editing still becomes
    // the model's current one.
    StoreCurrentFormat();
    if (!IsEditing())
        return;
    // Only a typed value ended with Return or Enter has a key press still on its way to the panel.
    d.swallowNextKey = qobject_cast<LabelScrubber*>(from) && d.returnTyped;
    // The flag serves one commit. Left set, it would make a later scrubber edit finished with the
    // mouse swallow an unrelated key.
    d.returnTyped = false;
    d.syncSuppressed = true;
    const CompositionModelPtr model = Shot();
    const TextTokenVector tokens = CharacterTokensInScope(d.textLayer);
    // The formats of a live edit count only when they are those of the characters now selected.
    TextFormatVector before = d.formatsBeforeEdit;
    // An edit without a live step, such as a choice in the font combo, arrives with an empty
    // vector and reads the formats now, as nothing has changed them yet. After scrubbing five
    // characters the vector holds five formats and is used as it is. Formats are matched to tokens
    // by position, so the counts have to agree.
    if (before.size() != tokens.size()) {
        before.clear();
        for (const TextLayer::TokenPtr& token : tokens)
            before.push_back(token->Format());
    }
    if (!tokens.empty()) {
        // A change of family needs two commands, family and style; the transaction spans both.
        common::ScopedTransaction transaction(tr("Set Text Format"));
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        const auto push = [&](int field, const QVariant& value) {
            processor.Push(new SetFormatTokenCmd(model, d.textLayer, tokens, before, field, value));
        };
        // A combo item without a name stands for no font: that field is left as it is.
        const auto pushName = [&](const QMap<kcore::KtID, QString>& names, ComboBox* combo, int field) {
            const auto it = names.constFind(ChosenId(combo));
            if (it != names.constEnd())
                push(field, *it);
        };
        if (from == d.family) {
            pushName(d.familyNames, d.family, TextFieldFamily);
            // Lifted between the two commands so that OnDataChanged can refill the controls once
            // family and style are both written. Reading back after the first alone would show the
            // new family with the old family's style name, for instance "Arial Bold" under another
            // family, and report it as missing.
            d.syncSuppressed = false;
            pushName(d.styleNames, d.style, TextFieldStyle);
        } else if (from == d.style) {
            pushName(d.styleNames, d.style, TextFieldStyle);
        } else if (from == d.size || from == d.sizeMenu) {
            push(TextFieldSize, d.size->Value().toInt());
        } else if (from == d.fill || from == d.fillPipette) {
            push(TextFieldFillColor, d.fill->CurrentColor());
        } else if (from == d.stroke || from == d.strokePipette) {
            push(TextFieldStrokeColor, d.stroke->CurrentColor());
        } else if (from == d.strokeWidth || from == d.strokeMenu) {
            push(TextFieldStrokeWidth, d.strokeWidth->Value().toFloat());
        } else if (from == d.tracking || from == d.trackingMenu) {
            push(TextFieldTracking, d.tracking->Value().toFloat());
        } else if (from == d.leading || from == d.leadingMenu) {
            push(TextFieldLeading, d.leading->Value().toFloat());
        }
    }
    // Gets ready for the next edit: the old formats are dropped and the next live change stores
    // new ones.
    d.formatsBeforeEdit.clear();
    d.syncSuppressed = false;
    d.captureFormats = true;
}

// Changes the characters directly, without a command, so that the text follows a drag or a
// pipette. The command comes at the commit, with the formats stored here. Callers have checked
// IsEditing.
void TextPanelWidget::ApplyLive(int field, const QVariant& value, int mode) {
    Private& d = *m_d;
    d.syncSuppressed = true;
    const CompositionModelPtr model = Shot();
    for (const TextLayer::TokenPtr& token : CharacterTokensInScope(d.textLayer)) {
        // Stored before the token is changed, in token order. Dragging the size from 48 over 50 to
        // 60 stores the formats with 48 at the first step and nothing after it, so undoing the
        // commit can lead back to 48 and not to 50.
        if (d.captureFormats)
            d.formatsBeforeEdit.push_back(token->Format());
        ApplyTokenFormatField(model, d.textLayer, token, field, value);
    }
    // Sent once after all the characters are changed, and still under syncSuppressed, so the
    // control being dragged is not refilled in the middle of the drag.
    NotifyTextChanged(model, d.textLayer, mode);
    d.syncSuppressed = false;
    d.captureFormats = false;
}

// The argument is passed on as the mode of the notification. Outside text editing nothing happens
// here, and the value reaches the model at the commit.
void TextPanelWidget::SlotLabelScrubberValueChanged(int32_t notifyChangedType) {
    Private& d = *m_d;
    if (!IsEditing())
        return;
    QObject* from = sender();
    if (from == d.size)
        ApplyLive(TextFieldSize, d.size->Value().toInt(), notifyChangedType);
    else if (from == d.strokeWidth)
        ApplyLive(TextFieldStrokeWidth, d.strokeWidth->Value().toFloat(), notifyChangedType);
    else if (from == d.tracking)
        ApplyLive(TextFieldTracking, d.tracking->Value().toFloat(), notifyChangedType);
    else if (from == d.leading)
        ApplyLive(TextFieldLeading, d.leading->Value().toFloat(), notifyChangedType);
}

// The colour is read from the swatch, which the pipette's signal has updated before this slot is
// called.
void TextPanelWidget::SlotPipetteValueChanged() {
    Private& d = *m_d;
    if (!IsEditing())
        return;
    if (sender() == d.fillPipette)
        ApplyLive(TextFieldFillColor, d.fill->CurrentColor(), 0);
    else if (sender() == d.strokePipette)
        ApplyLive(TextFieldStrokeColor, d.stroke->CurrentColor(), 0);
}

// Stores the choice in the model even when no text is edited, and pushes a command just for
// paragraphs that need one.
void TextPanelWidget::SlotSetJustification(QAction* action) {
    Private& d = *m_d;
    const int j = int(action->data().value<TextLayer::JustificationType>());
    const CompositionModelPtr model = Shot();
    if (!model)
        return;
    model->SetTextJustification(j);
    if (!IsEditing())
        return;
    d.syncSuppressed = true;
    const TextTokenVector paragraphs = ParagraphTokensInScope(d.textLayer);
    // One differing paragraph is enough. With Left, Left, Right, choosing Right pushes one command
    // for all three; with all three already Right, or none in scope, no command is pushed.
    bool differs = false;
    for (const TextLayer::TokenPtr& p : paragraphs)
        differs = differs || int(p->Justification()) != j;
    if (differs)
        common::CommandProcessor::Instance().Push(
            new SetJustificationTokenCmd(model, d.textLayer, paragraphs, j));
    d.syncSuppressed = false;
}

// Makes the fill, or with false the stroke, fully transparent. It is called from the event filter,
// so it pushes its own command; SlotControlEditingFinished chooses the field by sender(), which
// names no control here.
void TextPanelWidget::SetNoColor(bool fill) {
    Private& d = *m_d;
    (fill ? d.fill : d.stroke)->SetValue(QColor(Qt::transparent));
    StoreCurrentFormat();
    if (!IsEditing())
        return;
    const TextTokenVector tokens = CharacterTokensInScope(d.textLayer);
    // The formats are taken right before the change, as a click on a no-colour block has no live
    // phase that could have stored them.
    TextFormatVector before;
    for (const TextLayer::TokenPtr& token : tokens)
        before.push_back(token->Format());
    // As every other edit, this one does not re-read the text it writes: the caret's characters
    // would otherwise give the swatch its colour back at once.
    d.syncSuppressed = true;
    common::CommandProcessor::Instance().Push(
        new SetFormatTokenCmd(Shot(), d.textLayer, tokens, before,
                              fill ? TextFieldFillColor : TextFieldStrokeColor, QColor(Qt::transparent)));
    d.syncSuppressed = false;
    d.formatsBeforeEdit.clear();
}

// --- events --------------------------------------------------------------------------------------

void TextPanelWidget::keyPressEvent(QKeyEvent* event) {
    // The Return or Enter that ended a scrubber's inline edit stops here. Passed on, QWidget would
    // ignore it and the parent widget would receive it. Other keys take the normal path.
    if (m_d->swallowNextKey) {
        m_d->swallowNextKey = false;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Handles three things: it notes Return in the inline editors, swaps the picture of the no-colour
// blocks with their enabled state, and turns a click on such a block into SetNoColor.
bool TextPanelWidget::eventFilter(QObject* watched, QEvent* event) {
    Private& d = *m_d;
    // Any other key clears the note, so only a Return or Enter pressed last counts. Returning
    // false lets the editor handle the key itself and finish its edit.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        d.returnTyped = key == Qt::Key_Return || key == Qt::Key_Enter;
        return false;
    }
    const bool noColorLabel = watched == d.fillNone || watched == d.strokeNone;
    // Stands before the test for a model because the controls are also disabled without one, at
    // the end of the constructor for example. The event arrives after the state has changed, so
    // isEnabled() gives the new one.
    if (noColorLabel && event->type() == QEvent::EnabledChange) {
        auto* label = static_cast<QLabel*>(watched);
        label->setPixmap(QPixmap(label->isEnabled()
                                     ? QStringLiteral(":/Icons/Special/transparent_block.png")
                                     : QStringLiteral(":/Icons/Special/transparent_block_disabled.png")));
    }
    if (!Model())
        return QWidget::eventFilter(watched, event);
    // Qt delivers the second press of a quick pair as a double click instead of a press, so both
    // types are needed for every press to count. Returning true keeps the label from handling the
    // click as well.
    if (noColorLabel &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        SetNoColor(watched == d.fillNone);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::composition
