/*
 * Turns requests and replies of the movie server into byte records with fixed offsets and back
 * again, and builds the argument list that starts the server. A request is a four-byte command
 * followed by a payload whose size PayloadBytes derives from that command, so a receiver can read
 * the command first and hand the rest to DecodeRequest. Replies begin with status and kind, and
 * ReplyBytes maps a kind to the length of its record. Numbers are assembled byte by byte, lowest
 * byte first, so the layout depends on neither host byte order nor struct padding. Each encoder
 * and its decoder repeat the same literal offsets, which must change together.
 */
#include <qtprotocol/QuickTimeServerProtocol.h>

#include <bit>
#include <cstring>

namespace qtprotocol {

namespace {

// Stores the lowest byte first: 0x01020304 becomes 04 03 02 01. The caller guarantees four
// writable bytes at offset, since nothing here checks bounds.
void PutU32(std::uint8_t* out, std::size_t offset, std::uint32_t value) {
    out[offset] = static_cast<std::uint8_t>(value);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    out[offset + 2] = static_cast<std::uint8_t>(value >> 16);
    out[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

// The cast to unsigned keeps the two's complement bits, so -1 is stored as FF FF FF FF and GetI32
// gets -1 back.
void PutI32(std::uint8_t* out, std::size_t offset, std::int32_t value) {
    PutU32(out, offset, static_cast<std::uint32_t>(value));
}

std::uint32_t GetU32(const std::uint8_t* in, std::size_t offset) {
    // Each byte is widened before shifting. Left as a byte it would be promoted to signed int, and
    // a top byte of 0x80 or more shifted by 24 would not fit there.
    return static_cast<std::uint32_t>(in[offset]) | static_cast<std::uint32_t>(in[offset + 1]) << 8 |
           static_cast<std::uint32_t>(in[offset + 2]) << 16 |
           static_cast<std::uint32_t>(in[offset + 3]) << 24;
}

std::int32_t GetI32(const std::uint8_t* in, std::size_t offset) {
    return static_cast<std::int32_t>(GetU32(in, offset));
}

// Sends the bit pattern rather than a rounded text or integer, so the value survives exactly. The
// low word goes first: 1.0 is 0x3FF0000000000000, which puts F0 at offset + 6 and 3F at offset +
// 7.
void PutF64(std::uint8_t* out, std::size_t offset, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    PutU32(out, offset, static_cast<std::uint32_t>(bits));
    PutU32(out, offset + 4, static_cast<std::uint32_t>(bits >> 32));
}

double GetF64(const std::uint8_t* in, std::size_t offset) {
    const std::uint64_t bits = static_cast<std::uint64_t>(GetU32(in, offset)) |
                               static_cast<std::uint64_t>(GetU32(in, offset + 4)) << 32;
    return std::bit_cast<double>(bits);
}

// A NUL-terminated 8-bit text in a zero-filled field; what does not fit before the terminator is cut.
void PutText(std::uint8_t* out, std::size_t offset, std::size_t fieldBytes, const std::string& text) {
    // fieldBytes must be at least 1, because the subtraction is unsigned and would wrap at 0. With
    // a field of 4, "abcdef" is stored as "abc" and a zero.
    const std::size_t length = std::min(text.size(), fieldBytes - 1);
    std::memcpy(out + offset, text.data(), length);
    std::memset(out + offset + length, 0, fieldBytes - length);
}

// The scan is bounded by the field, so bytes without a terminator yield the whole field instead of
// reading on into what follows.
std::string GetText(const std::uint8_t* in, std::size_t offset, std::size_t fieldBytes) {
    const auto* begin = reinterpret_cast<const char*>(in + offset);
    std::size_t length = 0;
    while (length < fieldBytes && begin[length] != '\0')
        ++length;
    return std::string(begin, length);
}

// Writes the characters in reading order, highest byte first, unlike PutU32: 0x6C70636D gives 'l'
// 'p' 'c' 'm'. It takes five bytes, as a zero follows the characters.
void PutFourChar(std::uint8_t* out, std::size_t offset, std::uint32_t code) {
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(code >> (24 - 8 * i));
    out[offset + 4] = 0;
}

std::uint32_t GetFourChar(const std::uint8_t* in, std::size_t offset) {
    return static_cast<std::uint32_t>(in[offset]) << 24 | static_cast<std::uint32_t>(in[offset + 1]) << 16 |
           static_cast<std::uint32_t>(in[offset + 2]) << 8 | static_cast<std::uint32_t>(in[offset + 3]);
}

// Fails without touching out when the path is too long or holds a zero unit; GetPath stops at the
// first zero, so such a path would come back shortened. Unlike PutText it never cuts, since a cut
// path would name another file.
bool PutPath(std::uint8_t* out, std::size_t offset, const std::u16string& path) {
    if (path.size() > kMaxPathUnits || path.find(u'\0') != std::u16string::npos)
        return false;
    // Runs over the whole field, not just the path, so the units after the path are zeroed
    // whatever the buffer held before.
    for (std::size_t i = 0; i < kPathFieldUnits; ++i) {
        const char16_t unit = i < path.size() ? path[i] : u'\0';
        out[offset + 2 * i] = static_cast<std::uint8_t>(unit);
        out[offset + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return true;
}

// An empty result and no result differ: a zero in the first unit gives an empty path, while a
// field without any zero unit gives nullopt.
std::optional<std::u16string> GetPath(const std::uint8_t* in, std::size_t offset) {
    std::u16string path;
    for (std::size_t i = 0; i < kPathFieldUnits; ++i) {
        const auto unit =
            static_cast<char16_t>(in[offset + 2 * i] | static_cast<unsigned>(in[offset + 2 * i + 1]) << 8);
        if (unit == u'\0')
            return path;
        path.push_back(unit);
    }
    return std::nullopt;
}

void PutHeader(std::uint8_t* out, const QuickTimeReplyHeader& header) {
    PutI32(out, 0, header.status);
    PutI32(out, 4, header.kind);
}

} // namespace

// Zero means a known command without payload, and -1 an unknown one. Callers must keep the two
// apart: EncodeRequest rejects only negative values, while DecodeRequest has nothing to read in
// either case.
int PayloadBytes(std::int32_t command) {
    switch (command) {
    case CommandQuit:
        return 0;
    case CommandOpenMovie:
    case CommandCloseMovie:
    case CommandDescribeVideo:
        return static_cast<int>(kPathFieldBytes);
    case CommandExtractAudio:
        return static_cast<int>(2 * kPathFieldBytes);
    case CommandExtractFrame:
        return static_cast<int>(kPathFieldBytes + 16);
    default:
        return -1;
    }
}

// Opening and closing share one reply kind. Quit falls into the default together with unknown
// commands and gives 0.
std::int32_t ReplyKindOf(std::int32_t command) {
    switch (command) {
    case CommandOpenMovie:
    case CommandCloseMovie:
        return KindOpenClose;
    case CommandExtractAudio:
        return KindAudio;
    case CommandDescribeVideo:
        return KindVideo;
    case CommandExtractFrame:
        return KindFrame;
    default:
        return 0;
    }
}

std::size_t ReplyBytes(std::int32_t kind) {
    switch (kind) {
    case KindOpenClose:
        return kOpenCloseReplyBytes;
    case KindAudio:
        return kAudioReplyBytes;
    case KindVideo:
        return kVideoReplyBytes;
    case KindFrame:
        return kFrameReplyBytes;
    default:
        return 0;
    }
}

// The arguments are positional, so their order is part of the contract with the started program. A
// line that would be too long is refused as a whole, never shortened.
std::optional<std::vector<std::string>>
ServerCommandLine(const std::string& readyEvent, const std::string& workEvent, int requestPipe, int replyPipe,
                  const std::string& sharedBlock, std::uint32_t sharedBlockBytes, long parentProcess) {
    std::vector<std::string> line{kServerProgram,
                                  readyEvent,
                                  workEvent,
                                  std::to_string(requestPipe),
                                  std::to_string(replyPipe),
                                  sharedBlock,
                                  std::to_string(sharedBlockBytes),
                                  std::to_string(parentProcess)};
    // One blank between arguments and the terminator; the names are ASCII, so a byte is a unit.
    std::size_t units = line.size();
    for (const std::string& argument : line)
        units += argument.size();
    if (units > kMaxCommandLineUnits)
        return std::nullopt;
    return line;
}

// Gives nullopt for an unknown command or a path that PutPath refuses; otherwise the result is
// exactly 4 + PayloadBytes(command) bytes long.
std::optional<std::vector<std::uint8_t>> EncodeRequest(const QuickTimeServerRequest& request) {
    const int payload = PayloadBytes(request.command);
    if (payload < 0)
        return std::nullopt;
    std::vector<std::uint8_t> out(4 + static_cast<std::size_t>(payload), 0);
    PutI32(out.data(), 0, request.command);
    // Must come before the first PutPath: the quit record is only four bytes long, and a path
    // written at offset 4 would run past its end.
    if (request.command == CommandQuit)
        return out;
    if (!PutPath(out.data(), 4, request.moviePath))
        return std::nullopt;
    if (request.command == CommandExtractAudio &&
        !PutPath(out.data(), 4 + kPathFieldBytes, request.audioPath))
        return std::nullopt;
    // These offsets rest on a path field of 520 bytes: 4 + 520 = 524 for the first number, and the
    // last one at 536 ends the record at 540.
    if (request.command == CommandExtractFrame) {
        PutI32(out.data(), 524, request.frameIndex);
        PutI32(out.data(), 528, request.width);
        PutI32(out.data(), 532, request.height);
        PutI32(out.data(), 536, request.alpha);
    }
    return out;
}

// The payload must hold PayloadBytes(command) bytes. A malformed path does not stop decoding; it
// leaves that optional empty, so the caller has to test it before use.
DecodedRequest DecodeRequest(std::int32_t command, const std::uint8_t* payload) {
    DecodedRequest request;
    request.command = command;
    // Covers both quit (0) and unknown commands (-1). The payload pointer is not touched here, and
    // only the command is filled in.
    if (PayloadBytes(command) <= 0)
        return request;
    // The payload starts at request offset 4.
    request.moviePath = GetPath(payload, 0);
    if (command == CommandExtractAudio)
        request.audioPath = GetPath(payload, kPathFieldBytes);
    if (command == CommandExtractFrame) {
        // Each offset is 4 less than in EncodeRequest, since the command is not part of the
        // payload: 524 there is 520 here.
        request.frameIndex = GetI32(payload, 520);
        request.width = GetI32(payload, 524);
        request.height = GetI32(payload, 528);
        request.alpha = GetI32(payload, 532);
    }
    return request;
}

HeaderBytes EncodeHeader(const QuickTimeReplyHeader& header) {
    HeaderBytes out{};
    PutHeader(out.data(), header);
    return out;
}

// Takes a plain pointer to at least eight bytes, so it serves a lone header as well as the start
// of any longer reply.
QuickTimeReplyHeader DecodeHeader(const std::uint8_t* bytes) {
    return QuickTimeReplyHeader{GetI32(bytes, 0), GetI32(bytes, 4)};
}

AudioReplyBytes EncodeAudioInfo(const QuickTimeAudioInfo& info) {
    AudioReplyBytes out{};
    PutHeader(out.data(), info.header);
    PutU32(out.data(), 8, info.sampleRate);
    PutI32(out.data(), 12, info.channelCount);
    PutI32(out.data(), 16, info.bitsPerSample);
    PutI32(out.data(), 20, info.frameCount);
    PutU32(out.data(), 24, info.formatCode);
    // The format code travels twice: as a number at 24 and as characters at 28 to 31 with a zero
    // at 32, which is why the name starts at 33. DecodeAudioInfo reads only the number.
    PutFourChar(out.data(), 28, info.formatCode);
    PutText(out.data(), 33, kNameFieldBytes, info.codecName);
    return out;
}

QuickTimeAudioInfo DecodeAudioInfo(const AudioReplyBytes& bytes) {
    QuickTimeAudioInfo info;
    info.header = DecodeHeader(bytes.data());
    info.sampleRate = GetU32(bytes.data(), 8);
    info.channelCount = GetI32(bytes.data(), 12);
    info.bitsPerSample = GetI32(bytes.data(), 16);
    info.frameCount = GetI32(bytes.data(), 20);
    info.formatCode = GetU32(bytes.data(), 24);
    info.codecName = GetText(bytes.data(), 33, kNameFieldBytes);
    return info;
}

VideoReplyBytes EncodeVideoInfo(const QuickTimeVideoInfo& info) {
    VideoReplyBytes out{};
    PutHeader(out.data(), info.header);
    PutI32(out.data(), 8, info.width);
    PutI32(out.data(), 12, info.height);
    PutI32(out.data(), 16, info.depth);
    PutI32(out.data(), 20, info.fieldCode);
    PutI32(out.data(), 24, info.horizontalSpacing);
    PutI32(out.data(), 28, info.verticalSpacing);
    PutI32(out.data(), 32, info.frameCount);
    // Bytes 36 to 39 are left zero, so the eight-byte rate starts at a multiple of eight.
    PutF64(out.data(), 40, info.frameRate);
    PutFourChar(out.data(), 48, info.codecCode);
    PutText(out.data(), 53, kNameFieldBytes, info.codecName);
    return out;
}

QuickTimeVideoInfo DecodeVideoInfo(const VideoReplyBytes& bytes) {
    QuickTimeVideoInfo info;
    info.header = DecodeHeader(bytes.data());
    info.width = GetI32(bytes.data(), 8);
    info.height = GetI32(bytes.data(), 12);
    info.depth = GetI32(bytes.data(), 16);
    info.fieldCode = GetI32(bytes.data(), 20);
    info.horizontalSpacing = GetI32(bytes.data(), 24);
    info.verticalSpacing = GetI32(bytes.data(), 28);
    info.frameCount = GetI32(bytes.data(), 32);
    info.frameRate = GetF64(bytes.data(), 40);
    // The video record carries its codec code only as characters, so the highest byte comes first
    // here, unlike the audio code read with GetU32.
    info.codecCode = GetFourChar(bytes.data(), 48);
    info.codecName = GetText(bytes.data(), 53, kNameFieldBytes);
    return info;
}

FrameReplyBytes EncodeFrameReply(const QuickTimeFrameReply& reply) {
    FrameReplyBytes out{};
    PutHeader(out.data(), reply.header);
    PutU32(out.data(), 8, reply.byteCount);
    out[12] = reply.inSharedBlock ? 1 : 0;
    return out;
}

QuickTimeFrameReply DecodeFrameReply(const FrameReplyBytes& bytes) {
    QuickTimeFrameReply reply;
    reply.header = DecodeHeader(bytes.data());
    reply.byteCount = GetU32(bytes.data(), 8);
    // Any nonzero byte counts as true, although EncodeFrameReply writes just 0 or 1.
    reply.inSharedBlock = bytes[12] != 0;
    return reply;
}

// The result has four characters whatever the code: zero or unprintable bytes are kept as they
// are, not trimmed.
std::string FourCharText(std::uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>(code >> (24 - 8 * i));
    return text;
}

std::string AudioCodecName(std::uint32_t formatCode) {
    struct Entry {
        std::uint32_t code;
        const char* name;
    };
    // In the entry with \xAE, the blank after the escape ends it; a hex digit directly behind
    // would be read as part of the same character.
    static const Entry kNames[] = {
        {FourCharCode(".mp3"), "MPEG Audio Layer 3 (MP3)"},
        {FourCharCode("QDM2"), "QDesign Music 2"},
        {FourCharCode("QDMC"), "QDesign Music"},
        {FourCharCode("aac "), "AAC"},
        // The registered sign is one byte, 0xAE, in the 8-bit text of the reply.
        {FourCharCode("ac-3"), "Dolby\xAE Digital"},
        {FourCharCode("alac"), "Apple Lossless"},
        {FourCharCode("ima4"), "IMA ADPCM"},
        {FourCharCode("lpcm"), "Linear PCM"},
        {FourCharCode("samr"), "Adaptive Multi-Rate (AMR)"},
    };
    for (const Entry& entry : kNames)
        if (entry.code == formatCode)
            return entry.name;
    // An unlisted code still gets a name that shows it, such as "QuickTime Audio Codec (twos)" for
    // the characters twos.
    return "QuickTime Audio Codec (" + FourCharText(formatCode) + ")";
}

} // namespace qtprotocol
