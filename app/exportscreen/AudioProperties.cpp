/*
 * Builds the PCM and AAC audio forms, keeps their state and saves them as "Audio" elements. In
 * both, a constructor taking only the parent lays out the widgets, and the constructors taking a
 * project delegate to it before they select entries and fetch the project's sample rate. The rate
 * is held as a code, from which the label text and the hertz value are derived. UpdateFromTimeline
 * fetches it again and ends by emitting the validity signal; for AAC it also switches on the check
 * of the bit rate against the encoder's limit.
 */
#include <exportscreen/AudioProperties.h>

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/VideoPropertySupport.h>

#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ToolButton.h>

#include <media/KtEncoderAAC.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>

#include <QGridLayout>
#include <QXmlStreamWriter>

namespace oxel::ui::exportscreen {

namespace {

constexpr int kPCM = 1001;
constexpr int kAAC = 1002;

// Without a project the result is 8, which stands for 48000 Hz. Otherwise the sequence's setting
// is turned into hertz and then into a code, so 96000 Hz gives 11.
int ProjectSampleRateCode(const project::ProjectPtr& project) {
    if (!project)
        return 8;
    return SampleRateCodeFromHz(
        project::AudioVideoSettings::AudioSampleRateValue(project->Sequence()->Settings().AudioSampleRate()));
}

// Form supplies the tr() context, so each form's text is looked up under its own class. A code
// outside 0 to 11 gives an empty text, where SampleRateFromCode alone would answer 48000; code 7
// gives "44100 Hz".
template <typename Form> QString RateTextOf(int code) {
    if (code < 0 || code > 11)
        return QString();
    return Form::tr("%1 Hz").arg(SampleRateFromCode(code));
}

// The first lines of both forms: the codec list with its one entry and the read-only rate.
void BuildAudioRows(QWidget* owner, SettingsPage& page, common::ComboBox*& codec, common::Label*& rate,
                    int codecCode, const QString& codecText, const QString& codecCaption,
                    const QString& rateCaption) {
    // The page comes first because the widgets made below take its content as their parent. The
    // page, codec and rate references are how the caller's private fields get filled.
    page = BuildSettingsPage(owner);
    codec = MakeCodeList(page.content);
    AddCodeEntry(codec, codecText, codecCode);
    // Starts empty; the constructors that know the project set the text.
    rate = MakeCaption(QString(), page.content);
    rate->SetColor(QColor(210, 210, 210), true);
    rate->setStyleSheet(QStringLiteral("margin-left:9px;"));
    AddSettingsRow(page.grid, 0, MakeCaption(codecCaption, page.content), codec);
    AddSettingsRow(page.grid, 1, MakeCaption(rateCaption, page.content), rate);
}

// Reads the element's codec as the forms do: 1000 to 1006, the entry selected when there is one.
void ReadAudioHeader(QXmlStreamReader& reader, common::ComboBox* codec) {
    // The reader must already stand on the element. The name is checked before any attribute is
    // read, so a wrong element fails with this exception and not with one about a missing
    // attribute.
    if (reader.name() != QLatin1String("Audio"))
        throw common::ScreenXmlException(0, QStringLiteral("Failed to load audio encoder"), QString());
    common::ReadVersionAttribute(reader, 1);
    // The codec read here only affects the list's selection: WriteXml writes each form's own fixed
    // code whatever is selected.
    SelectCode(codec, static_cast<int>(ReadCodecAttribute(reader, QStringLiteral("Codec"))));
}

} // namespace

// The identifier is generated anew for each form and is not saved, so a form rebuilt from XML has
// a different one. Rate code 8 (48000 Hz) holds until a constructor with a project replaces it.
struct AVIAudioProperty::AVIAudioPropertyPrivate {
    kcore::KtID id = kcore::KtID::Generate();
    int sampleRateCode = 8;
    common::ComboBox* codecBox = nullptr;
    common::Label* sampleRateLabel = nullptr;
    SettingsPage page;
};

AVIAudioProperty::AVIAudioProperty(QWidget* parent)
    : AbstractAudioProperty(parent), m_d(std::make_unique<AVIAudioPropertyPrivate>()) {
    BuildAudioRows(this, m_d->page, m_d->codecBox, m_d->sampleRateLabel, kPCM, QStringLiteral("PCM"),
                   tr("Codec:"), tr("Sample Rate:"));
    FinishSettingsGrid(m_d->page.grid, 2, 3);
}

AVIAudioProperty::AVIAudioProperty(const project::ProjectPtr& project, QWidget* parent)
    : AVIAudioProperty(parent) {
    SelectCode(m_d->codecBox, kPCM);
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<AVIAudioProperty>(m_d->sampleRateCode));
}

// ReadAudioHeader may throw. The delegated constructor has finished by then, so the destructor
// still runs and releases the private data.
AVIAudioProperty::AVIAudioProperty(const project::ProjectPtr& project, QXmlStreamReader& reader,
                                   QWidget* parent)
    : AVIAudioProperty(parent) {
    ReadAudioHeader(reader, m_d->codecBox);
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<AVIAudioProperty>(m_d->sampleRateCode));
}

AVIAudioProperty::~AVIAudioProperty() = default;

const kcore::KtID& AVIAudioProperty::ID() const {
    return m_d->id;
}

int AVIAudioProperty::ExportFormat() const {
    return ExportFormatAVI;
}

// Attributes have to follow writeEmptyElement directly, before anything else is written. The
// sample rate is left out, since loading takes it from the project.
void AVIAudioProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeEmptyElement(QStringLiteral("Audio"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Codec"), QString::number(kPCM));
}

void AVIAudioProperty::UpdateFromTimeline(const project::ProjectPtr& project) {
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<AVIAudioProperty>(m_d->sampleRateCode));
    // PCM has no setting here that could conflict with the rate, so the form reports itself valid
    // after each update.
    EmitPropertyIsInvalid(false);
}

void AVIAudioProperty::EmitPropertyIsInvalid(bool isInvalid) {
    emit SignalPropertyIsInvalid(isInvalid);
}

int AVIAudioProperty::SampleRate() const {
    return SampleRateFromCode(m_d->sampleRateCode);
}

int AVIAudioProperty::SampleRateCode() const {
    return m_d->sampleRateCode;
}

QString AVIAudioProperty::SampleRateText() const {
    return m_d->sampleRateLabel->text();
}

common::ComboBox* AVIAudioProperty::CodecList() const {
    return m_d->codecBox;
}

// The chosen bit rate has no field here: the list's selection is its only store.
// bitrateCheckActive starts false, so no bit rate is marked as too high before the first
// UpdateFromTimeline.
struct MP4AudioProperty::MP4AudioPropertyPrivate {
    kcore::KtID id = kcore::KtID::Generate();
    bool bitrateCheckActive = false;
    int sampleRateCode = 8;
    common::ComboBox* codecBox = nullptr;
    common::Label* sampleRateLabel = nullptr;
    common::ComboBox* bitrateBox = nullptr;
    common::ToolButton* warningButton = nullptr;
    SettingsPage page;
};

MP4AudioProperty::MP4AudioProperty(QWidget* parent)
    : AbstractAudioProperty(parent), m_d(std::make_unique<MP4AudioPropertyPrivate>()) {
    BuildAudioRows(this, m_d->page, m_d->codecBox, m_d->sampleRateLabel, kAAC, QStringLiteral("AAC"),
                   tr("Codec:"), tr("Sample Rate:"));
    m_d->bitrateBox = MakeCodeList(m_d->page.content);
    // Codes 0 to 16 cover the whole AAC table, and each entry carries its code as data. Code 0 is
    // shown as 32 Kbps, code 16 as 1024 Kbps.
    for (int code = 0; code <= 16; ++code)
        AddCodeEntry(m_d->bitrateBox, tr("%1 Kbps").arg(AacBitrateFromCode(code) / 1000), code);
    m_d->warningButton = MakeWarningButton(
        tr("The Bitrate is too high to support the specified Sample Rate."), m_d->page.content);
    AddSettingsRow(m_d->page.grid, 2, MakeCaption(tr("Bitrate:"), m_d->page.content), m_d->bitrateBox,
                   m_d->warningButton);
    FinishSettingsGrid(m_d->page.grid, 3, 4);
    // Connected only after the list is filled, so adding entries does not start a check on a
    // half-built form.
    connect(m_d->bitrateBox, &QComboBox::currentIndexChanged, this, &MP4AudioProperty::SlotBitrateChanged);
}

MP4AudioProperty::MP4AudioProperty(const project::ProjectPtr& project, QWidget* parent)
    : MP4AudioProperty(parent) {
    SelectCode(m_d->codecBox, kAAC);
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<MP4AudioProperty>(m_d->sampleRateCode));
    // The default is code 6, 192 Kbps. Changing the selection can run SlotBitrateChanged, but with
    // the check still inactive the form reports itself valid.
    SelectCode(m_d->bitrateBox, 6);
}

MP4AudioProperty::MP4AudioProperty(const project::ProjectPtr& project, QXmlStreamReader& reader,
                                   QWidget* parent)
    : MP4AudioProperty(parent) {
    ReadAudioHeader(reader, m_d->codecBox);
    // The accepted range matches the entries added to the list, so a new entry needs a new upper
    // bound here, in the filling loop and in SlotBitrateChanged. The rate code is still the
    // initial 8 at this point, which does not affect the result because the check is inactive.
    SelectCode(m_d->bitrateBox,
               static_cast<int>(ReadUIntAttributeInRange(reader, QStringLiteral("Bitrate"), 0, 16)));
    // The rate always follows the project; a stored "SampleRate" is not read.
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<MP4AudioProperty>(m_d->sampleRateCode));
}

MP4AudioProperty::~MP4AudioProperty() = default;

// Compares bits per second with the encoder's stereo maximum for the current rate; a bit rate
// equal to the limit passes. The result goes to three places that must agree: the list's alert
// display, the warning button and the signal. While the check is inactive, the same path clears
// the alert and reports valid.
void MP4AudioProperty::CheckBitrate() {
    const int chosen = AacBitrateFromCode(BitrateCode());
    // The stored code is cast straight to the encoder's enumeration, so the numbering of the
    // sample-rate codes must stay in step with it.
    const int limit = kstw::media::KtEncoderAAC::MaxBitrate(
        kstw::media::KtEncoderAAC::Stereo,
        static_cast<kstw::media::KtEncoderAAC::SampleRate>(m_d->sampleRateCode));
    const bool valid = !m_d->bitrateCheckActive || chosen <= limit;
    m_d->bitrateBox->SetDisplayMode(valid ? common::LineEdit::NormalDisplay : common::LineEdit::AlertDisplay);
    m_d->warningButton->setVisible(!valid);
    EmitPropertyIsInvalid(!valid);
}

void MP4AudioProperty::SlotBitrateChanged(int idx) {
    // The entry's code only decides whether to go on; CheckBitrate reads the current selection
    // itself.
    const int code = m_d->bitrateBox->itemData(idx).toInt();
    if (code < 0 || code > 16)
        return;
    CheckBitrate();
}

const kcore::KtID& MP4AudioProperty::ID() const {
    return m_d->id;
}

int MP4AudioProperty::ExportFormat() const {
    return ExportFormatMP4;
}

// The bit rate is stored as its code, not in bits per second: 192 Kbps is written as 6, which the
// reading constructor expects back.
void MP4AudioProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeEmptyElement(QStringLiteral("Audio"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Codec"), QString::number(kAAC));
    writer.writeAttribute(QStringLiteral("SampleRate"), QString::number(m_d->sampleRateCode));
    writer.writeAttribute(QStringLiteral("Bitrate"), QString::number(BitrateCode()));
}

// Turns the check on for good, as nothing resets the flag. Flag and rate are both set before
// CheckBitrate, which reads them; a lower project rate can thus make an unchanged bit rate
// invalid.
void MP4AudioProperty::UpdateFromTimeline(const project::ProjectPtr& project) {
    m_d->bitrateCheckActive = true;
    m_d->sampleRateCode = ProjectSampleRateCode(project);
    m_d->sampleRateLabel->setText(RateTextOf<MP4AudioProperty>(m_d->sampleRateCode));
    CheckBitrate();
}

// The base class has no Q_OBJECT, so the signal belongs to the form and callers holding only the
// base reach it through this override.
void MP4AudioProperty::EmitPropertyIsInvalid(bool isInvalid) {
    emit SignalPropertyIsInvalid(isInvalid);
}

// Derived from the stored code, so it matches the label: code 8 gives 48000.
int MP4AudioProperty::SampleRate() const {
    return SampleRateFromCode(m_d->sampleRateCode);
}

int MP4AudioProperty::SampleRateCode() const {
    return m_d->sampleRateCode;
}

// Taken from the list on each call, so a new selection counts at once for both the check and the
// saved XML.
int MP4AudioProperty::BitrateCode() const {
    return CurrentCode(m_d->bitrateBox);
}

QString MP4AudioProperty::SampleRateText() const {
    return m_d->sampleRateLabel->text();
}

common::ComboBox* MP4AudioProperty::CodecList() const {
    return m_d->codecBox;
}

common::ComboBox* MP4AudioProperty::BitrateList() const {
    return m_d->bitrateBox;
}

common::ToolButton* MP4AudioProperty::WarningButton() const {
    return m_d->warningButton;
}

} // namespace oxel::ui::exportscreen
