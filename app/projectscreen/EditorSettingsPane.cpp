#include <projectscreen/EditorSettingsPane.h>

#include <projectscreen/PaneSupport.h>

#include <model/SettingsNames.h>

#include <common/dialogs/TemplateDialog.h>
#include <common/document/OxelDocument.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <model/WindowMessages.h>

#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace oxel::ui::projectscreen {

using namespace oxel::ui::common;

namespace {

constexpr int kSampleRates[] = {8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000};
constexpr int kFrameRateNames = 9;
constexpr int kPixelAspectNames = 8;
constexpr int kCustomPixelAspect = 8;
constexpr int kLargestComboWidth = 400;

int TextWidth(const QString& text) {
    return QFontMetrics(HeadingFont(12)).size(Qt::TextShowMnemonic, text).width();
}

bool SameTemplateValues(const CompositionTemplate& a, const CompositionTemplate& b) {
    return a.Width == b.Width && a.Height == b.Height && a.PixelAspectRatio == b.PixelAspectRatio &&
           a.SampleRate == b.SampleRate &&
           QString::number(a.FrameRate, 'f', 3) == QString::number(b.FrameRate, 'f', 3);
}

// The whole text as a C-locale integer, so that what the user typed reads the same everywhere.
int ReadInt(const QString& text, bool* ok) {
    return QLocale::c().toInt(text, ok);
}

} // namespace

EditorSettingsPane::EditorSettingsPane(const project::AudioVideoSettings& settings, QWidget* parent)
    : QWidget(parent), m_customId(kcore::KtID::Generate()),
      m_frameRate(project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_25)) {
    m_labelTexts = {{0, tr("Template:")},   {1, tr("Width:")},      {2, tr("Height:")},
                    {3, tr("Frame Rate:")}, {4, tr("Field Type:")}, {5, tr("Aspect:")},
                    {6, tr("Sample Rate:")}};

    m_templates = new ComboBox(ComboBox::IdData, ComboBox::NotEditable, this);
    m_templates->SetCompact(true);
    ReloadTemplates();
    const int comboWidth = ComboWidth();
    m_templates->setFixedWidth(comboWidth);

    m_width = new LineEdit(QString(), this);
    m_width->setFixedWidth(60);
    m_height = new LineEdit(QString(), this);
    m_height->setFixedWidth(60);

    m_frameRateBox = new ComboBox(ComboBox::IntegerData, ComboBox::Editable, this);
    m_frameRateBox->SetCompact(true);
    m_frameRateBox->setFixedWidth(comboWidth);
    m_frameRateBox->setCompleter(nullptr);
    m_frameRateBox->setInsertPolicy(QComboBox::NoInsert);
    m_frameRateBox->lineEdit()->setTextMargins(6, 0, 0, 0);
    for (int code = 0; code < kFrameRateNames; ++code)
        m_frameRateBox->addItem(FrameRateName(code));
    auto* rateValidator = new QDoubleValidator(0.0, double(INT_MAX), 3, m_frameRateBox);
    rateValidator->setNotation(QDoubleValidator::StandardNotation);
    // "29.97" must validate under every user locale.
    rateValidator->setLocale(QLocale::c());
    m_frameRateBox->setValidator(rateValidator);

    m_pixelAspectBox = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, this);
    m_pixelAspectBox->SetCompact(true);
    m_pixelAspectBox->setFixedWidth(comboWidth);
    for (int code = 0; code < kPixelAspectNames; ++code)
        m_pixelAspectBox->addItem(PixelAspectRatioName(code), code);

    m_fieldType = new Label(FieldOrderName(m_fieldOrder), HeadingFont(12), this);

    m_sampleRateBox = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, this);
    m_sampleRateBox->SetCompact(true);
    m_sampleRateBox->setFixedWidth(comboWidth);
    for (const int rate : kSampleRates)
        m_sampleRateBox->addItem(SampleRateName(rate), rate);

    m_save = new ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/disk.png"))), 0, this);
    m_delete = new ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/cross.png"))), 0, this);

    BuildLayout();

    connect(m_width, &QLineEdit::textChanged, this, &EditorSettingsPane::SlotWidthTextChanged);
    connect(m_height, &QLineEdit::textChanged, this, &EditorSettingsPane::SlotHeightTextChanged);
    connect(m_width, &QLineEdit::editingFinished, this, &EditorSettingsPane::SlotWidthEditingFinished);
    connect(m_height, &QLineEdit::editingFinished, this, &EditorSettingsPane::SlotHeightEditingFinished);
    connect(m_templates, &QComboBox::currentIndexChanged, this, &EditorSettingsPane::SlotTemplateChanged);
    connect(m_frameRateBox->lineEdit(), &QLineEdit::editingFinished, this,
            &EditorSettingsPane::SlotFrameRateEditingFinished);
    connect(m_frameRateBox, &QComboBox::editTextChanged, this, &EditorSettingsPane::SlotFrameRateTextChanged);
    connect(m_pixelAspectBox, &QComboBox::currentIndexChanged, this,
            &EditorSettingsPane::SlotAspectRatioChanged);
    connect(m_sampleRateBox, &QComboBox::currentIndexChanged, this,
            &EditorSettingsPane::SlotSampleRateChanged);
    connect(m_save, &QAbstractButton::clicked, this, &EditorSettingsPane::SlotSaveTemplate);
    connect(m_delete, &QAbstractButton::clicked, this, &EditorSettingsPane::SlotDeleteTemplate);

    setTabOrder(m_templates, m_save);
    setTabOrder(m_save, m_delete);
    setTabOrder(m_delete, m_width);
    setTabOrder(m_width, m_height);
    setTabOrder(m_height, m_frameRateBox);
    setTabOrder(m_frameRateBox, m_pixelAspectBox);
    setTabOrder(m_pixelAspectBox, m_sampleRateBox);
    // Sizes are read as integers; the validators accept what editing ends on (never an empty text).
    for (LineEdit* edit : {m_width, m_height}) {
        auto* validator = new QIntValidator(0, INT_MAX, this);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
    }
    m_delete->setEnabled(false);

    SetFromSettings(settings);
}

EditorSettingsPane::~EditorSettingsPane() = default;

void EditorSettingsPane::BuildLayout() {
    const int labelColumn = LabelColumnWidth() + 20;
    auto label = [this](int key) { return new Label(m_labelTexts.value(key), HeadingFont(12), this); };
    Label* templateLabel = label(0);
    Label* widthLabel = label(1);
    Label* heightLabel = label(2);
    Label* rateLabel = label(3);
    Label* fieldLabel = label(4);
    Label* aspectLabel = label(5);
    Label* sampleLabel = label(6);
    templateLabel->setBuddy(m_templates);
    widthLabel->setBuddy(m_width);
    heightLabel->setBuddy(m_height);
    rateLabel->setBuddy(m_frameRateBox);
    aspectLabel->setBuddy(m_pixelAspectBox);
    sampleLabel->setBuddy(m_sampleRateBox);

    const auto section = [&](const QString& title, const std::vector<std::pair<Label*, QWidget*>>& rows) {
        auto* box = new PropertyContainerWidget(title, 15, 7, this);
        auto* grid = new QGridLayout(box->ContentWidget());
        grid->setContentsMargins(10, 10, 30, 10);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        grid->setColumnMinimumWidth(0, labelColumn);
        int row = 0;
        for (const auto& [name, control] : rows) {
            grid->addWidget(name, row, 0, Qt::AlignRight);
            grid->addWidget(control, row, 1, Qt::AlignLeft);
            ++row;
        }
        grid->setColumnStretch(2, 1);
        return box;
    };
    PropertyContainerWidget* video = section(tr("VIDEO PROPERTIES"), {{widthLabel, m_width},
                                                                      {heightLabel, m_height},
                                                                      {rateLabel, m_frameRateBox},
                                                                      {aspectLabel, m_pixelAspectBox},
                                                                      {fieldLabel, m_fieldType}});
    PropertyContainerWidget* audio = section(tr("AUDIO PROPERTIES"), {{sampleLabel, m_sampleRateBox}});

    auto* templateRow = new QGridLayout;
    templateRow->setHorizontalSpacing(10);
    templateRow->setVerticalSpacing(4);
    templateRow->setContentsMargins(30, 20, 20, 0);
    templateRow->addWidget(templateLabel, 1, 0, Qt::AlignRight);
    templateRow->addWidget(m_templates, 1, 1);
    templateRow->addWidget(m_save, 1, 2);
    templateRow->addWidget(m_delete, 1, 3);
    templateRow->setColumnMinimumWidth(0, labelColumn);

    auto* sections = new QVBoxLayout;
    sections->setSpacing(10);
    sections->setContentsMargins(20, 0, 20, 0);
    sections->addWidget(video);
    sections->addWidget(audio);
    sections->addStretch();

    auto* pane = new QVBoxLayout(this);
    pane->setSpacing(0);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->addLayout(templateRow);
    pane->addSpacing(14);
    pane->addLayout(sections);
    pane->addSpacing(20);
}

int EditorSettingsPane::ComboWidth() const {
    int widest = 0;
    for (const QHash<kcore::KtID, CompositionTemplate>* table : {&m_shipped, &m_user})
        for (const CompositionTemplate& entry : *table)
            widest = std::max(widest, TextWidth(QString::fromStdWString(entry.Name)));
    for (int code = 0; code < kPixelAspectNames; ++code)
        widest = std::max(widest, TextWidth(PixelAspectRatioName(code)));
    for (const int rate : kSampleRates)
        widest = std::max(widest, TextWidth(SampleRateName(rate)));
    return std::min(widest + 50, kLargestComboWidth);
}

int EditorSettingsPane::LabelColumnWidth() const {
    int widest = 0;
    for (const QString& text : m_labelTexts)
        widest = std::max(widest, TextWidth(text));
    return widest;
}

project::AudioVideoSettings EditorSettingsPane::SequenceSettings() const {
    const std::shared_ptr<OxelDocument> document = PaneDocument(Model());
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    if (!project || !project->Sequence())
        return project::AudioVideoSettings(project::AudioVideoSettings::Preset_None, 0);
    return project->Sequence()->Settings();
}

bool EditorSettingsPane::IsModified() const {
    const project::AudioVideoSettings current = SequenceSettings();
    return ReadInt(m_width->text(), nullptr) != current.Width() ||
           ReadInt(m_height->text(), nullptr) != current.Height() || m_frameRate != current.FrameRate() ||
           m_pixelAspectRatio != current.PixelAspectRatio() || m_sampleRate != current.AudioSampleRate();
}

project::AudioVideoSettings EditorSettingsPane::GetSettings() const {
    project::AudioVideoSettings settings = SequenceSettings();
    settings.SetWidth(ReadInt(m_width->text(), nullptr));
    settings.SetHeight(ReadInt(m_height->text(), nullptr));
    settings.SetFrameRate(m_frameRate);
    settings.SetPixelAspectRatio(static_cast<project::PAR>(m_pixelAspectRatio));
    settings.SetAudioSampleRate(static_cast<project::AudioSamplingRate>(m_sampleRate));
    return settings;
}

void EditorSettingsPane::ResetFromProject() {
    SetFromSettings(SequenceSettings());
}

void EditorSettingsPane::RefreshTemplates() {
    ReloadTemplates();
    UpdateTemplateSelection();
}

void EditorSettingsPane::FinishEditing() {
    SlotWidthEditingFinished();
    SlotHeightEditingFinished();
    // An emptied rate never finished editing and still holds the last rate: show that one.
    if (m_frameRateBox->currentText().isEmpty())
        SetFrameRate(m_frameRate);
    SlotFrameRateEditingFinished();
}

void EditorSettingsPane::SetSize(int width, int height) {
    m_width->setText(QString::number(std::clamp(width, 1, kMaximumWidth)));
    m_height->setText(QString::number(std::clamp(height, 1, kMaximumHeight)));
}

void EditorSettingsPane::SetFrameRate(double rate) {
    m_frameRate = rate;
    m_frameRateBox->setEditText(QString::number(rate, 'g', 6));
}

void EditorSettingsPane::SetPixelAspectRatio(int par) {
    m_pixelAspectRatio = par;
    m_pixelAspectBox->setCurrentIndex(m_pixelAspectBox->FindData(par));
}

void EditorSettingsPane::SetSampleRate(int hertz) {
    m_sampleRate = hertz;
    m_sampleRateBox->setCurrentIndex(m_sampleRateBox->FindData(hertz));
}

void EditorSettingsPane::SetControlsNormal() {
    // Values written by the pane itself are within range: no mark is left from earlier typing.
    m_width->SetDisplayMode(LineEdit::NormalDisplay);
    m_height->SetDisplayMode(LineEdit::NormalDisplay);
    m_frameRateBox->SetDisplayMode(LineEdit::NormalDisplay);
}

void EditorSettingsPane::SetFromSettings(const project::AudioVideoSettings& settings) {
    m_loading = true;
    SetSize(settings.Width(), settings.Height());
    SetFrameRate(settings.FrameRate());
    SetPixelAspectRatio(settings.PixelAspectRatio());
    SetSampleRate(settings.AudioSampleRate());
    SetControlsNormal();
    m_loading = false;
}

void EditorSettingsPane::ApplyTemplate(const CompositionTemplate& composition) {
    m_loading = true;
    SetSize(composition.Width, composition.Height);
    SetFrameRate(composition.FrameRate);
    SetPixelAspectRatio(composition.PixelAspectRatio == kCustomPixelAspect ? project::PAR_Square
                                                                           : composition.PixelAspectRatio);
    SetSampleRate(composition.SampleRate);
    SetControlsNormal();
    m_loading = false;
}

void EditorSettingsPane::SizeTextChanged(LineEdit* edit, const QString& text, int maximum) {
    if (m_loading)
        return;
    bool ok = false;
    const int value = ReadInt(text, &ok);
    edit->SetDisplayMode(LineEdit::NormalDisplay);
    if (!ok || value <= 0 || value > maximum)
        edit->SetDisplayMode(LineEdit::AlertDisplay);
}

void EditorSettingsPane::SizeEditingFinished(LineEdit* edit, int maximum) {
    if (m_loading)
        return;
    bool ok = false;
    const int value = ReadInt(edit->text(), &ok);
    if (!ok || value <= 0)
        edit->setText(QStringLiteral("1"));
    else if (value > maximum)
        edit->setText(QString::number(maximum));
    UpdateTemplateSelection();
}

void EditorSettingsPane::SlotWidthTextChanged(QString text) {
    SizeTextChanged(m_width, text, kMaximumWidth);
}

void EditorSettingsPane::SlotHeightTextChanged(QString text) {
    SizeTextChanged(m_height, text, kMaximumHeight);
}

void EditorSettingsPane::SlotWidthEditingFinished() {
    SizeEditingFinished(m_width, kMaximumWidth);
}

void EditorSettingsPane::SlotHeightEditingFinished() {
    SizeEditingFinished(m_height, kMaximumHeight);
}

void EditorSettingsPane::SlotFrameRateTextChanged(QString text) {
    if (m_loading)
        return;
    QString cleaned = text;
    cleaned.remove(NameTokenRegExp());
    if (cleaned.isEmpty()) {
        m_frameRateBox->SetDisplayMode(LineEdit::AlertDisplay);
        return;
    }
    bool ok = false;
    const double rate = QLocale::c().toDouble(cleaned, &ok);
    m_frameRateBox->SetDisplayMode(LineEdit::NormalDisplay);
    if (!ok) {
        m_frameRateBox->SetDisplayMode(LineEdit::AlertDisplay);
        return;
    }
    if (!IsUsualFrameRate(rate))
        m_frameRateBox->SetDisplayMode(LineEdit::AlertDisplay);
    m_frameRate = rate;
    // A chosen name ("25 (PAL)") leaves its number in the box.
    if (m_frameRateBox->currentText() != cleaned)
        m_frameRateBox->setEditText(cleaned);
}

void EditorSettingsPane::SlotFrameRateEditingFinished() {
    if (!m_loading) {
        m_frameRateBox->setEditText(SnappedFrameRateText(m_frameRateBox->currentText()));
        UpdateTemplateSelection();
    }
    m_frameRateBox->SetDisplayMode(LineEdit::NormalDisplay);
}

void EditorSettingsPane::SlotAspectRatioChanged(int index) {
    if (m_loading)
        return;
    m_pixelAspectRatio = m_pixelAspectBox->itemData(index).toInt();
    UpdateTemplateSelection();
}

void EditorSettingsPane::SlotSampleRateChanged(int index) {
    if (m_loading)
        return;
    m_sampleRate = m_sampleRateBox->itemData(index).toInt();
    UpdateTemplateSelection();
}

void EditorSettingsPane::ReloadTemplates() {
    m_loading = true;
    m_shipped.clear();
    m_user.clear();
    for (const CompositionTemplate& entry : ListCompositionTemplates())
        (entry.BuiltIn ? m_shipped : m_user).insert(entry.ID, entry);
    m_templates->clear();
    std::vector<CompositionTemplate> shipped(m_shipped.cbegin(), m_shipped.cend());
    std::stable_sort(
        shipped.begin(), shipped.end(),
        [](const CompositionTemplate& a, const CompositionTemplate& b) { return a.Name < b.Name; });
    const std::wstring* previous = nullptr;
    for (const CompositionTemplate& entry : shipped) {
        if (previous != nullptr && *previous == entry.Name)
            continue;
        previous = &entry.Name;
        m_templates->addItem(QString::fromStdWString(entry.Name), QVariant::fromValue(entry.ID));
    }
    m_templates->addItem(tr("Custom"), QVariant::fromValue(m_customId));
    for (auto it = m_user.cbegin(); it != m_user.cend(); ++it)
        m_templates->addItem(QString::fromStdWString(it->Name), QVariant::fromValue(it.key()));
    m_currentTemplateId = m_customId;
    m_templates->setCurrentIndex(m_templates->FindData(QVariant::fromValue(m_customId)));
    m_loading = false;
}

CompositionTemplate EditorSettingsPane::TemplateFromPane() const {
    CompositionTemplate values;
    values.Width = ReadInt(m_width->text(), nullptr);
    values.Height = ReadInt(m_height->text(), nullptr);
    values.FrameRate = m_frameRate;
    values.PixelAspectRatio = static_cast<project::PAR>(m_pixelAspectRatio);
    values.SampleRate = static_cast<project::AudioSamplingRate>(m_sampleRate);
    return values;
}

bool EditorSettingsPane::SelectMatchingTemplate() {
    const CompositionTemplate values = TemplateFromPane();
    for (const QHash<kcore::KtID, CompositionTemplate>* table : {&m_shipped, &m_user}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            if (!SameTemplateValues(*it, values))
                continue;
            m_currentTemplateId = it.key();
            m_templates->setCurrentIndex(m_templates->FindData(QVariant::fromValue(it.key())));
            m_delete->setEnabled(table == &m_user);
            return true;
        }
    }
    return false;
}

void EditorSettingsPane::UpdateTemplateSelection() {
    if (SelectMatchingTemplate())
        return;
    m_currentTemplateId = m_customId;
    m_templates->setCurrentIndex(m_templates->FindData(QVariant::fromValue(m_customId)));
    m_delete->setEnabled(false);
}

void EditorSettingsPane::SlotTemplateChanged(int index) {
    if (m_loading)
        return;
    m_currentTemplateId = m_templates->itemData(index).value<kcore::KtID>();
    if (m_currentTemplateId == m_customId) {
        m_delete->setEnabled(false);
        return;
    }
    CompositionTemplate chosen;
    if (const auto shipped = m_shipped.constFind(m_currentTemplateId); shipped != m_shipped.constEnd())
        chosen = *shipped;
    else
        chosen = m_user.value(m_currentTemplateId, CompositionTemplate());
    ApplyTemplate(chosen);
    m_delete->setEnabled(!m_shipped.contains(m_currentTemplateId));
}

void EditorSettingsPane::SlotSaveTemplate() {
    auto* dialog = new TemplateDialog(this);
    connect(dialog, &TemplateDialog::SignalFinished, this, &EditorSettingsPane::SlotTemplateDialogFinished);
    dialog->open();
}

void EditorSettingsPane::SlotTemplateDialogFinished(QString name) {
    CompositionTemplate saved = TemplateFromPane();
    saved.ID = kcore::KtID::Generate();
    saved.BuiltIn = false;
    saved.Name = name.toStdWString();
    SaveCompositionTemplate(saved.ID, name, saved);
    m_user.insert(saved.ID, saved);
    m_currentTemplateId = saved.ID;
    m_templates->addItem(name, QVariant::fromValue(saved.ID));
    m_templates->setCurrentIndex(m_templates->count() - 1);
    m_delete->setEnabled(true);
}

void EditorSettingsPane::SlotDeleteTemplate() {
    const kcore::KtID id = m_currentTemplateId;
    if (!DeleteCompositionTemplate(id, this))
        return;
    m_user.remove(id);
    m_templates->removeItem(m_templates->FindData(QVariant::fromValue(id)));
    UpdateTemplateSelection();
}

void EditorSettingsPane::OnDataChanged(const CommonModel::Notification& notification) {
    ObserverBlocker blocked(*this);
    const project::AudioVideoSettings sequence = SequenceSettings();
    switch (notification.field) {
    case DataFieldSequenceFrameRate:
        SetFrameRate(sequence.FrameRate());
        break;
    case DataFieldSequenceWidth:
        m_width->setText(QString::number(sequence.Width()));
        break;
    case DataFieldSequenceHeight:
        m_height->setText(QString::number(sequence.Height()));
        break;
    case DataFieldSequencePixelAspectRatio:
        SetPixelAspectRatio(sequence.PixelAspectRatio());
        break;
    case DataFieldSequenceAudioSampleRate:
        SetSampleRate(sequence.AudioSampleRate());
        break;
    default:
        break;
    }
    const std::shared_ptr<OxelDocument> document = PaneDocument(Model());
    const std::int32_t field = notification.field;
    SendModelChangeMessage(document ? document->GetMainWindowHandle() : 0, ModelKindSequence,
                           ModelChangeDataChanged, notification.type, &notification.id, &field);
}

void EditorSettingsPane::paintEvent(QPaintEvent*) {
    PaintPaneBackground(*this);
}

} // namespace oxel::ui::projectscreen
