// Opens arbitrary bytes as an AVI file, first with the RIFF reader alone (indexes, frame and block
// reads at both ends of each stream), then with the AVI reader (frames in both pixel sizes, samples
// at the start, middle and end). Besides memory errors, it stops on any result that the contracts
// do not allow for a request that was valid.
#include "avi/AVIFile.h"
#include "avi/AVIRiffReader.h"

#include <StreamProbes.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace kstw::media;
using mediafuzz::Probes;
using mediafuzz::Require;

namespace {

constexpr std::uint64_t kMaxReadBuffer = 1 << 20;

void ExerciseRiffReader(const std::wstring& path) {
    AVIRiffReader riff;
    if (wintypes::Failed(riff.Open(path)))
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

void ExerciseReader(const std::wstring& path) {
    AVIFile reader(path, mediafuzz::Wide(mediafuzz::Folder()));
    mediafuzz::OpenAndRead(reader, {kMediaOk, kMediaUnsupported, kMediaCannotOpen});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mediafuzz::Quiet();
    const std::wstring path = mediafuzz::WriteInput(".avi", data, size);
    ExerciseRiffReader(path);
    ExerciseReader(path);
    return 0;
}
