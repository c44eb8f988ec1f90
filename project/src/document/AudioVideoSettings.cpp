/*
 * Keeps the format of a timeline (frame count, picture size, fields, frame rate, pixel aspect
 * ratio and audio rate) and turns it into XML and back. The public setters store what they are
 * given without checks and then tell the revision owner. Range checks happen on reading:
 * ReadSettings replaces unusable values and fills a temporary object, which a constructor or
 * Deserialize then takes over. The static functions map enum values to numbers through the tables
 * at the top, with a neutral result for values outside them.
 */
#include <project/AudioVideoSettings.h>

#include <project/XmlHelpers.h>

#include "FrameMath.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace oxel::project {

// Width and height stay 0 until a preset or a setter fills them.
struct AudioVideoSettings::AudioVideoSettings_Impl {
    std::int32_t frameCount = 0;
    AudioSamplingRate audioSampleRate = SampleRate_48000;
    std::int32_t width = 0;
    std::int32_t height = 0;
    VideoFields fields = VideoFields_Progressive;
    double frameRate = 30.0;
    PAR pixelAspectRatio = PAR_Square;
    double customPixelAspectRatio = 0.0;
};

namespace {

// Indexed by the numeric value of VideoFrameRate, so the order must follow that enum: value 4
// gives 29.97.
constexpr std::array<double, 9> kFrameRates = {15.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
constexpr double kNeutralFrameRate = 30.0;

// Indexed by the numeric value of PAR, so the order matters here too. PARFromValue searches only
// the entries below PAR_Custom.
constexpr std::array<double, 9> kPixelAspectRatios = {
    1.0, 10.0 / 11.0, 40.0 / 33.0, 12.0 / 11.0, 16.0 / 11.0, 4.0 / 3.0, 1.5, 2.0, 0.0};
constexpr double kNeutralPixelAspectRatio = 1.0;

// The rates accepted from a file. They are searched by value, so their order is free.
constexpr std::array<AudioSamplingRate, 9> kSampleRates = {
    SampleRate_8000,  SampleRate_12000, SampleRate_16000, SampleRate_24000, SampleRate_32000,
    SampleRate_44100, SampleRate_48000, SampleRate_88200, SampleRate_96000};

// Has no audio rate because Configure sets 48000 Hz for every preset.
struct PresetValues {
    std::int32_t width;
    std::int32_t height;
    VideoFields fields;
    double frameRate;
    PAR par;
};

// Indexed by preset number - 1.
constexpr std::array<PresetValues, 14> kPresets = {{
    {720, 576, VideoFields_LowerFieldFirst, 25.0, PAR_PAL},
    {720, 576, VideoFields_LowerFieldFirst, 25.0, PAR_PALWide},
    {720, 480, VideoFields_LowerFieldFirst, 29.97, PAR_NTSC},
    {720, 480, VideoFields_LowerFieldFirst, 29.97, PAR_NTSCWide},
    {1280, 720, VideoFields_Progressive, 23.976, PAR_Square},
    {1280, 720, VideoFields_Progressive, 25.0, PAR_Square},
    {1280, 720, VideoFields_Progressive, 29.97, PAR_Square},
    {1440, 1080, VideoFields_UpperFieldFirst, 25.0, PAR_Anamorphic4to3},
    {1440, 1080, VideoFields_UpperFieldFirst, 29.97, PAR_Anamorphic4to3},
    {960, 720, VideoFields_Progressive, 23.976, PAR_Anamorphic4to3},
    {960, 720, VideoFields_Progressive, 25.0, PAR_Anamorphic4to3},
    {960, 720, VideoFields_Progressive, 29.97, PAR_Anamorphic4to3},
    {1440, 1080, VideoFields_UpperFieldFirst, 25.0, PAR_Anamorphic4to3},
    {1280, 1080, VideoFields_UpperFieldFirst, 29.97, PAR_Anamorphic3to2},
}};

// These names are the file format: renaming one makes the matching element in existing files
// unrecognisable.
const QString kTag = QStringLiteral("AudioVideoSettings");
const QString kFrameCount = QStringLiteral("FrameCount");
const QString kAudioSampleRate = QStringLiteral("AudioSampleRate");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kFields = QStringLiteral("Fields");
const QString kFrameRate = QStringLiteral("FrameRate");
const QString kPAR = QStringLiteral("PAR");
const QString kPARCustom = QStringLiteral("PARCustom");
constexpr unsigned kHighestVersion = 0;

// The custom ratio is a separate argument because PixelAspectRatioValue yields it only while
// PAR_Custom is set. It is written in either case, so a stored ratio is not lost while another PAR
// is selected.
void WriteElement(const AudioVideoSettings& s, double customRatio, QDomDocument& doc, QDomNode& parent) {
    QDomElement element = doc.createElement(kTag);
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::AppendIntElement(doc, element, kFrameCount, s.FrameCount());
    xml::AppendEnumElement(doc, element, kAudioSampleRate, s.AudioSampleRate());
    xml::AppendIntElement(doc, element, kWidth, s.Width());
    xml::AppendIntElement(doc, element, kHeight, s.Height());
    xml::AppendEnumElement(doc, element, kFields, s.Fields());
    xml::WriteDoubleElement(doc, element, kFrameRate, s.FrameRate());
    xml::AppendEnumElement(doc, element, kPAR, s.PixelAspectRatio());
    xml::WriteDoubleElement(doc, element, kPARCustom, customRatio);
}

// Reads into settings of their own, so that a failure leaves the caller's settings untouched.
AudioVideoSettings ReadSettings(const QDomElement& element) {
    xml::CheckTagName(element, kTag);
    xml::ReadVersion(element, kHighestVersion);
    std::int32_t frameCount = 0, width = 0, height = 0;
    AudioSamplingRate sampleRate = SampleRate_48000;
    VideoFields fields = VideoFields_Progressive;
    double frameRate = 0.0, customRatio = 0.0;
    PAR par = PAR_Square;
    using Rules = AudioVideoSettings::ReadingRules;
    constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
    // 0 stands for a count no reader can mean; the length follows from the rate below.
    xml::ReadIntElement(element, kFrameCount, frameCount, 1, kIntMax, 0);
    // Read without bounds; a rate outside kSampleRates, such as 22050, becomes 48000 further down.
    xml::ReadEnumElement(element, kAudioSampleRate, sampleRate);
    xml::ReadIntElement(element, kWidth, width, 1, kIntMax, Rules::kDefaultWidth);
    xml::ReadIntElement(element, kHeight, height, 1, kIntMax, Rules::kDefaultHeight);
    xml::ReadEnumElement(element, kFields, fields, VideoFields_Progressive, VideoFields_UpperFieldFirst,
                         VideoFields_Progressive);
    xml::ReadDoubleElement(element, kFrameRate, frameRate);
    xml::ReadEnumElement(element, kPAR, par, PAR_Square, PAR_Custom, PAR_Square);
    xml::ReadDoubleElement(element, kPARCustom, customRatio);

    // Values no timeline can have, which the program's arithmetic would divide by or overflow on.
    sampleRate = AudioVideoSettings::AudioSampleRateFromValue(sampleRate);
    // Width and height are judged as a pair, so both are replaced even when only one of them is
    // too large.
    if (!Rules::FrameAddressable(width, height)) {
        width = Rules::kDefaultWidth;
        height = Rules::kDefaultHeight;
    }
    // Written as a negated range test so that NaN, for which both comparisons are false, also gets
    // the default.
    if (!(frameRate >= Rules::kMinFrameRate && frameRate <= Rules::kMaxFrameRate))
        frameRate = Rules::kDefaultFrameRate;
    // Must come after the frame rate is settled, because both the length check and the default
    // count are computed from it.
    if (frameCount < 1 || !Rules::FramesAddressable(frameCount, frameRate))
        frameCount = Rules::DefaultFrameCount(frameRate);
    // The ratio only takes effect with PAR_Custom, so it is checked only then. The negated test
    // turns NaN into square pixels as well.
    if (par == PAR_Custom &&
        !(customRatio >= Rules::kMinCustomRatio && customRatio <= Rules::kMaxCustomRatio))
        par = PAR_Square;

    // The count goes in through the constructor and the rest through setters. This object is
    // separate from the caller's, so the caller's owner hears nothing until the result is
    // assigned.
    AudioVideoSettings s(AudioVideoSettings::Preset_None, frameCount);
    s.SetAudioSampleRate(sampleRate);
    s.SetWidth(width);
    s.SetHeight(height);
    s.SetFields(fields);
    s.SetFrameRate(frameRate);
    s.SetPixelAspectRatio(par);
    s.SetCustomPixelAspectRatio(customRatio);
    return s;
}

AudioVideoSettings ReadSettings(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    return ReadSettings(doc.documentElement());
}

} // namespace

// Whether the length in milliseconds fits a 32-bit integer. At 25 fps a frame lasts 40 ms, so
// 53687091 frames pass and 53687092 do not. A rate of 0 or less counts as 0 ms per frame and
// passes, so the rate has to be checked beforehand, as ReadSettings does.
bool AudioVideoSettings::ReadingRules::FramesAddressable(std::int64_t frames, double frameRate) {
    const double ms = std::abs(double(frames)) * AudioVideoSettings::MsPerFrame(frameRate);
    return ms <= double(std::numeric_limits<std::int32_t>::max());
}

// Drops a partial last frame: a product of 299.7 gives 299. The product must fit the integer type,
// so pass a rate already in range.
std::int32_t AudioVideoSettings::ReadingRules::DefaultFrameCount(double frameRate) {
    return static_cast<std::int32_t>(std::trunc(kDefaultSeconds * frameRate));
}

// A preset outside 1 to 14 leaves the struct's defaults in place. Configure never touches the
// frame count, so the one given here holds for every preset.
AudioVideoSettings::AudioVideoSettings(Preset preset, std::int32_t frameCount)
    : impl_(std::make_unique<AudioVideoSettings_Impl>()) {
    impl_->frameCount = frameCount;
    Configure(preset);
}

AudioVideoSettings::AudioVideoSettings(const std::wstring& text) : AudioVideoSettings(ReadSettings(text)) {}

// The pointer must be a non-null QDomElement; the cast cannot check it.
AudioVideoSettings::AudioVideoSettings(void* element)
    : AudioVideoSettings(ReadSettings(*static_cast<const QDomElement*>(element))) {}

// Copies the values into a new struct of its own. The revision owner is not taken from the other
// object.
AudioVideoSettings::AudioVideoSettings(const AudioVideoSettings& other)
    : impl_(std::make_unique<AudioVideoSettings_Impl>(*other.impl_)) {}

// Taking the argument by value means the copy is complete before anything changes here, so
// self-assignment works and a failed copy leaves this object as it was. The old values go away
// with the argument.
AudioVideoSettings& AudioVideoSettings::operator=(AudioVideoSettings other) {
    // The owner stays: these are still the settings of the same composition or sequence.
    std::swap(impl_, other.impl_);
    Raised();
    return *this;
}

// Defined here, where AudioVideoSettings_Impl is complete, as a unique_ptr needs in order to
// delete it.
AudioVideoSettings::~AudioVideoSettings() = default;

// The owner is not deleted here and must outlive these settings or be replaced first. Null
// detaches it, after which changes go unreported.
void AudioVideoSettings::SetRevisionOwner(RevisionNode* owner) {
    owner_ = owner;
}
void AudioVideoSettings::Raised() const {
    if (owner_)
        owner_->Raise();
}

// The frame rate is compared exactly, so 29.97 and 30000/1001 differ, while the custom ratio gets
// a tolerance. That ratio counts even when PAR_Custom is not selected, and the owner is not
// compared.
bool AudioVideoSettings::operator==(const AudioVideoSettings& other) const {
    const AudioVideoSettings_Impl& a = *impl_;
    const AudioVideoSettings_Impl& b = *other.impl_;
    return a.frameCount == b.frameCount && a.audioSampleRate == b.audioSampleRate && a.width == b.width &&
           a.height == b.height && a.fields == b.fields && a.frameRate == b.frameRate &&
           a.pixelAspectRatio == b.pixelAspectRatio &&
           frame_math::NearlyEqual(a.customPixelAspectRatio, b.customPixelAspectRatio);
}

bool AudioVideoSettings::operator!=(const AudioVideoSettings& other) const {
    return !(*this == other);
}

// Preset 3 reads entry 2: 720 by 480, lower field first, 29.97 fps, PAR_NTSC. Fields are written
// directly rather than through the setters, so the owner is raised once for the whole change. The
// custom ratio is left alone.
void AudioVideoSettings::Configure(Preset preset) {
    if (preset < 1 || preset > static_cast<std::int32_t>(kPresets.size()))
        return;
    const PresetValues& p = kPresets[static_cast<std::size_t>(preset - 1)];
    impl_->width = p.width;
    impl_->height = p.height;
    impl_->fields = p.fields;
    impl_->frameRate = p.frameRate;
    impl_->pixelAspectRatio = p.par;
    impl_->audioSampleRate = SampleRate_48000;
    Raised();
}

std::int32_t AudioVideoSettings::Width() const {
    return impl_->width;
}
// Like the other setters, raises the owner even when the value is the same as before.
void AudioVideoSettings::SetWidth(std::int32_t width) {
    impl_->width = width;
    Raised();
}
std::int32_t AudioVideoSettings::Height() const {
    return impl_->height;
}
void AudioVideoSettings::SetHeight(std::int32_t height) {
    impl_->height = height;
    Raised();
}
std::int32_t AudioVideoSettings::FrameCount() const {
    return impl_->frameCount;
}
void AudioVideoSettings::SetFrameCount(std::int32_t frameCount) {
    impl_->frameCount = frameCount;
    Raised();
}
VideoFields AudioVideoSettings::Fields() const {
    return impl_->fields;
}
void AudioVideoSettings::SetFields(VideoFields fields) {
    impl_->fields = fields;
    Raised();
}
double AudioVideoSettings::FrameRate() const {
    return impl_->frameRate;
}
// The frame count is not rescaled: 250 frames last 10 seconds at 25 fps but 5 seconds at 50.
// FrameCount(double) gives the converted count.
void AudioVideoSettings::SetFrameRate(double frameRate) {
    impl_->frameRate = frameRate;
    Raised();
}
PAR AudioVideoSettings::PixelAspectRatio() const {
    return impl_->pixelAspectRatio;
}
void AudioVideoSettings::SetPixelAspectRatio(PAR par) {
    impl_->pixelAspectRatio = par;
    Raised();
}
AudioSamplingRate AudioVideoSettings::AudioSampleRate() const {
    return impl_->audioSampleRate;
}
void AudioVideoSettings::SetAudioSampleRate(AudioSamplingRate rate) {
    impl_->audioSampleRate = rate;
    Raised();
}
// Has no effect on PixelAspectRatioValue until PAR_Custom is selected.
void AudioVideoSettings::SetCustomPixelAspectRatio(double ratio) {
    impl_->customPixelAspectRatio = ratio;
    Raised();
}

double AudioVideoSettings::PixelAspectRatioValue() const {
    if (impl_->pixelAspectRatio == PAR_Custom)
        return impl_->customPixelAspectRatio;
    return PARValue(impl_->pixelAspectRatio);
}

std::int32_t AudioVideoSettings::FramesPerSecond() const {
    return IntegerFrameRate(impl_->frameRate);
}

// Gives the number of frames that cover the same time at another rate: 250 frames at 25 fps become
// 500 at 50.
std::int32_t AudioVideoSettings::FrameCount(double frameRate) const {
    return FrameCount(frameRate, impl_->frameRate);
}

// Converts from rate b to rate a; the stored frame rate plays no part. The negated test also
// returns 0 for a negative or NaN b.
std::int32_t AudioVideoSettings::FrameCount(double a, double b) const {
    // A rate of 0 or "abc" read from a file must not turn into a division by zero and an
    // undefined conversion of infinity to int.
    if (!(b > 0.0))
        return 0;
    return frame_math::TruncateToInt(impl_->frameCount * (a / b));
}

// The document is passed as its own parent, which makes the settings its root element.
std::wstring AudioVideoSettings::Serialize() const {
    QDomDocument doc;
    WriteElement(*this, impl_->customPixelAspectRatio, doc, doc);
    return xml::ToWString(xml::DocumentText(doc));
}

// Both pointers must be non-null, doc a QDomDocument and parent a QDomElement belonging to it.
void AudioVideoSettings::Serialize(void* doc, void* parent) const {
    WriteElement(*this, impl_->customPixelAspectRatio, *static_cast<QDomDocument*>(doc),
                 *static_cast<QDomElement*>(parent));
}

// Assignment keeps the current owner and raises it once, after the text has been read in full.
void AudioVideoSettings::Deserialize(const std::wstring& text) {
    *this = ReadSettings(text);
}

// 25 fps gives 40 ms. A rate of 0, below 0 or NaN gives 0 instead of a division by zero.
double AudioVideoSettings::MsPerFrame(double frameRate) {
    return frameRate > 0.0 ? 1000.0 / frameRate : 0.0;
}

double AudioVideoSettings::FrameRateFromEnum(VideoFrameRate rate) {
    if (rate < 0 || rate >= static_cast<std::int32_t>(kFrameRates.size()))
        return kNeutralFrameRate;
    return kFrameRates[static_cast<std::size_t>(rate)];
}

// Rounds to the nearest integer with halves away from zero: 29.97 gives 30, 29.5 gives 30 and
// -29.5 gives -30. NaN is handled first and the limits before the cast, since converting a double
// that does not fit is undefined.
std::int32_t AudioVideoSettings::IntegerFrameRate(double frameRate) {
    if (std::isnan(frameRate))
        return 0;
    const double rounded = frameRate > 0.0 ? std::floor(frameRate + 0.5) : std::ceil(frameRate - 0.5);
    if (rounded >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

double AudioVideoSettings::PARValue(PAR par) {
    if (par < 0 || par >= static_cast<std::int32_t>(kPixelAspectRatios.size()))
        return kNeutralPixelAspectRatio;
    return kPixelAspectRatios[static_cast<std::size_t>(par)];
}

// Returns the first entry close enough to the ratio. On PAR_Custom the caller still has to store
// the ratio itself, as the enum value does not carry it.
PAR AudioVideoSettings::PARFromValue(double ratio) {
    for (std::int32_t i = 0; i < PAR_Custom; ++i)
        if (frame_math::NearlyEqual(kPixelAspectRatios[static_cast<std::size_t>(i)], ratio))
            return PAR(i);
    return PAR_Custom;
}

std::int32_t AudioVideoSettings::AudioSampleRateValue(AudioSamplingRate rate) {
    return rate;
}

// Only exact matches count, with no rounding to the nearest rate: 44000 gives 48000, not 44100.
AudioSamplingRate AudioVideoSettings::AudioSampleRateFromValue(std::int32_t hertz) {
    for (AudioSamplingRate rate : kSampleRates)
        if (rate == hertz)
            return rate;
    return SampleRate_48000;
}

} // namespace oxel::project
