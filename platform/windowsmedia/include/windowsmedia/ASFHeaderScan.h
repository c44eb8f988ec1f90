#pragma once
// What the Windows Media reader needs from an ASF header that the demultiplexer does not hand out:
// whether the content is protected (a content-encryption object, or a stream flagged as
// encrypted), and each stream's declared average frame time and bit rate from its extended stream
// properties. Every size in the header is checked against its parent object and the file, so a
// damaged header only yields fewer facts, never a read outside the header.

#include <cstdint>
#include <functional>
#include <map>

namespace windowsmedia {

struct ASFStreamFacts {
    bool encrypted = false;
    // 100-nanosecond units; 0 when the header does not say.
    std::int64_t avgTimePerFrame = 0;
    // Bits per second; 0 when the header does not say.
    std::uint32_t bitrate = 0;
};

struct ASFHeaderFacts {
    // A content-encryption object of any kind: every stream of the file is protected.
    bool protectedContent = false;
    // By stream number (1 to 127).
    std::map<std::uint16_t, ASFStreamFacts> streams;

    bool StreamProtected(std::uint16_t number) const;
};

// Reads exactly size bytes at offset into buffer; false when they are not all there.
using ASFByteReader = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

// Walks the header object at the start of a file of fileSize bytes. Returns what it found before
// the first object that does not fit; a file that does not start with an ASF header yields nothing.
ASFHeaderFacts ScanASFHeader(const ASFByteReader& read, std::uint64_t fileSize);

} // namespace windowsmedia
