/*
 * Tests AudioVideoSettings as a plain value: conversions between enums and numbers, frame counts
 * derived from length and rate, presets, equality, copying and the XML form. Expected results are
 * mostly literals or tables in the tests, so a changed table entry in the class shows up as a
 * failure. Much of the work lies at the edges, where NaN, zero rates, enum values out of range and
 * products too large for an int must give a defined result. The XML tests check the exact text,
 * the round trip and that a failed read changes nothing.
 */
#include <project/AudioVideoSettings.h>
#include <project/Exceptions.h>

#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

using namespace oxel::project;
using AVS = AudioVideoSettings;

namespace {
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Converts character by character without decoding, which is enough for the plain ASCII texts used
// here; Narrow is the reverse under the same condition.
std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}
std::string Narrow(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

// An element with the given children text (Version "0" unless version says otherwise).
std::wstring Element(const std::string& children, const std::string& version = " Version=\"0\"",
                     const std::string& tag = "AudioVideoSettings") {
    // The version text is pasted directly behind the tag name, so an argument that adds an
    // attribute has to start with a blank.
    return Widen("<" + tag + version + ">" + children + "</" + tag + ">");
}

// Writes the eight children in a fixed order and leaves out the one named by skip, so a test can
// break one element and keep the others valid.
std::string Children(const std::string& frameRate = "25", const std::string& skip = "") {
    const std::pair<std::string, std::string> children[] = {
        {"FrameCount", "120"}, {"AudioSampleRate", "44100"}, {"Width", "640"}, {"Height", "360"},
        {"Fields", "2"},       {"FrameRate", frameRate},     {"PAR", "8"},     {"PARCustom", "1.25"}};
    std::string text;
    for (const auto& [name, value] : children)
        if (name != skip)
            text += "<" + name + ">" + value + "</" + name + ">";
    return text;
}

} // namespace

TEST(AudioVideoSettingsArithmetic, IntegerFrameRateRoundsHalvesAwayFromZeroAndClamps) {
    // Halves go away from zero on both sides: 12.5 gives 13 and -2.5 gives -3. Converting a double
    // that does not fit into an int is undefined in C++, so huge and infinite rates must be
    // clamped first. NaN needs its own answer, 0, because it compares false with both limits.
    const std::pair<double, int> cases[] = {
        {23.976, 24},     {29.97, 30},       {59.94, 60},
        {12.5, 13},       {24.4, 24},        {-2.5, -3},
        {0.0, 0},         {25.0, 25},        {kNaN, 0},
        {1e300, kIntMax}, {-1e300, kIntMin}, {std::numeric_limits<double>::infinity(), kIntMax}};
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ(AVS::IntegerFrameRate(rate), expected) << rate;
}

TEST(AudioVideoSettingsArithmetic, TablesAreBoundsChecked) {
    // In enum order, so the index is also the enum value; 9 and -1 lie just outside and fall back
    // to 30.
    const double rates[] = {15, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(AVS::FrameRateFromEnum(VideoFrameRate(i)), rates[i]);
    EXPECT_EQ(AVS::FrameRateFromEnum(VideoFrameRate(9)), 30.0);
    EXPECT_EQ(AVS::FrameRateFromEnum(VideoFrameRate(-1)), 30.0);

    // The last entry, 0.0, is the table's value for index 8, whereas an index outside the table
    // gives 1.0.
    const double ratios[] = {1.0, 10.0 / 11, 40.0 / 33, 12.0 / 11, 16.0 / 11, 4.0 / 3, 1.5, 2.0, 0.0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(AVS::PARValue(PAR(i)), ratios[i]) << i;
    EXPECT_EQ(AVS::PARValue(PAR(42)), 1.0);
    EXPECT_EQ(AVS::PARValue(PAR(-1)), 1.0);

    // Stops before the 0.0 entry, which is no ratio to search for; the checks below cover it
    // separately.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(AVS::PARFromValue(ratios[i]), PAR(i));
    EXPECT_EQ(AVS::PARFromValue(1.0 / 1.1), PAR_NTSC);
    // A ratio that is not in the table gives only the custom index. The number itself is not part
    // of the result, so a caller has to store it with SetCustomPixelAspectRatio.
    EXPECT_EQ(AVS::PARFromValue(1.25), PAR_Custom);
    EXPECT_EQ(AVS::PARFromValue(0.0), PAR_Custom);

    // An unsupported rate becomes 48000, not the nearest supported one.
    EXPECT_EQ(AVS::AudioSampleRateFromValue(22050), SampleRate_48000);
    EXPECT_EQ(AVS::AudioSampleRateFromValue(0), SampleRate_48000);
    for (int hz : {8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000}) {
        // The enum values are the rates in hertz, which is why the cast in the next line works in
        // place of a table.
        EXPECT_EQ(AVS::AudioSampleRateFromValue(hz), hz);
        EXPECT_EQ(AVS::AudioSampleRateValue(AudioSamplingRate(hz)), hz);
    }

    EXPECT_EQ(AVS::MsPerFrame(25.0), 40.0);
    // A rate that is zero, negative or NaN gives a length of 0 instead of an infinite or negative
    // one.
    for (double bad : {0.0, -25.0, kNaN})
        EXPECT_EQ(AVS::MsPerFrame(bad), 0.0) << bad;
}

TEST(AudioVideoSettingsArithmetic, FrameCountConversionsTruncateAndNeverDivideByZero) {
    // 300 frames at 29.97 per second. One argument asks for the count at another rate, 300 * 25 /
    // 29.97; two arguments scale by a fraction, 300 * 2 / 3 = 200.
    AVS s(AVS::Preset_NTSC, 300);
    EXPECT_EQ(s.FrameCount(25.0), 250); // 250.25...
    EXPECT_EQ(s.FrameCount(2.0, 3.0), 200);
    // A denominator that is zero or negative gives 0, and so does a NaN numerator.
    EXPECT_EQ(s.FrameCount(1.0, 0.0), 0);
    EXPECT_EQ(s.FrameCount(1.0, -3.0), 0);
    EXPECT_EQ(s.FrameCount(kNaN, 1.0), 0);
    EXPECT_EQ(s.FramesPerSecond(), 30);

    s.SetFrameCount(-7);
    // -7 * 1 / 2 is -3.5; rounding down would give -4.
    EXPECT_EQ(s.FrameCount(1.0, 2.0), -3); // toward zero
    s.SetFrameCount(kIntMax);
    // The products are far outside the range of int and end at its limits, by sign.
    EXPECT_EQ(s.FrameCount(1e10, 1.0), kIntMax);
    EXPECT_EQ(s.FrameCount(-1e10, 1.0), kIntMin);

    s.SetFrameRate(0.0); // as read from a FrameRate of "abc"
    // The stored rate is the divisor here, so zero and NaN fall under the same rule as a bad
    // denominator.
    EXPECT_EQ(s.FrameCount(25.0), 0);
    s.SetFrameRate(kNaN);
    EXPECT_EQ(s.FrameCount(25.0), 0);
}

TEST(AudioVideoSettingsPresets, EveryPresetSetsItsFormatAndKeepsLengthAndCustomRatio) {
    // With no preset the size is zero, but rate, ratio and sample rate still have usable defaults,
    // and the length comes from the second argument.
    const AVS none(AVS::Preset_None, 100);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
    EXPECT_EQ(none.FrameRate(), 30.0);
    EXPECT_EQ(none.PixelAspectRatio(), PAR_Square);
    EXPECT_EQ(none.Fields(), VideoFields_Progressive);
    EXPECT_EQ(none.AudioSampleRate(), SampleRate_48000);
    EXPECT_EQ(none.FrameCount(), 100);

    // Row n - 1 belongs to preset n. Fields and ratio are given as the plain numbers of their
    // enums.
    struct Expected {
        int width, height, fields;
        double rate;
        int par;
    } table[] = {{720, 576, 1, 25, 3},     {720, 576, 1, 25, 4},      {720, 480, 1, 29.97, 1},
                 {720, 480, 1, 29.97, 2},  {1280, 720, 0, 23.976, 0}, {1280, 720, 0, 25, 0},
                 {1280, 720, 0, 29.97, 0}, {1440, 1080, 2, 25, 5},    {1440, 1080, 2, 29.97, 5},
                 {960, 720, 0, 23.976, 5}, {960, 720, 0, 25, 5},      {960, 720, 0, 29.97, 5},
                 {1440, 1080, 2, 25, 5},   {1280, 1080, 2, 29.97, 6}};
    for (int preset = 1; preset <= 14; ++preset) {
        SCOPED_TRACE(preset);
        const Expected& e = table[preset - 1];
        AVS s(AVS::Preset_None, 500);
        // Sets values that no preset uses, so the checks below can tell what Configure overwrites
        // (the sample rate goes back to 48000) from what it leaves alone (the length and the
        // custom ratio).
        s.SetCustomPixelAspectRatio(1.7);
        s.SetAudioSampleRate(SampleRate_96000);
        s.Configure(AVS::Preset(preset));
        EXPECT_EQ(s.Width(), e.width);
        EXPECT_EQ(s.Height(), e.height);
        EXPECT_EQ(s.Fields(), e.fields);
        EXPECT_EQ(s.FrameRate(), e.rate);
        EXPECT_EQ(s.PixelAspectRatio(), e.par);
        EXPECT_EQ(s.AudioSampleRate(), SampleRate_48000);
        EXPECT_EQ(s.FrameCount(), 500);
        // The custom ratio can only be seen while the index is custom, so the index is switched
        // after the preset's own one has been checked.
        s.SetPixelAspectRatio(PAR_Custom);
        EXPECT_EQ(s.PixelAspectRatioValue(), 1.7);
    }
    // Presets 8 and 13 describe the same format, so their settings compare equal: equality does
    // not tell which preset was used.
    EXPECT_EQ(AVS(AVS::Preset(13), 10), AVS(AVS::Preset(8), 10));

    AVS s(AVS::Preset_PAL, 10);
    const AVS before = s;
    // Numbers outside 1 to 14 change nothing at all; they do not reset the settings to defaults.
    for (int outside : {0, 15, -1})
        s.Configure(AVS::Preset(outside));
    EXPECT_EQ(s, before);
}

TEST(AudioVideoSettingsValue, PixelAspectRatioValueUsesTheCustomRatioOnlyForCustom) {
    AVS s(AVS::Preset_None, 0);
    s.SetCustomPixelAspectRatio(1.25);
    EXPECT_EQ(s.PixelAspectRatio(), PAR_Square); // setting the ratio does not switch to custom
    s.SetPixelAspectRatio(PAR_Custom);
    EXPECT_EQ(s.PixelAspectRatioValue(), 1.25);
    // Back on a table index, the stored 1.25 no longer counts.
    s.SetPixelAspectRatio(PAR_Anamorphic4to3);
    EXPECT_EQ(s.PixelAspectRatioValue(), 4.0 / 3.0);
    s.SetPixelAspectRatio(PAR(42)); // as read from a damaged file
    EXPECT_EQ(s.PixelAspectRatioValue(), 1.0);
}

TEST(AudioVideoSettingsValue, EqualityComparesRatesExactlyAndCustomRatiosNearly) {
    const AVS base(AVS::Preset_NTSC, 300);
    AVS other = base;
    // Sets the ratio explicitly, so that the two values compared differ by 1e-15 and nothing else.
    other.SetCustomPixelAspectRatio(1.0);
    AVS near = base;
    near.SetCustomPixelAspectRatio(1.0 + 1e-15);
    EXPECT_TRUE(other == near);
    EXPECT_FALSE(other != near);

    // Each entry changes one field of a fresh copy, so a field missing from the comparison fails
    // under its own index. The first one moves the rate to the next larger double, the smallest
    // change there is, and still has to count.
    const std::function<void(AVS&)> changes[] = {
        [](AVS& s) { s.SetFrameRate(std::nextafter(29.97, 30.0)); },
        [](AVS& s) { s.SetFrameRate(kNaN); },
        [](AVS& s) { s.SetFrameCount(301); },
        [](AVS& s) { s.SetWidth(721); },
        [](AVS& s) { s.SetHeight(481); },
        [](AVS& s) { s.SetFields(VideoFields_UpperFieldFirst); },
        [](AVS& s) { s.SetPixelAspectRatio(PAR_NTSCWide); },
        [](AVS& s) { s.SetAudioSampleRate(SampleRate_44100); },
        // compared although the index is not custom
        [](AVS& s) { s.SetCustomPixelAspectRatio(1e-6); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        AVS changed = base;
        changes[i](changed);
        // Both operators are checked, as each could go wrong without the other.
        EXPECT_TRUE(changed != base) << i;
        EXPECT_FALSE(changed == base) << i;
    }
}

TEST(AudioVideoSettingsValue, CopiesAndAssignmentsAreIndependent) {
    AVS original(AVS::Preset_PAL, 10);
    AVS copy = original;
    copy.SetWidth(1);
    EXPECT_EQ(original.Width(), 720);
    AVS assigned(AVS::Preset_None, 0);
    assigned = original;
    EXPECT_EQ(assigned, original);
    original.SetHeight(2);
    EXPECT_EQ(assigned.Height(), 576);
    // An assignment that cleared the target before copying would lose the values here.
    assigned = assigned; // self-assignment keeps the values
    EXPECT_EQ(assigned.Height(), 576);
}

TEST(AudioVideoSettingsXml, TextFormHasTheChildrenInOrderAndReadsBackEqual) {
    AVS s(AVS::Preset_NTSC, 500);
    s.SetCustomPixelAspectRatio(1.7);
    // The rate is written with 17 significant digits, enough to read any double back exactly, so
    // 29.97 appears as 29.969999999999999. Trailing zeros are dropped, which leaves 1.7 short.
    // Changing either the order or the one-blank indent breaks this comparison.
    EXPECT_EQ(Narrow(s.Serialize()), "<AudioVideoSettings Version=\"0\">\n"
                                     " <FrameCount>500</FrameCount>\n"
                                     " <AudioSampleRate>48000</AudioSampleRate>\n"
                                     " <Width>720</Width>\n"
                                     " <Height>480</Height>\n"
                                     " <Fields>1</Fields>\n"
                                     " <FrameRate>29.969999999999999</FrameRate>\n"
                                     " <PAR>1</PAR>\n"
                                     " <PARCustom>1.7</PARCustom>\n"
                                     "</AudioVideoSettings>\n");
    EXPECT_EQ(AVS(s.Serialize()), s);

    // Rates and ratios that no table holds come back to the last bit.
    AVS odd(AVS::Preset_None, 3);
    odd.SetWidth(640);
    odd.SetHeight(360);
    // The double just below 23.976: a writer with fewer digits, or a reader that snaps to the
    // table, would turn it into 23.976.
    odd.SetFrameRate(std::nextafter(23.976, 0.0));
    odd.SetPixelAspectRatio(PAR_Custom);
    odd.SetCustomPixelAspectRatio(1.0 / 3.0);
    // Starts from a different format, so a child that the reader skipped would leave a PAL value
    // behind.
    AVS read(AVS::Preset_PAL, 1);
    read.Deserialize(odd.Serialize());
    EXPECT_EQ(read, odd);
    EXPECT_EQ(read.FrameRate(), odd.FrameRate());
    // Checked again on its own because the equality operator accepts custom ratios that are only
    // nearly equal.
    EXPECT_EQ(read.PixelAspectRatioValue(), 1.0 / 3.0);
}

TEST(AudioVideoSettingsXml, ReaderAcceptsLooseNumbersAndRefusesBadShapes) {
    // A rate that is no number would be no rate at all: it reads as the default 30.
    const AVS abc(Element(Children("abc")));
    EXPECT_EQ(abc.FrameRate(), 30.0);
    EXPECT_EQ(abc.Width(), 640);
    // Shows the effect of the default rate: 120 * 30 / 30 is 120 again, where a rate of 0 would
    // give 0.
    EXPECT_EQ(abc.FrameCount(30.0), abc.FrameCount());
    // The tag name is matched without regard to case, and a version that is no number is accepted.
    EXPECT_EQ(AVS(Element(Children(), " Version=\"x\"", "audiovideoSETTINGS")).FrameCount(), 120);

    // PARCustom is the last child, so leaving it out makes the read fail after all the others were
    // found. Empty and cut-off texts give the same message as a wrong tag, as no matching root
    // element comes out of them.
    const std::pair<std::wstring, std::string> cases[] = {
        {Element(Children("25", "Height")), "Missing element\nHeight"},
        {Element(Children("25", "PARCustom")), "Missing element\nPARCustom"},
        {Element(Children(), " Version=\"1\""),
         "The project file was saved by a newer version of the application than this one."},
        {Element(Children(), ""), "AudioVideoSettings is missing attribute Version\n"},
        {Element(Children(), " Version=\"0\"", "Settings"), "Wrong tag name\nAudioVideoSettings"},
        {L"", "Wrong tag name\nAudioVideoSettings"},
        {L"<AudioVideoSettings Version=", "Wrong tag name\nAudioVideoSettings"},
    };
    for (const auto& entry : cases) {
        // Named references, not a structured binding: clang 14 cannot capture a binding in a lambda.
        const auto& text = std::get<0>(entry);
        const auto& message = std::get<1>(entry);
        SCOPED_TRACE(Narrow(text));
        // The constructor has to report the same message as Deserialize does on an existing object
        // below.
        EXPECT_EQ(ThrownMessage([&] { AVS s(text); }), message);

        // A failed read leaves every field as it was, not only those before the failing child.
        AVS target(AVS::Preset_HD1080Anamorphic_29_97, 77);
        // The target's length, size, rate and ratios all differ from those in the texts, so a
        // field written before the error would show in the comparison.
        target.SetCustomPixelAspectRatio(2.5);
        const AVS before = target;
        EXPECT_EQ(ThrownMessage([&] { target.Deserialize(text); }), message);
        EXPECT_EQ(target, before);
    }
}
