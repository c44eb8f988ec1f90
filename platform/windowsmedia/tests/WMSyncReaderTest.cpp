// The pieces under the Windows Media reader: the ASF header scan (protection marks and declared
// stream facts, on hostile headers too) and the synchronous reader's outputs, attributes and
// ranges.
#include <windowsmedia/ASFHeaderScan.h>
#include <windowsmedia/WMIndexer.h>
#include <windowsmedia/WMSyncReader.h>

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace windowsmedia;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Guid = std::array<std::uint8_t, 16>;

// The identifiers are held as the sixteen bytes that stand in the file, so Object and HeaderObject
// copy them out without any byte swapping.
constexpr Guid kHeader{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kStreamProperties{0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kHeaderExtension{0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kExtendedStreamProperties{0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43,
                                         0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A};
constexpr Guid kContentEncryption{0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                  0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr Guid kAdvancedContentEncryption{0x33, 0x85, 0x05, 0x43, 0x81, 0x69, 0xE6, 0x49,
                                          0x9B, 0x74, 0xAD, 0x12, 0xCB, 0x86, 0xD5, 0x8C};
// Carries no stream or protection facts. The tests use it as a wrong top-level identifier and as
// the carrier of false sizes, so that any fact found must come from the objects around it.
constexpr Guid kOther{0xAA, 0xBB, 0xCC, 0xDD, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Overwrites size bytes in place, lowest byte first, and does not grow the vector, so the caller
// must have made room up to at + size. For example, 0x8001 with size 2 is stored as 01 80.
void Put(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An object with its identifier, its size (the true one unless given) and its payload.
Bytes Object(const Guid& id, const Bytes& payload, std::optional<std::uint64_t> claimedSize = std::nullopt) {
    Bytes bytes(id.begin(), id.end());
    // Sixteen identifier bytes plus eight for the size make a 24-byte head. The resize zero-fills
    // the size slot, which is written once the payload is in place.
    bytes.resize(24);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The size counts the head as well as the payload: a 54-byte payload gives 78. A claimed size
    // changes just this field, so the bytes that follow stay where they are and the next object
    // still begins after the real payload.
    Put(bytes, 16, claimedSize.value_or(bytes.size()), 8);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The top-level header has a 30-byte head: identifier, size, then a four-byte object count and two
// reserved bytes, which stay zero here. Since the tests expect the nested objects to be found all
// the same, the scan has to walk by object sizes and not rely on that count.
Bytes HeaderObject(const Bytes& objects, std::optional<std::uint64_t> claimedSize = std::nullopt) {
    Bytes bytes(kHeader.begin(), kHeader.end());
    bytes.resize(30);
    bytes.insert(bytes.end(), objects.begin(), objects.end());
    Put(bytes, 16, claimedSize.value_or(bytes.size()), 8);
    return bytes;
}

// The flags word sits at offset 48: bit 15 marks the stream as encrypted and the low seven bits
// hold its number, so 0x8001 is encrypted stream 1 and 0x0002 is plain stream 2. A size under 50
// has no room for the word, which gives the truncated case without Put writing past the end.
Bytes StreamPropertiesPayload(std::uint16_t flags, std::size_t size = 54) {
    Bytes payload(size, 0);
    if (size >= 50)
        Put(payload, 48, flags, 2);
    return payload;
}

Bytes ExtendedStreamPropertiesPayload(std::uint16_t number, std::uint32_t bitrate,
                                      std::uint64_t timePerFrame) {
    // 64 bytes is the fixed part of the record, with no stream names or further entries after it.
    // The bitrate is at 16, following two eight-byte times; the stream number is at 48 and the
    // frame time, in 100-nanosecond units, at 52.
    Bytes payload(64, 0);
    Put(payload, 8 + 8, bitrate, 4);
    Put(payload, 48, number, 2);
    Put(payload, 52, timePerFrame, 8);
    return payload;
}

// The extension's own data size is at offset 18 of a 22-byte lead-in and is separate from the size
// in the object head, so the two can be made to disagree. 0xFFFFFFFF means "use the true size" and
// therefore cannot itself be claimed; the damaged case passes 0xFFFFFFF0 instead.
Bytes Extension(const Bytes& inner, std::uint32_t claimedDataSize = 0xFFFFFFFF) {
    Bytes payload(22, 0);
    Put(payload, 18, claimedDataSize == 0xFFFFFFFF ? inner.size() : claimedDataSize, 4);
    payload.insert(payload.end(), inner.begin(), inner.end());
    return Object(kHeaderExtension, payload);
}

// Scans bytes as a whole file, failing the test on any read outside it.
ASFHeaderFacts Scan(const Bytes& file) {
    return ScanASFHeader(
        [&file](std::uint64_t offset, void* buffer, std::size_t size) {
            EXPECT_LE(offset + size, file.size()) << "read past the end";
            // Subtracting from the file size, after checking the offset, keeps a huge offset from
            // wrapping round. EXPECT_LE records a failure but lets execution go on, so this return
            // is what keeps memcpy inside the buffer.
            if (offset > file.size() || size > file.size() - offset)
                return false;
            std::memcpy(buffer, file.data() + offset, size);
            return true;
        },
        file.size());
}

} // namespace

TEST(ASFHeaderScan, FindsProtectionAndDeclaredStreamFacts) {
    const Bytes file = HeaderObject(Concat({
        Object(kStreamProperties, StreamPropertiesPayload(0x8001)),
        Object(kStreamProperties, StreamPropertiesPayload(0x0002)),
        Extension(Object(kExtendedStreamProperties, ExtendedStreamPropertiesPayload(2, 300000, 333667))),
    }));
    // Stream 1 is marked encrypted without the file as a whole being marked, and stream 3, which
    // is not declared, counts as unprotected. Stream 2's bitrate and frame time come from the
    // object nested in the extension, so the scan must descend into it.
    const ASFHeaderFacts facts = Scan(file);
    EXPECT_FALSE(facts.protectedContent);
    EXPECT_TRUE(facts.StreamProtected(1));
    EXPECT_FALSE(facts.StreamProtected(2));
    EXPECT_FALSE(facts.StreamProtected(3));
    ASSERT_EQ(facts.streams.count(2), 1u);
    EXPECT_EQ(facts.streams.at(2).bitrate, 300000u);
    EXPECT_EQ(facts.streams.at(2).avgTimePerFrame, 333667);

    // Either encryption object, at the top level or inside the extension, marks the whole file.
    // StreamProtected then answers true even for stream 5, which no object declares.
    for (const Bytes& marked : {HeaderObject(Object(kContentEncryption, Bytes(16, 0))),
                                HeaderObject(Extension(Object(kAdvancedContentEncryption, Bytes(8, 0))))}) {
        const ASFHeaderFacts protectedFacts = Scan(marked);
        EXPECT_TRUE(protectedFacts.protectedContent);
        EXPECT_TRUE(protectedFacts.StreamProtected(5));
    }
}

// Damage ends the walk at the level where it occurs, and facts gathered earlier are kept. In the
// case running past the header, the bad object starts at 30 + 78 = 108 and claims 2^64 - 9 bytes,
// so a plain addition would wrap to 99 and look in range. Where just the extension's inner data
// size is false, the extension object's own size still holds, and the encryption object after it
// must be found.
TEST(ASFHeaderScan, DamagedHeadersYieldWhatCameBeforeTheDamage) {
    const Bytes flagged = Object(kStreamProperties, StreamPropertiesPayload(0x8001));
    const Bytes encryption = Object(kContentEncryption, Bytes(4, 0));
    struct Case {
        const char* name;
        Bytes file;
        bool encryptedStream1;
        bool protectedContent;
    } cases[] = {
        {"empty", {}, false, false},
        {"not an ASF header", Object(kOther, flagged), false, false},
        {"header larger than the file", HeaderObject(flagged, 4096), false, false},
        {"header size beyond 64 bits of room", HeaderObject(flagged, ~std::uint64_t{0}), false, false},
        {"object of size 0 ends the walk",
         HeaderObject(Concat({flagged, Object(kOther, {}, 0x0), encryption})), true, false},
        {"object claiming to run past the header",
         HeaderObject(Concat({flagged, Object(kOther, Bytes(8, 0), ~std::uint64_t{0} - 8), encryption})),
         true, false},
        {"object smaller than its own head", HeaderObject(Concat({Object(kOther, {}, 23), encryption})),
         false, false},
        {"stream properties cut short",
         HeaderObject(Object(kStreamProperties, StreamPropertiesPayload(0x8001, 40))), false, false},
        {"extension data larger than the extension",
         HeaderObject(Concat({Extension(Object(kOther, Bytes(4, 0)), 0xFFFFFFF0), encryption})), false, true},
        {"extension object running past the extension",
         HeaderObject(Extension(Object(kAdvancedContentEncryption, Bytes(4, 0), 4096))), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ASFHeaderFacts facts = Scan(c.file);
        // File-wide protection implies protection of stream 1, so the row with the oversized
        // extension data expects true here although its encryptedStream1 is false.
        EXPECT_EQ(facts.StreamProtected(1), c.encryptedStream1 || c.protectedContent);
        EXPECT_EQ(facts.protectedContent, c.protectedContent);
    }
}

namespace {

class WMSyncReaderTest : public ::testing::Test {
protected:
    mediatest::ScratchDir dir;

    // Returns the path as a string because the reader and the indexer are given strings. Files
    // land in the fixture's own directory, and GoogleTest builds a new fixture object for each
    // test.
    std::string Write(const std::string& name, const mediatest::MovieFixture& spec) {
        mediatest::WriteMovie(dir / name, spec);
        return (dir / name).string();
    }
};

// The width of 18 makes row padding visible: 18 pixels at three bytes take 54 bytes, which round
// up to 56 for four-byte alignment.
mediatest::VideoFixture SmallWmv(int frames) {
    mediatest::VideoFixture video;
    video.codec = "wmv2";
    video.width = 18;
    video.height = 14;
    video.frames = frames;
    return video;
}

} // namespace

TEST_F(WMSyncReaderTest, NothingIsAnsweredBeforeOpenOrAfterClose) {
    const std::string path = Write("clip.wmv", {"asf", SmallWmv(3), std::nullopt});
    WMSyncReader reader;
    std::uint32_t count = 0;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetOutputCount(&count), NS_E_INVALID_REQUEST);
    // Session values are compared just for being different: opening must change the value, and so
    // must closing.
    const std::uint64_t before = reader.Session();
    ASSERT_EQ(reader.Open(path, nullptr), wintypes::S_OK);
    const std::uint64_t open = reader.Session();
    EXPECT_NE(open, before);
    ASSERT_EQ(reader.GetOutputCount(&count), wintypes::S_OK);
    EXPECT_EQ(count, 1u);
    reader.Close();
    EXPECT_NE(reader.Session(), open);
    std::vector<std::uint8_t> sample;
    EXPECT_EQ(reader.GetNextSample(1, sample, nullptr), NS_E_INVALID_REQUEST);
    // A failed open has to leave the reader closed, not half open.
    EXPECT_TRUE(wintypes::Failed(reader.Open((dir / "missing.wmv").string(), nullptr)));
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(WMSyncReaderTest, ManyChannelsFoldToStereoUnlessDiscreteOutputIsOn) {
    const std::string path =
        Write("six.wma", {"asf", std::nullopt, mediatest::AudioFixture{"pcm_s16le", 48000, 6, 4800}});
    WMSyncReader reader;
    ASSERT_EQ(reader.Open(path, nullptr), wintypes::S_OK);
    WMStreamConfig config;
    ASSERT_EQ(reader.GetStream(0, &config), wintypes::S_OK);
    EXPECT_EQ(config.mediaType.wave.nChannels, 6);
    // Starts at a value that is not a valid answer, so the check for 0 proves that the call wrote
    // its result.
    std::uint32_t output = 99;
    ASSERT_EQ(reader.GetOutputNumberForStream(config.streamNumber, &output), wintypes::S_OK);
    EXPECT_EQ(output, 0u);

    // Asks for the formats afresh on each call, because the offer changes with the output
    // settings. It uses EXPECT since GoogleTest's ASSERT macros need a function returning void,
    // and this lambda returns the type.
    const auto onlyFormat = [&] {
        std::uint32_t formats = 0;
        EXPECT_EQ(reader.GetOutputFormatCount(output, &formats), wintypes::S_OK);
        EXPECT_EQ(formats, 1u);
        WMMediaType type;
        EXPECT_EQ(reader.GetOutputFormat(output, 0, &type), wintypes::S_OK);
        return type;
    };
    const WMMediaType stereo = onlyFormat();
    EXPECT_EQ(stereo.wave.wFormatTag, wintypes::WAVE_FORMAT_PCM);
    EXPECT_EQ(stereo.wave.nChannels, 2);
    EXPECT_EQ(stereo.wave.wBitsPerSample, 16);
    EXPECT_EQ(stereo.wave.nSamplesPerSec, 48000u);

    // Folded down, the whole stream comes out as 4800 stereo sample frames.
    std::vector<std::uint8_t> sample;
    std::size_t bytes = 0;
    // Ends on any failing code, not just the end of the stream; the byte total afterwards is what
    // shows that nothing was cut short. Here it is 4800 frames × 2 channels × 2 bytes = 19200.
    while (wintypes::Succeeded(reader.GetNextSample(config.streamNumber, sample, nullptr)))
        bytes += sample.size();
    EXPECT_EQ(bytes, 4800u * 2 * 2);

    EXPECT_EQ(reader.SetOutputSetting(output, "EnableDiscreteOutput", 1), wintypes::S_OK);
    EXPECT_EQ(reader.SetOutputSetting(output, "SpeakerConfig", 6), wintypes::S_OK);
    EXPECT_EQ(reader.SetOutputSetting(output, "NoSuchSetting", 1), wintypes::E_INVALIDARG);
    const WMMediaType discrete = onlyFormat();
    EXPECT_EQ(discrete.wave.wFormatTag, wintypes::WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(discrete.waveSubFormat, wintypes::WAVE_FORMAT_PCM);
    EXPECT_EQ(discrete.wave.nChannels, 6);
    // Six channels of two bytes each make one 12-byte sample frame.
    EXPECT_EQ(discrete.wave.nBlockAlign, 12);
    // Only a format on offer can be chosen.
    EXPECT_EQ(reader.SetOutputProps(output, stereo), wintypes::E_INVALIDARG);
    EXPECT_EQ(reader.SetOutputProps(output, discrete), wintypes::S_OK);

    // The first loop drained the stream, so the range is set again to return to the start. A
    // duration of 0 sets no end: the second pass delivers all 4800 × 12 = 57600 bytes.
    ASSERT_EQ(reader.SetRange(0, 0), wintypes::S_OK);
    bytes = 0;
    while (wintypes::Succeeded(reader.GetNextSample(config.streamNumber, sample, nullptr)))
        bytes += sample.size();
    EXPECT_EQ(bytes, 4800u * 6 * 2);
}

TEST_F(WMSyncReaderTest, FramesAreNumberedFromOneByTheIndex) {
    const std::string path =
        Write("clip.wmv", {"asf", SmallWmv(6), mediatest::AudioFixture{"wmav2", 44100, 2, 9000}});
    auto index = std::make_shared<WMFrameIndex>();
    ASSERT_EQ(IndexWMFile(path, *index), wintypes::S_OK);
    // The file holds audio as well, yet the index lists one stream, the video one.
    ASSERT_EQ(index->streams.size(), 1u);
    const std::uint16_t video = index->streams[0].number;
    EXPECT_EQ(index->streams[0].frameTimes.size(), 6u);
    EXPECT_EQ(index->streams[0].keyTimes.front(), index->streams[0].frameTimes.front());

    WMSyncReader reader;
    ASSERT_EQ(reader.Open(path, index), wintypes::S_OK);
    // Preset to a different type from the one expected, so the QWORD check shows that the reader
    // filled it in.
    WMAttrType type = WMAttrType::DWORD;
    std::uint64_t value = 0;
    ASSERT_EQ(reader.GetAttributeByName(video, "NumberOfFrames", &type, &value), wintypes::S_OK);
    EXPECT_EQ(type, WMAttrType::QWORD);
    EXPECT_EQ(value, 6u);
    EXPECT_TRUE(wintypes::Failed(reader.GetAttributeByName(video, "AspectRatioX", &type, &value)));

    // Frame numbers 1 to 6 are valid for this clip; 0 and 7 are the nearest values outside.
    EXPECT_EQ(reader.SetRangeByFrame(video, 0, 1), wintypes::E_INVALIDARG);
    EXPECT_EQ(reader.SetRangeByFrame(video, 7, 1), wintypes::E_INVALIDARG);

    // From frame 5 to the end: two samples of bottom-up rows padded to 56 bytes, then no more.
    ASSERT_EQ(reader.SetRangeByFrame(video, 5, 0), wintypes::S_OK);
    std::vector<std::uint8_t> sample;
    std::int64_t time = -1;
    ASSERT_EQ(reader.GetNextSample(video, sample, &time), wintypes::S_OK);
    EXPECT_EQ(sample.size(), 56u * 14);
    // Frame numbers start at 1 and the vector at 0, so frame 5 is entry 4.
    EXPECT_EQ(time, index->streams[0].frameTimes[4]);
    ASSERT_EQ(reader.GetNextSample(video, sample, &time), wintypes::S_OK);
    EXPECT_EQ(time, index->streams[0].frameTimes[5]);
    EXPECT_EQ(reader.GetNextSample(video, sample, &time), NS_E_NO_MORE_SAMPLES);
    // One stream is read at a time.
    ASSERT_EQ(reader.SetRangeByFrame(video, 2, 1), wintypes::S_OK);
    // The refused request must not use up the selected frame: the read of the video stream that
    // follows still delivers it, and the one after reports the end because the range is one frame
    // long.
    EXPECT_EQ(reader.GetNextSample(static_cast<std::uint16_t>(video + 1), sample, &time),
              NS_E_INVALID_REQUEST);
    ASSERT_EQ(reader.GetNextSample(video, sample, &time), wintypes::S_OK);
    EXPECT_EQ(reader.GetNextSample(video, sample, &time), NS_E_NO_MORE_SAMPLES);

    // Without an index there is no frame numbering.
    ASSERT_EQ(reader.Open(path, nullptr), wintypes::S_OK);
    // Opening again without closing first replaces the earlier index with none, so both the frame
    // count and frame ranges, which worked above, must now fail.
    EXPECT_TRUE(wintypes::Failed(reader.GetAttributeByName(video, "NumberOfFrames", &type, &value)));
    EXPECT_TRUE(wintypes::Failed(reader.SetRangeByFrame(video, 1, 1)));
}

TEST(ASFHeaderScan, StreamNumberZeroNamesNoStream) {
    // Stream numbers run from 1 to 127: properties that carry 0 describe nothing.
    const ASFHeaderFacts facts =
        Scan(HeaderObject(Object(kStreamProperties, StreamPropertiesPayload(0x8000))));
    // 0x8000 sets the encryption bit with stream number 0. The bit must neither create an entry
    // for stream 0 nor spread to the whole file.
    EXPECT_TRUE(facts.streams.empty());
    EXPECT_FALSE(facts.StreamProtected(0));
    EXPECT_FALSE(facts.protectedContent);
}
