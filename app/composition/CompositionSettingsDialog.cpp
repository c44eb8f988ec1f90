#include <composition/CompositionSettingsDialog.h>
#include <model/MetadataKeys.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/dialogs/TemplateDialog.h>
#include <common/formats/CompositionTemplates.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/FrameTimeEdit.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PipetteButton.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/WidgetResetManager.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <kit/UiTheme.h>
#include <model/SettingsNames.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectMetadata.h>
#include <project/SolidAsset.h>
#include <project/TimeCode.h>

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QMap>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace oxel::ui::common {

namespace {

// Remembered values, under the current timeline's identifier.
enum RememberedKey : std::uint32_t {
    kWidthKey = MetadataKeyShotWidth,
    kHeightKey = MetadataKeyShotHeight,
    kFrameRateKey = MetadataKeyShotFrameRate,
    kAspectKey = MetadataKeyShotAspect,
    kFogEnabledKey = 5005,
    kFogNearKey = 5006,
    kFogFarKey = 5007,
    kFogDensityKey = 5008,
    kFogFalloffKey = 5009,
    kMotionBlurKey = 5010,
    kShutterAngleKey = 5011,
    kShutterPhaseKey = 5012,
    kFogRedKey = 5014,
    kFogGreenKey = 5015,
    kFogBlueKey = 5016,
};

// The duration edit always counts at 30 frames a second.
constexpr double kDurationRate = 30.0;
constexpr int kMaxComboWidth = 400;
constexpr double kMaxShutterAngle = 720.0;
constexpr double kMaxShutterPhase = 360.0;
constexpr int kBoolControl = 1012;
constexpr int kTextControl = 1016;
constexpr int kIntegerControl = 1007;
constexpr int kColorControl = 1014;

// The time code of count frames at rate, read back as written at another rate: whole seconds stay,
// and frames beyond them carry over as a count.
int ConvertDuration(int count, double fromRate, double toRate) {
    const std::wstring text = project::TimeCode::FromFrame(count, fromRate).ToWideString();
    project::TimeCode read;
    project::TimeCode::FromString(text.c_str(), toRate, read);
    return read.ToFrame();
}

QString NumberText(double value) {
    return QString::number(value, 'g', 6);
}

bool SameSettings(const CompositionTemplate& a, const CompositionTemplate& b) {
    return a.Width == b.Width && a.Height == b.Height && a.PixelAspectRatio == b.PixelAspectRatio &&
           (a.PixelAspectRatio != project::PAR_Custom ||
            NumberText(a.PixelAspectValue) == NumberText(b.PixelAspectValue)) &&
           a.SampleRate == b.SampleRate &&
           QString::number(a.FrameRate, 'f', 3) == QString::number(b.FrameRate, 'f', 3);
}

int TextToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

float TextToFloat(const QString& text) {
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : 0.0f;
}

const CompositionTemplate* FindTemplate(const QList<CompositionTemplate>& set, const kcore::KtID& id) {
    for (const CompositionTemplate& entry : set)
        if (entry.ID == id)
            return &entry;
    return nullptr;
}

} // namespace

struct CompositionSettingsDialog::Private {
    project::ProjectPtr project;
    kcore::KtID assetId;
    bool updating = false;

    double frameRate = project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_25);
    int aspectCode = project::PAR_Square;
    double aspectValue = project::AudioVideoSettings::PARValue(project::PAR_Square);
    int sampleRate = project::SampleRate_48000;
    int fieldOrder = 0;
    int fogFalloff = 0;

    QList<CompositionTemplate> builtIn;
    QList<CompositionTemplate> custom;
    kcore::KtID customId;
    kcore::KtID selectedId;

    QStringList rowLabels;
    QHash<int, QString> frameRateNames;
    QHash<int, QString> aspectNames;
    QHash<int, QString> fieldNames;
    QHash<int, QString> sampleRateNames;
    QHash<int, QString> falloffNames;

    LineEdit* name = nullptr;
    ComboBox* templates = nullptr;
    ToolButton* saveTemplate = nullptr;
    ToolButton* deleteTemplate = nullptr;
    FrameTimeEdit* duration = nullptr;
    LineEdit* width = nullptr;
    LineEdit* height = nullptr;
    Button* match = nullptr;
    ComboBox* frameRates = nullptr;
    ComboBox* aspects = nullptr;
    Label* fieldType = nullptr;
    Label* sampleRateText = nullptr;
    Button* accept = nullptr;
    QTabWidget* tabs = nullptr;

    PropertyContainerWidget* fogGroup = nullptr;
    PropertyContainerWidget* motionBlurGroup = nullptr;
    WidgetResetManager* fogReset = nullptr;
    WidgetResetManager* motionBlurReset = nullptr;
    CheckBox* fog = nullptr;
    LineEdit* nearDistance = nullptr;
    LineEdit* farDistance = nullptr;
    LineEdit* density = nullptr;
    ComboBox* falloff = nullptr;
    ColorBlockWidget* fogColor = nullptr;
    PipetteButton* pipette = nullptr;
    CheckBox* motionBlur = nullptr;
    LineEdit* shutterAngle = nullptr;
    LineEdit* shutterPhase = nullptr;
    QDoubleValidator* numberValidator = nullptr;

    int LabelWidth() const { return LabelColumnWidth(rowLabels); }
};

CompositionSettingsDialog::CompositionSettingsDialog(const project::ProjectPtr& project,
                                                     const project::AssetPtr& asset, bool useAssetName,
                                                     QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("COMPOSITE SHOT PROPERTIES"), parent,
                     FloatingTitleBar::BlueLook, false, false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    d.project = project;
    d.rowLabels = {tr("Name:"),          tr("Template:"),     tr("Duration:"),      tr("Width:"),
                   tr("Height:"),        tr("Frame Rate:"),   tr("Aspect:"),        tr("Field Type:"),
                   tr("Sample Rate:"),   tr("Enable:"),       tr("Near Distance:"), tr("Far Distance:"),
                   tr("Density:"),       tr("Fall Off:"),     tr("Color:"),         tr("Enable:"),
                   tr("Shutter Angle:"), tr("Shutter Phase:")};
    for (int code = 0; code <= 8; ++code)
        d.frameRateNames.insert(code, projectscreen::FrameRateName(code));
    for (int code = 0; code <= 7; ++code)
        d.aspectNames.insert(code, projectscreen::PixelAspectRatioName(code));
    d.fieldNames.insert(0, projectscreen::FieldOrderName(0));
    for (int hertz : {8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000})
        d.sampleRateNames.insert(hertz, projectscreen::SampleRateName(hertz));
    d.falloffNames = {{0, tr("Linear")}, {1, tr("Exponential")}, {2, tr("Exponential") + QChar(0xB2)}};

    QWidget* content = ContentWidget();
    d.name = new LineEdit(content);
    d.templates = new ComboBox(ComboBox::IdData, ComboBox::NotEditable, content);
    d.saveTemplate = new ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/disk.png"))), 0, content);
    d.deleteTemplate = new ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/cross.png"))), 0, content);
    d.duration = new FrameTimeEdit(content);
    d.width = new LineEdit(content);
    d.height = new LineEdit(content);
    d.match = new Button(QString(), QPixmap(), 0, content);
    d.frameRates = new ComboBox(ComboBox::IntegerData, ComboBox::Editable, content);
    d.aspects = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, content);
    d.fieldType = MakeValueLabel(QString(), content, false);
    d.sampleRateText = MakeValueLabel(QString(), content, false);
    d.accept = MakeBarButton(tr("Create"), true, content);
    d.fogGroup = new PropertyContainerWidget(tr("FOG"), 15, 7, content);
    d.motionBlurGroup = new PropertyContainerWidget(tr("MOTION BLUR"), 15, 7, content);
    d.fogReset = new WidgetResetManager(this);
    d.motionBlurReset = new WidgetResetManager(this);
    QWidget* fogContent = d.fogGroup->ContentWidget();
    QWidget* blurContent = d.motionBlurGroup->ContentWidget();
    d.fog = new CheckBox(fogContent);
    d.nearDistance = new LineEdit(fogContent);
    d.farDistance = new LineEdit(fogContent);
    d.density = new LineEdit(fogContent);
    d.falloff = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, fogContent);
    d.fogColor = new ColorBlockWidget(QSize(40, 26), QColor(0, 0, 0), fogContent);
    d.pipette = new PipetteButton(fogContent);
    d.motionBlur = new CheckBox(blurContent);
    d.shutterAngle = new LineEdit(blurContent);
    d.shutterPhase = new LineEdit(blurContent);

    d.customId = kcore::KtID::Generate();
    d.selectedId = d.customId;
    for (const CompositionTemplate& listed : ListCompositionTemplates())
        (listed.BuiltIn ? d.builtIn : d.custom).append(listed);
    InitializeControls();

    BuildLayout();
    Connect();
    setTabOrder(d.name, d.templates);
    QWidget* previous = d.templates;
    for (QWidget* next :
         std::initializer_list<QWidget*>{d.saveTemplate, d.deleteTemplate, d.duration, d.width, d.height,
                                         d.match, d.frameRates, d.aspects, d.accept}) {
        setTabOrder(previous, next);
        previous = next;
    }
    d.width->setValidator(MakeIntValidator(0, 2147483647, d.width));
    d.height->setValidator(MakeIntValidator(0, 2147483647, d.height));
    d.name->setFocus();
    d.name->selectAll();
    d.accept->setDefault(true);
    d.deleteTemplate->setEnabled(false);

    if (asset) {
        LoadFromAsset(asset, useAssetName);
        // The shot being edited is the timeline itself: there is nothing else to match.
        const CurrentTimeline timeline = FindCurrentTimeline(*project);
        if (asset->Type() == project::AssetType::CompositionAsset &&
            timeline.kind == DataTypeCompositionAsset && timeline.composition &&
            timeline.composition->ID() == asset->ID())
            d.match->hide();
    }
    UpdateTemplateSelection();
    SlotFrameRateTextChanged(d.frameRates->currentText());
    d.fogReset->SlotCheckValues();
    d.motionBlurReset->SlotCheckValues();
}

CompositionSettingsDialog::~CompositionSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

void CompositionSettingsDialog::InitializeControls() {
    Private& d = *m_d;
    const int compositeShots =
        int(d.project->Assets().GetByType(project::AssetType::CompositionAsset).size());
    d.name->setText(QStringLiteral("%1 %2").arg(DefaultCompositionName()).arg(compositeShots + 1));

    // Built-in templates by name (one entry per name), "Custom", then the user's templates.
    QMap<QString, kcore::KtID> byName;
    for (const CompositionTemplate& entry : d.builtIn)
        byName.insert(QString::fromStdWString(entry.Name), entry.ID);
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        d.templates->addItem(it.key(), QVariant::fromValue(it.value()));
    d.templates->addItem(tr("Custom"), QVariant::fromValue(d.customId));
    for (const CompositionTemplate& entry : d.custom)
        d.templates->addItem(QString::fromStdWString(entry.Name), QVariant::fromValue(entry.ID));

    QStringList widthTexts = d.aspectNames.values();
    for (const CompositionTemplate& entry : d.builtIn + d.custom)
        widthTexts.append(QString::fromStdWString(entry.Name));
    const int comboWidth = std::min(WidestText(widthTexts) + 50, kMaxComboWidth);

    d.duration->setContextMenuPolicy(Qt::NoContextMenu);
    d.duration->SetFrameRate(kDurationRate);
    d.width->setFixedWidth(60);
    d.height->setFixedWidth(60);

    d.frameRates->SetCompact(true);
    d.frameRates->setFixedWidth(comboWidth);
    d.frameRates->setEditText(FrameRateText(d.frameRate));
    d.frameRates->setCompleter(nullptr);
    d.frameRates->setInsertPolicy(QComboBox::NoInsert);
    d.frameRates->lineEdit()->setTextMargins(6, 0, 0, 0);
    for (int code = 0; code <= 8; ++code)
        d.frameRates->addItem(d.frameRateNames.value(code));
    d.aspects->SetCompact(true);
    d.aspects->setFixedWidth(comboWidth);
    for (int code = 0; code <= 7; ++code)
        d.aspects->addItem(d.aspectNames.value(code), code);
    d.fieldType->setText(d.fieldNames.value(0));
    SetSampleRate(project::SampleRate_48000);

    // The ADVANCED page: defaults and reset registrations.
    d.fogGroup->ResetButton()->show();
    d.motionBlurGroup->ResetButton()->show();
    const project::CompositionRenderSettings defaults;
    d.fogReset->AddControl(d.fog, kBoolControl, false, nullptr, nullptr);
    d.fogReset->AddControl(d.nearDistance, kTextControl, NumberText(defaults.FogNearDistance()), nullptr,
                           nullptr);
    d.fogReset->AddControl(d.farDistance, kTextControl, NumberText(defaults.FogFarDistance()), nullptr,
                           nullptr);
    d.fogReset->AddControl(d.density, kTextControl, NumberText(defaults.FogDensity()), nullptr, nullptr);
    d.fogReset->AddControl(d.falloff, kIntegerControl, 0, this, "FallOffWasReset");
    d.fogReset->AddControl(d.fogColor, kColorControl, QColor(0, 0, 0), nullptr, nullptr);
    d.motionBlurReset->AddControl(d.motionBlur, kBoolControl, true, nullptr, nullptr);
    d.motionBlurReset->AddControl(d.shutterAngle, kTextControl, NumberText(defaults.ShutterAngle()), nullptr,
                                  nullptr);
    d.motionBlurReset->AddControl(d.shutterPhase, kTextControl, NumberText(defaults.ShutterPhase()), nullptr,
                                  nullptr);
    for (LineEdit* edit : {d.nearDistance, d.farDistance, d.density, d.shutterAngle, d.shutterPhase})
        edit->setFixedWidth(60);
    d.falloff->SetCompact(true);
    d.falloff->setFixedWidth(comboWidth);
    for (int code = 0; code <= 2; ++code)
        d.falloff->addItem(d.falloffNames.value(code), code);
    d.pipette->setFocusPolicy(Qt::ClickFocus);

    d.numberValidator = MakeDoubleValidator(0, 2147483647, 3, this);
    d.frameRates->lineEdit()->setValidator(d.numberValidator);
    for (LineEdit* edit : {d.nearDistance, d.farDistance, d.density, d.shutterAngle})
        edit->setValidator(d.numberValidator);
    d.shutterPhase->setValidator(MakeDoubleValidator(-2147483647, 2147483647, 3, d.shutterPhase));

    // Values of the timeline the user worked in last, and what was accepted there before.
    const project::ProjectMetadata& metadata = d.project->Metadata();
    const CurrentTimeline timeline = FindCurrentTimeline(*d.project);
    project::CompositionRenderSettings render;
    const project::AudioVideoSettings* settings = timeline.Settings();
    PrepareMatchButton(d.match, timeline);
    if (timeline.editor) {
        SetSampleRate(settings->AudioSampleRate());
    } else if (timeline.composition) {
        render = timeline.composition->RenderSettings();
        if (const project::EditorSequencePtr editor = d.project->Sequence())
            SetSampleRate(editor->Settings().AudioSampleRate());
    }
    if (settings) {
        const kcore::KtID owner = timeline.OwnerID();
        SetFrameSize(RememberedInt(metadata, owner, kWidthKey, settings->Width()),
                     RememberedInt(metadata, owner, kHeightKey, settings->Height()));
        SetFrameRateValue(RememberedFloat(metadata, owner, kFrameRateKey, float(settings->FrameRate())));
        SetAspectRatio(RememberedInt(metadata, owner, kAspectKey, settings->PixelAspectRatio()), 0.0);
        render.SetFogEnabled(RememberedBool(metadata, owner, kFogEnabledKey, render.FogEnabled()));
        render.SetFogNearDistance(RememberedFloat(metadata, owner, kFogNearKey, render.FogNearDistance()));
        render.SetFogFarDistance(RememberedFloat(metadata, owner, kFogFarKey, render.FogFarDistance()));
        render.SetFogDensity(RememberedFloat(metadata, owner, kFogDensityKey, render.FogDensity()));
        render.SetFogFalloff(static_cast<project::CompositionRenderSettings::FalloffType>(
            RememberedInt(metadata, owner, kFogFalloffKey, render.FogFalloff())));
        const kcore::KtColorRGBA_32f color = render.FogColor();
        render.SetFogColor(kcore::KtColorRGBA_32f{RememberedFloat(metadata, owner, kFogRedKey, color.R),
                                                  RememberedFloat(metadata, owner, kFogGreenKey, color.G),
                                                  RememberedFloat(metadata, owner, kFogBlueKey, color.B),
                                                  1.0f});
        render.SetMotionBlurEnabled(
            RememberedBool(metadata, owner, kMotionBlurKey, render.MotionBlurEnabled()));
        render.SetShutterAngle(RememberedFloat(metadata, owner, kShutterAngleKey, render.ShutterAngle()));
        render.SetShutterPhase(RememberedFloat(metadata, owner, kShutterPhaseKey, render.ShutterPhase()));
    }
    // Without a timeline the page shows the defaults: fog off, motion blur on.
    WriteRenderSettings(render);

    project::TimeCode length;
    project::TimeCode::FromString(GetCompositionDefaultLength().toStdWString().c_str(), kDurationRate,
                                  length);
    d.duration->SetFrame(length.TotalSeconds() * int(kDurationRate));
}

void CompositionSettingsDialog::BuildLayout() {
    Private& d = *m_d;
    QWidget* content = ContentWidget();
    const int labelWidth = d.LabelWidth();
    const auto label = [&](int index, QWidget* parent, QWidget* buddy) {
        Label* row = MakeRowLabel(d.rowLabels.at(index), parent);
        if (buddy)
            row->setBuddy(buddy);
        return row;
    };

    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(30, 20, 20, 0, labelWidth);
    AddFormRow(top, 0, d.rowLabels.at(0), d.name, 3);
    AddFormRow(top, 1, d.rowLabels.at(1), d.templates);
    top->addWidget(d.saveTemplate, 1, 2);
    top->addWidget(d.deleteTemplate, 1, 3);
    AddFormRow(top, 2, d.rowLabels.at(2), d.duration, 3);
    top->setColumnStretch(1, 1);
    column->addLayout(top);
    column->addSpacing(14);

    auto* container = new QWidget(content);
    container->setObjectName(QStringLiteral("tabContainer"));
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(1, 6, 1, 1);
    d.tabs = new QTabWidget(container);
    d.tabs->setFont(HeadingFont(14));
    d.tabs->setFocusPolicy(Qt::NoFocus);
    containerLayout->addWidget(d.tabs);
    AddInsetGroup(column, container);

    const auto page = [&](const QString& title, QWidget* first, QWidget* second) {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch();
        d.tabs->addTab(widget, title);
    };

    auto* video = new PropertyContainerWidget(tr("VIDEO"), 15, 7, content);
    QWidget* videoContent = video->ContentWidget();
    QGridLayout* videoGrid = MakeGroupGrid(videoContent);
    videoGrid->setColumnMinimumWidth(0, labelWidth);
    videoGrid->setColumnStretch(3, 1);
    AddFormRow(videoGrid, 0, d.rowLabels.at(3), d.width);
    videoGrid->addWidget(d.match, 0, 2, 2, 1, Qt::AlignVCenter);
    AddFormRow(videoGrid, 1, d.rowLabels.at(4), d.height);
    AddFormRow(videoGrid, 2, d.rowLabels.at(5), d.frameRates, 3);
    AddFormRow(videoGrid, 3, d.rowLabels.at(6), d.aspects, 3);
    AddFormRow(videoGrid, 4, d.rowLabels.at(7), d.fieldType, 3);
    auto* audio = new PropertyContainerWidget(tr("AUDIO"), 15, 7, content);
    QWidget* audioContent = audio->ContentWidget();
    QGridLayout* audioGrid = MakeGroupGrid(audioContent);
    audioGrid->setColumnMinimumWidth(0, labelWidth);
    audioGrid->setColumnStretch(2, 1);
    AddFormRow(audioGrid, 0, d.rowLabels.at(8), d.sampleRateText);
    page(tr("STANDARD"), video, audio);

    QWidget* fogContent = d.fogGroup->ContentWidget();
    QGridLayout* fogGrid = MakeGroupGrid(fogContent);
    fogGrid->setColumnMinimumWidth(0, labelWidth);
    fogGrid->setColumnStretch(2, 1);
    AddFormRow(fogGrid, 0, d.rowLabels.at(9), d.fog);
    auto* distances = new QGridLayout;
    distances->setContentsMargins(0, 0, 0, 0);
    distances->setHorizontalSpacing(10);
    distances->setColumnMinimumWidth(0, labelWidth);
    distances->addWidget(d.nearDistance, 0, 0, Qt::AlignLeft);
    distances->addWidget(label(11, fogContent, d.farDistance), 0, 1);
    distances->addWidget(d.farDistance, 0, 2, Qt::AlignLeft);
    distances->setColumnStretch(3, 1);
    fogGrid->addWidget(label(10, fogContent, d.nearDistance), 1, 0);
    fogGrid->addLayout(distances, 1, 1, 1, 2);
    AddFormRow(fogGrid, 2, d.rowLabels.at(12), d.density);
    AddFormRow(fogGrid, 3, d.rowLabels.at(13), d.falloff);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(5);
    colorRow->addWidget(d.fogColor);
    colorRow->addWidget(d.pipette);
    colorRow->addStretch();
    fogGrid->addWidget(label(14, fogContent, d.fogColor), 4, 0);
    fogGrid->addLayout(colorRow, 4, 1, 1, 2);
    QWidget* blurContent = d.motionBlurGroup->ContentWidget();
    QGridLayout* blurGrid = MakeGroupGrid(blurContent);
    blurGrid->setColumnMinimumWidth(0, labelWidth);
    blurGrid->setColumnStretch(2, 1);
    AddFormRow(blurGrid, 0, d.rowLabels.at(15), d.motionBlur);
    AddFormRow(blurGrid, 1, d.rowLabels.at(16), d.shutterAngle);
    AddFormRow(blurGrid, 2, d.rowLabels.at(17), d.shutterPhase);
    page(tr("ADVANCED"), d.fogGroup, d.motionBlurGroup);

    QHBoxLayout* barRow = nullptr;
    column->addSpacing(20);
    column->addWidget(MakeButtonBar(content, barRow, 10));
    barRow->addStretch();
    barRow->addWidget(d.accept, 0, Qt::AlignRight);
}

void CompositionSettingsDialog::Connect() {
    Private& d = *m_d;
    connect(d.templates, &QComboBox::currentIndexChanged, this,
            &CompositionSettingsDialog::SlotTemplateChanged);
    connect(d.saveTemplate, &QPushButton::clicked, this, &CompositionSettingsDialog::SlotSaveTemplate);
    connect(d.deleteTemplate, &QPushButton::clicked, this, &CompositionSettingsDialog::SlotDeleteTemplate);
    connect(d.duration, &QLineEdit::textChanged, this, &CompositionSettingsDialog::SlotDurationTextChanged);
    connect(d.duration, &FrameTimeEdit::SignalTimeWasChanged, this,
            &CompositionSettingsDialog::SlotDurationEditingFinished);
    connect(d.width, &QLineEdit::textChanged, this, &CompositionSettingsDialog::SlotWidthTextChanged);
    connect(d.width, &QLineEdit::editingFinished, this, &CompositionSettingsDialog::SlotWidthEditingFinished);
    connect(d.height, &QLineEdit::textChanged, this, &CompositionSettingsDialog::SlotHeightTextChanged);
    connect(d.height, &QLineEdit::editingFinished, this,
            &CompositionSettingsDialog::SlotHeightEditingFinished);
    connect(d.match, &QPushButton::clicked, this, &CompositionSettingsDialog::SlotMatchCompositionClicked);
    connect(d.frameRates->lineEdit(), &QLineEdit::editingFinished, this,
            &CompositionSettingsDialog::SlotFrameRateEditingFinished);
    connect(d.frameRates, &QComboBox::editTextChanged, this,
            &CompositionSettingsDialog::SlotFrameRateTextChanged);
    connect(d.aspects, &QComboBox::currentIndexChanged, this,
            &CompositionSettingsDialog::SlotAspectRatioChanged);
    connect(d.accept, &QPushButton::clicked, this, &QDialog::accept);

    connect(d.fog, &QCheckBox::stateChanged, this, &CompositionSettingsDialog::SlotFogEnableCheckBoxChanged);
    connect(d.falloff, &QComboBox::currentIndexChanged, this, &CompositionSettingsDialog::SlotFallOffChanged);
    connect(d.motionBlur, &QCheckBox::stateChanged, this,
            &CompositionSettingsDialog::SlotMotionBlurEnableCheckBoxChanged);
    connect(d.shutterAngle, &QLineEdit::textChanged, this,
            &CompositionSettingsDialog::SlotShutterAngleTextChanged);
    connect(d.shutterAngle, &QLineEdit::editingFinished, this,
            &CompositionSettingsDialog::SlotShutterAngleEditingFinished);
    connect(d.shutterPhase, &QLineEdit::textChanged, this,
            &CompositionSettingsDialog::SlotShutterPhaseTextChanged);
    connect(d.shutterPhase, &QLineEdit::editingFinished, this,
            &CompositionSettingsDialog::SlotShutterPhaseEditingFinished);
    for (auto [group, manager] :
         {std::pair{d.fogGroup, d.fogReset}, {d.motionBlurGroup, d.motionBlurReset}}) {
        connect(group->ResetButton(), &QPushButton::clicked, manager, &WidgetResetManager::SlotResetAll);
        connect(manager, &WidgetResetManager::SignalEnableReset, group->ResetButton(), &QWidget::setEnabled);
    }
    for (LineEdit* edit : {d.nearDistance, d.farDistance, d.density})
        connect(edit, &LineEdit::SignalEditingFinished, d.fogReset, &WidgetResetManager::SlotCheckValues);
    connect(d.pipette, &PipetteButton::SignalCurrentColor, d.fogColor,
            &ColorBlockWidget::SlotSetCurrentColor);
    connect(d.fogColor, &ColorBlockWidget::SignalColorChosen, d.fogReset,
            &WidgetResetManager::SlotCheckValues);
}

void CompositionSettingsDialog::SetFrameSize(int width, int height) {
    m_d->width->setText(QString::number(std::clamp(width, 1, MaxFrameWidth)));
    m_d->height->setText(QString::number(std::clamp(height, 1, MaxFrameHeight)));
    // Written while updating, the texts pass no check: they are sound, so no mark stays.
    m_d->width->SetDisplayMode(LineEdit::NormalDisplay);
    m_d->height->SetDisplayMode(LineEdit::NormalDisplay);
}

void CompositionSettingsDialog::SetFrameRateValue(double rate) {
    m_d->frameRate = rate;
    m_d->frameRates->setEditText(FrameRateText(rate));
}

void CompositionSettingsDialog::SetAspectRatio(int code, double value) {
    Private& d = *m_d;
    if (code == project::PAR_Custom) {
        if (value == 0.0)
            return;
        d.aspectValue = value;
        d.aspectNames.insert(code, tr("Custom (%1)").arg(NumberText(value)));
        // One custom entry, which shows the latest ratio.
        const int existing = d.aspects->FindData(code);
        if (existing >= 0)
            d.aspects->setItemText(existing, d.aspectNames.value(code));
        else
            d.aspects->addItem(d.aspectNames.value(code), code);
    }
    d.aspectCode = code;
    d.aspects->setCurrentIndex(d.aspects->FindData(code));
}

void CompositionSettingsDialog::SetSampleRate(int rate) {
    m_d->sampleRate = rate;
    m_d->sampleRateText->setText(m_d->sampleRateNames.value(rate));
}

void CompositionSettingsDialog::LoadFromAsset(const project::AssetPtr& asset, bool useAssetName) {
    Private& d = *m_d;
    d.updating = true;
    d.accept->setText(tr("OK"));
    d.assetId = asset->ID();
    if (useAssetName)
        d.name->setText(QString::fromStdWString(asset->Name()));
    switch (asset->Type()) {
    case project::AssetType::MediaAsset: {
        const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        const project::MediaVideoStreamPtr video = media->HasVideo() ? media->VideoStream() : nullptr;
        const project::MediaAudioStreamPtr audio = media->HasAudio() ? media->AudioStream() : nullptr;
        if (video) {
            const double rate = video->FrameRate();
            d.duration->SetFrame(ConvertDuration(video->FrameCount(rate), rate, kDurationRate));
            SetFrameSize(media->Width(), media->Height());
            SetFrameRateValue(rate);
            SetAspectRatio(video->AspectRatio(), 0.0);
        } else if (audio) {
            const double rate = audio->FrameRate();
            d.duration->SetFrame(ConvertDuration(audio->FrameCount(rate), rate, kDurationRate));
            SetFrameRateValue(rate);
        }
        break;
    }
    case project::AssetType::ImageAsset: {
        const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
        SetFrameSize(image->Width(), image->Height());
        SetAspectRatio(image->PixelAspectRatio(), 0.0);
        break;
    }
    case project::AssetType::SolidAsset: {
        const auto solid = std::static_pointer_cast<project::SolidAsset>(asset);
        SetFrameSize(solid->Width(), solid->Height());
        SetAspectRatio(solid->PixelAspectRatio(), 0.0);
        break;
    }
    case project::AssetType::CompositionAsset: {
        const auto composition = std::static_pointer_cast<project::CompositionAsset>(asset);
        const project::AudioVideoSettings& settings = composition->Settings();
        d.duration->SetFrame(ConvertDuration(settings.FrameCount(), settings.FrameRate(), kDurationRate));
        SetFrameSize(composition->Width(), composition->Height());
        SetFrameRateValue(settings.FrameRate());
        SetAspectRatio(settings.PixelAspectRatio(), settings.PixelAspectRatioValue());
        WriteRenderSettings(composition->RenderSettings());
        break;
    }
    default:
        break;
    }
    d.updating = false;
}

void CompositionSettingsDialog::WriteRenderSettings(const project::CompositionRenderSettings& settings) {
    Private& d = *m_d;
    d.fog->setChecked(settings.FogEnabled());
    d.nearDistance->setText(NumberText(settings.FogNearDistance()));
    d.farDistance->setText(NumberText(settings.FogFarDistance()));
    d.density->setText(NumberText(settings.FogDensity()));
    SetFogFalloff(settings.FogFalloff());
    d.fogColor->SlotSetCurrentColor(ToQColor(settings.FogColor()));
    d.motionBlur->setChecked(settings.MotionBlurEnabled());
    d.shutterAngle->setText(NumberText(settings.ShutterAngle()));
    d.shutterPhase->setText(NumberText(settings.ShutterPhase()));
    EnableFogControls(settings.FogEnabled());
    EnableMotionBlurControls(settings.MotionBlurEnabled());
}

void CompositionSettingsDialog::SlotWidthTextChanged(const QString& text) {
    Private& d = *m_d;
    if (d.updating)
        return;
    d.width->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > MaxFrameWidth)
        d.width->SetDisplayMode(LineEdit::AlertDisplay);
}

void CompositionSettingsDialog::SlotHeightTextChanged(const QString& text) {
    Private& d = *m_d;
    if (d.updating)
        return;
    d.height->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > MaxFrameHeight)
        d.height->SetDisplayMode(LineEdit::AlertDisplay);
}

void CompositionSettingsDialog::SlotWidthEditingFinished() {
    Private& d = *m_d;
    if (!d.updating) {
        d.width->setText(QString::number(std::clamp(TextToInt(d.width->text()), 1, MaxFrameWidth)));
        UpdateTemplateSelection();
    }
    d.width->SetDisplayMode(LineEdit::NormalDisplay);
}

void CompositionSettingsDialog::SlotHeightEditingFinished() {
    Private& d = *m_d;
    if (!d.updating) {
        d.height->setText(QString::number(std::clamp(TextToInt(d.height->text()), 1, MaxFrameHeight)));
        UpdateTemplateSelection();
    }
    d.height->SetDisplayMode(LineEdit::NormalDisplay);
}

void CompositionSettingsDialog::SlotFrameRateTextChanged(const QString& text) {
    Private& d = *m_d;
    if (d.updating)
        return;
    if (const std::optional<double> rate = ReadFrameRateText(d.frameRates, text))
        d.frameRate = *rate;
}

void CompositionSettingsDialog::SlotFrameRateEditingFinished() {
    Private& d = *m_d;
    if (!d.updating) {
        d.frameRates->setEditText(
            projectscreen::SnappedFrameRateText(CleanFrameRateText(d.frameRates->currentText())));
        UpdateTemplateSelection();
    }
    d.frameRates->SetDisplayMode(LineEdit::NormalDisplay);
}

void CompositionSettingsDialog::SlotAspectRatioChanged(int index) {
    Private& d = *m_d;
    if (d.updating)
        return;
    d.aspectCode = d.aspects->itemData(index).toInt();
    UpdateTemplateSelection();
}

void CompositionSettingsDialog::SlotDurationTextChanged(const QString& text) {
    Private& d = *m_d;
    bool ok = false;
    const double rate = d.frameRates->currentText().toDouble(&ok);
    project::TimeCode code;
    if (ok && project::TimeCode::FromString(text.toStdWString().c_str(), rate, code) && code.ToFrame() <= 0)
        d.duration->SetDisplayMode(LineEdit::AlertDisplay);
}

void CompositionSettingsDialog::SlotDurationEditingFinished(int frame) {
    if (m_d->updating)
        return;
    if (frame <= 0)
        m_d->duration->SetFrame(1);
}

void CompositionSettingsDialog::SlotMatchCompositionClicked() {
    Private& d = *m_d;
    const CurrentTimeline timeline = FindCurrentTimeline(*d.project);
    if (timeline.editor) {
        const project::AudioVideoSettings& settings = timeline.editor->Settings();
        SetFrameSize(settings.Width(), settings.Height());
        SetFrameRateValue(settings.FrameRate());
        SetAspectRatio(settings.PixelAspectRatio(), 0.0);
        SetSampleRate(settings.AudioSampleRate());
        WriteRenderSettings(project::CompositionRenderSettings());
    } else if (timeline.composition) {
        const project::AudioVideoSettings& settings = timeline.composition->Settings();
        SetFrameSize(timeline.composition->Width(), timeline.composition->Height());
        SetFrameRateValue(settings.FrameRate());
        SetAspectRatio(settings.PixelAspectRatio(), settings.PixelAspectRatioValue());
        SetSampleRate(settings.AudioSampleRate());
        WriteRenderSettings(timeline.composition->RenderSettings());
    } else {
        return;
    }
    UpdateTemplateSelection();
}

// ---- Templates ----------------------------------------------------------------------------------

void CompositionSettingsDialog::SlotTemplateChanged(int index) {
    Private& d = *m_d;
    if (d.updating)
        return;
    d.selectedId = d.templates->itemData(index).value<kcore::KtID>();
    if (d.selectedId == d.customId) {
        d.deleteTemplate->setEnabled(false);
        return;
    }
    const CompositionTemplate* builtIn = FindTemplate(d.builtIn, d.selectedId);
    const CompositionTemplate* custom = builtIn ? nullptr : FindTemplate(d.custom, d.selectedId);
    ApplyTemplate(builtIn ? *builtIn : custom ? *custom : CompositionTemplate());
    d.deleteTemplate->setEnabled(builtIn == nullptr);
}

void CompositionSettingsDialog::ApplyTemplate(const CompositionTemplate& settings) {
    Private& d = *m_d;
    d.updating = true;
    d.accept->setText(tr("OK"));
    SetFrameSize(settings.Width, settings.Height);
    SetFrameRateValue(settings.FrameRate);
    SetAspectRatio(settings.PixelAspectRatio, settings.PixelAspectValue);
    d.updating = false;
}

void CompositionSettingsDialog::UpdateTemplateSelection() {
    Private& d = *m_d;
    if (SelectMatchingTemplate())
        return;
    d.selectedId = d.customId;
    d.templates->setCurrentIndex(d.templates->FindData(QVariant::fromValue(d.customId)));
    d.deleteTemplate->setEnabled(false);
}

bool CompositionSettingsDialog::SelectMatchingTemplate() {
    Private& d = *m_d;
    CompositionTemplate candidate;
    candidate.Width = TextToInt(d.width->text());
    candidate.Height = TextToInt(d.height->text());
    candidate.FrameRate = d.frameRate;
    candidate.PixelAspectRatio = static_cast<project::PAR>(d.aspectCode);
    candidate.PixelAspectValue = d.aspectValue;
    candidate.SampleRate = static_cast<project::AudioSamplingRate>(d.sampleRate);
    for (const auto& [set, deletable] : {std::pair{&d.builtIn, false}, {&d.custom, true}}) {
        for (const CompositionTemplate& entry : *set) {
            if (!SameSettings(entry, candidate))
                continue;
            const int index = d.templates->FindData(QVariant::fromValue(entry.ID));
            // Two built-in templates of one name share an entry: the one listed stands for both.
            if (index < 0)
                continue;
            d.selectedId = entry.ID;
            d.templates->setCurrentIndex(index);
            d.deleteTemplate->setEnabled(deletable);
            return true;
        }
    }
    return false;
}

void CompositionSettingsDialog::SlotSaveTemplate() {
    auto* dialog = new TemplateDialog(this);
    connect(dialog, &TemplateDialog::SignalFinished, this,
            &CompositionSettingsDialog::SlotTemplateDialogFinished);
    dialog->open();
}

void CompositionSettingsDialog::SlotTemplateDialogFinished(const QString& name) {
    Private& d = *m_d;
    CompositionTemplate entry;
    entry.ID = kcore::KtID::Generate();
    entry.BuiltIn = false;
    entry.Name = name.toStdWString();
    entry.Width = TextToInt(d.width->text());
    entry.Height = TextToInt(d.height->text());
    entry.FrameRate = d.frameRate;
    entry.PixelAspectRatio = static_cast<project::PAR>(d.aspectCode);
    entry.PixelAspectValue = d.aspectValue;
    entry.SampleRate = static_cast<project::AudioSamplingRate>(d.sampleRate);
    if (!SaveCompositionTemplate(entry.ID, name, entry)) {
        ShowWarning(this, tr("The template could not be saved."));
        return;
    }
    d.custom.append(entry);
    d.selectedId = entry.ID;
    d.templates->addItem(name, QVariant::fromValue(entry.ID));
    d.templates->setCurrentIndex(d.templates->count() - 1);
    d.deleteTemplate->setEnabled(true);
}

void CompositionSettingsDialog::SlotDeleteTemplate() {
    Private& d = *m_d;
    const kcore::KtID id = d.selectedId;
    bool removalFailed = false;
    if (!DeleteCompositionTemplate(id, this, &removalFailed)) {
        if (removalFailed)
            ShowWarning(this, tr("The template could not be deleted."));
        return;
    }
    d.custom.erase(std::remove_if(d.custom.begin(), d.custom.end(),
                                  [&](const CompositionTemplate& entry) { return entry.ID == id; }),
                   d.custom.end());
    d.templates->removeItem(d.templates->FindData(QVariant::fromValue(id)));
    UpdateTemplateSelection();
}

// ---- Fog and motion blur ------------------------------------------------------------------------

void CompositionSettingsDialog::SetFogFalloff(int code) {
    m_d->fogFalloff = code;
    m_d->falloff->setCurrentIndex(m_d->falloff->FindData(code));
}

int CompositionSettingsDialog::FogFalloffValue() const {
    return m_d->falloff->currentData().toInt();
}

void CompositionSettingsDialog::FallOffWasReset() {
    m_d->fogFalloff = FogFalloffValue();
}

void CompositionSettingsDialog::EnableFogControls(bool enabled) {
    Private& d = *m_d;
    for (QWidget* control : std::initializer_list<QWidget*>{d.nearDistance, d.farDistance, d.density,
                                                            d.falloff, d.fogColor, d.pipette})
        control->setEnabled(enabled);
}

void CompositionSettingsDialog::EnableMotionBlurControls(bool enabled) {
    m_d->shutterAngle->setEnabled(enabled);
    m_d->shutterPhase->setEnabled(enabled);
}

void CompositionSettingsDialog::SlotFogEnableCheckBoxChanged(int state) {
    EnableFogControls(state == Qt::Checked);
    m_d->fogReset->CheckValue(m_d->fog);
}

void CompositionSettingsDialog::SlotMotionBlurEnableCheckBoxChanged(int state) {
    EnableMotionBlurControls(state == Qt::Checked);
    m_d->motionBlurReset->CheckValue(m_d->motionBlur);
}

void CompositionSettingsDialog::SlotFallOffChanged(int index) {
    Private& d = *m_d;
    if (d.updating)
        return;
    d.fogFalloff = d.falloff->itemData(index).toInt();
    d.fogReset->CheckValue(d.falloff);
}

namespace {

void MarkOutOfRange(LineEdit* edit, const QString& text, double low, double high) {
    edit->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok || value < low || value > high)
        edit->SetDisplayMode(LineEdit::AlertDisplay);
}

void ClampToRange(LineEdit* edit, double low, double high) {
    bool ok = false;
    const float value = edit->text().toFloat(&ok);
    if (ok && (value < low || value > high))
        edit->setText(NumberText(std::clamp(double(value), low, high)));
}

} // namespace

void CompositionSettingsDialog::SlotShutterAngleTextChanged(const QString& text) {
    if (m_d->updating)
        return;
    MarkOutOfRange(m_d->shutterAngle, text, 0.0, kMaxShutterAngle);
}

void CompositionSettingsDialog::SlotShutterAngleEditingFinished() {
    Private& d = *m_d;
    if (!d.updating)
        ClampToRange(d.shutterAngle, 0.0, kMaxShutterAngle);
    d.shutterAngle->SetDisplayMode(LineEdit::NormalDisplay);
    d.motionBlurReset->CheckValue(d.shutterAngle);
}

void CompositionSettingsDialog::SlotShutterPhaseTextChanged(const QString& text) {
    if (m_d->updating)
        return;
    MarkOutOfRange(m_d->shutterPhase, text, -kMaxShutterPhase, kMaxShutterPhase);
}

void CompositionSettingsDialog::SlotShutterPhaseEditingFinished() {
    Private& d = *m_d;
    if (!d.updating)
        ClampToRange(d.shutterPhase, -kMaxShutterPhase, kMaxShutterPhase);
    d.shutterPhase->SetDisplayMode(LineEdit::NormalDisplay);
    d.motionBlurReset->CheckValue(d.shutterPhase);
}

// ---- Acceptance ---------------------------------------------------------------------------------

void CompositionSettingsDialog::FinishEditing() {
    Private& d = *m_d;
    SlotWidthEditingFinished();
    SlotHeightEditingFinished();
    FinishFrameRateEntry(d.frameRates, d.frameRate);
    ClampToRange(d.shutterAngle, 0.0, kMaxShutterAngle);
    ClampToRange(d.shutterPhase, -kMaxShutterPhase, kMaxShutterPhase);
    if (d.duration->Frame() <= 0)
        d.duration->SetFrame(1);
}

CompositionAssetInfo CompositionSettingsDialog::CollectInfo() {
    Private& d = *m_d;
    CompositionAssetInfo info;
    info.name = d.name->text().toStdWString();
    info.duration = ConvertDuration(d.duration->Frame(), kDurationRate, d.frameRate);
    info.width = TextToInt(d.width->text());
    info.height = TextToInt(d.height->text());
    info.frameRate = d.frameRate;
    info.pixelAspectRatio = static_cast<project::PAR>(d.aspectCode);
    info.pixelAspectValue = d.aspectValue;
    info.fogEnabled = d.fog->isChecked();
    info.fogNearDistance = TextToFloat(d.nearDistance->text());
    info.fogFarDistance = TextToFloat(d.farDistance->text());
    info.fogDensity = TextToFloat(d.density->text());
    info.fogFalloff = static_cast<project::CompositionRenderSettings::FalloffType>(FogFalloffValue());
    info.fogColor = ToKtColor(d.fogColor->CurrentColor());
    info.motionBlurEnabled = d.motionBlur->isChecked();
    info.shutterAngle = TextToFloat(d.shutterAngle->text());
    info.shutterPhase = TextToFloat(d.shutterPhase->text());

    const kcore::KtID owner = FindCurrentTimeline(*d.project).OwnerID();
    if (!owner.IsNull()) {
        project::ProjectMetadata& metadata = d.project->Metadata();
        metadata.SetIntegerValue(owner, kWidthKey, info.width);
        metadata.SetIntegerValue(owner, kHeightKey, info.height);
        metadata.SetFloatValue(owner, kFrameRateKey, float(info.frameRate));
        metadata.SetIntegerValue(owner, kAspectKey, info.pixelAspectRatio);
        metadata.SetBooleanValue(owner, kFogEnabledKey, info.fogEnabled);
        metadata.SetFloatValue(owner, kFogNearKey, info.fogNearDistance);
        metadata.SetFloatValue(owner, kFogFarKey, info.fogFarDistance);
        metadata.SetFloatValue(owner, kFogDensityKey, info.fogDensity);
        metadata.SetIntegerValue(owner, kFogFalloffKey, info.fogFalloff);
        metadata.SetFloatValue(owner, kFogRedKey, info.fogColor.R);
        metadata.SetFloatValue(owner, kFogGreenKey, info.fogColor.G);
        metadata.SetFloatValue(owner, kFogBlueKey, info.fogColor.B);
        metadata.SetBooleanValue(owner, kMotionBlurKey, info.motionBlurEnabled);
        metadata.SetFloatValue(owner, kShutterAngleKey, info.shutterAngle);
        metadata.SetFloatValue(owner, kShutterPhaseKey, info.shutterPhase);
    }
    return info;
}

void CompositionSettingsDialog::done(int result) {
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    CompositionAssetInfo info;
    if (result == QDialog::Accepted) {
        FinishEditing();
        info = CollectInfo();
    }
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished(m_d->assetId, info);
}

// ---- Accessors ----------------------------------------------------------------------------------

LineEdit* CompositionSettingsDialog::NameField() const {
    return m_d->name;
}
ComboBox* CompositionSettingsDialog::TemplateList() const {
    return m_d->templates;
}
ToolButton* CompositionSettingsDialog::SaveTemplateButton() const {
    return m_d->saveTemplate;
}
ToolButton* CompositionSettingsDialog::DeleteTemplateButton() const {
    return m_d->deleteTemplate;
}
FrameTimeEdit* CompositionSettingsDialog::DurationEdit() const {
    return m_d->duration;
}
LineEdit* CompositionSettingsDialog::WidthEdit() const {
    return m_d->width;
}
LineEdit* CompositionSettingsDialog::HeightEdit() const {
    return m_d->height;
}
Button* CompositionSettingsDialog::MatchButton() const {
    return m_d->match;
}
ComboBox* CompositionSettingsDialog::FrameRateList() const {
    return m_d->frameRates;
}
ComboBox* CompositionSettingsDialog::AspectList() const {
    return m_d->aspects;
}
Label* CompositionSettingsDialog::FieldTypeLabel() const {
    return m_d->fieldType;
}
Label* CompositionSettingsDialog::SampleRateLabel() const {
    return m_d->sampleRateText;
}
Button* CompositionSettingsDialog::OkButton() const {
    return m_d->accept;
}
QTabWidget* CompositionSettingsDialog::Tabs() const {
    return m_d->tabs;
}
CheckBox* CompositionSettingsDialog::FogEnableBox() const {
    return m_d->fog;
}
LineEdit* CompositionSettingsDialog::FogNearEdit() const {
    return m_d->nearDistance;
}
LineEdit* CompositionSettingsDialog::FogFarEdit() const {
    return m_d->farDistance;
}
LineEdit* CompositionSettingsDialog::FogDensityEdit() const {
    return m_d->density;
}
ComboBox* CompositionSettingsDialog::FogFallOffList() const {
    return m_d->falloff;
}
ColorBlockWidget* CompositionSettingsDialog::FogColorSwatch() const {
    return m_d->fogColor;
}
PipetteButton* CompositionSettingsDialog::FogPipette() const {
    return m_d->pipette;
}
CheckBox* CompositionSettingsDialog::MotionBlurEnableBox() const {
    return m_d->motionBlur;
}
LineEdit* CompositionSettingsDialog::ShutterAngleEdit() const {
    return m_d->shutterAngle;
}
LineEdit* CompositionSettingsDialog::ShutterPhaseEdit() const {
    return m_d->shutterPhase;
}
ToolButton* CompositionSettingsDialog::FogResetButton() const {
    return m_d->fogGroup->ResetButton();
}
ToolButton* CompositionSettingsDialog::MotionBlurResetButton() const {
    return m_d->motionBlurGroup->ResetButton();
}
double CompositionSettingsDialog::CurrentFrameRate() const {
    return m_d->frameRate;
}
int CompositionSettingsDialog::CurrentAspectRatio() const {
    return m_d->aspectCode;
}
double CompositionSettingsDialog::CurrentAspectValue() const {
    return m_d->aspectValue;
}
int CompositionSettingsDialog::CurrentSampleRate() const {
    return m_d->sampleRate;
}
kcore::KtID CompositionSettingsDialog::SelectedTemplate() const {
    return m_d->selectedId;
}
kcore::KtID CompositionSettingsDialog::CustomTemplateID() const {
    return m_d->customId;
}

} // namespace oxel::ui::common
