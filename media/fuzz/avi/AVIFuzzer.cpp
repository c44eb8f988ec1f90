// Opens arbitrary bytes as an AVI file, first with the RIFF reader alone (indexes, frame and block
// reads at both ends of each stream), then with the AVI reader (frames in both pixel sizes, samples
// at the start, middle and end). Besides memory errors, it stops on any result that the contracts
// do not allow for a request that was valid.
#include "avi/AVIFile.h"
#include "avi/AVIRiffReader.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaResult.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace kstw::media;

namespace {

// Frames larger than this are not decoded: a header may claim any size, and the caller's buffer is
// what FrameBufferSize asks for.
constexpr int kMaxFrameBuffer = 8 << 20;
constexpr std::uint64_t kMaxReadBuffer = 1 << 20;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The input lives in one in-memory file, rewritten for every run and opened by its path.
const std::wstring& InputPath() {
    static const std::wstring path = [] {
        const int fd = memfd_create("avi-fuzz-input", MFD_CLOEXEC);
        Require(fd >= 0);
        return L"/proc/self/fd/" + std::to_wstring(fd);
    }();
    return path;
}

int InputDescriptor() {
    return std::stoi(InputPath().substr(14));
}

const std::wstring& TempFolder() {
    static const std::wstring folder = [] {
        char pattern[] = "/tmp/avi-fuzz-XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        const std::string text(pattern);
        return std::wstring(text.begin(), text.end());
    }();
    return folder;
}

std::vector<std::int64_t> Probes(std::int64_t count) {
    std::vector<std::int64_t> probes{0, 1, count / 2, count - 2, count - 1};
    probes.erase(
        std::remove_if(probes.begin(), probes.end(), [&](std::int64_t p) { return p < 0 || p >= count; }),
        probes.end());
    return probes;
}

void ExerciseRiffReader() {
    AVIRiffReader riff;
    if (wintypes::Failed(riff.Open(InputPath())))
        return;
    std::vector<std::uint8_t> buffer(kMaxReadBuffer);
    std::uint64_t got = 0;
    const auto frames =
        static_cast<std::int64_t>(std::min<std::uint64_t>(riff.VideoPositionCount(), INT32_MAX));
    for (const std::int64_t f : Probes(frames)) {
        const wintypes::HRESULT hr =
            riff.ReadVideoFrame(static_cast<int>(f), buffer.data(), buffer.size(), got);
        Require(wintypes::Failed(hr) ? got == 0 : got <= buffer.size());
        riff.VideoFrameSize(static_cast<int>(f));
    }
    const auto blocks =
        static_cast<std::int64_t>(std::min<std::uint64_t>(riff.AudioPositionCount(), INT64_MAX));
    for (const std::int64_t b : Probes(blocks)) {
        const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(blocks - b), 100);
        riff.ReadAudio(static_cast<std::uint64_t>(b), count, buffer.data(), buffer.size(), got);
        Require(got <= buffer.size());
    }
}

void ReadFrames(KtAbstractVideoStream& video) {
    Require(video.Width() > 0 && video.Height() > 0 && video.FrameRate() > 0.0 &&
            video.CodecInfo() != nullptr);
    // Set-up refuses a stream whose frames an int cannot count (FrameBufferSize answers INT_MAX
    // only for such a size).
    Require(video.FrameBufferSize(FourChannels) < INT_MAX);
    for (const KtImageChannels channels : {ThreeChannels, FourChannels}) {
        const int size = video.FrameBufferSize(channels);
        if (size > kMaxFrameBuffer)
            continue;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        for (const std::int64_t f : Probes(video.FrameCount())) {
            int written = -1;
            const int result =
                video.GetFrame(static_cast<int>(f), channels, buffer.data(), size, &written, 0);
            Require(result == kMediaOk || result == kMediaUnexpected || result == kMediaFrameUnreadable ||
                    result == kMediaFrameUndecodable);
            Require(result != kMediaOk || written == size);
        }
        Require(video.GetFrame(video.FrameCount(), channels, buffer.data(), size, nullptr, 0) ==
                kMediaOutOfRange);
    }
}

void ReadSamples(KtAbstractAudioStream& audio) {
    const int frameBytes = audio.BitsPerSample() / 8 * audio.ChannelCount();
    Require(frameBytes > 0 && audio.SampleRate() > 0 && !audio.DurationTimeCode().empty());
    constexpr std::int64_t kMaxFrames = 256;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMaxFrames * frameBytes));
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(audio.SampleCount(), INT64_MAX / 2));
    for (const std::int64_t start : Probes(count)) {
        const int frames = static_cast<int>(std::min(kMaxFrames, count - start));
        int read = -1;
        const int result =
            audio.GetSamples(start, frames, buffer.data(), static_cast<int>(buffer.size()), &read);
        Require(result == kMediaOk || result == kMediaAudioUnreadable);
        Require(result != kMediaOk || read == frames);
    }
}

void ExerciseReader() {
    AVIFile reader(InputPath(), TempFolder());
    reader.Open();
    const int status = reader.Status();
    Require(status == kMediaOk || status == kMediaUnsupported || status == kMediaCannotOpen);
    if (status != kMediaOk)
        return;
    for (const KtMediaStreamPtr& stream : reader.Streams()) {
        if (auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(stream))
            ReadFrames(*video);
        else if (auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(stream))
            ReadSamples(*audio);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    const int fd = InputDescriptor();
    Require(ftruncate(fd, 0) == 0);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        Require(n > 0);
        written += static_cast<std::size_t>(n);
    }
    ExerciseRiffReader();
    ExerciseReader();
    return 0;
}
