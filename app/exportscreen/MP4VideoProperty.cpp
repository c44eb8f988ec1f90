#include <exportscreen/MP4VideoProperty.h>

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/VideoPropertySupport.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/SettingsNames.h>

#include <media/KtEncoderH264.h>

#include <QGridLayout>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace oxel::ui::exportscreen {

namespace {

constexpr const char* kLevelNames[] = {"1.0", "1.1", "1.2", "1.3", "2.0", "2.1", "2.2", "3.0",
                                       "3.1", "3.2", "4.0", "4.1", "4.2", "5.0", "5.1"};

int BitsPerSecond(double megabits) {
    const double bits = std::trunc(megabits * 1000000.0);
    if (!std::isfinite(bits))
        return 0;
    return static_cast<int>(std::clamp(bits, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

struct MP4VideoProperty::Private {
    common::ComboBox* codec = nullptr;
    common::ComboBox* frameRate = nullptr;
    common::ComboBox* fieldType = nullptr;
    common::ComboBox* aspect = nullptr;
    common::ComboBox* colorDepth = nullptr;
    common::ComboBox* profile = nullptr;
    common::ComboBox* level = nullptr;
    common::ComboBox* encoding = nullptr;
    common::Label* bitrateCaptions[3] = {};
    common::SliderControl* bitrates[3] = {};
    common::ToolButton* warnings[4] = {};
};

MP4VideoProperty::MP4VideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent)
    : AbstractVideoProperty(this, sourceType, sourceId, parent), m_d(std::make_unique<Private>()) {
    m_d->codec = MakeCodeList(this);
    Frame().Make(this);
    m_d->frameRate = MakeFrameRateBox(this);
    m_d->fieldType = MakeCodeList(this);
    m_d->aspect = MakeCodeList(this);
    m_d->colorDepth = MakeCodeList(this);
    m_d->profile = MakeCodeList(this);
    m_d->level = MakeCodeList(this);
    m_d->encoding = MakeCodeList(this);
    const QString levelWarning =
        tr("The H.264 Level is not compatible with the combination of width, height and frame rate.");
    for (common::ToolButton*& warning : m_d->warnings)
        warning = MakeWarningButton(levelWarning, this);
    const char* captions[] = {QT_TR_NOOP("Bitrate:"), QT_TR_NOOP("Target Bitrate:"),
                              QT_TR_NOOP("Max Bitrate:")};
    for (int i = 0; i < 3; ++i)
        m_d->bitrateCaptions[i] = MakeCaption(tr(captions[i]), this);

    AddCodeEntry(m_d->codec, QStringLiteral("H.264"), 1000);
    AddCodeEntry(m_d->fieldType, projectscreen::FieldOrderName(0), 1);
    for (int par = 0; par < 8; ++par)
        AddCodeEntry(m_d->aspect, projectscreen::PixelAspectRatioName(par), par);
    AddCodeEntry(m_d->colorDepth, tr("24-bit (RGB)"), 1000);
    AddCodeEntry(m_d->profile, tr("Baseline"), 0);
    AddCodeEntry(m_d->profile, tr("Main"), 1);
    AddCodeEntry(m_d->profile, tr("High"), 2);
    for (int level = 0; level < 15; ++level)
        AddCodeEntry(m_d->level, tr(kLevelNames[level]), level);
    AddCodeEntry(m_d->encoding, tr("Constant Bitrate"), 0);
    AddCodeEntry(m_d->encoding, tr("Variable Bitrate, 1 pass"), 1);

    Page() = BuildSettingsPage(this);
    QWidget* content = Page().content;
    QGridLayout* grid = Page().grid;
    AddSettingsRow(grid, 0, MakeCaption(tr("Codec:"), content), m_d->codec);
    AddSettingsRow(grid, 1, MakeCaption(tr("Width:"), content), Frame().width, m_d->warnings[0]);
    AddSettingsRow(grid, 2, MakeCaption(tr("Height:"), content), Frame().height, m_d->warnings[1]);
    AddSettingsRow(grid, 3, MakeCaption(tr("Scale Mode:"), content), Frame().scaleMode);
    AddSettingsRow(grid, 4, MakeCaption(tr("Frame Rate:"), content), m_d->frameRate, m_d->warnings[2]);
    AddSettingsRow(grid, 5, MakeCaption(tr("Field Type:"), content), m_d->fieldType);
    AddSettingsRow(grid, 6, MakeCaption(tr("Aspect Ratio:"), content), m_d->aspect);
    AddSettingsRow(grid, 7, MakeCaption(tr("Color Depth:"), content), m_d->colorDepth);
    AddSettingsRow(grid, 8, MakeCaption(tr("Profile:"), content), m_d->profile);
    AddSettingsRow(grid, 9, MakeCaption(tr("Level:"), content), m_d->level, m_d->warnings[3]);
    AddSettingsRow(grid, 10, MakeCaption(tr("Encoding:"), content), m_d->encoding);
    for (int i = 0; i < 3; ++i)
        AddSettingsRow(grid, 11 + i, m_d->bitrateCaptions[i], nullptr);
    FinishSettingsGrid(grid, 14, 15);
    RebuildBitrateControls(0.0, 0.0);

    ConnectFrameFields(this, Frame());
    ConnectFrameRateBox(this, m_d->frameRate);
    connect(m_d->profile, &QComboBox::currentIndexChanged, this, &MP4VideoProperty::SlotProfileTypeChanged);
    connect(m_d->level, &QComboBox::currentIndexChanged, this, &MP4VideoProperty::SlotLevelTypeChanged);
    connect(m_d->encoding, &QComboBox::currentIndexChanged, this,
            &MP4VideoProperty::SlotBitrateModeTypeChanged);
    ShowBitrateRows(BitrateMode());
}

MP4VideoProperty::MP4VideoProperty(int sourceType, const kcore::KtID& sourceId,
                                   const project::ProjectPtr& project, QWidget* parent)
    : MP4VideoProperty(sourceType, sourceId, parent) {
    ApplyDefaults(project);
}

MP4VideoProperty::MP4VideoProperty(int sourceType, const kcore::KtID& sourceId,
                                   const project::ProjectPtr& project, QXmlStreamReader& reader,
                                   QWidget* parent)
    : MP4VideoProperty(sourceType, sourceId, parent) {
    ReadXml(project, reader);
}

MP4VideoProperty::~MP4VideoProperty() = default;

void MP4VideoProperty::ApplyDefaults(const project::ProjectPtr& project) {
    Frame().loading = true;
    ApplyTimelineSettings(project);
    SelectCode(m_d->codec, 1000);
    SelectCode(Frame().scaleMode, 2);
    SelectCode(m_d->colorDepth, 1000);
    SelectCode(m_d->profile, 1);
    SelectCode(m_d->level, 10);
    SelectCode(m_d->encoding, 1);
    ShowBitrateRows(1);
    m_d->bitrates[0]->SetValue(10.0);
    m_d->bitrates[1]->SetValue(10.0);
    m_d->bitrates[2]->SetValue(15.0);
    ApplyBitrateRange(Profile(), Level());
    Frame().loading = false;
}

void MP4VideoProperty::ApplyTimelineSettings(const project::ProjectPtr& project) {
    const project::AudioVideoSettings* bound = Frame().Bind(project);
    if (bound == nullptr)
        return;
    const project::AudioVideoSettings& settings = *bound;
    Frame().ShowSize(settings.Width(), settings.Height());
    {
        const common::SignalBlocker blocker(m_d->frameRate);
        m_d->frameRate->setEditText(common::FrameRateText(settings.FrameRate()));
    }
    SelectCode(m_d->fieldType, 1);
    const int par = static_cast<int>(settings.PixelAspectRatio());
    SelectCode(m_d->aspect, par >= 0 && par <= 7 ? par : 0);
}

void MP4VideoProperty::SetSource(const project::ProjectPtr& project, int sourceType,
                                 const kcore::KtID& sourceId) {
    Frame().Rebind(sourceType, sourceId);
    ApplyTimelineSettings(project);
    Frame().UpdateScaleModeEnabled();
    ValidateLevel();
}

bool MP4VideoProperty::ValidateLevel() {
    const bool valid = kstw::media::KtEncoderH264::IsValidForLevel(
        Width(), Height(), FrameRate(), static_cast<kstw::media::KtEncoderH264::Level>(Level()));
    const int mode = valid ? common::LineEdit::NormalDisplay : common::LineEdit::AlertDisplay;
    Frame().width->SetDisplayMode(mode);
    Frame().height->SetDisplayMode(mode);
    m_d->frameRate->SetDisplayMode(mode);
    m_d->level->SetDisplayMode(mode);
    for (common::ToolButton* warning : m_d->warnings)
        warning->setVisible(!valid);
    EmitPropertyIsInvalid(!valid);
    return valid;
}

void MP4VideoProperty::ApplyBitrateRange(int profile, int level) {
    int minimum = 0;
    int maximum = 0;
    kstw::media::KtEncoderH264::BitrateRange(static_cast<kstw::media::KtEncoderH264::Profile>(profile),
                                             static_cast<kstw::media::KtEncoderH264::Level>(level), &minimum,
                                             &maximum);
    RebuildBitrateControls(minimum / 1000000.0, maximum / 1000000.0);
}

void MP4VideoProperty::RebuildBitrateControls(double minimum, double maximum) {
    for (int i = 0; i < 3; ++i) {
        double value = 0.0;
        if (common::SliderControl* old = m_d->bitrates[i]) {
            value = old->Value().toDouble();
            Page().grid->removeWidget(old);
            delete old;
        }
        auto* control = new common::SliderControl(
            common::LabelScrubber::DoubleType, common::SliderControl::SliderAndScrubber, minimum, maximum,
            QString(), tr("Mbps"), {0.0, 0.5, 1.0}, QColor(), QColor(), Page().content);
        control->Scrubber()->SetDecimals(3);
        control->SetValue(std::clamp(value, minimum, std::max(minimum, maximum)));
        Page().grid->addWidget(control, 11 + i, 2);
        m_d->bitrates[i] = control;
    }
    ShowBitrateRows(BitrateMode());
}

void MP4VideoProperty::ShowBitrateRows(int mode) {
    if (m_d->bitrates[0] == nullptr)
        return;
    const bool constant = mode == 0;
    m_d->bitrateCaptions[0]->setVisible(constant);
    m_d->bitrates[0]->setVisible(constant);
    for (int i = 1; i < 3; ++i) {
        m_d->bitrateCaptions[i]->setVisible(!constant);
        m_d->bitrates[i]->setVisible(!constant);
    }
}

void MP4VideoProperty::ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader) {
    Frame().loading = true;
    if (reader.name() != QLatin1String("Video"))
        throw common::ScreenXmlException(0, QStringLiteral("Failed to load video encoder"), QString());
    common::ReadVersionAttribute(reader, 1);
    Frame().Bind(project);
    SelectCode(m_d->codec, static_cast<int>(ReadCodecAttribute(reader, QStringLiteral("Codec"))));
    Frame().ReadSize(reader);
    SelectCode(Frame().scaleMode,
               static_cast<int>(ReadScaleModeAttribute(reader, QStringLiteral("ScaleMode"))));
    const double rate = common::ReadDoubleAttribute(reader, QStringLiteral("FrameRate"), 0, DBL_MAX, false);
    {
        const common::SignalBlocker blocker(m_d->frameRate);
        m_d->frameRate->setEditText(common::FrameRateText(rate));
    }
    SelectCode(m_d->fieldType, static_cast<int>(ReadFieldTypeAttribute(reader, QStringLiteral("FieldType"))));
    SelectCode(m_d->aspect,
               static_cast<int>(ReadAspectRatioAttribute(reader, QStringLiteral("AspectRatio"))));
    SelectCode(m_d->colorDepth,
               static_cast<int>(ReadColorDepthAttribute(reader, QStringLiteral("ColorDepth"))));
    SelectCode(m_d->profile,
               static_cast<int>(ReadUIntAttributeInRange(reader, QStringLiteral("Profile"), 0, 2)));
    SelectCode(m_d->level,
               static_cast<int>(ReadUIntAttributeInRange(reader, QStringLiteral("Level"), 0, 14)));
    const int mode = static_cast<int>(ReadUIntAttributeInRange(reader, QStringLiteral("BitrateMode"), 0, 1));
    SelectCode(m_d->encoding, mode);
    ShowBitrateRows(mode);
    const char* names[] = {"Bitrate", "TargetBitrate", "MaxBitrate"};
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] =
            common::ReadDoubleAttribute(reader, QString::fromLatin1(names[i]), -DBL_MAX, DBL_MAX, false);
    for (int i = 0; i < 3; ++i)
        m_d->bitrates[i]->SetValue(values[i]);
    ApplyBitrateRange(Profile(), Level());
    Frame().loading = false;
}

void MP4VideoProperty::SlotWidthTextChanged(QString text) {
    Frame().SizeTyped(Frame().width, text);
}

void MP4VideoProperty::SlotHeightTextChanged(QString text) {
    Frame().SizeTyped(Frame().height, text);
}

void MP4VideoProperty::SlotWidthEditingFinished() {
    if (Frame().SizeFinished(Frame().width))
        ValidateLevel();
}

void MP4VideoProperty::SlotHeightEditingFinished() {
    if (Frame().SizeFinished(Frame().height))
        ValidateLevel();
}

void MP4VideoProperty::SlotScaleModeChanged(int) {}

void MP4VideoProperty::SlotFrameRateTextChanged(QString frameRate) {
    Frame().FrameRateTyped(m_d->frameRate, frameRate);
}

void MP4VideoProperty::SlotFrameRateEditingFinished() {
    if (Frame().FrameRateFinished(m_d->frameRate))
        ValidateLevel();
}

void MP4VideoProperty::SlotProfileTypeChanged(int idx) {
    const int profile = m_d->profile->itemData(idx).toInt();
    if (profile < 0 || profile > 2)
        return;
    ApplyBitrateRange(profile, Level());
}

void MP4VideoProperty::SlotLevelTypeChanged(int idx) {
    const int level = m_d->level->itemData(idx).toInt();
    if (level < 0 || level > 14)
        return;
    ApplyBitrateRange(Profile(), level);
    ValidateLevel();
}

void MP4VideoProperty::SlotBitrateModeTypeChanged(int idx) {
    const int mode = m_d->encoding->itemData(idx).toInt();
    if (mode != 0 && mode != 1)
        return;
    ShowBitrateRows(mode);
}

int MP4VideoProperty::ExportFormat() const {
    return ExportFormatMP4;
}

void MP4VideoProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("Video"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Codec"), QStringLiteral("1000"));
    Frame().WriteSize(writer);
    writer.writeAttribute(QStringLiteral("FrameRate"), common::FrameRateText(FrameRate()));
    writer.writeAttribute(QStringLiteral("FieldType"), QString::number(FieldType()));
    writer.writeAttribute(QStringLiteral("AspectRatio"), QString::number(AspectRatio()));
    writer.writeAttribute(QStringLiteral("ColorDepth"), QString::number(ColorDepth()));
    writer.writeAttribute(QStringLiteral("Profile"), QString::number(Profile()));
    writer.writeAttribute(QStringLiteral("Level"), QString::number(Level()));
    writer.writeAttribute(QStringLiteral("BitrateMode"), QString::number(BitrateMode()));
    const char* names[] = {"Bitrate", "TargetBitrate", "MaxBitrate"};
    for (int i = 0; i < 3; ++i)
        writer.writeAttribute(QString::fromLatin1(names[i]),
                              QString::number(m_d->bitrates[i]->Value().toDouble(), 'g', 6));
    writer.writeEndElement();
}

double MP4VideoProperty::FrameRate() const {
    return FrameRateValue(m_d->frameRate);
}
int MP4VideoProperty::FieldType() const {
    return CurrentCode(m_d->fieldType);
}
int MP4VideoProperty::AspectRatio() const {
    return CurrentCode(m_d->aspect);
}
int MP4VideoProperty::Profile() const {
    return CurrentCode(m_d->profile);
}
int MP4VideoProperty::Level() const {
    return CurrentCode(m_d->level);
}
int MP4VideoProperty::BitrateMode() const {
    return CurrentCode(m_d->encoding);
}
int MP4VideoProperty::Bitrate() const {
    return BitsPerSecond(m_d->bitrates[BitrateMode() != 0 ? 1 : 0]->Value().toDouble());
}
int MP4VideoProperty::MaxBitrate() const {
    return BitsPerSecond(m_d->bitrates[2]->Value().toDouble());
}
int MP4VideoProperty::ColorDepth() const {
    return CurrentCode(m_d->colorDepth);
}
common::ComboBox* MP4VideoProperty::FrameRateBox() const {
    return m_d->frameRate;
}
common::ComboBox* MP4VideoProperty::AspectRatioList() const {
    return m_d->aspect;
}
common::ComboBox* MP4VideoProperty::ProfileList() const {
    return m_d->profile;
}
common::ComboBox* MP4VideoProperty::LevelList() const {
    return m_d->level;
}
common::ComboBox* MP4VideoProperty::EncodingList() const {
    return m_d->encoding;
}
common::SliderControl* MP4VideoProperty::BitrateControl(int which) const {
    return which >= 0 && which < 3 ? m_d->bitrates[which] : nullptr;
}
common::ToolButton* MP4VideoProperty::WarningButton(int which) const {
    return which >= 0 && which < 4 ? m_d->warnings[which] : nullptr;
}

} // namespace oxel::ui::exportscreen
