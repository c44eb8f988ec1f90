#include <windowsmedia/ASFHeaderScan.h>

#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace windowsmedia {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// Object identifiers in their stored byte order.
constexpr Guid kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kStreamProperties{0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kHeaderExtension{0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kExtendedStreamProperties{0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43,
                                         0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A};
constexpr Guid kContentEncryption{0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                  0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr Guid kExtendedContentEncryption{0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                          0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
constexpr Guid kAdvancedContentEncryption{0x33, 0x85, 0x05, 0x43, 0x81, 0x69, 0xE6, 0x49,
                                          0x9B, 0x74, 0xAD, 0x12, 0xCB, 0x86, 0xD5, 0x8C};

constexpr std::uint64_t kObjectHeadSize = 24;    // identifier and 64-bit size
constexpr std::uint64_t kHeaderPreamble = 30;    // head, object count, two reserved bytes
constexpr std::uint64_t kExtensionPreamble = 46; // head, reserved identifier and word, data size
// Real headers hold a few dozen objects; the cap keeps a header made of millions of empty
// objects from turning the walk into a crawl.
constexpr int kMaxObjects = 10000;

struct ObjectHead {
    Guid id{};
    std::uint64_t size = 0;
};

// The object at offset, when its head is readable and it lies wholly before end.
bool ReadHead(const ASFByteReader& read, std::uint64_t offset, std::uint64_t end, ObjectHead& head) {
    if (offset > end || end - offset < kObjectHeadSize)
        return false;
    std::uint8_t bytes[kObjectHeadSize];
    if (!read(offset, bytes, sizeof bytes))
        return false;
    std::memcpy(head.id.data(), bytes, head.id.size());
    head.size = wintypes::ReadLE64(bytes + 16);
    return head.size >= kObjectHeadSize && head.size <= end - offset;
}

void ReadStreamProperties(const ASFByteReader& read, std::uint64_t offset, std::uint64_t size,
                          ASFHeaderFacts& facts) {
    // Flags follow the two type identifiers, the time offset and the two data lengths.
    constexpr std::uint64_t kFlags = kObjectHeadSize + 48;
    std::uint8_t flags[2];
    if (size < kFlags + 2 || !read(offset + kFlags, flags, 2))
        return;
    const std::uint16_t value = wintypes::ReadLE16(flags);
    // Stream numbers run from 1 to 127; 0 names no stream.
    const auto number = static_cast<std::uint16_t>(value & 0x7F);
    if (number == 0)
        return;
    ASFStreamFacts& stream = facts.streams[number];
    if (value & 0x8000)
        stream.encrypted = true;
}

void ReadExtendedStreamProperties(const ASFByteReader& read, std::uint64_t offset, std::uint64_t size,
                                  ASFHeaderFacts& facts) {
    // Start and end time, the data bit rate and seven more 32-bit fields, stream number, language,
    // average time per frame.
    constexpr std::uint64_t kFixed = 60;
    std::uint8_t fields[kFixed];
    if (size < kObjectHeadSize + kFixed || !read(offset + kObjectHeadSize, fields, kFixed))
        return;
    const std::uint16_t number = wintypes::ReadLE16(fields + 48);
    if (number < 1 || number > 127)
        return;
    ASFStreamFacts& stream = facts.streams[number];
    stream.bitrate = wintypes::ReadLE32(fields + 16);
    const auto avgTimePerFrame = static_cast<std::int64_t>(wintypes::ReadLE64(fields + 52));
    stream.avgTimePerFrame = avgTimePerFrame > 0 ? avgTimePerFrame : 0;
}

void ReadHeaderExtension(const ASFByteReader& read, std::uint64_t offset, std::uint64_t size,
                         ASFHeaderFacts& facts) {
    std::uint8_t dataSize[4];
    if (size < kExtensionPreamble || !read(offset + kExtensionPreamble - 4, dataSize, 4))
        return;
    const std::uint64_t declared = wintypes::ReadLE32(dataSize);
    const std::uint64_t end = offset + kExtensionPreamble + std::min(declared, size - kExtensionPreamble);
    std::uint64_t at = offset + kExtensionPreamble;
    ObjectHead head;
    for (int count = 0; count < kMaxObjects && ReadHead(read, at, end, head); ++count) {
        if (head.id == kAdvancedContentEncryption)
            facts.protectedContent = true;
        else if (head.id == kExtendedStreamProperties)
            ReadExtendedStreamProperties(read, at, head.size, facts);
        at += head.size;
    }
}

} // namespace

bool ASFHeaderFacts::StreamProtected(std::uint16_t number) const {
    if (protectedContent)
        return true;
    const auto it = streams.find(number);
    return it != streams.end() && it->second.encrypted;
}

ASFHeaderFacts ScanASFHeader(const ASFByteReader& read, std::uint64_t fileSize) {
    ASFHeaderFacts facts;
    ObjectHead header;
    if (!ReadHead(read, 0, fileSize, header) || header.id != kHeaderObject || header.size < kHeaderPreamble)
        return facts;
    std::uint64_t at = kHeaderPreamble;
    ObjectHead head;
    for (int count = 0; count < kMaxObjects && ReadHead(read, at, header.size, head); ++count) {
        if (head.id == kContentEncryption || head.id == kExtendedContentEncryption)
            facts.protectedContent = true;
        else if (head.id == kStreamProperties)
            ReadStreamProperties(read, at, head.size, facts);
        else if (head.id == kHeaderExtension)
            ReadHeaderExtension(read, at, head.size, facts);
        at += head.size;
    }
    return facts;
}

} // namespace windowsmedia
