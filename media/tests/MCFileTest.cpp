// The codec-SDK reader over FFmpeg: which containers and codecs it offers, under which codes and
// names, and how it reports files it cannot use.
#include "MCTestFiles.h"

#include <media/KtMedia.h>

#include "core/LibrarySettings.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kstw::media;
using mctest::Audio;
using mctest::Video;

namespace {

// What a file must offer. An empty optional means that the stream must be absent, and the name
// beside it is then not looked at.
struct StreamsExpected {
    int type;
    std::optional<KtVideoCodec> video;
    const char* videoName;
    std::optional<KtAudioCodec> audio;
    const char* audioName;
};

} // namespace

// Writes one small file per row, opens it and compares the container type, the codec codes and the
// names. The rows pair containers and codecs so that a result cannot be derived from the codec
// alone.
TEST(MCFile, OffersTheListedCodecsUnderTheirCodesAndNames) {
    mediatest::ScratchDir dir;
    struct Case {
        const char* name;
        mediatest::MovieFixture spec;
        // The type follows the container, not the codec: MPEG-2 pictures give 6 in an MPEG-1
        // system stream and 7 in a program stream. The audio code can depend on the container as
        // well: AAC is AudioAACContainer in MP4, but AudioAACStream in ADTS files and transport
        // streams.
        StreamsExpected expected;
    } cases[] = {
        {"movie.mp4",
         {"mp4", Video("libx264"), Audio("aac")},
         {4, VideoH264, "AVC / H.264", AudioAACContainer, "AAC"}},
        {"part2.mp4",
         {"mp4", Video("mpeg4"), Audio("aac")},
         {4, VideoMPEG4, "MPEG-4 Video", AudioAACContainer, "AAC"}},

        {"prog.mpg",
         {"vob", Video("mpeg2video"), Audio("mp2")},
         {7, VideoMPEG, "MPEG-2", AudioMPEGLayer2, "MPEG Layer 2"}},
        {"system.mpg",
         {"mpeg", Video("mpeg2video"), Audio("mp2")},
         {6, VideoMPEG, "MPEG-2", AudioMPEGLayer2, "MPEG Layer 2"}},
        {"old.mpg",
         {"mpeg", Video("mpeg1video"), Audio("mp2")},
         {6, VideoMPEG, "MPEG-1", AudioMPEGLayer2, "MPEG Layer 2"}},
        {"disc.mpg",
         {"vob", Video("mpeg2video", 720, 576, 3), Audio("pcm_dvd", 2, 4800)},
         {7, VideoMPEG, "MPEG-2", AudioLPCM, "Linear PCM"}},
        {"cam.mts",
         {"mpegts", Video("libx264"), Audio("ac3")},
         {8, VideoH264, "AVC / H.264", AudioAC3, "Dolby"}},
        {"cam.m2ts",
         {"mpegts", Video("libx264"), Audio("aac")},
         {8, VideoH264, "AVC / H.264", AudioAACStream, "AAC"}},
        {"tape.m2t",
         {"mpegts", Video("mpeg2video", 1440, 1080, 2), Audio("mp2", 2, 3840)},
         {8, VideoMPEG, "HDV (MPEG-2)", AudioMPEGLayer2, "MPEG Layer 2"}},
        {"tone.aac", {"adts", std::nullopt, Audio("aac")}, {5, std::nullopt, "", AudioAACStream, "AAC"}},
        {"tone.mpa",
         {"mp3", std::nullopt, Audio("libmp3lame", 2, 17640, 44100)},
         {5, std::nullopt, "", AudioMPEGLayer3, "MPEG Layer 3"}},
        {"tone.ac3", {"ac3", std::nullopt, Audio("ac3", 6)}, {5, std::nullopt, "", AudioAC3, "Dolby"}},
        {"pictures.m2v",
         {"mpeg2video", Video("mpeg2video"), std::nullopt},
         {5, VideoMPEG, "MPEG-2", std::nullopt, ""}},
        {"clip.mxf",
         {"mxf", Video("mpeg2video", 720, 576, 3), Audio("pcm_s16le", 2, 5760)},
         {10, VideoMPEG, "MPEG-2", AudioPCM, "Uncompressed PCM"}},
        {"clip.mov",
         {"mov", Video("libx264"), Audio("pcm_s16le")},
         {4, VideoH264, "AVC / H.264", AudioPCM, "Uncompressed PCM"}},
        // Enhanced AC-3 is not Dolby Digital as the reader knows it: the file offers its picture only.
        {"plus.mts",
         {"mpegts", Video("libx264"), Audio("eac3")},
         {8, VideoH264, "AVC / H.264", std::nullopt, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, c.spec);
        const auto file = mctest::OpenMC(dir / c.name);
        ASSERT_EQ(file->Status(), kMediaOk);
        EXPECT_EQ(file->Type(), c.expected.type);
        // The count catches additional streams, which the lookups below would not notice.
        EXPECT_EQ(file->Streams().size(), (c.expected.video ? 1u : 0u) + (c.expected.audio ? 1u : 0u));

        const auto video = mctest::VideoOf(*file);
        // Compares presence in both directions: a missing picture fails, and so does one that
        // should not be offered. The ASSERT also protects the dereferences of the optional below.
        ASSERT_EQ(video != nullptr, c.expected.video.has_value());
        if (video) {
            EXPECT_EQ(file->Streams().front(), video); // video first
            EXPECT_EQ(video->Codec(), *c.expected.video);
            ASSERT_NE(video->CodecInfo(), nullptr);
            EXPECT_EQ(video->CodecInfo()->Name(), c.expected.videoName);
            EXPECT_EQ(video->Width(), c.spec.video->width);
            EXPECT_EQ(video->Height(), c.spec.video->height);
            EXPECT_EQ(video->FrameCount(), c.spec.video->frames);
            EXPECT_DOUBLE_EQ(video->FrameRate(), 25.0);
            EXPECT_EQ(video->PixelBitCount(), 24);
            EXPECT_EQ(video->PixelChannelOrder(), BGR);
        }
        const auto audio = mctest::AudioOf(*file);
        ASSERT_EQ(audio != nullptr, c.expected.audio.has_value());
        if (audio) {
            EXPECT_EQ(audio->Codec(), *c.expected.audio);
            ASSERT_NE(audio->CodecInfo(), nullptr);
            EXPECT_EQ(audio->CodecInfo()->Name(), c.expected.audioName);
            EXPECT_EQ(audio->SampleRate(), static_cast<std::uint32_t>(c.spec.audio->sampleRate));
            EXPECT_EQ(audio->ChannelCount(), c.spec.audio->channels);
            EXPECT_EQ(audio->BitsPerSample(), 16);
            // Exact where the container or the time stamps say it; padded codecs may add a block.
            EXPECT_GE(audio->SampleCount(), static_cast<std::uint64_t>(c.spec.audio->samples));
            // The allowance of 2048 has room for one whole block of the padded codecs: 1024
            // samples for AAC, 1152 for MP2 and MP3, 1536 for AC-3.
            EXPECT_LE(audio->SampleCount(), static_cast<std::uint64_t>(c.spec.audio->samples) + 2048);
        }
    }
}

// Reads raw DV in both rasters through the file reader, which has to take the rate, the shape and
// the field order from the frames, as the file has no header of its own.
TEST(MCFile, DVFilesOfferPictureAndSound) {
    mediatest::ScratchDir dir;
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal);
        mediatest::WriteRawDv(dir / "tape.dv", 4, pal);
        const auto file = mctest::OpenMC(dir / "tape.dv");
        ASSERT_EQ(file->Status(), kMediaOk);
        EXPECT_EQ(file->Type(), 9);
        const auto video = mctest::VideoOf(*file);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->Codec(), VideoDV);
        // FFmpeg's encoder marks 4:1:1 DV as the professional (SMPTE) application.
        EXPECT_EQ(video->CodecInfo()->Name(), pal ? "DV" : "DVCPRO");
        EXPECT_EQ(video->Width(), 720);
        EXPECT_EQ(video->Height(), pal ? 576 : 480);
        EXPECT_EQ(video->FrameCount(), 4);
        EXPECT_EQ(video->Fields(), FieldsLowerFirst);
        EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{4, 3}));
        // The 4:3 picture fills 704 of the 720 columns, which gives (4 * 576) / (3 * 704) = 12/11
        // and (4 * 480) / (3 * 704) = 10/11. Dividing by 720 would give 16/15 and 8/9 instead.
        EXPECT_DOUBLE_EQ(video->PixelAspectRatio(), pal ? 12.0 / 11.0 : 10.0 / 11.0);
        EXPECT_DOUBLE_EQ(video->FrameRate(), pal ? 25.0 : 30000.0 / 1001.0);
        const auto audio = mctest::AudioOf(*file);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->Codec(), AudioPCM);
        EXPECT_EQ(audio->CodecInfo()->Name(), "Uncompressed PCM");
        EXPECT_EQ(audio->SampleRate(), 48000u);
    }
}

// Builds a DVD-like file by putting a navigation pack in front of an ordinary program stream. Both
// files then carry the same pictures, so the different codec name can only come from how the
// stream opens.
TEST(MCFile, ProgramStreamsOpeningWithANavigationPackAreDVDVideo) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "plain.mpg",
                          {"vob", Video("mpeg2video", 720, 576, 2), Audio("mp2", 2, 3840)});
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(dir / "plain.mpg");
    // The first 14 bytes, the length of an MPEG-2 pack header without stuffing, are copied below,
    // so the file has to be longer than that.
    ASSERT_GT(bytes.size(), 14u);
    // One 2048-byte pack in front: the first pack's header, then a private-stream-2 packet (the
    // navigation data of DVD-Video) filling the pack.
    std::vector<std::uint8_t> nav(bytes.begin(), bytes.begin() + 14);
    // The last two bytes are the packet length, 0x07EC = 2028. With the 14 bytes of the pack
    // header and the 6 of this array that makes 2048, so the original stream begins on a pack
    // border.
    const std::uint8_t packet[] = {0x00, 0x00, 0x01, 0xBF, 0x07, 0xEC};
    nav.insert(nav.end(), std::begin(packet), std::end(packet));
    // The body of the packet stays zero: the kind of packet has to be enough, with no real
    // navigation data behind it.
    nav.resize(2048, 0);
    bytes.insert(bytes.begin(), nav.begin(), nav.end());
    mediatest::WriteBytes(dir / "disc.mpg", bytes);

    const auto plain = mctest::OpenMC(dir / "plain.mpg");
    const auto disc = mctest::OpenMC(dir / "disc.mpg");
    ASSERT_EQ(disc->Status(), kMediaOk);
    ASSERT_NE(mctest::VideoOf(*plain), nullptr);
    ASSERT_NE(mctest::VideoOf(*disc), nullptr);
    EXPECT_EQ(mctest::VideoOf(*plain)->CodecInfo()->Name(), "MPEG-2");
    EXPECT_EQ(mctest::VideoOf(*disc)->CodecInfo()->Name(), "MPEG-2 DVD-Video");
    // The pack in front holds no picture, so the count stays at the two that were written.
    EXPECT_EQ(mctest::VideoOf(*disc)->FrameCount(), 2);
}

// Pixels are square here, so the display shape is the reduced ratio of the raster: 64:36 is 16:9,
// 48:48 is 1:1 and 64:48 is 4:3.
TEST(MCFile, DescribesPictureShapeAndFieldOrder) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "wide.mp4", {"mp4", Video("libx264", 64, 36, 2), std::nullopt});
    mediatest::WriteMovie(dir / "square.mp4", {"mp4", Video("libx264", 48, 48, 2), std::nullopt});
    mediatest::WriteMovie(dir / "plain.mp4", {"mp4", Video("libx264", 64, 48, 2), std::nullopt});
    struct Case {
        const char* name;
        KtDisplayAspectRatio aspect;
    } cases[] = {{"wide.mp4", {16, 9}}, {"square.mp4", {1, 1}}, {"plain.mp4", {4, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = mctest::OpenMC(dir / c.name);
        const auto video = mctest::VideoOf(*file);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->DisplayAspectRatio(), c.aspect);
        EXPECT_DOUBLE_EQ(video->PixelAspectRatio(), 1.0);
        EXPECT_EQ(video->Fields(), FieldsProgressive);
    }
}

TEST(MCFile, SnapsRatesJustBelowTheNTSCRates) {
    struct Case {
        double stated;
        double reported;
    } cases[] = {
        {29.969, 30000.0 / 1001.0},
        {29.98, 29.98},
        {29.9, 29.9},
        {29.97, 30000.0 / 1001.0},
        {23.976, 24000.0 / 1001.0},
        {23.966, 23.966},
        {23.986, 23.986},
        {25.0, 25.0},
        {30.0, 30.0},
        {59.94, 59.94},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MCVideoStream::SnapFrameRate(c.stated), c.reported) << c.stated;

    // The table tests the function alone; this file shows that a rate stored as 24000/1001 also
    // arrives unchanged through the reader.
    mediatest::ScratchDir dir;
    mediatest::VideoFixture ntsc = Video("libx264", 64, 48, 3);
    ntsc.rateNum = 24000;
    ntsc.rateDen = 1001;
    mediatest::WriteMovie(dir / "film.mp4", {"mp4", ntsc, std::nullopt});
    const auto file = mctest::OpenMC(dir / "film.mp4");
    ASSERT_NE(mctest::VideoOf(*file), nullptr);
    EXPECT_DOUBLE_EQ(mctest::VideoOf(*file)->FrameRate(), 24000.0 / 1001.0);
}

// Separates two kinds of refusal. kMediaUnsupported means that the file was recognized but offers
// nothing the reader can use; kMediaCannotOpen means that no media file was found, because the
// content is not one, is empty, or the file does not exist.
TEST(MCFile, FilesWithoutAUsableStreamAreRefused) {
    mediatest::ScratchDir dir;
    // ProRes and HEVC are not among the codecs the reader decodes; a movie whose pictures cannot
    // be read is refused, also when its sound could be, rather than offered as sound alone.
    mediatest::WriteMovie(dir / "prores.mp4", {"mov", Video("prores", 64, 48, 2), std::nullopt});
    mediatest::WriteMovie(dir / "prores-aac.mp4", {"mov", Video("prores", 64, 48, 2), Audio("aac")});
    mediatest::WriteMovie(dir / "hevc-aac.mp4", {"mp4", Video("libx265", 64, 48, 2), Audio("aac")});
    // Sound alone is offered.
    mediatest::WriteMovie(dir / "sound.mp4", {"mp4", std::nullopt, Audio("aac")});
    // A container the reader does not read, under a name of its group.
    mediatest::WriteWav(dir / "tone.mp4");
    // Neither file has content that identifies a container, so the names .mpg and .mxf must not be
    // enough to open them.
    mediatest::WriteBytes(dir / "text.mpg", {'n', 'o', 't', ' ', 'm', 'e', 'd', 'i', 'a'});
    mediatest::WriteBytes(dir / "empty.mxf", {});

    struct Case {
        const char* name;
        int status;
        std::size_t streams;
    } cases[] = {
        {"prores.mp4", kMediaUnsupported, 0},   {"prores-aac.mp4", kMediaUnsupported, 0},
        {"hevc-aac.mp4", kMediaUnsupported, 0}, {"sound.mp4", kMediaOk, 1},
        {"tone.mp4", kMediaUnsupported, 0},     {"text.mpg", kMediaCannotOpen, 0},
        {"empty.mxf", kMediaCannotOpen, 0},     {"missing.mp4", kMediaCannotOpen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // missing.mp4 is not written above. Opening it must still return an object, one that
        // reports the failure in its status.
        const auto file = mctest::OpenMC(dir / c.name);
        EXPECT_EQ(file->Status(), c.status);
        EXPECT_EQ(file->Streams().size(), c.streams);
    }
    EXPECT_EQ(mctest::OpenMC(dir / "prores.mp4")->Type(), 4); // opened, but nothing to offer
    // Both files report kMediaUnsupported, and the type tells them apart: the ProRes movie keeps 4
    // for its known container, while WAV has no type in this reader.
    EXPECT_EQ(mctest::OpenMC(dir / "tone.mp4")->Type(), FileTypeNone);
}

// Checks the mapping alone, without opening files. DV and DVCPRO share type 9, and an unknown
// container gives 0.
TEST(MCFile, ContainerKindsMapToTheirTypes) {
    struct Case {
        MCContainer container;
        int type;
    } cases[] = {
        {MCContainer::Elementary, 5}, {MCContainer::MPEG1System, 6}, {MCContainer::MPEG2Program, 7},
        {MCContainer::Transport, 8},  {MCContainer::ISOMedia, 4},    {MCContainer::DV, 9},
        {MCContainer::DVCPRO, 9},     {MCContainer::MXF, 10},        {MCContainer::Unknown, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MCFile::TypeOfContainer(c.container), c.type) << static_cast<int>(c.container);
}

// The test holds on to the stream objects while the file is closed and opened again. They must
// stay valid to call and answer with a code, although the reader behind them is gone.
TEST(MCFile, StreamsKeptPastCloseAnswerNotOpenAndWakeReopens) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 4);
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    ASSERT_EQ(file->Status(), kMediaOk);
    const auto video = mctest::VideoOf(*file);
    const auto audio = mctest::AudioOf(*file);
    // The size is asked for while the stream is open, and the buffer serves all reads that follow.
    // The first GetFrame succeeds, so the later refusals come from closing and not from the
    // arguments.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
    std::vector<std::uint8_t> samples(400);
    ASSERT_EQ(video->GetFrame(0, ThreeChannels, frame.data(), static_cast<int>(frame.size()), nullptr, 0),
              kMediaOk);

    // Sleep takes away the type and the stream list together with the open state, so callers must
    // ask for the streams again after Wake.
    file->Sleep();
    EXPECT_EQ(file->Status(), kMediaClosed);
    EXPECT_EQ(file->Type(), FileTypeNone);
    EXPECT_TRUE(file->Streams().empty());
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, frame.data(), static_cast<int>(frame.size()), nullptr, 0),
              kMediaNotOpen);
    EXPECT_EQ(audio->GetSamples(0, 100, samples.data(), 400, nullptr), kMediaNotOpen);

    EXPECT_EQ(file->Wake(), kMediaOk);
    EXPECT_EQ(file->Type(), 4);
    // The file is already awake, so a second Wake is refused; the open state stays as it is, as
    // the reads below show.
    EXPECT_EQ(file->Wake(), kMediaNotSleeping);
    // The streams of the earlier opening stay closed; the new ones read.
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, frame.data(), static_cast<int>(frame.size()), nullptr, 0),
              kMediaNotOpen);
    // Wake makes new stream objects, which is why the stream has to be fetched again.
    const auto reopened = mctest::VideoOf(*file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetFrame(1, ThreeChannels, frame.data(), static_cast<int>(frame.size()), nullptr, 0),
              kMediaOk);
}

// One file is an MP4 under a transport stream name, the other a real transport stream. In this
// mode both must open, each with the type of its actual content.
TEST(MCFile, TransportStreamModeStillReadsOtherContainers) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "cam.mts", 2);
    mediatest::WriteMovie(dir / "real.mts", {"mpegts", Video("libx264", 64, 48, 2), Audio("aac")});
    // The mode is a library-wide setting. It is restored directly after both files are opened and
    // before the first check, so the checks cannot leave it changed.
    const int previous = settings::ImporterMode();
    settings::SetImporterMode(1);
    const auto mp4 = mctest::OpenMC(dir / "cam.mts");
    const auto ts = mctest::OpenMC(dir / "real.mts");
    settings::SetImporterMode(previous);
    // Holds although the content is MP4: this answer follows the mode the file was opened in, and
    // Type() the container that was found.
    EXPECT_TRUE(mp4->TransportStreamInput());
    EXPECT_EQ(mp4->Status(), kMediaOk);
    EXPECT_EQ(mp4->Type(), 4);
    EXPECT_EQ(ts->Status(), kMediaOk);
    EXPECT_EQ(ts->Type(), 8);
}

// Goes through the public factory, which picks a reader by the file name and then by a look at the
// streams. The upper-case tape.DV shows that the case of the extension does not matter.
TEST(MediaFileCreate, MovieNamesGoToTheCodecReaderWithPictureAndSound) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "movie.mov", {"mov", Video("libx264", 64, 48, 3), Audio("aac", 2, 5760)});
    mediatest::WriteMovie(dir / "silent.mov", {"mov", Video("libx264", 64, 48, 3), std::nullopt});
    mediatest::WriteRawDv(dir / "tape.DV", 2);
    mediatest::WriteMovie(dir / "phone.3gp", {"3gp", Video("libx264", 64, 48, 3), Audio("aac", 2, 5760)});

    struct Case {
        const char* name;
        int result;
        int type;
    } cases[] = {
        {"movie.mov", kMediaOk, 4},
        {"tape.DV", kMediaOk, 9},
        // Without sound, and always for .3gp, the movie server decides; it is not running here.
        {"silent.mov", kMediaCannotOpen, 0},
        {"phone.3gp", kMediaCannotOpen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtAbstractMediaFile* file = nullptr;
        EXPECT_EQ(KtMediaFileCreate(mctest::Wide(dir / c.name).c_str(), &file), c.result);
        if (c.result != kMediaOk) {
            // A failed call leaves the caller's pointer null, so there is nothing to release and
            // the loop goes on.
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        // The probe leaves the reader closed; the caller opens it.
        EXPECT_EQ(file->Status(), kMediaClosed);
        // The caller has to open the file itself; the type is valid only after that.
        file->Open();
        EXPECT_EQ(file->Status(), kMediaOk);
        EXPECT_EQ(file->Type(), c.type);
        // The result comes back as the abstract type, so the cast is what proves that the codec
        // reader was chosen.
        EXPECT_NE(dynamic_cast<MCFile*>(file), nullptr);
        // The caller owns the raw pointer and hands it back through the library's own release
        // function instead of deleting it.
        EXPECT_EQ(KtMediaFileRelease(file), kMediaOk);
    }
}

// Feeds cut and overwritten files to the whole path from opening to decoding. The content of the
// results is not compared: each call just has to return one of the permitted codes, and the
// described lengths must stay plausible.
TEST(MCFile, DamagedFilesAnswerCodesToEveryRead) {
    mediatest::ScratchDir dir;
    struct Source {
        const char* name;
        mediatest::MovieFixture spec;
    } sources[] = {
        {"cam.mts", {"mpegts", Video("libx264", 64, 48, 25), Audio("ac3", 2, 48000)}},
        {"prog.mpg", {"vob", Video("mpeg2video", 64, 48, 25), Audio("mp2", 2, 48000)}},
        {"movie.mp4", {"mp4", Video("libx264", 64, 48, 25), Audio("aac", 2, 48000)}},
        {"tape.dv", {"dv", Video("dvvideo", 720, 576, 3), Audio("pcm_s16le", 2, 5760)}},
    };
    // With the setting off, reads of the AC-3 sound in cam.mts would be refused before the damaged
    // data reached the decoder.
    KtMediaSetAC3Enabled(true);
    // The fixed seed makes the damage the same in each run, so a failure can be repeated. The
    // sequence runs on through all sources and variants, so adding or reordering a source changes
    // the damage of those after it.
    std::uint32_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods; they are dropped.
        return seed >> 8;
    };
    for (Source& source : sources) {
        if (source.spec.video->codec == "dvvideo")
            source.spec.video->pixelFormat = "yuv420p";
        mediatest::WriteMovie(dir / source.name, source.spec);
        const std::vector<std::uint8_t> good = mediatest::ReadBytes(dir / source.name);
        for (int variant = 0; variant < 4; ++variant) {
            // Each variant starts from the undamaged bytes, so damage does not add up. Variant 0
            // keeps the first half; variants 1 to 3 overwrite 40, 80 and 120 positions from byte
            // 1024 on, which requires sources longer than 1024 bytes.
            std::vector<std::uint8_t> bytes = good;
            if (variant == 0) {
                bytes.resize(bytes.size() / 2); // cut in the middle
            } else {
                // Scattered damage, sparing the first bytes so that the container is still found.
                for (int i = 0; i < 40 * variant; ++i)
                    bytes[1024 + random() % (bytes.size() - 1024)] = static_cast<std::uint8_t>(random());
            }
            const std::string name = std::to_string(variant) + "-" + source.name;
            SCOPED_TRACE(name);
            mediatest::WriteBytes(dir / name, bytes);
            const auto file = mctest::OpenMC(dir / name);
            // Damage may prevent opening, and then the two lookups below find no streams and the
            // reads are skipped.
            ASSERT_TRUE(file->Status() == kMediaOk || file->Status() == kMediaUnsupported ||
                        file->Status() == kMediaCannotOpen)
                << file->Status();
            if (const auto video = mctest::VideoOf(*file)) {
                // A damaged time stamp must not stretch the clip.
                EXPECT_LE(video->FrameCount(), source.spec.video->frames + 5);
                std::vector<std::uint8_t> frame(
                    static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
                // Steps of three make the reader skip pictures, so it has to find its position
                // again in damaged data.
                for (int n = 0; n < video->FrameCount(); n += 3) {
                    const int result = video->GetFrame(n, ThreeChannels, frame.data(),
                                                       static_cast<int>(frame.size()), nullptr, 1);
                    // An unreadable picture is an accepted answer. The loop goes on after it, so
                    // the stream has to remain usable for the next request.
                    ASSERT_TRUE(result == kMediaOk || result == kMediaFrameUnreadable) << n << ": " << result;
                }
            }
            if (const auto audio = mctest::AudioOf(*file)) {
                // Sound gets a similar limit: 4096 samples more than were written, about 85 ms at
                // 48000 Hz.
                EXPECT_LE(audio->SampleCount(),
                          static_cast<std::uint64_t>(source.spec.audio->samples) + 4096);
                const int frameBytes = audio->BitsPerSample() / 8 * audio->ChannelCount();
                std::vector<std::uint8_t> pcm(static_cast<std::size_t>(1000 * frameBytes));
                // The sum on the left keeps the unsigned comparison right when there are fewer
                // than 1000 samples, where count - 1000 would wrap around. With 48000 samples the
                // reads start at 0, 7000 and so on up to 42000, and the gaps between them force a
                // new position each time.
                for (std::uint64_t start = 0; start + 1000 <= audio->SampleCount(); start += 7000) {
                    const int result = audio->GetSamples(static_cast<std::int64_t>(start), 1000, pcm.data(),
                                                         static_cast<int>(pcm.size()), nullptr);
                    ASSERT_TRUE(result == kMediaOk || result == kMediaAudioUnreadable)
                        << start << ": " << result;
                }
            }
        }
    }
}

// Checks that the reader tells frames the file still holds from frames that only its header
// promises, and that a refusal does not spoil the reads after it.
TEST(MCFile, ATruncatedFileAnswersForTheFramesAndSoundItNoLongerHolds) {
    // The header (written first) promises 2 s of picture and sound; the file keeps only its first half.
    mediatest::ScratchDir dir;
    // 50 pictures at 25 per second and 50 * 1920 = 96000 samples at 48000 Hz both last 2 s.
    mediatest::MovieFixture movie{"mp4", mctest::Video("libx264", 64, 48, 50),
                                  mctest::Audio("aac", 2, 50 * 1920)};
    // Puts the index in front of the media data. At its usual place at the end, the cut would
    // remove it and the file could not be opened.
    movie.options = "movflags=faststart";
    mediatest::WriteMovie(dir / "whole.mp4", movie);
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(dir / "whole.mp4");
    bytes.resize(bytes.size() / 2);
    mediatest::WriteBytes(dir / "cut.mp4", bytes);
    // An independent decode of the cut file says how many pictures are left and what they look
    // like, so the test does not depend on where exactly the cut falls.
    const auto decodable = mediatest::DecodeFramesDirectly(dir / "cut.mp4");
    // The limits keep the frame list below meaningful. With fewer than 40 pictures, last is at
    // most 38 and last + 10 at most 48, still within the 50 described frames, so a refusal means
    // missing data and not an index out of range.
    ASSERT_GT(decodable.size(), 4u);
    ASSERT_LT(decodable.size(), 40u);

    const auto file = mctest::OpenMC(dir / "cut.mp4");
    ASSERT_EQ(file->Status(), kMediaOk);
    const auto video = mctest::VideoOf(*file);
    const auto audio = mctest::AudioOf(*file);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->FrameCount(), 50); // as the header gives it
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
    const int last = static_cast<int>(decodable.size()) - 1;
    // Alternates between frames that exist and frames that do not. With 25 pictures left the order
    // is 0, 24, 49, 27, 23, 34, so frame 23 has to be read correctly after two refusals.
    for (int f : {0, last, 49, last + 3, last - 1, last + 10}) {
        const int result =
            video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0);
        if (f <= last) {
            ASSERT_EQ(result, kMediaOk) << f;
            // The pixels must match the direct decode exactly, so a neighbouring frame delivered
            // in place of the requested one is noticed.
            EXPECT_EQ(bgra, decodable[static_cast<std::size_t>(f)]) << f;
        } else {
            EXPECT_EQ(result, kMediaFrameUnreadable) << f;
        }
    }

    std::vector<std::uint8_t> pcm(1920 * 4);
    int read = 0;
    EXPECT_EQ(audio->GetSamples(0, 1920, pcm.data(), static_cast<int>(pcm.size()), &read), kMediaOk);
    EXPECT_EQ(read, 1920);
    // 45 * 1920 = 86400 is 1.8 s into a clip of 2 s, well behind the cut but within the described
    // length, so the answer is unreadable sound and not an invalid request.
    EXPECT_EQ(audio->GetSamples(45 * 1920, 1920, pcm.data(), static_cast<int>(pcm.size()), &read),
              kMediaAudioUnreadable);
    // What is there still reads after a refusal.
    EXPECT_EQ(audio->GetSamples(1920, 1920, pcm.data(), static_cast<int>(pcm.size()), &read), kMediaOk);
}

// Writes a Layer 2 and a Layer 3 stream into the same kind of container. Code and name must differ
// although the container describes both alike.
TEST(MCFile, MPEGAudioInMP4IsNamedByItsOwnLayer) {
    // MP4 names MPEG-1 and MPEG-2 audio of every layer by the same object types: the layer is the
    // one the stream's frames carry.
    mediatest::ScratchDir dir;
    const struct {
        const char* encoder;
        int rate;
        KtAudioCodec codec;
        const char* name;
    } cases[] = {{"mp2", 48000, AudioMPEGLayer2, "MPEG Layer 2"},
                 {"libmp3lame", 44100, AudioMPEGLayer3, "MPEG Layer 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        mediatest::WriteMovie(dir / "tone.m4a",
                              {"mp4", std::nullopt, mctest::Audio(c.encoder, 2, c.rate, c.rate)});
        const auto file = mctest::OpenMC(dir / "tone.m4a");
        ASSERT_EQ(file->Status(), kMediaOk);
        const auto audio = mctest::AudioOf(*file);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->Codec(), c.codec);
        EXPECT_EQ(audio->CodecInfo()->Name(), c.name);
        std::vector<std::uint8_t> pcm(4 * 1000);
        // Besides the name, the matching decoder has to work: samples 2000 to 2999 lie inside the
        // clip, and 1000 stereo frames of 16 bits fill the 4000 bytes.
        EXPECT_EQ(audio->GetSamples(2000, 1000, pcm.data(), static_cast<int>(pcm.size()), nullptr), kMediaOk);
    }
}
