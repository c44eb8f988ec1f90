#include <media/KtMedia.h>

#include "core/StreamBase.h"
#include "shim/MediaPaths.h"
#include "wav/WAVFile.h"

#include "TestMedia.h"
#include "WidePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kstw::media;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutLE(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A chunk with its data; size is what the header claims when it is given.
Bytes Chunk(const char* id, const Bytes& data, std::optional<std::uint32_t> size = std::nullopt) {
    Bytes out(id, id + 4);
    PutLE(out, size.value_or(static_cast<std::uint32_t>(data.size())), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

struct Format {
    std::uint16_t tag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    std::optional<std::uint16_t> blockAlign = std::nullopt; // channels x bits / 8 when not given
    std::size_t size = 16; // bytes of the 'fmt ' data (cbSize and the rest are 0)
};

Bytes Fmt(const Format& f) {
    Bytes data;
    const std::uint16_t align = f.blockAlign.value_or(static_cast<std::uint16_t>(f.channels * (f.bits / 8)));
    PutLE(data, f.tag, 2);
    PutLE(data, f.channels, 2);
    PutLE(data, f.rate, 4);
    PutLE(data, static_cast<std::uint64_t>(f.rate) * align, 4);
    PutLE(data, align, 2);
    PutLE(data, f.bits, 2);
    data.resize(f.size, 0);
    return Chunk("fmt ", data);
}

// Sample bytes 0, 1, 2, ... (mod 251, so that no frame repeats its neighbour).
Bytes Samples(std::size_t bytes) {
    Bytes data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<std::uint8_t>(i % 251);
    return data;
}

Bytes Riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> size = std::nullopt,
           const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out{'R', 'I', 'F', 'F'};
    PutLE(out, size.value_or(static_cast<std::uint32_t>(body.size())), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

using mediatest::Wide;

// A WAVFile opened on bytes written to a scratch file.
struct OpenedWav {
    OpenedWav(const mediatest::ScratchDir& dir, const Bytes& bytes, const char* name = "t.wav")
        : file(Wide(dir / name)) {
        mediatest::WriteBytes(dir / name, bytes);
        file.Open();
    }
    std::shared_ptr<KtAbstractAudioStream> Audio() const {
        return std::dynamic_pointer_cast<KtAbstractAudioStream>(file.FindStream(StreamAudio));
    }
    WAVFile file;
};

Bytes Read(KtAbstractAudioStream& audio, std::int64_t start, int count, int* result) {
    Bytes buffer(static_cast<std::size_t>(count) * audio.BitsPerSample() / 8 * audio.ChannelCount());
    int read = -1;
    *result = audio.GetSamples(start, count, buffer.data(), static_cast<int>(buffer.size()), &read);
    if (*result == kMediaOk) {
        EXPECT_EQ(read, count);
    }
    return buffer;
}

} // namespace

TEST(WAVFile, ReadsAWrittenFileThroughTheEntryPoints) {
    mediatest::ScratchDir dir;
    mediatest::WriteWav(dir / "tone.WAV", 44100, 2, 4410);
    KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(KtMediaFileCreate(Wide(dir / "tone.WAV").c_str(), &file), kMediaOk);
    ASSERT_EQ(file->Type(), FileTypeWAV);
    file->Open();
    ASSERT_EQ(file->Status(), kMediaOk);
    ASSERT_EQ(file->Streams().size(), 1u);
    EXPECT_EQ(file->FindStream(StreamVideo), nullptr);
    auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(file->FindStream(StreamAudio));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->SampleRate(), 44100u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    EXPECT_EQ(audio->SampleCount(), 4410u);
    EXPECT_EQ(audio->DurationTimeCode(), "00:00:00.100");
    EXPECT_EQ(audio->Codec(), AudioPCM);
    ASSERT_NE(audio->CodecInfo(), nullptr);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Uncompressed PCM");
    EXPECT_EQ(audio->CodecInfo()->BitRate(), 0.0);

    // A range in the middle and the very last frame, checked against the pattern that was written.
    for (const auto& [start, count] : {std::pair<std::int64_t, int>{1000, 300}, {4409, 1}}) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(count) * 2);
        int read = 0;
        ASSERT_EQ(audio->GetSamples(start, count, reinterpret_cast<std::uint8_t*>(samples.data()), count * 4,
                                    &read),
                  kMediaOk);
        EXPECT_EQ(read, count);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(samples[static_cast<std::size_t>(i) * 2 + c],
                          mediatest::PatternSample(start + i, c))
                    << "frame " << start + i << " channel " << c;
    }

    // A stream kept past the reader answers "not open" instead of touching a released file.
    EXPECT_EQ(KtMediaFileRelease(file), kMediaOk);
    std::uint8_t buffer[4];
    EXPECT_EQ(audio->GetSamples(0, 1, buffer, 4, nullptr), kMediaNotOpen);
}

// What common tools write for more than 16 bits or more than two channels is the extensible
// format. With integer PCM samples it reads as plain PCM: the same bytes from the same 'data'
// chunk; other sample kinds in that form stay unsupported, not unopenable.
TEST(WAVFile, ExtensibleFilesOfCommonToolsAreRead) {
    mediatest::ScratchDir dir;
    const struct {
        const char* name;
        mediatest::AudioFixture audio;
        int bits;
    } cases[] = {
        {"24-bit mono.wav", {"pcm_s24le", 44100, 1, 441}, 24},
        {"24-bit stereo.wav", {"pcm_s24le", 48000, 2, 480}, 24},
        {"32-bit stereo.wav", {"pcm_s32le", 48000, 2, 480}, 32},
        {"16-bit three channels.wav", {"pcm_s16le", 48000, 3, 480}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, {"wav", std::nullopt, c.audio});
        const Bytes bytes = mediatest::ReadBytes(dir / c.name);
        ASSERT_GT(bytes.size(), 22u);
        ASSERT_EQ(bytes[20] | bytes[21] << 8, 0xFFFE) << "the tag of the 'fmt ' chunk";
        const auto data = std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
        ASSERT_NE(data, bytes.end());

        KtAbstractMediaFile* file = nullptr;
        ASSERT_EQ(KtMediaFileCreate(Wide(dir / c.name).c_str(), &file), kMediaOk);
        file->Open();
        ASSERT_EQ(file->Status(), kMediaOk);
        const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(file->FindStream(StreamAudio));
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->ChannelCount(), c.audio.channels);
        EXPECT_EQ(audio->BitsPerSample(), c.bits);
        EXPECT_EQ(audio->SampleRate(), static_cast<std::uint32_t>(c.audio.sampleRate));
        EXPECT_EQ(audio->SampleCount(), static_cast<std::uint64_t>(c.audio.samples));
        int result = -1;
        const Bytes all = Read(*audio, 0, static_cast<int>(audio->SampleCount()), &result);
        ASSERT_EQ(result, kMediaOk);
        EXPECT_TRUE(std::equal(all.begin(), all.end(), data + 8));
        KtMediaFileRelease(file);
    }

    // The extensible form with float samples, or with a sub-format that is no known one.
    mediatest::WriteMovie(dir / "float.wav",
                          {"wav", std::nullopt, mediatest::AudioFixture{"pcm_f32le", 48000, 2, 480}});
    const Bytes sound = Chunk("data", Samples(400));
    Format extensible{.tag = 0xFFFE, .bits = 24, .size = 40};
    Bytes unknownSubFormat = Riff({Fmt(extensible), sound});
    unknownSubFormat[36] = 22; // the extra size is right, the sub-format GUID all zeros
    for (const auto& [name, file] :
         {std::pair<const char*, Bytes>{"float", mediatest::ReadBytes(dir / "float.wav")},
          {"unknown sub-format", unknownSubFormat}}) {
        SCOPED_TRACE(name);
        OpenedWav wav(dir, file);
        EXPECT_EQ(wav.file.Status(), kMediaUnsupported);
        EXPECT_TRUE(wav.file.Streams().empty());
    }
    // An extensible 'fmt ' too short for its tail is a broken header.
    OpenedWav cut(dir, Riff({Fmt({.tag = 0xFFFE, .size = 18}), sound}));
    EXPECT_EQ(cut.file.Status(), kMediaCannotOpen);
}

TEST(WAVFile, LifeCycle) {
    mediatest::ScratchDir dir;
    OpenedWav wav(dir, Riff({Fmt({}), Chunk("data", Samples(400))}));
    ASSERT_EQ(wav.file.Status(), kMediaOk);
    const auto first = wav.Audio();
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(wav.file.Wake(), kMediaNotSleeping);
    EXPECT_EQ(wav.file.Status(), kMediaOk);
    EXPECT_EQ(wav.Audio(), first);

    wav.file.Sleep();
    wav.file.Sleep();
    EXPECT_EQ(wav.file.Status(), kMediaClosed);
    EXPECT_TRUE(wav.file.Streams().empty());
    std::uint8_t buffer[8];
    EXPECT_EQ(first->GetSamples(0, 1, buffer, 8, nullptr), kMediaNotOpen);
    EXPECT_EQ(wav.file.Wake(), kMediaOk);
    EXPECT_EQ(wav.file.Status(), kMediaOk);
    ASSERT_EQ(wav.file.Streams().size(), 1u);
    EXPECT_EQ(wav.Audio()->GetSamples(0, 2, buffer, 8, nullptr), kMediaOk);
    EXPECT_EQ(first->GetSamples(0, 1, buffer, 8, nullptr), kMediaNotOpen);

    // Open again on an open reader: one fresh stream; Close drops it.
    const auto second = wav.Audio();
    wav.file.Open();
    ASSERT_EQ(wav.file.Streams().size(), 1u);
    EXPECT_NE(wav.Audio(), second);
    EXPECT_EQ(second->GetSamples(0, 1, buffer, 8, nullptr), kMediaNotOpen);
    wav.file.Close();
    EXPECT_EQ(wav.file.Status(), kMediaClosed);
    EXPECT_TRUE(wav.file.Streams().empty());
}

TEST(WAVFile, AcceptedHeaderLayouts) {
    mediatest::ScratchDir dir;
    const Bytes data8 = Samples(401); // odd: a pad byte follows
    struct Case {
        const char* name;
        Bytes file;
        int channels;
        int bits;
        std::uint64_t sampleCount;
        // Offset of the first sample byte in the file.
        std::size_t dataAt;
    } cases[] = {
        {"plain", Riff({Fmt({}), Chunk("data", Samples(400))}), 2, 16, 100, 44},
        {"data before fmt", Riff({Chunk("data", Samples(400)), Fmt({})}), 2, 16, 100, 20},
        {"fmt of 18 bytes", Riff({Fmt({.size = 18}), Chunk("data", Samples(400))}), 2, 16, 100, 46},
        {"fmt of 40 bytes", Riff({Fmt({.size = 40}), Chunk("data", Samples(400))}), 2, 16, 100, 68},
        // An odd-sized chunk before 'data' is skipped together with its pad byte.
        {"odd chunk first",
         Riff({Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'}), Fmt({}), Chunk("data", Samples(400))}), 2, 16,
         100, 58},
        {"8-bit mono, odd size", Riff({Fmt({.channels = 1, .bits = 8}), Chunk("data", data8)}), 1, 8, 401,
         44},
        // 400 bytes of 6-byte frames: the last partial frame is not part of the stream.
        {"24-bit stereo", Riff({Fmt({.channels = 2, .bits = 24}), Chunk("data", Samples(400))}), 2, 24, 66,
         44},
        // An odd 'fmt ' size whose pad byte keeps 'data' on an even offset.
        {"fmt of 17 bytes", Riff({Fmt({.size = 17}), Chunk("data", Samples(400))}), 2, 16, 100, 46},
        // Trailing bytes after the RIFF chunk are not the reader's concern.
        {"trailing bytes",
         [] {
             Bytes b = Riff({Fmt({}), Chunk("data", Samples(400))});
             b.insert(b.end(), 10, 0xEE);
             return b;
         }(),
         2, 16, 100, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedWav wav(dir, c.file);
        ASSERT_EQ(wav.file.Status(), kMediaOk);
        const auto audio = wav.Audio();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->ChannelCount(), c.channels);
        EXPECT_EQ(audio->BitsPerSample(), c.bits);
        EXPECT_EQ(audio->SampleRate(), 48000u);
        ASSERT_EQ(audio->SampleCount(), c.sampleCount);
        const int frameBytes = c.channels * c.bits / 8;
        // Every frame, read in one piece, is exactly the file's bytes.
        int result = -1;
        const Bytes all = Read(*audio, 0, static_cast<int>(c.sampleCount), &result);
        ASSERT_EQ(result, kMediaOk);
        EXPECT_EQ(all, Bytes(c.file.begin() + c.dataAt, c.file.begin() + c.dataAt + all.size()));
        const Bytes last = Read(*audio, static_cast<std::int64_t>(c.sampleCount) - 1, 1, &result);
        EXPECT_EQ(result, kMediaOk);
        EXPECT_EQ(last, Bytes(all.end() - frameBytes, all.end()));
    }
}

TEST(WAVFile, HostileHeadersAreRefused) {
    mediatest::ScratchDir dir;
    const Bytes data = Chunk("data", Samples(400));
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"header only", {'R', 'I', 'F', 'F'}},
        {"not RIFF",
         [&] {
             Bytes b = Riff({Fmt({}), data});
             b[0] = 'X';
             return b;
         }()},
        {"RIFF of another form", Riff({Fmt({}), data}, std::nullopt, "AVI ")},
        {"RIFF too short for its form", Riff({}, 2)},
        {"no channels", Riff({Fmt({.channels = 0}), data})},
        {"0 bits", Riff({Fmt({.bits = 0}), data})},
        {"no channels in another format", Riff({Fmt({.tag = 3, .channels = 0}), data})},
        {"rate 0", Riff({Fmt({.rate = 0}), data})},
        {"block align disagrees", Riff({Fmt({.blockAlign = 2}), data})},
        {"block align 0", Riff({Fmt({.blockAlign = 0}), data})},
        {"fmt shorter than 16", Riff({Fmt({.size = 14}), data})},
        {"no fmt", Riff({data})},
        {"no data", Riff({Fmt({})})},
        {"fmt size 0xFFFFFFFF", Riff({Chunk("fmt ", Samples(16), 0xFFFFFFFF), data})},
        {"fmt running past the RIFF end", Riff({Chunk("fmt ", Fmt({}), 100)})},
        // The search for 'data' stops at a chunk that claims more than the file holds.
        {"chunk past the parent before data", Riff({Fmt({}), Chunk("junk", Bytes(8), 0x7FFFFFF0), data})},
        {"fmt header cut by the RIFF end",
         [&] {
             Bytes b = Riff({data, Fmt({})});
             // The RIFF ends four bytes into the 'fmt ' header.
             const std::uint32_t size = static_cast<std::uint32_t>(4 + data.size() + 4);
             std::memcpy(b.data() + 4, &size, 4);
             b.resize(8 + size);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedWav wav(dir, c.file);
        EXPECT_EQ(wav.file.Status(), kMediaCannotOpen);
        EXPECT_TRUE(wav.file.Streams().empty());
    }

    // Well-formed sound of a kind not read here is unsupported, not unopenable.
    const struct {
        const char* name;
        Bytes file;
    } unsupported[] = {
        {"extensible format", Riff({Fmt({.tag = 0xFFFE, .size = 40}), data})},
        {"float format", Riff({Fmt({.tag = 3, .bits = 32}), data})},
        {"4 bits", Riff({Fmt({.channels = 1, .bits = 4, .blockAlign = 1}), data})},
        {"12 bits", Riff({Fmt({.channels = 1, .bits = 12, .blockAlign = 2}), data})},
        {"more channels than the stream can report", Riff({Fmt({.channels = 256, .bits = 8}), data})},
    };
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.name);
        OpenedWav wav(dir, c.file);
        EXPECT_EQ(wav.file.Status(), kMediaUnsupported);
        EXPECT_TRUE(wav.file.Streams().empty());
    }

    WAVFile missing(Wide(dir / "missing.wav"));
    missing.Open();
    EXPECT_EQ(missing.Status(), kMediaCannotOpen);
    std::filesystem::create_directory(dir / "folder.wav");
    WAVFile folder(Wide(dir / "folder.wav"));
    folder.Open();
    EXPECT_EQ(folder.Status(), kMediaCannotOpen);
}

TEST(WAVFile, TheLastSampleFrameReadsItsOwnBytes) {
    // The argument checks of GetSamples are in ReaderContractTest, for every reader.
    mediatest::ScratchDir dir;
    OpenedWav wav(dir, Riff({Fmt({}), Chunk("data", Samples(400))})); // 100 frames of 4 bytes
    ASSERT_EQ(wav.file.Status(), kMediaOk);
    const auto audio = wav.Audio();
    std::uint8_t buffer[4];
    ASSERT_EQ(audio->GetSamples(99, 1, buffer, 4, nullptr), kMediaOk);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes({396 % 251, 397 % 251, 398 % 251, 399 % 251}));
}

TEST(WAVFile, DataClaimingMoreThanTheFileReadsUpToTheEnd) {
    mediatest::ScratchDir dir;
    // A recording cut short: 'data' claims 4000 bytes, the file holds 400 of them (the RIFF size is
    // that of what is there).
    Bytes cut = Riff({Fmt({}), Chunk("data", Samples(400), 4000)});
    OpenedWav wav(dir, cut);
    ASSERT_EQ(wav.file.Status(), kMediaOk);
    const auto audio = wav.Audio();
    ASSERT_EQ(audio->SampleCount(), 1000u);
    const Bytes written = Samples(400);
    int result = -1;
    EXPECT_EQ(Read(*audio, 0, 100, &result), written);
    EXPECT_EQ(result, kMediaOk);
    Read(*audio, 99, 2, &result);
    EXPECT_EQ(result, kMediaAudioUnreadable);
    Read(*audio, 500, 1, &result);
    EXPECT_EQ(result, kMediaAudioUnreadable);
    // A failed read leaves the file usable.
    EXPECT_EQ(Read(*audio, 10, 1, &result), Bytes(written.begin() + 40, written.begin() + 44));
    EXPECT_EQ(result, kMediaOk);

    // A file cut by a tool keeps both sizes of the whole recording; a writer that could not seek back
    // leaves the largest sizes. The samples that are there read, the rest fail.
    const Bytes full = Riff({Fmt({}), Chunk("data", Samples(4000))});
    const struct {
        const char* name;
        Bytes file;
    } cutShort[] = {
        {"cut", Bytes(full.begin(), full.begin() + 44 + 400)},
        {"unknown sizes", Riff({Fmt({}), Chunk("data", Samples(400), 0xFFFFFFFF)}, 0xFFFFFFFF)},
    };
    for (const auto& c : cutShort) {
        SCOPED_TRACE(c.name);
        OpenedWav opened(dir, c.file, "cut.wav");
        ASSERT_EQ(opened.file.Status(), kMediaOk);
        const auto cutAudio = opened.Audio();
        ASSERT_GE(cutAudio->SampleCount(), 1000u);
        EXPECT_EQ(Read(*cutAudio, 0, 100, &result), written);
        EXPECT_EQ(result, kMediaOk);
        Read(*cutAudio, 100, 1, &result);
        EXPECT_EQ(result, kMediaAudioUnreadable);
        Read(*cutAudio, 99, 1, &result);
        EXPECT_EQ(result, kMediaOk);
    }

    // Bytes after the RIFF chunk are not samples, even when 'data' claims them.
    Bytes beyond = Riff({Fmt({}), Chunk("data", Samples(400), 404)});
    beyond.insert(beyond.end(), {1, 2, 3, 4});
    OpenedWav wav2(dir, beyond, "beyond.wav");
    ASSERT_EQ(wav2.file.Status(), kMediaOk);
    ASSERT_EQ(wav2.Audio()->SampleCount(), 101u);
    Read(*wav2.Audio(), 100, 1, &result);
    EXPECT_EQ(result, kMediaAudioUnreadable);

    // A file truncated after it was opened: a read beyond what the reader had buffered while
    // parsing the header reports the short read.
    Bytes whole = Riff({Fmt({}), Chunk("data", Samples(400000))});
    OpenedWav wav3(dir, whole, "shrinks.wav");
    ASSERT_EQ(wav3.file.Status(), kMediaOk);
    std::filesystem::resize_file(dir / "shrinks.wav", 200000);
    Read(*wav3.Audio(), 60000, 10, &result);
    EXPECT_EQ(result, kMediaAudioUnreadable);
    Read(*wav3.Audio(), 0, 10, &result);
    EXPECT_EQ(result, kMediaOk);
}

TEST(WAVFile, BufferedReadsAcrossManyBufferFillsMatchTheFile) {
    mediatest::ScratchDir dir;
    // 8-bit mono, larger than the read buffer, read in small steps, then in jumps back and forth and
    // in pieces larger than the buffer.
    const Bytes samples = Samples(300001);
    const Bytes file = Riff({Fmt({.channels = 1, .bits = 8}), Chunk("data", samples)});
    OpenedWav wav(dir, file);
    ASSERT_EQ(wav.file.Status(), kMediaOk);
    const auto audio = wav.Audio();
    ASSERT_EQ(audio->SampleCount(), samples.size());

    Bytes sequential;
    int result = -1;
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(samples.size());) {
        const int count = static_cast<int>(std::min<std::int64_t>(997, samples.size() - at));
        const Bytes piece = Read(*audio, at, count, &result);
        ASSERT_EQ(result, kMediaOk);
        sequential.insert(sequential.end(), piece.begin(), piece.end());
        at += count;
    }
    EXPECT_EQ(sequential, samples);

    for (const auto& [start, count] : {std::pair<std::int64_t, int>{250000, 50000},
                                       {3, 200000},
                                       {65530, 20},
                                       {131000, 1},
                                       {0, 300001},
                                       {131071, 2}}) {
        const Bytes piece = Read(*audio, start, count, &result);
        ASSERT_EQ(result, kMediaOk);
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), samples.begin() + start)) << start << " " << count;
    }
}
