/*
 * Checks the text conversions against hand-written byte sequences, then the record readers and the
 * result codes that share the wintypes library. The text tests cover the round trip, refusal of
 * invalid wide and UTF-16 input, and replacement in invalid UTF-8. The remaining tests pin exact
 * numeric values and byte order.
 */
#include <wintypes/HResult.h>
#include <wintypes/MediaRecords.h>
#include <wintypes/WideText.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace wintypes;

TEST(WideText, ScalarValuesRoundTripThroughEveryForm) {
    // ASCII, Latin-1, a three-byte BMP character and a character outside the BMP (surrogate pair).
    const std::wstring wide = L"clip \u00e9t\u00e9 \u6620\u50cf \U0001F3AC.avi";
    const auto utf8 = Utf8FromWide(wide);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, "clip \xC3\xA9t\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F \xF0\x9F\x8E\xAC.avi");
    EXPECT_EQ(WideFromUtf8(*utf8), wide);

    const auto utf16 = Utf16FromWide(wide);
    ASSERT_TRUE(utf16);
    EXPECT_EQ(utf16->size(), wide.size() + 1); // the clapper board takes two UTF-16 units
    EXPECT_EQ(*WideFromUtf16(*utf16), wide);
    EXPECT_EQ(*Utf8FromUtf16(*utf16), *utf8);
}

TEST(WideText, ValuesThatAreNoCharacterAreRefusedNotGuessed) {
    // The bad value sits after a good one, so the refusal comes when output has already been
    // started.
    const std::wstring loneSurrogate{L'a', static_cast<wchar_t>(0xD800), L'b'};
    const std::wstring beyondUnicode{static_cast<wchar_t>(0x110000)};
    EXPECT_FALSE(Utf8FromWide(loneSurrogate));
    EXPECT_FALSE(Utf16FromWide(loneSurrogate));
    EXPECT_FALSE(Utf8FromWide(beyondUnicode));

    const std::u16string highAlone{u'x', static_cast<char16_t>(0xD83C)};
    // Two halves of a valid pair in the wrong order: the leading low surrogate is refused at once,
    // while highAlone fails for want of a following unit.
    const std::u16string lowFirst{static_cast<char16_t>(0xDFAC), static_cast<char16_t>(0xD83C)};
    EXPECT_FALSE(Utf8FromUtf16(highAlone));
    EXPECT_FALSE(WideFromUtf16(lowFirst));
}

// Expected counts follow the rule of one U+FFFD per bad byte: in E6 98 the lead lacks its third
// byte, and 98 then fails as a lead itself. The first literal is split because "\xFFb" would be
// read as a single hex escape.
TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong slash
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xE6\x98", L"\uFFFD\uFFFD"},           // truncated sequence
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideFromUtf8(c.bytes), c.wide) << c.bytes;
}

TEST(MediaRecords, FourCCIsStoredInFileOrder) {
    // 'R' (0x52) lands in the lowest byte, so a little-endian store writes the letters in reading
    // order.
    EXPECT_EQ(FourCC("RIFF"), 0x46464952u);
    EXPECT_EQ(FourCC("dvsd"), 0x64737664u);
    EXPECT_EQ(FourCCText(FourCC("MJPG")), "MJPG");
}

TEST(MediaRecords, ShortRecordsReadZeroFilledAndLittleEndian) {
    // A 16-byte PCM format: 2 channels, 48000 Hz, 192000 bytes/s, block 4, 16 bits.
    const std::uint8_t bytes[16] = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0};
    // The 16 bytes end before cbSize, which must therefore read as 0.
    const auto wf = LoadRecord<WAVEFORMATEX>(bytes, sizeof bytes);
    EXPECT_EQ(wf.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wf.nChannels, 2);
    EXPECT_EQ(wf.nSamplesPerSec, 48000u);
    EXPECT_EQ(wf.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(wf.nBlockAlign, 4);
    EXPECT_EQ(wf.wBitsPerSample, 16);
    EXPECT_EQ(wf.cbSize, 0);
    // Bytes 80 BB 00 00 make 0xBB80, which is 48000.
    EXPECT_EQ(ReadLE32(bytes + 4), 48000u);
    EXPECT_EQ(ReadLE16(bytes + 12), 4);
}

TEST(HResult, ValuesAndSenseMatchTheCallers) {
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    // Success does not mean zero: S_FALSE is 1, and failure is told by the top bit.
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_TRUE(Succeeded(VFW_S_NO_MORE_ITEMS));
    EXPECT_TRUE(Failed(E_POINTER));
    EXPECT_TRUE(Failed(VFW_E_NO_TIME_FORMAT));
}
