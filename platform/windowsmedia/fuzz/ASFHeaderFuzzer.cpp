// The ASF header scan on arbitrary file bytes: it must never read outside the file it is given,
// whatever the object sizes claim, and the facts it returns must name real stream numbers.
#include <windowsmedia/ASFHeaderScan.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const windowsmedia::ASFHeaderFacts facts = windowsmedia::ScanASFHeader(
        [data, size](std::uint64_t offset, void* buffer, std::size_t bytes) {
            Require(offset <= size && bytes <= size - offset);
            std::memcpy(buffer, data + offset, bytes);
            return true;
        },
        size);
    for (const auto& [number, stream] : facts.streams) {
        Require(number >= 1 && number <= 127);
        Require(stream.avgTimePerFrame >= 0);
        Require(facts.StreamProtected(number) == (facts.protectedContent || stream.encrypted));
    }
    return 0;
}
