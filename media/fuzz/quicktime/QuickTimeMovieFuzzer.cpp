// Opens arbitrary bytes as a movie in the server's request handler, describes it, renders frames
// at both ends and in the middle in both pixel sizes, extracts its sound and closes it. Besides
// memory errors, it stops on any reply that the protocol does not allow for the request.
//
// An input is a frame size (width and height, 16 bits each, little-endian) and a flag byte (bit 0:
// alpha), followed by the movie's bytes. Frames are asked for at the movie's size (at most
// kMaxSide on a side) and at that size; the latter only up to kMaxPixels, so that a run stays fast,
// or beyond it where the converter cannot reach the rows, which the server must refuse unrendered.
#include "QuickTimeRequestHandler.h"

#include <codec/PictureConverter.h>
#include <ipc/Pipe.h>
#include <qtprotocol/QuickTimeServerProtocol.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qtprotocol;

namespace {

// Frames at the movie's size are asked for at most this size; bigger ones are rendered scaled down.
constexpr int kMaxSide = 256;
// Frames at the input's size are rendered up to this many pixels.
constexpr std::int64_t kMaxPixels = 1 << 20;
constexpr std::size_t kRequestBytes = 5;

struct FrameSize {
    int width, height;
    bool alpha;
};

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct Harness {
    ipc::PipeEnds pipe = *ipc::MakePipe();
    // Every frame rendered fits, so the pipe carries replies and markers only.
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kMaxPixels * 4);
    std::string input;
    std::string output;

    Harness() {
        const int fd = memfd_create("quicktime-fuzz-input", MFD_CLOEXEC);
        Require(fd >= 0);
        input = "/proc/self/fd/" + std::to_string(fd);
        char folder[] = "/tmp/quicktime-fuzz-XXXXXX";
        Require(mkdtemp(folder) != nullptr);
        output = std::string(folder) + "/sound.pcm";
    }

    int InputFd() const { return std::stoi(input.substr(14)); }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

std::u16string U16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<std::uint8_t> Exchange(qtserver::QuickTimeRequestHandler& handler,
                                   const QuickTimeServerRequest& request, std::size_t replyBytes) {
    const std::vector<std::uint8_t> bytes = *EncodeRequest(request);
    handler.Handle(DecodeRequest(request.command, bytes.data() + 4));
    std::vector<std::uint8_t> reply(replyBytes);
    Require(ipc::ReadExactly(TheHarness().pipe.read.Get(), reply.data(), reply.size()));
    const QuickTimeReplyHeader header = DecodeHeader(reply.data());
    Require(header.kind == ReplyKindOf(request.command));
    return reply;
}

// Asks for one frame; the reply must be a refusal the protocol allows (the only one allowed when
// mustRefuse), or the frame in the block.
void RenderFrame(qtserver::QuickTimeRequestHandler& handler, int frame, int count, const FrameSize& size,
                 bool mustRefuse = false) {
    Harness& harness = TheHarness();
    QuickTimeServerRequest request;
    request.command = CommandExtractFrame;
    request.moviePath = U16(harness.input);
    request.frameIndex = frame;
    request.width = size.width;
    request.height = size.height;
    request.alpha = size.alpha ? 1 : 0;
    std::vector<std::uint8_t> bytes = Exchange(handler, request, kFrameReplyBytes);
    FrameReplyBytes fixed;
    std::copy(bytes.begin(), bytes.end(), fixed.begin());
    const QuickTimeFrameReply reply = DecodeFrameReply(fixed);
    if (frame < 0 || frame >= count) {
        Require(reply.header.status == StatusBadFrameIndex);
        return;
    }
    Require(reply.header.status == StatusSuccess || reply.header.status == StatusNoVideo);
    if (reply.header.status != StatusSuccess) {
        Require(ipc::BytesAvailable(harness.pipe.read.Get()) == 0);
        return;
    }
    Require(!mustRefuse);
    Require(reply.byteCount == static_cast<std::uint32_t>(size.width * size.height * (size.alpha ? 4 : 3)));
    Require(reply.inSharedBlock);
    std::uint8_t marker = 0;
    Require(ipc::ReadExactly(harness.pipe.read.Get(), &marker, 1) && marker == kFrameMarker);
}

void RenderFrames(qtserver::QuickTimeRequestHandler& handler, const QuickTimeVideoInfo& video,
                  const FrameSize& asked) {
    const int width = std::min(video.width, kMaxSide);
    const int height = std::min(video.height, kMaxSide);
    const int count = video.frameCount;
    for (const int frame : {0, 1, count / 2, count - 1, count})
        for (const bool alpha : {false, true})
            RenderFrame(handler, frame, count, FrameSize{width, height, alpha});

    const codec::PictureTarget target{nullptr, asked.width * (asked.alpha ? 4 : 3), asked.width, asked.height,
                                      asked.alpha ? codec::PixelLayout::BGRA : codec::PixelLayout::BGR};
    const bool unreachable =
        asked.width > 0 && asked.height > 0 && !codec::PictureConverter::CanAddress(target);
    if (static_cast<std::int64_t>(asked.width) * asked.height <= kMaxPixels || unreachable)
        for (const int frame : {0, count - 1})
            RenderFrame(handler, frame, count, asked, unreachable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    if (size < kRequestBytes)
        return 0;
    const FrameSize asked{data[0] | data[1] << 8, data[2] | data[3] << 8, (data[4] & 1) != 0};
    data += kRequestBytes;
    size -= kRequestBytes;
    Harness& harness = TheHarness();
    const int fd = harness.InputFd();
    Require(ftruncate(fd, 0) == 0);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        Require(n > 0);
        written += static_cast<std::size_t>(n);
    }

    qtserver::QuickTimeRequestHandler handler(harness.pipe.write.Get(), harness.block.data(),
                                              harness.block.size());
    QuickTimeServerRequest open;
    open.command = CommandOpenMovie;
    open.moviePath = U16(harness.input);
    const std::int32_t opened = DecodeHeader(Exchange(handler, open, kOpenCloseReplyBytes).data()).status;
    Require(opened == StatusSuccess || opened == StatusOpenFailed);
    if (opened != StatusSuccess)
        return 0;

    QuickTimeServerRequest describe = open;
    describe.command = CommandDescribeVideo;
    const std::vector<std::uint8_t> bytes = Exchange(handler, describe, kVideoReplyBytes);
    VideoReplyBytes fixed;
    std::copy(bytes.begin(), bytes.end(), fixed.begin());
    const QuickTimeVideoInfo video = DecodeVideoInfo(fixed);
    Require(video.header.status == StatusSuccess || video.header.status == StatusNoVideo);
    if (video.header.status == StatusSuccess) {
        Require(video.width > 0 && video.height > 0 && video.frameCount >= 0);
        Require(std::isfinite(video.frameRate) && video.frameRate > 0.0);
        RenderFrames(handler, video, asked);
    }

    QuickTimeServerRequest extract = open;
    extract.command = CommandExtractAudio;
    extract.audioPath = U16(harness.output);
    const std::vector<std::uint8_t> audioBytes = Exchange(handler, extract, kAudioReplyBytes);
    AudioReplyBytes audioFixed;
    std::copy(audioBytes.begin(), audioBytes.end(), audioFixed.begin());
    const QuickTimeAudioInfo audio = DecodeAudioInfo(audioFixed);
    Require(audio.header.status == StatusSuccess || audio.header.status == StatusNoAudio);
    if (audio.header.status == StatusSuccess) {
        Require(audio.sampleRate > 0 && audio.channelCount > 0 && audio.bitsPerSample == 16 &&
                audio.frameCount >= 0);
        struct stat info {};
        Require(stat(harness.output.c_str(), &info) == 0);
        Require(static_cast<std::uint64_t>(info.st_size) ==
                static_cast<std::uint64_t>(audio.frameCount) *
                    static_cast<std::uint64_t>(audio.channelCount) * 2);
    }
    unlink(harness.output.c_str());

    QuickTimeServerRequest close = open;
    close.command = CommandCloseMovie;
    Require(DecodeHeader(Exchange(handler, close, kOpenCloseReplyBytes).data()).status == StatusSuccess);
    Require(handler.Table().Size() == 0);
    return 0;
}
