/*
 * Builds the plane form, fills it, and turns its fields into a SolidAssetInfo when the window is
 * accepted. The slots are connected before the fields are filled, so values set by code pass
 * through the same size check as typed ones. Filling goes from general to specific: first the
 * current timeline's remembered or own values, then those of the plane being edited. While the
 * user types, a bad size is only marked; it is corrected when the field is left and once more in
 * done(), which reads the fields, closes the window, stores the values for next time and emits the
 * signal last.
 */
#include <common/dialogs/PlaneSettingsDialog.h>
#include <model/MetadataKeys.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ColorSwatchIcon.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PipetteButton.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/DataType.h>
#include <settings/ApplicationSettings.h>

#include <model/SettingsNames.h>

#include <project/AssetList.h>
#include <project/ProjectMetadata.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// Remembered under the current timeline's identifier.
constexpr std::uint32_t kWidthKey = MetadataKeyPlaneWidth;
constexpr std::uint32_t kHeightKey = MetadataKeyPlaneHeight;
constexpr std::uint32_t kAspectKey = MetadataKeyPlaneAspect;

// Marks the field without touching its text, so that the user can pass through a bad value while
// typing. Empty or unreadable text, zero, a negative number and a number above the limit give the
// alert look; 1 and the limit itself are accepted.
void MarkSize(LineEdit* edit, const QString& text, int limit) {
    edit->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0 || value > limit)
        edit->SetDisplayMode(LineEdit::AlertDisplay);
}

// Pulls a readable number into the range from 1 to the limit: 0 becomes 1, and limit + 1 becomes
// the limit. Text that is no number is left alone here; done() replaces it.
void FinishSize(LineEdit* edit, int limit) {
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    if (ok && value > limit)
        edit->setText(QString::number(limit));
    else if (ok && value <= 0)
        edit->setText(QStringLiteral("1"));
    // Comes last because setText() above runs MarkSize again through textChanged.
    edit->SetDisplayMode(LineEdit::NormalDisplay);
}

} // namespace

// The widgets belong to their Qt parents; the pointers here only reach them. The keys of labels
// are the numbers 1000 to 1004 used while the rows are built.
struct PlaneSettingsDialog::Private {
    project::ProjectPtr project;
    // Keeps its default value for a new plane and takes the plane's ID when one is edited.
    // SignalFinished passes it on.
    kcore::KtID assetId;
    // The pixel aspect ratio that done() hands out. It follows the list through
    // SlotAspectRatioChanged and is also set directly by SelectAspectRatio.
    int aspectCode = project::PAR_Square;

    LineEdit* name = nullptr;
    LineEdit* width = nullptr;
    LineEdit* height = nullptr;
    Button* match = nullptr;
    ComboBox* aspects = nullptr;
    ColorBlockWidget* swatch = nullptr;
    PipetteButton* pipette = nullptr;
    QList<ToolButton*> presets;
    Button* accept = nullptr;

    QHash<int, QString> labels;
    QHash<int, QString> aspectNames;
};

// Without a plane and without current timeline settings the size fields stay empty, and done()
// then turns each of them into 1.
PlaneSettingsDialog::PlaneSettingsDialog(const project::ProjectPtr& project,
                                         const project::SolidAssetPtr& plane, QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("PLANE PROPERTIES"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    d.project = project;
    d.labels = {{1000, tr("Name:")},
                {1001, tr("Width:")},
                {1002, tr("Height:")},
                {1003, tr("Aspect:")},
                {1004, tr("Color:")}};
    for (int code = 0; code <= 7; ++code)
        d.aspectNames.insert(code, projectscreen::PixelAspectRatioName(code));

    QWidget* content = ContentWidget();
    const int planes = int(project->Assets().GetByType(project::AssetType::SolidAsset).size());
    // The suggested name carries the number of existing planes plus one, so a project with two
    // planes suggests number 3. An edited plane's own name replaces it below.
    d.name = new LineEdit(QStringLiteral("%1 %2").arg(DefaultPlaneName()).arg(planes + 1), content);
    d.width = new LineEdit(content);
    d.height = new LineEdit(content);
    for (LineEdit* edit : {d.width, d.height}) {
        edit->setFixedWidth(60);
        // The validator does not know the frame limits; MarkSize and FinishSize apply those.
        edit->setValidator(MakeIntValidator(0, 2147483647, edit));
    }
    d.match = new Button(QString(), QPixmap(), 0, content);
    d.aspects = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, content);
    d.aspects->SetCompact(true);
    // Each entry carries its code as item data, so the code is looked up from the data and not
    // taken from the position in the list.
    for (int code = 0; code <= 7; ++code)
        d.aspects->addItem(d.aspectNames.value(code), code);
    d.aspects->setFixedWidth(WidestText(d.aspectNames.values()) + 50);
    d.swatch = new ColorBlockWidget(QSize(40, 26), GetPlaneColor(), content);
    d.pipette = new PipetteButton(content);
    d.pipette->setFocusPolicy(Qt::ClickFocus);
    for (const QColor& color : PlaneColorChoices()) {
        auto* preset = new ToolButton(ColorSwatchIcon(color), 0, content);
        // The colour travels with the button as a property, which lets one slot serve all the
        // presets.
        preset->setProperty("presetColor", color);
        d.presets.append(preset);
    }
    d.accept = MakeBarButton(tr("Create"), true, content);

    const int labelWidth = LabelColumnWidth(d.labels.values());
    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(30, 20, 20, 0, labelWidth);
    AddFormRow(top, 0, d.labels.value(1000), d.name);
    column->addLayout(top);
    column->addSpacing(14);

    auto* group = new PropertyContainerWidget(tr("PLANE"), 15, 7, content);
    QWidget* inner = group->ContentWidget();
    QGridLayout* grid = MakeGroupGrid(inner);
    // The same label width is used in the name grid above, so the fields of both grids start in
    // line.
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(3, 1);
    AddFormRow(grid, 0, d.labels.value(1001), d.width, 1, Qt::AlignLeft);
    AddFormRow(grid, 1, d.labels.value(1002), d.height, 1, Qt::AlignLeft);
    // Spans the width and height rows, since it fills in both.
    grid->addWidget(d.match, 0, 2, 2, 1, Qt::AlignVCenter);
    AddFormRow(grid, 2, d.labels.value(1003), d.aspects, 3, Qt::AlignLeft);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(5);
    colorRow->setContentsMargins(0, 0, 0, 0);
    colorRow->addWidget(d.swatch);
    colorRow->addWidget(d.pipette);
    colorRow->addSpacing(8);
    for (ToolButton* preset : d.presets)
        colorRow->addWidget(preset);
    colorRow->addStretch();
    Label* colorLabel = MakeRowLabel(d.labels.value(1004), inner);
    colorLabel->setBuddy(d.swatch);
    grid->addWidget(colorLabel, 3, 0);
    grid->addLayout(colorRow, 3, 1, 1, 3);
    AddInsetGroup(column, group);
    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addStretch();
    barRow->addWidget(d.accept, 0, Qt::AlignRight);

    connect(d.width, &QLineEdit::textChanged, this, &PlaneSettingsDialog::SlotWidthTextChanged);
    connect(d.height, &QLineEdit::textChanged, this, &PlaneSettingsDialog::SlotHeightTextChanged);
    connect(d.width, &QLineEdit::editingFinished, this, &PlaneSettingsDialog::SlotWidthEditingFinished);
    connect(d.height, &QLineEdit::editingFinished, this, &PlaneSettingsDialog::SlotHeightEditingFinished);
    connect(d.match, &QPushButton::clicked, this, &PlaneSettingsDialog::SlotMatchCompositionClicked);
    connect(d.aspects, &QComboBox::currentIndexChanged, this, &PlaneSettingsDialog::SlotAspectRatioChanged);
    connect(d.pipette, &PipetteButton::SignalCurrentColor, d.swatch, &ColorBlockWidget::SlotSetCurrentColor);
    for (ToolButton* preset : d.presets)
        connect(preset, &QPushButton::clicked, this, &PlaneSettingsDialog::SlotPresetColorChosen);
    connect(d.accept, &QPushButton::clicked, this, &QDialog::accept);
    // Links the fields pairwise into one Tab chain. The pipette is left out of it and takes the
    // focus by click only.
    QWidget* previous = d.name;
    for (QWidget* next :
         std::initializer_list<QWidget*>{d.width, d.height, d.match, d.aspects, d.swatch, d.accept}) {
        setTabOrder(previous, next);
        previous = next;
    }
    d.accept->setDefault(true);

    const CurrentTimeline timeline = FindCurrentTimeline(*project);
    PrepareMatchButton(d.match, timeline);
    // The three values that done() stored under this timeline's ID are looked up, with the
    // timeline's own settings passed along as the substitute.
    if (const project::AudioVideoSettings* settings = timeline.Settings()) {
        const project::ProjectMetadata& metadata = project->Metadata();
        const kcore::KtID owner = timeline.OwnerID();
        d.width->setText(QString::number(RememberedInt(metadata, owner, kWidthKey, settings->Width())));
        d.height->setText(QString::number(RememberedInt(metadata, owner, kHeightKey, settings->Height())));
        SelectAspectRatio(RememberedInt(metadata, owner, kAspectKey, settings->PixelAspectRatio()));
    }
    // Runs after the timeline values, so the plane's own size, ratio and colour replace them.
    if (plane) {
        d.accept->setText(tr("OK"));
        d.assetId = plane->ID();
        d.name->setText(QString::fromStdWString(plane->Name()));
        d.width->setText(QString::number(plane->Width()));
        d.height->setText(QString::number(plane->Height()));
        const kcore::KtColorRGBA_32f color = plane->Color();
        // Colour parts are scaled from 0..1 to 0..255 and cut off, not rounded: 0.5 gives 127 and
        // 1.0 gives 255.
        d.swatch->SlotSetCurrentColor(
            QColor(int(color.R * 255), int(color.G * 255), int(color.B * 255), int(color.A * 255)));
        SelectAspectRatio(plane->PixelAspectRatio());
    }
    d.name->setFocus();
    d.name->selectAll();
}

// The body runs while m_d still exists, so slots set off by hiding find their fields. The child
// widgets are destroyed later, by the base classes, when m_d is already gone.
PlaneSettingsDialog::~PlaneSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

void PlaneSettingsDialog::SelectAspectRatio(int code) {
    // A plane has no ratio of its own: a custom one counts as square pixels.
    if (code == project::PAR_Custom)
        code = project::PAR_Square;
    // Set here as well as in the slot, because the list sends no signal when the wanted entry is
    // already the current one.
    m_d->aspectCode = code;
    m_d->aspects->setCurrentIndex(m_d->aspects->FindData(code));
}

void PlaneSettingsDialog::SlotAspectRatioChanged(int index) {
    m_d->aspectCode = m_d->aspects->itemData(index).toInt();
}

void PlaneSettingsDialog::SlotWidthTextChanged(const QString& text) {
    MarkSize(m_d->width, text, MaxFrameWidth);
}

void PlaneSettingsDialog::SlotHeightTextChanged(const QString& text) {
    MarkSize(m_d->height, text, MaxFrameHeight);
}

void PlaneSettingsDialog::SlotWidthEditingFinished() {
    FinishSize(m_d->width, MaxFrameWidth);
}

void PlaneSettingsDialog::SlotHeightEditingFinished() {
    FinishSize(m_d->height, MaxFrameHeight);
}

// Looks up the timeline at the moment of the click, not the one found when the window opened, and
// leaves the fields as they are when it has no settings. The new size passes through the text
// slots and is marked like typed input.
void PlaneSettingsDialog::SlotMatchCompositionClicked() {
    const project::AudioVideoSettings* settings = FindCurrentTimeline(*m_d->project).Settings();
    if (!settings)
        return;
    m_d->width->setText(QString::number(settings->Width()));
    m_d->height->setText(QString::number(settings->Height()));
    SelectAspectRatio(settings->PixelAspectRatio());
}

void PlaneSettingsDialog::SlotPresetColorChosen() {
    // sender() is null when the slot is called directly and not by a signal; nothing changes then.
    if (const QObject* preset = sender())
        m_d->swatch->SetValue(preset->property("presetColor"));
}

// Both accepting and rejecting end here. The private data is still used after
// FloatingWindow::done(), so the window must not be destroyed inside that call. On rejection the
// collected values are dropped and nothing is stored or emitted.
void PlaneSettingsDialog::done(int result) {
    Private& d = *m_d;
    if (result == QDialog::Accepted) {
        // The size that leaving the fields would give; an emptied field counts as the smallest size.
        for (LineEdit* edit : {d.width, d.height}) {
            // Only readability is tested here. A 0 can be read and passes; FinishSize then raises
            // it to 1.
            bool ok = false;
            edit->text().toInt(&ok);
            if (!ok)
                edit->setText(QStringLiteral("1"));
        }
        // Called directly, so the limits hold even if no field has reported the end of its
        // editing.
        SlotWidthEditingFinished();
        SlotHeightEditingFinished();
    }
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    SolidAssetInfo info;
    info.name = d.name->text().toStdWString();
    info.color = ToKtColor(d.swatch->CurrentColor());
    info.width = d.width->text().toInt();
    info.height = d.height->text().toInt();
    info.pixelAspectRatio = static_cast<project::PAR>(d.aspectCode);
    const QColor color = d.swatch->CurrentColor();
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    // The timeline is looked up again here. Without one the size and ratio are not remembered, but
    // the colour is still stored and the signal still sent.
    const kcore::KtID owner = FindCurrentTimeline(*d.project).OwnerID();
    if (!owner.IsNull()) {
        project::ProjectMetadata& metadata = d.project->Metadata();
        metadata.SetIntegerValue(owner, kWidthKey, info.width);
        metadata.SetIntegerValue(owner, kHeightKey, info.height);
        metadata.SetIntegerValue(owner, kAspectKey, info.pixelAspectRatio);
    }
    // The next window starts with this colour, since the constructor gives GetPlaneColor() to the
    // swatch. Accepting an edit of an existing plane changes it too.
    SetPlaneColor(color);
    emit SignalFinished(d.assetId, info);
}

LineEdit* PlaneSettingsDialog::NameField() const {
    return m_d->name;
}
LineEdit* PlaneSettingsDialog::WidthEdit() const {
    return m_d->width;
}
LineEdit* PlaneSettingsDialog::HeightEdit() const {
    return m_d->height;
}
Button* PlaneSettingsDialog::MatchButton() const {
    return m_d->match;
}
ComboBox* PlaneSettingsDialog::AspectList() const {
    return m_d->aspects;
}
ColorBlockWidget* PlaneSettingsDialog::ColorSwatch() const {
    return m_d->swatch;
}
PipetteButton* PlaneSettingsDialog::Pipette() const {
    return m_d->pipette;
}
QList<ToolButton*> PlaneSettingsDialog::PresetColorButtons() const {
    return m_d->presets;
}
Button* PlaneSettingsDialog::OkButton() const {
    return m_d->accept;
}
// The code that accepting would hand out at this moment.
int PlaneSettingsDialog::CurrentAspectRatio() const {
    return m_d->aspectCode;
}

} // namespace oxel::ui::common
