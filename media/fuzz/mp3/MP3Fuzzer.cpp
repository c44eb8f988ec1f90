// Opens arbitrary bytes as an MP3 file with its reader, which decodes the whole first audio stream
// into a temporary file when it opens, then reads samples at the start, middle and end. Besides
// memory errors, it stops on any result that the contracts do not allow for a request that was
// valid, and on a temporary file that outlives its reader.
#include "dsaudio/DSAudioFile.h"

#include <StreamProbes.h>

#include <cstdint>
#include <filesystem>

using namespace kstw::media;

namespace {

// The reader's decoded sound goes to a folder of its own, which must be empty again afterwards.
const std::string& TemporaryFolder() {
    static const std::string folder = [] {
        const std::string path = mediafuzz::Folder() + "/decoded";
        std::filesystem::create_directory(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mediafuzz::Quiet();
    {
        DSAudioFile reader(mediafuzz::WriteInput(".mp3", data, size), mediafuzz::Wide(TemporaryFolder()));
        mediafuzz::OpenAndRead(reader, {kMediaOk, kMediaUnsupported, kMediaCannotOpen});
    }
    mediafuzz::Require(std::filesystem::is_empty(TemporaryFolder()));
    return 0;
}
