#pragma once
// The exchange between KtMedia and its movie server KtMediaQTServer: the command line, the request
// and reply records, the codes and the fixed sizes. Every record is little-endian at fixed offsets
// with no padding; records are built and read byte by byte, never by copying a struct, so both
// sides agree whatever their compilers lay out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qtprotocol {

enum Command : std::int32_t {
    CommandQuit = 1,
    CommandOpenMovie = 2,
    CommandCloseMovie = 3,
    CommandExtractAudio = 4,
    CommandDescribeVideo = 5,
    CommandExtractFrame = 6,
};

enum Status : std::int32_t {
    StatusOpenFailed = 2,
    StatusNotOpen = 3,
    // No usable video track or description, or a frame that could not be rendered.
    StatusNoVideo = 4,
    StatusNoAudio = 5,
    // The frame index is not below the frame count of the last DescribeVideo.
    StatusBadFrameIndex = 6,
    StatusSuccess = 7,
};

enum ReplyKind : std::int32_t {
    KindOpenClose = 1,
    KindAudio = 2,
    KindVideo = 3,
    KindFrame = 4,
};

// Exit codes of the server. The system keeps only the low eight bits of an exit code, so these end
// the process with ExitStatusOf(code): 232 to 237.
enum ExitCode : int {
    ExitNormal = 0,
    ExitArgumentCount = 1000,
    // An event or the shared block cannot be opened by name.
    ExitCannotOpenChannel = 1001,
    // The parent argument is 0 or names no parent of the server.
    ExitNoParent = 1002,
    // A pipe argument is 0 or names no pipe.
    ExitNoPipe = 1003,
    // The movie reading support is missing.
    ExitNoMovieSupport = 1004,
    ExitCannotMapBlock = 1005,
};
constexpr int ExitStatusOf(int code) {
    return code & 0xFF;
}

inline constexpr char kServerProgram[] = "KtMediaQTServer";
// Arguments after the program name: ready event, work event, request pipe (server's reading end),
// reply pipe (server's writing end), shared block name, shared block size, parent process.
constexpr int kArgumentCount = 7;
// The whole command line, blanks and terminator included, in UTF-16 units.
constexpr std::size_t kMaxCommandLineUnits = 300;

constexpr std::uint32_t kSharedBlockBytes = 16777216;
// Follows a frame reply whose pixels are in the shared block.
constexpr std::uint8_t kFrameMarker = 0x53;

constexpr std::size_t kPathFieldUnits = 260;
constexpr std::size_t kMaxPathUnits = kPathFieldUnits - 1;
constexpr std::size_t kPathFieldBytes = kPathFieldUnits * 2;
constexpr std::size_t kNameFieldBytes = 200;

constexpr std::size_t kLargestRequestBytes = 1044;
constexpr std::size_t kReplyHeaderBytes = 8;
constexpr std::size_t kOpenCloseReplyBytes = 8;
constexpr std::size_t kAudioReplyBytes = 236;
constexpr std::size_t kVideoReplyBytes = 256;
constexpr std::size_t kFrameReplyBytes = 16;

// Payload bytes after the 4-byte code of a request; -1 for a code outside 1 to 6.
int PayloadBytes(std::int32_t command);
// The reply kind of a command; 0 for Quit and unknown codes, which get no reply.
std::int32_t ReplyKindOf(std::int32_t command);
// Whole reply bytes of a kind, header included; 0 for an unknown kind.
std::size_t ReplyBytes(std::int32_t kind);

// The command line of the server, program name first; nullopt when it does not fit in
// kMaxCommandLineUnits.
std::optional<std::vector<std::string>> ServerCommandLine(const std::string& readyEvent,
                                                          const std::string& workEvent, int requestPipe,
                                                          int replyPipe, const std::string& sharedBlock,
                                                          std::uint32_t sharedBlockBytes, long parentProcess);

struct QuickTimeServerRequest {
    std::int32_t command = 0;
    std::u16string moviePath;
    // ExtractAudio: where the server writes the extracted PCM.
    std::u16string audioPath;
    // ExtractFrame. Width and height count by their low 16 bits only.
    std::int32_t frameIndex = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t alpha = 0;
};

// The whole request of a known command (code and payload). Nullopt for an unknown command, or a
// path that is longer than 259 units or holds a NUL (it would name another file).
std::optional<std::vector<std::uint8_t>> EncodeRequest(const QuickTimeServerRequest& request);

// A request read from its code and exactly PayloadBytes(command) payload bytes. A path field with
// no terminator reads as nullopt: the request is malformed.
struct DecodedRequest {
    std::int32_t command = 0;
    std::optional<std::u16string> moviePath;
    std::optional<std::u16string> audioPath;
    std::int32_t frameIndex = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t alpha = 0;
};
DecodedRequest DecodeRequest(std::int32_t command, const std::uint8_t* payload);

struct QuickTimeReplyHeader {
    std::int32_t status = 0;
    std::int32_t kind = 0;
};

struct QuickTimeAudioInfo {
    QuickTimeReplyHeader header{0, KindAudio};
    std::uint32_t sampleRate = 0;
    std::int32_t channelCount = 0;
    std::int32_t bitsPerSample = 0;
    // Sample frames written to the audio file.
    std::int32_t frameCount = 0;
    // The source format as a four-character code, first character in the high byte.
    std::uint32_t formatCode = 0;
    std::string codecName;
};

struct QuickTimeVideoInfo {
    QuickTimeReplyHeader header{0, KindVideo};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    // 0 progressive or not stated, 2 interlaced upper field first, 1 interlaced otherwise.
    std::int32_t fieldCode = 0;
    std::int32_t horizontalSpacing = 1;
    std::int32_t verticalSpacing = 1;
    std::int32_t frameCount = 0;
    double frameRate = 0.0;
    // The codec's four characters, first character in the high byte.
    std::uint32_t codecCode = 0;
    std::string codecName;
};

struct QuickTimeFrameReply {
    QuickTimeReplyHeader header{0, KindFrame};
    std::uint32_t byteCount = 0;
    bool inSharedBlock = false;
};

using AudioReplyBytes = std::array<std::uint8_t, kAudioReplyBytes>;
using VideoReplyBytes = std::array<std::uint8_t, kVideoReplyBytes>;
using FrameReplyBytes = std::array<std::uint8_t, kFrameReplyBytes>;
using HeaderBytes = std::array<std::uint8_t, kReplyHeaderBytes>;

HeaderBytes EncodeHeader(const QuickTimeReplyHeader& header);
QuickTimeReplyHeader DecodeHeader(const std::uint8_t* bytes);
// Texts longer than their field keep what fits before the terminator.
AudioReplyBytes EncodeAudioInfo(const QuickTimeAudioInfo& info);
QuickTimeAudioInfo DecodeAudioInfo(const AudioReplyBytes& bytes);
VideoReplyBytes EncodeVideoInfo(const QuickTimeVideoInfo& info);
QuickTimeVideoInfo DecodeVideoInfo(const VideoReplyBytes& bytes);
FrameReplyBytes EncodeFrameReply(const QuickTimeFrameReply& reply);
QuickTimeFrameReply DecodeFrameReply(const FrameReplyBytes& bytes);

// The four characters of a code whose first character is in the high byte.
std::string FourCharText(std::uint32_t code);
constexpr std::uint32_t FourCharCode(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}
// The codec name the audio reply gives for a source format code.
std::string AudioCodecName(std::uint32_t formatCode);

} // namespace qtprotocol
