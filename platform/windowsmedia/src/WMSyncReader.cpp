#include <windowsmedia/WMSyncReader.h>

#include "ASFInput.h"
#include <fileio/ReadOnlyFile.h>
#include <windowsmedia/ASFHeaderScan.h>

#include <codec/Decoder.h>
#include <codec/PictureConverter.h>
#include <codec/PictureReader.h>
#include <codec/SoundConverter.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

namespace windowsmedia {

using wintypes::E_FAIL;
using wintypes::E_INVALIDARG;
using wintypes::E_NOTIMPL;
using wintypes::E_OUTOFMEMORY;
using wintypes::E_POINTER;
using wintypes::S_OK;

namespace {

constexpr AVRational kReferenceTime{1, 10000000};
// The speaker layouts the decoded audio is delivered in go up to 7.1.
constexpr int kMaxAudioChannels = 8;
// Decoders that keep refusing data without giving a frame are given up on after this many tries.
constexpr int kMaxDecodeErrorsInARow = 64;

// Rows of uncompressed 24-bit output are padded to four bytes, as bitmap rows are.
std::int64_t RowStride(std::int64_t width) {
    return (width * 3 + 3) / 4 * 4;
}

std::uint32_t ClampToU32(std::int64_t value) {
    if (value <= 0)
        return 0;
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(value);
}

std::int64_t ToReference(std::int64_t time, AVRational base) {
    return time == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(time, base, kReferenceTime);
}

ASFHeaderFacts ScanHeaderOf(const std::string& path) {
    fileio::ReadOnlyFile file;
    if (!file.Open(path) || file.Size() == 0)
        return {};
    return ScanASFHeader([&file](std::uint64_t offset, void* buffer,
                                 std::size_t size) { return file.ReadAt(offset, buffer, size); },
                         file.Size());
}

// The average frame duration a video stream declares, or failing that the one its frame times
// show, or failing that FFmpeg's guess; 0 when nothing tells.
std::int64_t AverageTimePerFrame(const AVStream& stream, const ASFStreamFacts* facts,
                                 const WMFrameIndex::Stream* frames) {
    if (facts != nullptr && facts->avgTimePerFrame > 0)
        return facts->avgTimePerFrame;
    if (frames != nullptr && frames->frameTimes.size() >= 2) {
        const std::int64_t span = frames->frameTimes.back() - frames->frameTimes.front();
        const auto intervals = static_cast<std::int64_t>(frames->frameTimes.size() - 1);
        const std::int64_t average = (span + intervals / 2) / intervals;
        if (average > 0)
            return average;
    }
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return av_rescale(10000000, rate.den, rate.num);
    return 0;
}

struct OutputStream {
    AVStream* av = nullptr;
    WMStreamConfig config;
    bool protectedContent = false;
    const WMFrameIndex::Stream* frames = nullptr;

    bool discreteOutput = false;
    std::optional<WMMediaType> chosen;

    std::unique_ptr<codec::Decoder> decoder;
    bool decoderFailed = false;
    asf::PacketClock clock;
    codec::PictureConverter picture;
    std::unique_ptr<codec::SoundConverter> sound;

    // Frame reading: the decode layer's picture reader over a demultiplexer of its own, which
    // finds its seek points by the frame index's key frames.
    std::unique_ptr<codec::PictureReader> pictures;

    OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
};

std::vector<WMMediaType> OutputFormats(const OutputStream& stream) {
    if (stream.protectedContent || avcodec_find_decoder(stream.av->codecpar->codec_id) == nullptr)
        return {};
    const WMMediaType& own = stream.config.mediaType;
    WMMediaType type;
    type.majorType = own.majorType;
    if (own.majorType == WMMajorType::Audio) {
        const int stored = own.wave.nChannels;
        const auto rate = own.wave.nSamplesPerSec;
        if (stored < 1 || stored > kMaxAudioChannels || rate == 0 || rate > INT_MAX)
            return {};
        const int channels = stored <= 2 || stream.discreteOutput ? stored : 2;
        const bool extensible = channels > 2;
        type.subtype = wintypes::WAVE_FORMAT_PCM;
        type.formatType = WMFormatType::WaveFormatEx;
        type.wave.wFormatTag = extensible ? wintypes::WAVE_FORMAT_EXTENSIBLE : wintypes::WAVE_FORMAT_PCM;
        type.waveSubFormat = extensible ? wintypes::WAVE_FORMAT_PCM : 0;
        type.wave.nChannels = static_cast<std::uint16_t>(channels);
        type.wave.nSamplesPerSec = rate;
        type.wave.wBitsPerSample = 16;
        type.wave.nBlockAlign = static_cast<std::uint16_t>(channels * 2);
        type.wave.nAvgBytesPerSec = rate * type.wave.nBlockAlign;
        type.wave.cbSize = extensible ? 22 : 0;
        return {type};
    }
    if (own.majorType == WMMajorType::Video) {
        const std::int64_t width = own.video.bmiHeader.biWidth;
        const std::int64_t height = own.video.bmiHeader.biHeight;
        // Frames are handed on as four bytes a pixel at most; larger pictures are not delivered.
        if (!codec::PictureFitsInt(width, height, 4))
            return {};
        type.subtype = wintypes::BI_RGB;
        type.formatType = WMFormatType::VideoInfo;
        type.video.rcSource = {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
        type.video.rcTarget = type.video.rcSource;
        type.video.AvgTimePerFrame = own.video.AvgTimePerFrame;
        wintypes::BITMAPINFOHEADER& bitmap = type.video.bmiHeader;
        bitmap.biSize = sizeof(wintypes::BITMAPINFOHEADER);
        bitmap.biWidth = static_cast<std::int32_t>(width);
        bitmap.biHeight = static_cast<std::int32_t>(height);
        bitmap.biPlanes = 1;
        bitmap.biBitCount = 24;
        bitmap.biCompression = wintypes::BI_RGB;
        bitmap.biSizeImage = static_cast<std::uint32_t>(RowStride(width) * height);
        return {type};
    }
    return {};
}

} // namespace

bool SameMediaType(const WMMediaType& a, const WMMediaType& b) {
    return a.majorType == b.majorType && a.subtype == b.subtype && a.formatType == b.formatType &&
           a.waveSubFormat == b.waveSubFormat && std::memcmp(&a.wave, &b.wave, sizeof a.wave) == 0 &&
           std::memcmp(&a.video, &b.video, sizeof a.video) == 0;
}

struct WMSyncReader::Impl {
    enum class Mode { Range, Frame };

    codec::FormatContextPtr input;
    std::shared_ptr<const WMFrameIndex> index;
    std::vector<std::unique_ptr<OutputStream>> streams;
    std::uint64_t session = 0;
    codec::PacketPtr packet;
    codec::FramePtr scratch;
    bool demuxEnded = false;
    // Set when the demultiplexer stopped on a read error rather than the end of the file.
    bool demuxFailed = false;

    Mode mode = Mode::Range;
    // Range reading.
    OutputStream* rangeStream = nullptr;
    std::int64_t rangeEnd = AV_NOPTS_VALUE;
    // Frame reading.
    std::string path;
    OutputStream* frameStream = nullptr;
    std::size_t nextFrame = 0;
    std::int64_t framesLeft = 0;

    // The output number of a stream, or -1.
    int OutputOf(std::uint16_t number) const {
        for (std::size_t i = 0; i < streams.size(); ++i)
            if (streams[i]->config.streamNumber == number)
                return static_cast<int>(i);
        return -1;
    }
    OutputStream* Find(std::uint16_t number) const {
        const int output = OutputOf(number);
        return output < 0 ? nullptr : streams[static_cast<std::size_t>(output)].get();
    }
    OutputStream* Output(std::uint32_t output) const {
        return output < streams.size() ? streams[output].get() : nullptr;
    }

    void BuildProfile(const ASFHeaderFacts& facts);
    bool OpenDecoder(OutputStream& stream);
    void ReadOnly(const OutputStream* stream);
    bool Seek(OutputStream* stream, std::int64_t time);
    int DecodeNext(OutputStream& stream);
    HRESULT ConvertVideo(OutputStream& stream, const AVFrame& frame, std::vector<std::uint8_t>& sample);
    HRESULT ConvertAudio(OutputStream& stream, const AVFrame& frame, std::vector<std::uint8_t>& sample);
    HRESULT NextRangeSample(OutputStream& stream, std::vector<std::uint8_t>& sample, std::int64_t* time);
    HRESULT NextFrameSample(OutputStream& stream, std::vector<std::uint8_t>& sample, std::int64_t* time);
    codec::PictureReader& PicturesOf(OutputStream& stream);
};

void WMSyncReader::Impl::BuildProfile(const ASFHeaderFacts& facts) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* av = input->streams[i];
        // Cover pictures come from the header's metadata and are no stream of the file.
        if (av->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        const AVCodecParameters& par = *av->codecpar;
        auto made = std::make_unique<OutputStream>();
        OutputStream& stream = *made;
        stream.av = av;
        WMStreamConfig& config = stream.config;
        config.streamNumber = static_cast<std::uint16_t>(av->id);
        const auto factsIt = facts.streams.find(config.streamNumber);
        const ASFStreamFacts* streamFacts = factsIt != facts.streams.end() ? &factsIt->second : nullptr;
        config.bitrate = streamFacts != nullptr && streamFacts->bitrate > 0 ? streamFacts->bitrate
                                                                            : ClampToU32(par.bit_rate);
        stream.protectedContent = facts.StreamProtected(config.streamNumber);
        if (index)
            stream.frames = index->Find(config.streamNumber);

        WMMediaType& type = config.mediaType;
        if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
            config.streamType = WMMajorType::Audio;
            type.majorType = WMMajorType::Audio;
            type.formatType = WMFormatType::WaveFormatEx;
            type.wave.wFormatTag = static_cast<std::uint16_t>(par.codec_tag);
            type.subtype = type.wave.wFormatTag;
            type.wave.nChannels =
                static_cast<std::uint16_t>(std::clamp(par.ch_layout.nb_channels, 0, 0xFFFF));
            type.wave.nSamplesPerSec = ClampToU32(par.sample_rate);
            type.wave.nAvgBytesPerSec = ClampToU32(par.bit_rate / 8);
            type.wave.nBlockAlign = static_cast<std::uint16_t>(std::clamp(par.block_align, 0, 0xFFFF));
            type.wave.wBitsPerSample =
                static_cast<std::uint16_t>(std::clamp(par.bits_per_coded_sample, 0, 0xFFFF));
            type.wave.cbSize = static_cast<std::uint16_t>(std::clamp(par.extradata_size, 0, 0xFFFF));
        } else if (par.codec_type == AVMEDIA_TYPE_VIDEO) {
            config.streamType = WMMajorType::Video;
            type.majorType = WMMajorType::Video;
            type.formatType = WMFormatType::VideoInfo;
            type.subtype = par.codec_tag;
            type.video.dwBitRate = config.bitrate;
            type.video.AvgTimePerFrame = AverageTimePerFrame(*av, streamFacts, stream.frames);
            wintypes::BITMAPINFOHEADER& bitmap = type.video.bmiHeader;
            bitmap.biSize = ClampToU32(std::int64_t{40} + par.extradata_size);
            bitmap.biWidth = par.width;
            bitmap.biHeight = par.height;
            bitmap.biPlanes = 1;
            bitmap.biBitCount = static_cast<std::uint16_t>(std::clamp(par.bits_per_coded_sample, 0, 0xFFFF));
            bitmap.biCompression = par.codec_tag;
        }
        streams.push_back(std::move(made));
    }
}

bool WMSyncReader::Impl::OpenDecoder(OutputStream& stream) {
    if (stream.decoder)
        return true;
    if (stream.decoderFailed)
        return false;
    stream.decoder = codec::Decoder::Open(*stream.av->codecpar, stream.av->time_base);
    stream.decoderFailed = !stream.decoder;
    return !stream.decoderFailed;
}

// Lets the demultiplexer skip every stream but the one read (all of them when it is null).
void WMSyncReader::Impl::ReadOnly(const OutputStream* stream) {
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard =
            stream == nullptr || stream->av == input->streams[i] ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// Positions the file at the latest point from which stream's picture at time can be decoded (the
// start of the file for time 0) and clears what the decoders held.
bool WMSyncReader::Impl::Seek(OutputStream* stream, std::int64_t time) {
    AVStream* target = stream != nullptr ? stream->av : streams.front()->av;
    const std::int64_t at = time > 0 ? av_rescale_q(time, kReferenceTime, target->time_base) : 0;
    if (av_seek_frame(input.get(), target->index, at, AVSEEK_FLAG_BACKWARD) < 0) {
        if (at == 0 || av_seek_frame(input.get(), target->index, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        time = 0;
    }
    demuxEnded = false;
    demuxFailed = false;
    for (const auto& each : streams) {
        if (each->decoder)
            each->decoder->Flush();
        if (each->sound)
            each->sound->Reset();
        each->clock.Reset();
    }
    return true;
}

// The next frame of stream into scratch, reading and decoding its packets as needed: 0, or
// AVERROR_EOF once the decoder has given everything, or another error (a file that cannot be read
// on, a decoder that cannot be had or that refuses everything).
int WMSyncReader::Impl::DecodeNext(OutputStream& stream) {
    if (!OpenDecoder(stream))
        return AVERROR_DECODER_NOT_FOUND;
    codec::Decoder& decoder = *stream.decoder;
    int errorsInARow = 0;
    for (;;) {
        const codec::Decoded received = decoder.Receive(*scratch);
        if (received == codec::Decoded::Frame)
            return 0;
        if (received == codec::Decoded::End)
            return demuxFailed ? AVERROR(EIO) : AVERROR_EOF;
        // A damaged picture or block: go on with the next one, as players do.
        if (received == codec::Decoded::Damaged) {
            if (++errorsInARow > kMaxDecodeErrorsInARow)
                return AVERROR_INVALIDDATA;
            continue;
        }
        if (!demuxEnded) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                // What came before the failure still decodes; the failure is reported after it.
                demuxEnded = true;
                demuxFailed = read != AVERROR_EOF;
            } else if (packet->stream_index != stream.av->index) {
                av_packet_unref(packet.get());
                continue;
            } else {
                // Frames leave the decoder in display order and carry the time they are shown at.
                packet->pts = stream.clock.TimeOf(*packet);
                const codec::Sent sent = decoder.Send(*packet);
                av_packet_unref(packet.get());
                if (sent == codec::Sent::Refused && ++errorsInARow > kMaxDecodeErrorsInARow)
                    return AVERROR_INVALIDDATA;
                continue;
            }
        }
        decoder.Drain();
    }
}

HRESULT WMSyncReader::Impl::ConvertVideo(OutputStream& stream, const AVFrame& frame,
                                         std::vector<std::uint8_t>& sample) {
    const std::vector<WMMediaType> formats = OutputFormats(stream);
    if (formats.empty())
        return stream.protectedContent ? NS_E_PROTECTED_CONTENT : E_FAIL;
    const wintypes::BITMAPINFOHEADER& bitmap = formats.front().video.bmiHeader;
    const int width = bitmap.biWidth;
    const int height = bitmap.biHeight;
    const auto stride = static_cast<int>(RowStride(width));
    // Rows go into the sample bottom row first; pictures that change size on the way are scaled to
    // the size the stream declares.
    sample.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    const codec::PictureTarget target{sample.data(), stride, width, height, codec::PixelLayout::BGR, true};
    return stream.picture.Convert(frame, target) ? S_OK : E_FAIL;
}

HRESULT WMSyncReader::Impl::ConvertAudio(OutputStream& stream, const AVFrame& frame,
                                         std::vector<std::uint8_t>& sample) {
    const std::vector<WMMediaType> formats = OutputFormats(stream);
    if (formats.empty())
        return stream.protectedContent ? NS_E_PROTECTED_CONTENT : E_FAIL;
    const WMMediaType& output = stream.chosen ? *stream.chosen : formats.front();
    const codec::SoundTarget target{output.wave.nChannels, static_cast<int>(output.wave.nSamplesPerSec), 16,
                                    0};
    // Without discrete output, more than two channels are folded down to stereo.
    if (!stream.sound || stream.sound->Target().channels != target.channels ||
        stream.sound->Target().rate != target.rate)
        stream.sound = std::make_unique<codec::SoundConverter>(target);
    sample.clear();
    return stream.sound->Convert(frame, sample) < 0 ? E_FAIL : S_OK;
}

HRESULT WMSyncReader::Impl::NextRangeSample(OutputStream& stream, std::vector<std::uint8_t>& sample,
                                            std::int64_t* time) {
    if (rangeStream == nullptr) {
        // Nothing was read since the range was set, so the other streams can be dropped now.
        rangeStream = &stream;
        ReadOnly(&stream);
    }
    if (rangeStream != &stream)
        return NS_E_INVALID_REQUEST;
    for (;;) {
        const int decoded = DecodeNext(stream);
        if (decoded == AVERROR_EOF)
            return NS_E_NO_MORE_SAMPLES;
        if (decoded < 0)
            return E_FAIL;
        const std::int64_t at = ToReference(scratch->best_effort_timestamp, stream.av->time_base);
        if (rangeEnd != AV_NOPTS_VALUE && at != AV_NOPTS_VALUE && at >= rangeEnd)
            return NS_E_NO_MORE_SAMPLES;
        const HRESULT converted = stream.config.streamType == WMMajorType::Video
                                      ? ConvertVideo(stream, *scratch, sample)
                                      : ConvertAudio(stream, *scratch, sample);
        av_frame_unref(scratch.get());
        if (wintypes::Failed(converted))
            return converted;
        if (sample.empty())
            continue;
        if (time != nullptr)
            *time = at;
        return S_OK;
    }
}

codec::PictureReader& WMSyncReader::Impl::PicturesOf(OutputStream& stream) {
    if (!stream.pictures) {
        const AVRational base = stream.av->time_base;
        codec::PictureReaderOptions options;
        for (const std::int64_t key : stream.frames->keyTimes)
            options.keyFrames.push_back(av_rescale_q(key, kReferenceTime, base));
        if (!stream.frames->frameTimes.empty())
            options.startTime = av_rescale_q(stream.frames->frameTimes.front(), kReferenceTime, base);
        options.frameDuration =
            av_rescale_q(stream.config.mediaType.video.AvgTimePerFrame, kReferenceTime, base);
        stream.pictures = std::make_unique<codec::PictureReader>([file = path] { return asf::Open(file); },
                                                                 stream.av->index, std::move(options));
    }
    return *stream.pictures;
}

HRESULT WMSyncReader::Impl::NextFrameSample(OutputStream& stream, std::vector<std::uint8_t>& sample,
                                            std::int64_t* time) {
    if (framesLeft == 0 || nextFrame >= stream.frames->frameTimes.size())
        return NS_E_NO_MORE_SAMPLES;
    const std::int64_t target = stream.frames->frameTimes[nextFrame];
    const AVRational base = stream.av->time_base;
    // The times that the reference time of a frame stands for in the stream's own time base.
    const std::int64_t from = av_rescale_q_rnd(target, kReferenceTime, base, AV_ROUND_UP);
    const std::int64_t until = std::max(from, av_rescale_q_rnd(target, kReferenceTime, base, AV_ROUND_DOWN));
    const codec::ShownPicture shown = PicturesOf(stream).At(from, from, until);
    switch (shown.placement) {
    case codec::Placement::InWindow:
        break;
    case codec::Placement::Before:
        // The frame's own picture never came out of the decoder (or the stream ended before it):
        // the one before it stays on show for its time, unless reading failed on the way.
        if (shown.last && shown.failed)
            return E_FAIL;
        break;
    case codec::Placement::After:
        // Decoding from the start, the first picture lies past the frame.
        return E_FAIL;
    case codec::Placement::None:
        return shown.failed ? E_FAIL : NS_E_NO_MORE_SAMPLES;
    }
    const HRESULT converted = ConvertVideo(stream, *shown.frame, sample);
    if (wintypes::Failed(converted))
        return converted;
    if (time != nullptr)
        *time = target;
    ++nextFrame;
    if (framesLeft > 0)
        --framesLeft;
    return S_OK;
}

WMSyncReader::WMSyncReader() : impl_(std::make_unique<Impl>()) {}

WMSyncReader::~WMSyncReader() = default;

HRESULT WMSyncReader::Open(const std::string& path, std::shared_ptr<const WMFrameIndex> index) {
    Close();
    Impl& d = *impl_;
    d.packet.reset(av_packet_alloc());
    d.scratch.reset(av_frame_alloc());
    if (!d.packet || !d.scratch)
        return E_OUTOFMEMORY;
    d.input = asf::Open(path);
    if (!d.input)
        return E_FAIL;
    d.index = std::move(index);
    d.BuildProfile(ScanHeaderOf(path));
    d.mode = Impl::Mode::Range;
    d.rangeStream = nullptr;
    d.rangeEnd = AV_NOPTS_VALUE;
    d.path = path;
    ++d.session;
    return S_OK;
}

HRESULT WMSyncReader::Close() {
    Impl& d = *impl_;
    d.rangeStream = nullptr;
    d.frameStream = nullptr;
    d.streams.clear();
    d.input.reset();
    d.index.reset();
    d.demuxEnded = false;
    d.demuxFailed = false;
    ++d.session;
    return S_OK;
}

bool WMSyncReader::IsOpen() const {
    return impl_->input != nullptr;
}

std::uint64_t WMSyncReader::Session() const {
    return impl_->session;
}

HRESULT WMSyncReader::GetOutputCount(std::uint32_t* outputs) const {
    if (outputs == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    *outputs = static_cast<std::uint32_t>(impl_->streams.size());
    return S_OK;
}

HRESULT WMSyncReader::GetStreamCount(std::uint32_t* streams) const {
    return GetOutputCount(streams);
}

HRESULT WMSyncReader::GetStream(std::uint32_t index, WMStreamConfig* config) const {
    if (config == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    if (index >= impl_->streams.size())
        return E_INVALIDARG;
    *config = impl_->streams[index]->config;
    return S_OK;
}

HRESULT WMSyncReader::GetStreamSelected(std::uint16_t streamNumber, bool* selected) const {
    if (selected == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    if (impl_->Find(streamNumber) == nullptr)
        return E_INVALIDARG;
    *selected = true;
    return S_OK;
}

HRESULT WMSyncReader::GetAttributeByName(std::uint16_t streamNumber, std::string_view name, WMAttrType* type,
                                         std::uint64_t* value) const {
    if (type == nullptr || value == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    const OutputStream* stream = impl_->Find(streamNumber);
    if (stream == nullptr)
        return E_INVALIDARG;
    const AVRational aspect = stream->av->sample_aspect_ratio;
    const bool hasAspect = aspect.num > 0 && aspect.den > 0;
    if (name == "AspectRatioX" && hasAspect) {
        *type = WMAttrType::DWORD;
        *value = static_cast<std::uint64_t>(aspect.num);
        return S_OK;
    }
    if (name == "AspectRatioY" && hasAspect) {
        *type = WMAttrType::DWORD;
        *value = static_cast<std::uint64_t>(aspect.den);
        return S_OK;
    }
    if (name == "NumberOfFrames" && stream->frames != nullptr) {
        *type = WMAttrType::QWORD;
        *value = stream->frames->frameTimes.size();
        return S_OK;
    }
    return E_FAIL;
}

HRESULT WMSyncReader::SetReadStreamSamples(std::uint16_t streamNumber, bool compressed) {
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    const OutputStream* stream = impl_->Find(streamNumber);
    if (stream == nullptr)
        return E_INVALIDARG;
    if (compressed)
        return E_NOTIMPL;
    return stream->protectedContent ? NS_E_PROTECTED_CONTENT : S_OK;
}

HRESULT WMSyncReader::GetOutputNumberForStream(std::uint16_t streamNumber, std::uint32_t* output) const {
    if (output == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    if (impl_->Find(streamNumber) == nullptr)
        return E_INVALIDARG;
    *output = static_cast<std::uint32_t>(impl_->OutputOf(streamNumber));
    return S_OK;
}

HRESULT WMSyncReader::SetOutputSetting(std::uint32_t output, std::string_view name, std::uint32_t value) {
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    OutputStream* stream = impl_->Output(output);
    if (stream == nullptr)
        return E_INVALIDARG;
    if (name == "EnableDiscreteOutput") {
        stream->discreteOutput = value != 0;
        // The formats on offer change with it, so an earlier choice no longer holds.
        stream->chosen.reset();
        return S_OK;
    }
    if (name == "SpeakerConfig")
        return S_OK;
    return E_INVALIDARG;
}

HRESULT WMSyncReader::GetOutputFormatCount(std::uint32_t output, std::uint32_t* formats) const {
    if (formats == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    const OutputStream* stream = impl_->Output(output);
    if (stream == nullptr)
        return E_INVALIDARG;
    *formats = static_cast<std::uint32_t>(OutputFormats(*stream).size());
    return S_OK;
}

HRESULT WMSyncReader::GetOutputFormat(std::uint32_t output, std::uint32_t format, WMMediaType* type) const {
    if (type == nullptr)
        return E_POINTER;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    const OutputStream* stream = impl_->Output(output);
    if (stream == nullptr)
        return E_INVALIDARG;
    const std::vector<WMMediaType> formats = OutputFormats(*stream);
    if (format >= formats.size())
        return E_INVALIDARG;
    *type = formats[format];
    return S_OK;
}

HRESULT WMSyncReader::SetOutputProps(std::uint32_t output, const WMMediaType& type) {
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    OutputStream* stream = impl_->Output(output);
    if (stream == nullptr)
        return E_INVALIDARG;
    for (const WMMediaType& offered : OutputFormats(*stream)) {
        if (SameMediaType(offered, type)) {
            stream->chosen = type;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT WMSyncReader::SetRange(std::int64_t start, std::int64_t duration) {
    Impl& d = *impl_;
    if (!IsOpen() || d.streams.empty())
        return NS_E_INVALID_REQUEST;
    if (start < 0 || duration < 0)
        return E_INVALIDARG;
    d.ReadOnly(nullptr);
    if (!d.Seek(nullptr, start))
        return E_FAIL;
    d.mode = Impl::Mode::Range;
    d.rangeStream = nullptr;
    d.frameStream = nullptr;
    d.rangeEnd = duration > 0 && start <= std::numeric_limits<std::int64_t>::max() - duration
                     ? start + duration
                     : AV_NOPTS_VALUE;
    return S_OK;
}

HRESULT WMSyncReader::SetRangeByFrame(std::uint16_t streamNumber, std::uint64_t frameNumber,
                                      std::int64_t framesToRead) {
    Impl& d = *impl_;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    OutputStream* stream = d.Find(streamNumber);
    if (stream == nullptr || stream->frames == nullptr)
        return NS_E_INVALID_REQUEST;
    const std::vector<std::int64_t>& times = stream->frames->frameTimes;
    if (frameNumber < 1 || frameNumber > times.size())
        return E_INVALIDARG;
    // The picture reader decides at the next sample whether to decode on or to seek.
    d.mode = Impl::Mode::Frame;
    d.frameStream = stream;
    d.rangeStream = nullptr;
    d.nextFrame = static_cast<std::size_t>(frameNumber - 1);
    d.framesLeft = framesToRead > 0 ? framesToRead : -1;
    return S_OK;
}

HRESULT WMSyncReader::GetNextSample(std::uint16_t streamNumber, std::vector<std::uint8_t>& sample,
                                    std::int64_t* time) {
    Impl& d = *impl_;
    if (!IsOpen())
        return NS_E_INVALID_REQUEST;
    OutputStream* stream = d.Find(streamNumber);
    if (stream == nullptr)
        return E_INVALIDARG;
    if (stream->protectedContent)
        return NS_E_PROTECTED_CONTENT;
    if (stream->config.streamType == WMMajorType::Other)
        return NS_E_INVALID_REQUEST;
    if (d.mode == Impl::Mode::Frame) {
        if (d.frameStream != stream)
            return NS_E_INVALID_REQUEST;
        return d.NextFrameSample(*stream, sample, time);
    }
    return d.NextRangeSample(*stream, sample, time);
}

} // namespace windowsmedia
