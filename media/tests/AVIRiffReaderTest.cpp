// The AVI RIFF walk and the stream indexes: every index form locates the same chunks, streams keep
// their chunk numbers, and damaged structures stop the walk without reading outside the file.
#include "AVITestFiles.h"
#include "TestMedia.h"

#include "avi/AVIRiffReader.h"
#include "shim/MediaPaths.h"

#include <wintypes/MediaRecords.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace kstw::media;
using namespace avitest;
using wintypes::E_FAIL;
using wintypes::E_INVALIDARG;
using wintypes::E_OUTOFMEMORY;
using wintypes::E_POINTER;
using wintypes::S_OK;

namespace {

// Five frames of odd and even sizes (so chunks need pad bytes), interleaved with PCM chunks of
// 2, 3, 1 and 4 blocks of 4 bytes.
struct SampleFile {
    std::vector<AviStreamFixture> streams{
        {"vids", "", 1, 25, 0, BitmapHeader(2, 2, 24, 0)},
        {"auds", "", 1, 48000, 4, WaveFormat(1, 2, 48000, 16, 4)},
    };
    std::vector<DataChunk> chunks;
    Bytes audio; // every audio byte in order

    SampleFile() {
        const int audioBlocks[] = {2, 3, 1, 4};
        for (int i = 0; i < 5; ++i) {
            chunks.push_back({0, "dc", Frame(i), i % 2 == 0});
            if (i < 4) {
                Bytes pcm;
                for (int b = 0; b < audioBlocks[i] * 4; ++b)
                    pcm.push_back(static_cast<std::uint8_t>(audio.size() + static_cast<std::size_t>(b)));
                Append(audio, pcm);
                chunks.push_back({1, "wb", pcm});
            }
        }
    }
    static Bytes Frame(int i) {
        return Bytes(static_cast<std::size_t>(7 + i), static_cast<std::uint8_t>(0xA0 + i));
    }
};

class AVIRiffReaderTest : public ::testing::Test {
protected:
    std::wstring Write(const Bytes& bytes, const std::string& name = "clip.avi") {
        const auto path = dir_ / name;
        mediatest::WriteBytes(path, bytes);
        return shim::WidePath(path);
    }
    mediatest::ScratchDir dir_;
};

Bytes ReadFrame(AVIRiffReader& riff, int frame) {
    Bytes out(64);
    std::uint64_t got = 0;
    EXPECT_EQ(riff.ReadVideoFrame(frame, out.data(), out.size(), got), S_OK) << frame;
    out.resize(static_cast<std::size_t>(got));
    return out;
}

} // namespace

TEST_F(AVIRiffReaderTest, EveryIndexFormLocatesTheSameChunks) {
    const SampleFile sample;
    const struct {
        const char* name;
        IndexKind kind;
        int standardIndexes;
    } forms[] = {
        {"idx1 absolute", IndexKind::Idx1Absolute, 1},
        {"idx1 from movi", IndexKind::Idx1Relative, 1},
        {"OpenDML, one ix", IndexKind::OpenDML, 1},
        {"OpenDML, three ix", IndexKind::OpenDML, 3},
        {"index of chunks in strl", IndexKind::ChunksInStrl, 1},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        AVIRiffReader riff;
        ASSERT_EQ(
            riff.Open(Write(BuildAvi(sample.streams, sample.chunks, form.kind, form.standardIndexes).bytes)),
            S_OK);
        EXPECT_EQ(riff.VideoPositionCount(), 5u);
        EXPECT_EQ(riff.AudioPositionCount(), 10u);
        // Backwards as well, so that standard indexes are reloaded.
        for (int f : {0, 1, 2, 3, 4, 2, 0}) {
            EXPECT_EQ(ReadFrame(riff, f), SampleFile::Frame(f)) << f;
            EXPECT_EQ(riff.VideoFrameSize(f), SampleFile::Frame(f).size());
        }
        // Block ranges that start and end inside chunks.
        for (const auto& [start, count] :
             std::vector<std::pair<int, int>>{{0, 10}, {1, 3}, {4, 5}, {9, 1}, {5, 1}}) {
            Bytes out(static_cast<std::size_t>(count) * 4);
            std::uint64_t got = 0;
            ASSERT_EQ(riff.ReadAudio(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(count),
                                     out.data(), out.size(), got),
                      S_OK);
            EXPECT_EQ(got, out.size());
            EXPECT_EQ(out,
                      Bytes(sample.audio.begin() + start * 4, sample.audio.begin() + (start + count) * 4))
                << start << "+" << count;
        }
        AVIChunkLocation location;
        EXPECT_EQ(riff.LocateVideoFrame(5, location), E_INVALIDARG);
        EXPECT_EQ(riff.LocateVideoFrame(-1, location), E_INVALIDARG);
    }
}

TEST_F(AVIRiffReaderTest, ReadContractsOfFramesAndBlocks) {
    const SampleFile sample;
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(BuildAvi(sample.streams, sample.chunks).bytes)), S_OK);

    Bytes small(8, 0xEE);
    std::uint64_t got = 99;
    EXPECT_EQ(riff.ReadVideoFrame(4, small.data(), small.size(), got), E_POINTER); // an 11-byte chunk
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(small, Bytes(8, 0xEE));
    EXPECT_EQ(riff.ReadAudio(0, 3, small.data(), small.size(), got), E_OUTOFMEMORY);
    Bytes big(64);
    EXPECT_EQ(riff.ReadAudio(8, 3, big.data(), big.size(), got), E_INVALIDARG); // beyond the last block
    EXPECT_EQ(riff.VideoFrameSize(9), 0u);

    std::vector<std::uint8_t> format;
    std::uint32_t suggested = 0;
    EXPECT_EQ(riff.VideoFormat(format, suggested), S_OK);
    EXPECT_EQ(format.size(), 40u);
    EXPECT_EQ(riff.AudioFormat(format, suggested), S_OK);
    EXPECT_EQ(format.size(), 18u); // a 16-byte PCM format is widened with cbSize 0
    EXPECT_EQ(format[16] | format[17] << 8, 0);

    riff.Close();
    EXPECT_FALSE(riff.IsOpen());
    EXPECT_EQ(riff.ReadVideoFrame(0, big.data(), big.size(), got), E_FAIL);
    EXPECT_EQ(riff.ReadAudio(0, 1, big.data(), big.size(), got), E_FAIL);
}

TEST_F(AVIRiffReaderTest, StreamsKeepTheirChunkNumbers) {
    // The second video stream is skipped but still counts: the audio's chunks are '02wb'.
    const std::vector<AviStreamFixture> streams{
        {"vids", "", 1, 25, 0, BitmapHeader(2, 2, 24, 0)},
        {"vids", "", 1, 30, 0, BitmapHeader(4, 4, 24, 0)},
        {"auds", "", 1, 8000, 1, WaveFormat(1, 1, 8000, 8, 1)},
    };
    const std::vector<DataChunk> chunks{
        {1, "dc", Bytes(5, 0x11)}, {0, "dc", Bytes(3, 0x22)}, {2, "wb", Bytes{1, 2, 3}},
        {1, "dc", Bytes(5, 0x33)}, {0, "dc", Bytes(3, 0x44)},
    };
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(BuildAvi(streams, chunks).bytes)), S_OK);
    EXPECT_EQ(riff.Video()->streamNumber, 0);
    EXPECT_EQ(riff.Video()->Rate(), 25u);
    EXPECT_EQ(riff.Audio()->streamNumber, 2);
    EXPECT_EQ(riff.VideoPositionCount(), 2u);
    EXPECT_EQ(riff.AudioPositionCount(), 3u);
    EXPECT_EQ(ReadFrame(riff, 1), Bytes(3, 0x44));
    Bytes out(3);
    std::uint64_t got = 0;
    ASSERT_EQ(riff.ReadAudio(0, 3, out.data(), out.size(), got), S_OK);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST_F(AVIRiffReaderTest, AnIdx1BeforeTheStreamHeadersStillServesThem) {
    const SampleFile sample;
    Bytes file = BuildAvi(sample.streams, sample.chunks, IndexKind::Idx1Absolute).bytes;
    // Move idx1 in front of hdrl, keeping its absolute offsets right for the new layout.
    const std::size_t idx1 = Find(file, "idx1");
    const Bytes index(file.begin() + static_cast<std::ptrdiff_t>(idx1), file.end());
    file.resize(idx1);
    Bytes moved(file.begin(), file.begin() + 12);
    Append(moved, index);
    moved.insert(moved.end(), file.begin() + 12, file.end());
    for (std::size_t e = 0; e + 16 <= index.size() - 8; e += 16) {
        const std::size_t at = 12 + 8 + e + 8;
        Patch32(moved, at, Get32(moved, at) + static_cast<std::uint32_t>(index.size()));
    }
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(moved)), S_OK);
    EXPECT_EQ(ReadFrame(riff, 3), SampleFile::Frame(3));
}

TEST_F(AVIRiffReaderTest, AudioOnlyFilesAreIndexedByIdx1) {
    const std::vector<AviStreamFixture> streams{{"auds", "", 1, 8000, 2, WaveFormat(1, 1, 8000, 16, 2)}};
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(BuildAvi(streams, {{0, "wb", Bytes(8, 7)}}).bytes)), S_OK);
    EXPECT_FALSE(riff.HasVideo());
    EXPECT_EQ(riff.AudioPositionCount(), 4u);
}

TEST_F(AVIRiffReaderTest, FilesThatAreNotUsableAVIAreRefused) {
    const SampleFile sample;
    const Bytes good = BuildAvi(sample.streams, sample.chunks).bytes;
    Bytes wave = good;
    Patch32(wave, 8, Code("WAVE"));
    Bytes rifx = good;
    Patch32(rifx, 0, Code("RIFX"));
    // Streams of no kind the reader keeps.
    const Bytes text = BuildAvi({{"txts", "", 1, 25, 0, Bytes(4, 0)}}, {{0, "tx", Bytes(4, 1)}}).bytes;
    // A stream header larger than the 64-byte record: the stream is skipped.
    Bytes longHeader = BuildAvi({sample.streams[0]}, {{0, "dc", Bytes(4, 1)}}).bytes;
    Patch32(longHeader, Find(longHeader, "strh") + 4, 60);

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7)},
        {"RIFF WAVE", wave},
        {"RIFX", rifx},
        {"no video or audio stream", text},
        {"stream header of 68 bytes", longHeader},
        {"headers only, cut inside hdrl", Bytes(good.begin(), good.begin() + 100)},
    };
    for (const auto& c : cases) {
        AVIRiffReader riff;
        EXPECT_EQ(riff.Open(Write(c.bytes)), E_INVALIDARG) << c.name;
        EXPECT_FALSE(riff.IsOpen());
    }
    AVIRiffReader riff;
    EXPECT_EQ(riff.Open(Write(good) + L".missing"), E_INVALIDARG);
    EXPECT_EQ(riff.Open(shim::WidePath(dir_.Path())), E_INVALIDARG); // a folder
}

TEST_F(AVIRiffReaderTest, DamagedChunksStopTheWalkInsideTheirParent) {
    const SampleFile sample;
    const Bytes good = BuildAvi(sample.streams, sample.chunks).bytes;

    // 'avih' claims nearly 4 GB: size + 8 would wrap in 32 bits. The walk of hdrl stops there, so
    // no stream is found.
    Bytes hugeAvih = good;
    Patch32(hugeAvih, Find(hugeAvih, "avih") + 4, 0xFFFFFFFFu);
    // The first strl list runs past hdrl: the walk of hdrl stops, so neither stream is read.
    Bytes longStrl = good;
    Patch32(longStrl, Find(longStrl, "LIST", 1) + 4, 0xFFFFFFF0u);
    // A LIST too short to hold its type ends the walk of hdrl.
    Bytes shortList = good;
    Patch32(shortList, Find(shortList, "LIST", 1) + 4, 2);
    for (const Bytes* bytes : {&hugeAvih, &longStrl, &shortList}) {
        AVIRiffReader riff;
        EXPECT_EQ(riff.Open(Write(*bytes)), E_INVALIDARG);
    }

    // The RIFF size beyond the file and 'movi' cut short (an interrupted capture): the streams are
    // there, the idx1 that was cut off is not, and the whole chunks before the cut are indexed from
    // the 'movi' list. The last frame (11 bytes) lost its final bytes and is not indexed.
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(Find(good, "idx1") - 4));
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(truncated)), S_OK);
    EXPECT_EQ(riff.VideoPositionCount(), 4u);
    EXPECT_EQ(riff.AudioPositionCount(), 10u);
    EXPECT_EQ(riff.Movi().offset, BuildAvi(sample.streams, sample.chunks).movi);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(ReadFrame(riff, f), SampleFile::Frame(f)) << f;
    AVIChunkLocation location;
    EXPECT_EQ(riff.LocateVideoFrame(4, location), E_INVALIDARG);

    // A strf of several GB is not read: the format stays empty.
    Bytes hugeFormat = good;
    Patch32(hugeFormat, Find(hugeFormat, "strf") + 4, 0x7FFFFFF0u);
    ASSERT_EQ(riff.Open(Write(hugeFormat)), S_OK); // the audio stream is whole
    std::vector<std::uint8_t> format;
    std::uint32_t suggested = 0;
    EXPECT_FALSE(riff.HasVideo() && riff.VideoFormat(format, suggested) == S_OK);
}

TEST_F(AVIRiffReaderTest, IndexEntriesThatPointOutsideTheFileAreNotRead) {
    const SampleFile sample;
    AviLayout layout = BuildAvi(sample.streams, sample.chunks);
    // Entries in file order: frame 0, audio 0, frame 1, audio 1, frame 2, ...
    const std::size_t idx1 = Find(layout.bytes, "idx1") + 8;
    Patch32(layout.bytes, idx1 + 2 * 16 + 8, 0xFFFFFF00u);  // frame 1: offset beyond the file
    Patch32(layout.bytes, idx1 + 4 * 16 + 12, 0xFFFFFFF0u); // frame 2: a size with bit 31 set
    Patch32(layout.bytes, idx1 + 3 * 16 + 12, 0x7FFFFFFFu); // audio 1: a chunk of 2 GB
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(layout.bytes)), S_OK);
    Bytes out(64);
    std::uint64_t got = 0;
    EXPECT_EQ(riff.ReadVideoFrame(1, out.data(), out.size(), got), E_FAIL);
    EXPECT_EQ(riff.ReadVideoFrame(2, out.data(), 0xFFFFFFFFu, got), E_FAIL);
    EXPECT_EQ(ReadFrame(riff, 3), SampleFile::Frame(3));
    // The long audio chunk counts its blocks, but only the ones inside the file can be read.
    EXPECT_GT(riff.AudioPositionCount(), 0x1000000u);
    EXPECT_EQ(riff.ReadAudio(0, 2, out.data(), out.size(), got), S_OK);
    EXPECT_EQ(riff.ReadAudio(0x1000000, 1, out.data(), out.size(), got), E_FAIL);

    // An index whose first entry of a stream names no chunk of that stream is damaged as a whole:
    // the stream is indexed from the 'movi' list instead.
    AviLayout damaged = BuildAvi(sample.streams, sample.chunks);
    Patch32(damaged.bytes, Find(damaged.bytes, "idx1") + 8 + 1 * 16 + 8, 0x40u); // audio 0 elsewhere
    ASSERT_EQ(riff.Open(Write(damaged.bytes)), S_OK);
    EXPECT_EQ(riff.AudioPositionCount(), 10u);
    Bytes all(40);
    ASSERT_EQ(riff.ReadAudio(0, 10, all.data(), all.size(), got), S_OK);
    EXPECT_EQ(all, sample.audio);
    EXPECT_EQ(ReadFrame(riff, 4), SampleFile::Frame(4));
}

TEST_F(AVIRiffReaderTest, FilesWithoutAnIndexAreIndexedFromTheirChunks) {
    // No idx1 and no OpenDML index: every chunk of 'movi' (inside 'rec ' lists too) is found.
    const SampleFile sample;
    for (bool records : {false, true}) {
        SCOPED_TRACE(records);
        AviLayout layout = BuildAvi(sample.streams, sample.chunks, IndexKind::None);
        if (records) {
            // Wrap the first two chunks (frame 0 and audio 0) in a 'rec ' list.
            const std::size_t first = layout.movi + 12;
            const std::size_t span = (8 + 7) + 1 + (8 + 8);
            Bytes rec = {'L', 'I', 'S', 'T'};
            Put32(rec, static_cast<std::uint32_t>(4 + span));
            Append(rec, Bytes{'r', 'e', 'c', ' '});
            layout.bytes.insert(layout.bytes.begin() + static_cast<std::ptrdiff_t>(first), rec.begin(),
                                rec.end());
            Patch32(layout.bytes, layout.movi + 4,
                    wintypes::ReadLE32(layout.bytes.data() + layout.movi + 4) + 12);
            Patch32(layout.bytes, 4, wintypes::ReadLE32(layout.bytes.data() + 4) + 12);
        }
        AVIRiffReader riff;
        ASSERT_EQ(riff.Open(Write(layout.bytes)), S_OK);
        ASSERT_EQ(riff.VideoPositionCount(), 5u);
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(ReadFrame(riff, f), SampleFile::Frame(f)) << f;
        ASSERT_EQ(riff.AudioPositionCount(), 10u);
        Bytes all(40);
        std::uint64_t got = 0;
        ASSERT_EQ(riff.ReadAudio(0, 10, all.data(), all.size(), got), S_OK);
        EXPECT_EQ(all, sample.audio);
    }
}

TEST_F(AVIRiffReaderTest, DamagedOpenDMLIndexesAreRefusedOrClamped) {
    const SampleFile sample;
    const AviLayout good = BuildAvi(sample.streams, sample.chunks, IndexKind::OpenDML, 2);
    const std::size_t videoIndx = Find(good.bytes, "indx") + 8;
    const std::size_t videoIx = Find(good.bytes, "ix00");

    const auto open = [&](const Bytes& bytes, AVIRiffReader& riff) {
        ASSERT_EQ(riff.Open(Write(bytes)), S_OK);
    };
    AVIChunkLocation location;
    {
        // nEntriesInUse far beyond what the chunk holds: clamped to the two entries there.
        Bytes b = good.bytes;
        Patch32(b, videoIndx + 4, 0x10000000u);
        AVIRiffReader riff;
        open(b, riff);
        EXPECT_EQ(riff.VideoPositionCount(), 5u);
        EXPECT_EQ(ReadFrame(riff, 4), SampleFile::Frame(4));
    }
    {
        // A super index whose entries are not four longs is ignored; idx1 is absent, so the stream
        // is indexed from the chunks of 'movi'.
        Bytes b = good.bytes;
        b[videoIndx] = 3;
        AVIRiffReader riff;
        open(b, riff);
        EXPECT_EQ(riff.VideoPositionCount(), 5u);
        EXPECT_EQ(ReadFrame(riff, 4), SampleFile::Frame(4));
        EXPECT_EQ(riff.AudioPositionCount(), 10u);
    }
    {
        // An index type other than 0 or 1 is ignored (and the chunks are found without it).
        Bytes b = good.bytes;
        b[videoIndx + 3] = 0x80;
        AVIRiffReader riff;
        open(b, riff);
        EXPECT_EQ(riff.VideoPositionCount(), 5u);
    }
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } damagedIx[] = {
        {"not named ix00", videoIx, Code("ix01")},
        {"an index of indexes", videoIx + 8, 0x00000002u},
        {"three longs per entry", videoIx + 8, 0x01000003u},
        {"super entry beyond the file", videoIndx + 24, 0xFFFFFFF0u},
    };
    for (const auto& c : damagedIx) {
        Bytes b = good.bytes;
        Patch32(b, c.at, c.value);
        AVIRiffReader riff;
        open(b, riff);
        EXPECT_EQ(riff.LocateVideoFrame(0, location), E_FAIL) << c.name;
        EXPECT_EQ(ReadFrame(riff, 4), SampleFile::Frame(4)) << c.name; // the second ix is whole
    }
    {
        // More entries claimed than the ix chunk holds: the entries that are there are read, the
        // positions the super entry promises beyond them fail.
        Bytes b = good.bytes;
        Patch32(b, videoIx + 12, 1000);
        Patch32(b, videoIndx + 24 + 12, 4); // duration 4 instead of 3
        AVIRiffReader riff;
        open(b, riff);
        EXPECT_EQ(riff.VideoPositionCount(), 6u);
        EXPECT_EQ(ReadFrame(riff, 2), SampleFile::Frame(2));
        EXPECT_EQ(riff.LocateVideoFrame(3, location), E_FAIL);
        EXPECT_EQ(ReadFrame(riff, 5), SampleFile::Frame(4));
    }
    {
        // A base offset that wraps around when the entry's offset is added.
        Bytes b = good.bytes;
        Patch32(b, videoIx + 20, 0xFFFFFFFFu);
        Patch32(b, videoIx + 24, 0xFFFFFFFFu);
        AVIRiffReader riff;
        open(b, riff);
        Bytes out(64);
        std::uint64_t got = 0;
        EXPECT_EQ(riff.ReadVideoFrame(0, out.data(), out.size(), got), E_FAIL);
    }
}

TEST_F(AVIRiffReaderTest, AnAudioIndexBeforeTheFormatWaitsForTheBlockSize) {
    const SampleFile sample;
    Bytes b = BuildAvi(sample.streams, sample.chunks, IndexKind::ChunksInStrl).bytes;
    // Swap the audio strl's 'strf' and 'indx' chunks.
    const std::size_t strf = Find(b, "strf", 1);
    const std::size_t indx = Find(b, "indx", 1);
    const Bytes formatChunk(b.begin() + static_cast<std::ptrdiff_t>(strf),
                            b.begin() + static_cast<std::ptrdiff_t>(indx));
    const std::size_t indxEnd = indx + 8 + Get32(b, indx + 4);
    Bytes swapped(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(strf));
    swapped.insert(swapped.end(), b.begin() + static_cast<std::ptrdiff_t>(indx),
                   b.begin() + static_cast<std::ptrdiff_t>(indxEnd));
    Append(swapped, formatChunk);
    swapped.insert(swapped.end(), b.begin() + static_cast<std::ptrdiff_t>(indxEnd), b.end());
    AVIRiffReader riff;
    ASSERT_EQ(riff.Open(Write(swapped)), S_OK);
    EXPECT_EQ(riff.AudioPositionCount(), 10u);

    // With no format at all the audio index cannot be counted: the stream has no blocks.
    Bytes noFormat = swapped;
    Patch32(noFormat, Find(noFormat, "strf", 1), Code("JUNK"));
    ASSERT_EQ(riff.Open(Write(noFormat)), S_OK);
    EXPECT_EQ(riff.AudioPositionCount(), 0u);
    EXPECT_EQ(riff.VideoPositionCount(), 5u);
}

namespace {

// The read calls this process has made so far (each pread counts one).
std::uint64_t ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    ADD_FAILURE() << "no read count in /proc/self/io";
    return 0;
}

// The read calls made by work, less those the count itself makes.
template <typename Work> std::uint64_t ReadsDuring(Work&& work) {
    const std::uint64_t a = ReadCalls();
    const std::uint64_t b = ReadCalls();
    work();
    return ReadCalls() - b - (b - a);
}

} // namespace

TEST_F(AVIRiffReaderTest, EachStandardIndexIsReadOnce) {
    const SampleFile sample;
    const AviLayout good = BuildAvi(sample.streams, sample.chunks, IndexKind::OpenDML, 2);
    const std::size_t superEntries = Find(good.bytes, "indx") + 8 + 24;
    const std::size_t firstIx = Find(good.bytes, "ix00");
    AVIChunkLocation location;
    {
        // The shape of a fuzzer's find: a super entry of 3,000,000 positions whose chunk is no
        // index. A walk back to the last frame that is not empty steps through all of them (as the
        // decoders' dropped-frame rule once did); each step read the chunk's header again.
        Bytes b = good.bytes;
        Patch32(b, firstIx, Code("ix01"));
        Patch32(b, superEntries + 12, 3000000);
        AVIRiffReader riff;
        ASSERT_EQ(riff.Open(Write(b)), S_OK);
        ASSERT_EQ(riff.VideoPositionCount(), 3000002u);
        int frame = 2999999;
        EXPECT_EQ(ReadsDuring([&] {
                      while (frame > 0 && riff.VideoFrameSize(frame) == 0)
                          --frame;
                  }),
                  1u);
        EXPECT_EQ(frame, 0);
        EXPECT_EQ(ReadFrame(riff, 3000001), SampleFile::Frame(4));
    }
    {
        // Lookups that alternate between two standard indexes.
        AVIRiffReader riff;
        ASSERT_EQ(riff.Open(Write(good.bytes)), S_OK);
        bool found = true;
        // Header and entries of each.
        EXPECT_EQ(ReadsDuring([&] {
                      for (int i = 0; i < 1000; ++i)
                          found = found && riff.LocateVideoFrame(0, location) == S_OK &&
                                  riff.LocateVideoFrame(4, location) == S_OK;
                  }),
                  4u);
        EXPECT_TRUE(found);
        EXPECT_EQ(ReadFrame(riff, 0), SampleFile::Frame(0));
        EXPECT_EQ(ReadFrame(riff, 4), SampleFile::Frame(4));
    }
    {
        // Two super entries naming one chunk: its bytes serve the first only, so that a file
        // cannot make its index kept many times over.
        Bytes b = good.bytes;
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(superEntries), 8,
                    b.begin() + static_cast<std::ptrdiff_t>(superEntries + 16));
        AVIRiffReader riff;
        ASSERT_EQ(riff.Open(Write(b)), S_OK);
        EXPECT_EQ(ReadFrame(riff, 2), SampleFile::Frame(2));
        EXPECT_EQ(riff.LocateVideoFrame(3, location), E_FAIL);
    }
}
