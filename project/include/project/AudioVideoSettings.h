#pragma once
// The picture and sound format of a timeline (frame size and rate, length, field order, pixel
// aspect ratio, audio sample rate), and the frame arithmetic shared by the whole program.

#include <cstdint>
#include <memory>
#include <project/ProjectApi.h>
#include <project/Revision.h>
#include <string>

namespace oxel::project {

class CompositionAsset;
class EditorSequence;

// Index into the standard frame-rate table (FrameRateFromEnum).
enum VideoFrameRate : std::int32_t {
    FrameRate_15 = 0,
    FrameRate_23_976 = 1,
    FrameRate_24 = 2,
    FrameRate_25 = 3,
    FrameRate_29_97 = 4,
    FrameRate_30 = 5,
    FrameRate_50 = 6,
    FrameRate_59_94 = 7,
    FrameRate_60 = 8,
};

// Index into the pixel-aspect table (PARValue); PAR_Custom takes the settings' own ratio.
enum PAR : std::int32_t {
    PAR_Square = 0,   // 1.0
    PAR_NTSC = 1,     // 10/11
    PAR_NTSCWide = 2, // 40/33
    PAR_PAL = 3,      // 12/11
    PAR_PALWide = 4,  // 16/11
    PAR_Anamorphic4to3 = 5,
    PAR_Anamorphic3to2 = 6,
    PAR_Anamorphic2to1 = 7,
    PAR_Custom = 8,
};

enum VideoFields : std::int32_t {
    VideoFields_Progressive = 0,
    VideoFields_LowerFieldFirst = 1,
    VideoFields_UpperFieldFirst = 2,
};

// Each value is the rate in hertz.
enum AudioSamplingRate : std::int32_t {
    SampleRate_8000 = 8000,
    SampleRate_12000 = 12000,
    SampleRate_16000 = 16000,
    SampleRate_24000 = 24000,
    SampleRate_32000 = 32000,
    SampleRate_44100 = 44100,
    SampleRate_48000 = 48000,
    SampleRate_88200 = 88200,
    SampleRate_96000 = 96000,
};

class PROJECT_API AudioVideoSettings {
public:
    // Standard formats. Files and callers store the numbers, so none may be renumbered; 8 and 13
    // are the same format under two numbers.
    enum Preset : std::int32_t {
        Preset_None = 0,
        Preset_PAL = 1, // 720 x 576, 25 fps
        Preset_PALWide = 2,
        Preset_NTSC = 3, // 720 x 480, 29.97 fps
        Preset_NTSCWide = 4,
        Preset_HD720_23_976 = 5, // 1280 x 720, square pixels
        Preset_HD720_25 = 6,
        Preset_HD720_29_97 = 7,
        Preset_HD1080Anamorphic_25 = 8, // 1440 x 1080, 4:3 pixels
        Preset_HD1080Anamorphic_29_97 = 9,
        Preset_HD720Anamorphic_23_976 = 10, // 960 x 720, 4:3 pixels
        Preset_HD720Anamorphic_25 = 11,
        Preset_HD720Anamorphic_29_97 = 12,
        Preset_HD1080Anamorphic_25_B = 13,
        Preset_HD1080Anamorphic3to2_29_97 = 14, // 1280 x 1080, 3:2 pixels
    };

    // 48000 Hz, 0 x 0 progressive at 30 fps with square pixels, then the preset's values.
    AudioVideoSettings(Preset preset, std::int32_t frameCount);
    // Reads the text form written by Serialize(); throws the document errors. A value no timeline
    // can have reads as the default of its field (ReadingRules below).
    explicit AudioVideoSettings(const std::wstring& text);
    AudioVideoSettings(const AudioVideoSettings& other);
    AudioVideoSettings& operator=(AudioVideoSettings other);
    ~AudioVideoSettings();

    // Frame rates compare exactly, custom pixel aspect ratios nearly (whatever the PAR index).
    bool operator==(const AudioVideoSettings& other) const;
    bool operator!=(const AudioVideoSettings& other) const;

    // Presets 1 to 14 set size, fields, frame rate, PAR and sample rate; the frame count and
    // the custom ratio stay. Other presets change nothing.
    void Configure(Preset preset);

    // Plain fields, stored unchecked.
    std::int32_t Width() const;
    void SetWidth(std::int32_t width);
    std::int32_t Height() const;
    void SetHeight(std::int32_t height);
    std::int32_t FrameCount() const;
    void SetFrameCount(std::int32_t frameCount);
    VideoFields Fields() const;
    void SetFields(VideoFields fields);
    double FrameRate() const;
    void SetFrameRate(double frameRate);
    PAR PixelAspectRatio() const;
    void SetPixelAspectRatio(PAR par);
    AudioSamplingRate AudioSampleRate() const;
    void SetAudioSampleRate(AudioSamplingRate rate);
    // Sets only the ratio; the PAR index is left as it is.
    void SetCustomPixelAspectRatio(double ratio);

    // The custom ratio for PAR_Custom, else the table's ratio (1.0 for an unknown index).
    double PixelAspectRatioValue() const;
    std::int32_t FramesPerSecond() const;
    // The length converted to another frame rate, truncated toward zero; 0 when the settings'
    // own rate is not positive.
    std::int32_t FrameCount(double frameRate) const;
    // FrameCount() * (a / b), truncated toward zero; 0 when b is not positive.
    std::int32_t FrameCount(double a, double b) const;

    // The element as the root of a document of its own, indented one space per level.
    std::wstring Serialize() const;
    // Reads the text form. Either every field is replaced or, on an error, none is.
    void Deserialize(const std::wstring& text);

    // 1000 / frameRate; 0 for a rate that is not positive.
    static double MsPerFrame(double frameRate);
    // 30.0 for an index outside the table.
    static double FrameRateFromEnum(VideoFrameRate rate);
    // Nearest integer, halves away from zero (29.97 -> 30); NaN gives 0, huge values clamp.
    static std::int32_t IntegerFrameRate(double frameRate);
    // 0.0 for PAR_Custom, 1.0 for an index outside the table.
    static double PARValue(PAR par);
    // The first fixed index whose ratio nearly equals the value, else PAR_Custom.
    static PAR PARFromValue(double ratio);
    static std::int32_t AudioSampleRateValue(AudioSamplingRate rate);
    // The rate itself when it is one of the standard rates, else 48000.
    static AudioSamplingRate AudioSampleRateFromValue(std::int32_t hertz);

    // What a reader takes from a file; anything else reads as the field's default. A frame must
    // have a whole number of pixels, at least one each way, and be addressable as one block of
    // 4-byte pixels by an int (as the media readers require of a picture), else it is the editor's
    // default size: a bad width reads as 1280, a bad height as 720, and a pair too large together
    // as 1280 x 720. A frame rate from 1 to 1000 (a frame of at least a whole millisecond), else
    // 30. A frame count from 1 to the length whose duration in milliseconds an int holds, else the
    // default length of a new composite shot, 30 seconds at the rate. Fields, PAR and the sample
    // rate: the values of their enumerations, else progressive, square and 48000 Hz; a custom PAR
    // needs a ratio from 0.001 to 1000, else the pixels are square.
    struct ReadingRules {
        static constexpr double kMinFrameRate = 1.0;
        static constexpr double kMaxFrameRate = 1000.0;
        static constexpr double kDefaultFrameRate = 30.0;
        static constexpr double kMinCustomRatio = 0.001;
        static constexpr double kMaxCustomRatio = 1000.0;
        static constexpr std::int32_t kDefaultWidth = 1280;
        static constexpr std::int32_t kDefaultHeight = 720;
        static constexpr double kDefaultSeconds = 30.0;
        // Whether a frame (or a solid) of that size is addressable as one block of 4-byte pixels.
        static constexpr bool FrameAddressable(std::int64_t width, std::int64_t height) {
            return width >= 0 && height >= 0 && 4 * width * height <= 0x7FFFFFFF;
        }
        // Whether frame numbers from -frames to frames, at the rate, give times in milliseconds
        // that an int holds.
        static bool FramesAddressable(std::int64_t frames, double frameRate);
        // 30 seconds of frames at the rate, whole frames.
        static std::int32_t DefaultFrameCount(double frameRate);
    };

private:
    friend class CompositionAsset;
    friend class EditorSequence;

    // element is a QDomElement* of an "AudioVideoSettings" element.
    explicit AudioVideoSettings(void* element);
    // doc is a QDomDocument*, parent a QDomElement*: appends the "AudioVideoSettings" element.
    void Serialize(void* doc, void* parent) const;

    // The node of the composition or sequence whose settings these are, which every setter
    // raises; a copy belongs to no one. The holder outlives its settings.
    void SetRevisionOwner(RevisionNode* owner);
    void Raised() const;

    struct AudioVideoSettings_Impl;
    std::unique_ptr<AudioVideoSettings_Impl> impl_;
    RevisionNode* owner_ = nullptr;
};

} // namespace oxel::project
