// Opens arbitrary bytes with the in-process reader of MPEG program and transport streams, MP4, MXF
// and the other files of its group, then probes its video and audio streams (frames in both pixel
// sizes, samples at the start, middle and end). The first byte chooses the file's name, which
// decides whether the input is taken as a transport stream. Besides memory errors, it stops on any
// result that the contracts do not allow for a request that was valid.
#include "mc/MCFile.h"

#include <StreamProbes.h>

#include <cstdint>
#include <iterator>

using namespace kstw::media;

namespace {

const char* const kExtensions[] = {".mp4", ".mpg", ".mts", ".m2ts", ".mxf", ".mov", ".dv", ".m2v"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mediafuzz::Quiet();
    if (size == 0)
        return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    MCFile reader(mediafuzz::WriteInput(extension, data + 1, size - 1));
    mediafuzz::OpenAndRead(reader, {kMediaOk, kMediaUnsupported, kMediaCannotOpen});
    return 0;
}
