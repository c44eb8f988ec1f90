/*
 * Pins the wire format of the QuickTime server protocol byte by byte, so that both ends of the
 * pipe keep agreeing on it. Requests and replies are encoded, checked at literal offsets and then
 * decoded again, because a round trip alone would miss an error made the same way in both
 * directions. The remaining tests cover refused paths, codec names, the server's command line and
 * its exit codes. The tests share no state beyond the U32At helper.
 */
#include <qtprotocol/QuickTimeServerProtocol.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace qtprotocol;

namespace {

// Assembles the value from single bytes, so the check does not depend on the host's byte order.
// Each byte is widened before its shift; a plain int shifted by 24 could run into the sign bit.
std::uint32_t U32At(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

TEST(QuickTimeServerProtocol, RequestsHaveTheirFixedSizesAndOffsets) {
    // Sizes follow from a 4-byte command and 520 bytes per path: extracting audio takes 4 + 520 +
    // 520 = 1044, extracting a frame 4 + 520 + 4 * 4 = 540.
    struct Case {
        std::int32_t command;
        std::size_t bytes;
        std::int32_t replyKind;
        std::size_t replyBytes;
    } cases[] = {
        {CommandQuit, 4, 0, 0},
        {CommandOpenMovie, 524, KindOpenClose, 8},
        {CommandCloseMovie, 524, KindOpenClose, 8},
        {CommandExtractAudio, 1044, KindAudio, 236},
        {CommandDescribeVideo, 524, KindVideo, 256},
        {CommandExtractFrame, 540, KindFrame, 16},
    };
    for (const Case& c : cases) {
        QuickTimeServerRequest request;
        request.command = c.command;
        request.moviePath = u"/m.mov";
        request.audioPath = u"/a.pcm";
        const auto bytes = EncodeRequest(request);
        ASSERT_TRUE(bytes) << c.command;
        EXPECT_EQ(bytes->size(), c.bytes) << c.command;
        // The payload excludes the command word, so a 524-byte request has a payload of 520.
        EXPECT_EQ(PayloadBytes(c.command) + 4, static_cast<int>(c.bytes));
        EXPECT_EQ(U32At(bytes->data(), 0), static_cast<std::uint32_t>(c.command));
        EXPECT_EQ(ReplyKindOf(c.command), c.replyKind);
        EXPECT_EQ(ReplyBytes(c.replyKind), c.replyBytes);
    }
    // Unknown commands give -1 because 0 is a real answer: CommandQuit has an empty payload.
    EXPECT_EQ(PayloadBytes(0), -1);
    EXPECT_EQ(PayloadBytes(9), -1);
    QuickTimeServerRequest unknown;
    unknown.command = 9;
    EXPECT_FALSE(EncodeRequest(unknown));

    QuickTimeServerRequest frame;
    frame.command = CommandExtractFrame;
    frame.moviePath = u"/x/\u00e9t\u00e9.mov";
    frame.frameIndex = -2;
    // Needs more than 16 bits, so a field cut to a short would come back as 5.
    frame.width = 0x10005;
    frame.height = 4;
    frame.alpha = 1;
    const auto bytes = EncodeRequest(frame);
    ASSERT_TRUE(bytes);
    // The path is UTF-16LE from offset 4, terminated and zero-filled to 520 bytes.
    EXPECT_EQ((*bytes)[4], '/');
    EXPECT_EQ((*bytes)[5], 0);
    // The é is the fourth character, at 4 + 2 * 3 = 10, and its low byte comes first.
    EXPECT_EQ((*bytes)[10], 0xE9);
    EXPECT_EQ((*bytes)[11], 0x00);
    // Ten characters end at offset 24; everything from there to 523 must be zero, which covers
    // both terminator and fill.
    for (std::size_t i = 4 + 2 * frame.moviePath.size(); i < 524; ++i)
        ASSERT_EQ((*bytes)[i], 0) << i;
    // A negative index travels as two's complement: -2 becomes 0xFFFFFFFE.
    EXPECT_EQ(U32At(bytes->data(), 524), 0xFFFFFFFEu);
    EXPECT_EQ(U32At(bytes->data(), 528), 0x10005u);
    EXPECT_EQ(U32At(bytes->data(), 532), 4u);
    EXPECT_EQ(U32At(bytes->data(), 536), 1u);

    // DecodeRequest takes the command separately and expects the payload alone, hence the skip of
    // 4 bytes.
    const DecodedRequest decoded = DecodeRequest(CommandExtractFrame, bytes->data() + 4);
    ASSERT_TRUE(decoded.moviePath);
    EXPECT_EQ(*decoded.moviePath, frame.moviePath);
    EXPECT_EQ(decoded.frameIndex, -2);
    EXPECT_EQ(decoded.width, 0x10005);
    EXPECT_EQ(decoded.alpha, 1);
}

TEST(QuickTimeServerProtocol, PathsThatWouldNameAnotherFileAreRefused) {
    QuickTimeServerRequest request;
    request.command = CommandOpenMovie;
    // The longest path that fits: 259 units and a terminator fill 260 units, or 520 bytes. One
    // more unit would leave no room for the terminator, and the path is refused rather than cut.
    request.moviePath = std::u16string(259, u'a');
    EXPECT_TRUE(EncodeRequest(request));
    request.moviePath = std::u16string(260, u'a');
    EXPECT_FALSE(EncodeRequest(request));
    // The explicit length keeps the embedded zero in the string. A receiver stopping at that zero
    // would open "/a" instead.
    request.moviePath = std::u16string(u"/a\0b.mov", 8);
    EXPECT_FALSE(EncodeRequest(request));
    request.command = CommandExtractAudio;
    // A valid movie path again, so that the refusal below can only come from the audio path.
    request.moviePath = u"/m.mov";
    request.audioPath = std::u16string(260, u'a');
    EXPECT_FALSE(EncodeRequest(request));

    // A field that runs to its end without a terminator is malformed.
    std::uint8_t payload[1040];
    std::memset(payload, 'a', sizeof payload);
    EXPECT_FALSE(DecodeRequest(CommandOpenMovie, payload).moviePath);
    // Clears just the second path field. It now decodes as an empty string, which is distinct from
    // the missing value that the unterminated first field still gives.
    std::memset(payload + 520, 0, 520);
    const DecodedRequest audio = DecodeRequest(CommandExtractAudio, payload);
    EXPECT_FALSE(audio.moviePath);
    ASSERT_TRUE(audio.audioPath);
    EXPECT_TRUE(audio.audioPath->empty());
}

TEST(QuickTimeServerProtocol, RepliesAreLittleEndianAtTheirOffsets) {
    QuickTimeVideoInfo video;
    video.header = {StatusSuccess, KindVideo};
    video.width = 720;
    video.height = 576;
    video.depth = 24;
    video.fieldCode = 2;
    video.horizontalSpacing = 16;
    video.verticalSpacing = 15;
    video.frameCount = 3;
    video.frameRate = 29.97002997002997;
    video.codecCode = FourCharCode("avc1");
    video.codecName = "H.264";
    const VideoReplyBytes v = EncodeVideoInfo(video);
    EXPECT_EQ(U32At(v.data(), 0), 7u);
    EXPECT_EQ(U32At(v.data(), 4), 3u);
    EXPECT_EQ(U32At(v.data(), 8), 720u);
    EXPECT_EQ(U32At(v.data(), 20), 2u);
    EXPECT_EQ(U32At(v.data(), 32), 3u);
    // Four zero bytes follow the frame count at 32, which puts the 8-byte rate at 40, a multiple
    // of its size.
    EXPECT_EQ(U32At(v.data(), 36), 0u);
    double rate = 0;
    std::memcpy(&rate, v.data() + 40, 8);
    // Exact comparison is intended: the rate's bits are carried over, with no rounding on the way.
    EXPECT_EQ(rate, video.frameRate);
    // The code's text takes 48 to 52 with its terminator, the name starts at 53 and ends with its
    // zero at 58 - 1. memcmp is needed because strcmp would stop at the first of the two zeros.
    EXPECT_EQ(std::memcmp(v.data() + 48, "avc1\0H.264\0", 11), 0);
    for (std::size_t i = 58; i < v.size(); ++i)
        ASSERT_EQ(v[i], 0) << i;
    const QuickTimeVideoInfo back = DecodeVideoInfo(v);
    EXPECT_EQ(back.frameRate, video.frameRate);
    EXPECT_EQ(back.codecCode, video.codecCode);
    EXPECT_EQ(back.codecName, "H.264");
    EXPECT_EQ(back.verticalSpacing, 15);

    QuickTimeAudioInfo audio;
    audio.header = {StatusSuccess, KindAudio};
    audio.sampleRate = 44100;
    audio.channelCount = 6;
    audio.bitsPerSample = 16;
    audio.frameCount = -5;
    audio.formatCode = FourCharCode("aac ");
    // A name longer than its field keeps 199 bytes and its terminator.
    audio.codecName = std::string(300, 'n');
    const AudioReplyBytes a = EncodeAudioInfo(audio);
    EXPECT_EQ(U32At(a.data(), 8), 44100u);
    EXPECT_EQ(U32At(a.data(), 20), 0xFFFFFFFBu);
    // The first character sits in the highest byte of the number, so the little-endian field holds
    // "aac " reversed, while the text copy at 28 reads forwards.
    EXPECT_EQ(U32At(a.data(), 24), 0x61616320u);
    EXPECT_EQ(std::memcmp(a.data() + 28, "aac \0", 5), 0);
    // The name field starts at 33: the last kept character is at 231, the terminator at 232, and
    // 233 is already past the field.
    EXPECT_EQ(a[33 + 198], 'n');
    EXPECT_EQ(a[33 + 199], 0);
    EXPECT_EQ(a[233], 0);
    const QuickTimeAudioInfo audioBack = DecodeAudioInfo(a);
    EXPECT_EQ(audioBack.codecName.size(), 199u);
    EXPECT_EQ(audioBack.frameCount, -5);

    QuickTimeFrameReply frame;
    frame.header = {StatusSuccess, KindFrame};
    frame.byteCount = 60;
    frame.inSharedBlock = true;
    const FrameReplyBytes f = EncodeFrameReply(frame);
    EXPECT_EQ(U32At(f.data(), 8), 60u);
    EXPECT_EQ(f[12], 1);
    // The flag fills one byte; the other three of its word must be zero.
    EXPECT_EQ(f[13] | f[14] | f[15], 0);
    const QuickTimeFrameReply frameBack = DecodeFrameReply(f);
    EXPECT_EQ(frameBack.byteCount, 60u);
    EXPECT_TRUE(frameBack.inSharedBlock);
}

TEST(QuickTimeServerProtocol, AudioCodecNames) {
    struct Case {
        // Four characters and the terminator. Codes shorter than four letters are padded with a
        // space, as in "aac ".
        const char code[5];
        const char* name;
    } cases[] = {
        {".mp3", "MPEG Audio Layer 3 (MP3)"},
        {"QDM2", "QDesign Music 2"},
        {"QDMC", "QDesign Music"},
        {"aac ", "AAC"},
        {"ac-3", "Dolby\xAE Digital"},
        {"alac", "Apple Lossless"},
        {"ima4", "IMA ADPCM"},
        {"lpcm", "Linear PCM"},
        {"samr", "Adaptive Multi-Rate (AMR)"},
        {"mp4a", "QuickTime Audio Codec (mp4a)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioCodecName(FourCharCode(c.code)), c.name) << c.code;
    // The sign must be the single byte 0xAE: 5 + 1 + 8 = 14. In UTF-8 it would take two bytes and
    // the size would be 15.
    EXPECT_EQ(std::string("Dolby\xAE Digital").size(), 14u);
}

TEST(QuickTimeServerProtocol, CommandLineAndExitCodes) {
    const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const auto line = ServerCommandLine(guid, guid, 5, 8, guid, kSharedBlockBytes, 4242);
    ASSERT_TRUE(line);
    const std::vector<std::string> expected{"KtMediaQTServer", guid,  guid, "5", "8", guid,
                                            "16777216",        "4242"};
    EXPECT_EQ(*line, expected);
    // kArgumentCount leaves out the program name, which is the first of the eight entries.
    EXPECT_EQ(line->size(), static_cast<std::size_t>(kArgumentCount + 1));
    // A channel name of 200 characters is refused, so the caller gets no command line at all.
    EXPECT_FALSE(ServerCommandLine(std::string(200, 'a'), guid, 5, 8, guid, kSharedBlockBytes, 4242));

    // Exit codes above 255 arrive with their low eight bits, still all different.
    const int codes[] = {ExitArgumentCount, ExitCannotOpenChannel, ExitNoParent,
                         ExitNoPipe,        ExitNoMovieSupport,    ExitCannotMapBlock};
    // The order of the array matters: the code at index i must arrive as 232 + i, giving 232 to
    // 237.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ExitStatusOf(codes[i]), 232 + i);
    EXPECT_EQ(ExitStatusOf(ExitNormal), 0);
}

} // namespace
