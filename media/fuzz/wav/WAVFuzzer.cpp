// Opens arbitrary bytes as a WAV file and reads samples at the start, the middle and the end of
// whatever stream comes out. Besides memory errors, it stops on any result the reader's contract
// does not allow for the request it was given.
#include "wav/WAVFile.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtMediaResult.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace kstw::media;

namespace {

// One in-memory file for the whole run, rewritten for every input; the reader opens it by path.
int InputFile() {
    static const int fd = memfd_create("wav-fuzz-input", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void ReadSamples(KtAbstractAudioStream& audio) {
    const std::uint64_t count = audio.SampleCount();
    const int frameBytes = audio.BitsPerSample() / 8 * audio.ChannelCount();
    Require(frameBytes > 0 && audio.SampleRate() > 0);
    Require(!audio.DurationTimeCode().empty());
    constexpr std::uint64_t kMaxFrames = 64;
    std::vector<std::uint8_t> buffer(kMaxFrames * static_cast<std::uint64_t>(frameBytes));
    const int bytes = static_cast<int>(buffer.size());

    for (const std::uint64_t start : {std::uint64_t{0}, count / 2, count > 0 ? count - 1 : 0}) {
        if (start >= count)
            continue;
        const int frames = static_cast<int>(std::min(kMaxFrames, count - start));
        int read = -1;
        const int result =
            audio.GetSamples(static_cast<std::int64_t>(start), frames, buffer.data(), bytes, &read);
        // In range and with room enough: the samples are there, or the file is shorter than it says.
        Require(result == kMediaOk || result == kMediaAudioUnreadable);
        Require(result != kMediaOk || read == frames);
    }
    if (count < static_cast<std::uint64_t>(INT64_MAX))
        Require(audio.GetSamples(static_cast<std::int64_t>(count), 1, buffer.data(), bytes, nullptr) ==
                kMediaOutOfRange);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = InputFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    static const std::wstring path = L"/proc/self/fd/" + std::to_wstring(fd);

    WAVFile file(path);
    file.Open();
    Require(file.Status() == kMediaOk || file.Status() == kMediaCannotOpen ||
            file.Status() == kMediaUnsupported);
    if (file.Status() != kMediaOk) {
        Require(file.Streams().empty());
        return 0;
    }
    Require(file.Streams().size() == 1);
    const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(file.FindStream(StreamAudio));
    Require(audio != nullptr);
    ReadSamples(*audio);

    file.Sleep();
    Require(file.Wake() == kMediaOk);
    const auto woken = std::dynamic_pointer_cast<KtAbstractAudioStream>(file.FindStream(StreamAudio));
    Require(woken != nullptr && woken->SampleCount() == audio->SampleCount());
    file.Close();
    std::uint8_t byte[8];
    Require(woken->GetSamples(0, 1, byte, sizeof byte, nullptr) == kMediaNotOpen);
    return 0;
}
