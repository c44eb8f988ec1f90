// Reads a folder of arbitrary image files as an image sequence: the input's first byte gives the
// number of files (1 to 4), the second their suffix; the rest is cut into that many files of equal
// length (the last takes what remains), named in frame order. Then the sequence is opened and its
// frames are read in both pixel sizes, at both ends and in the middle, also after a sleep and a
// wake. Besides memory errors, it stops on any result that the contracts do not allow for a
// request that was valid.
#include "imageseq/ImageSequenceFile.h"

#include <StreamProbes.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kstw::media;

namespace {

const char* const kSuffixes[] = {"png", "jpg", "bmp", "tif", "tga", "gif", "ppm", "webp"};

const std::filesystem::path& SequenceFolder() {
    static const std::filesystem::path folder = std::filesystem::path(mediafuzz::Folder()) / "sequence";
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mediafuzz::Quiet();
    if (size < 2)
        return 0;
    const std::size_t files = 1 + data[0] % 4;
    const std::string suffix = kSuffixes[data[1] % std::size(kSuffixes)];
    data += 2;
    size -= 2;
    std::filesystem::remove_all(SequenceFolder());
    std::filesystem::create_directory(SequenceFolder());
    const std::size_t each = size / files;
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t length = i + 1 == files ? size - each * i : each;
        std::ofstream out(SequenceFolder() / ("frame" + std::to_string(1000 + i) + "." + suffix),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + each * i), static_cast<std::streamsize>(length));
        mediafuzz::Require(out.good());
    }
    ImageSequenceFile reader(SequenceFolder().wstring(), 25.0);
    mediafuzz::OpenAndRead(reader, {kMediaOk, kMediaUnsupported, kMediaCannotOpen});
    if (reader.Status() != kMediaOk)
        return 0;
    reader.Sleep();
    const int woken = reader.Wake();
    mediafuzz::Require(woken == kMediaOk || woken == kMediaUnsupported || woken == kMediaCannotOpen);
    if (woken == kMediaOk)
        for (const KtMediaStreamPtr& stream : reader.Streams())
            if (auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(stream))
                mediafuzz::ReadFrames(*video);
    return 0;
}
