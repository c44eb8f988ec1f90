// Hands arbitrary bytes to the movie server as its request stream: the server's own framing reads
// them (a code, then the payload that code carries; unknown codes dropped alone) and its handler
// answers, over a folder that holds one real movie, "m.mov" (a short picture and sound track), which
// the requests may open, describe, render, extract and close under that name or any other.
// Besides memory errors, it stops when the replies are not exactly one well-formed reply of the
// request's kind per whole request, in order, with a status that kind may carry, a frame marker
// after every frame in the shared block and the pixels after every other frame.
//
// Two things are kept from the server for the harness's sake, not the server's: a path holding a
// "/" (so that a mutated request never writes extracted sound outside the scratch folder), and a
// frame larger than the shared block (which would travel through the reply pipe, gigabytes at a
// time). Inputs that ask for either are skipped. The movie's folder becomes the working folder, so
// that the requests' relative names resolve in it: name the inputs by absolute paths.
#include "QuickTimeRequestHandler.h"
#include "QuickTimeServerLoop.h"

#include <MediaFuzzSupport.h>
#include <TestMedia.h>

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace qtprotocol;
using mediafuzz::Require;

namespace {

constexpr std::size_t kBlockBytes = 4 << 20;

std::int32_t Int32At(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The reply kinds the requests ask for, in order, as the server's framing reads the stream; nullopt
// for an input the harness skips.
std::optional<std::vector<std::int32_t>> ExpectedReplies(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2)
        if (data[i] == '/' && data[i + 1] == 0)
            return std::nullopt;
    std::vector<std::int32_t> kinds;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::int32_t command = Int32At(data + at);
        at += 4;
        const int payload = PayloadBytes(command);
        if (payload < 0)
            continue;
        if (at + static_cast<std::size_t>(payload) > size)
            break;
        const DecodedRequest request = DecodeRequest(command, data + at);
        at += static_cast<std::size_t>(payload);
        if (command == CommandExtractFrame &&
            std::uint64_t(request.width & 0xFFFF) * std::uint64_t(request.height & 0xFFFF) * 4 > kBlockBytes)
            return std::nullopt;
        if (ReplyKindOf(command) != 0)
            kinds.push_back(ReplyKindOf(command));
    }
    return kinds;
}

bool StatusOfKind(std::int32_t status, std::int32_t kind) {
    switch (kind) {
    case KindOpenClose:
        return status == StatusSuccess || status == StatusOpenFailed || status == StatusNotOpen;
    case KindAudio:
        return status == StatusSuccess || status == StatusNotOpen || status == StatusNoAudio;
    case KindVideo:
        return status == StatusSuccess || status == StatusNotOpen || status == StatusNoVideo;
    case KindFrame:
        return status == StatusSuccess || status == StatusNotOpen || status == StatusNoVideo ||
               status == StatusBadFrameIndex;
    default:
        return false;
    }
}

void CheckReplies(const std::vector<std::uint8_t>& replies, const std::vector<std::int32_t>& kinds) {
    std::size_t at = 0;
    for (const std::int32_t kind : kinds) {
        const std::size_t bytes = ReplyBytes(kind);
        Require(at + bytes <= replies.size());
        const QuickTimeReplyHeader header = DecodeHeader(replies.data() + at);
        Require(header.kind == kind && StatusOfKind(header.status, kind));
        if (kind == KindFrame) {
            FrameReplyBytes fixed;
            std::copy_n(replies.begin() + static_cast<std::ptrdiff_t>(at), fixed.size(), fixed.begin());
            const QuickTimeFrameReply frame = DecodeFrameReply(fixed);
            at += bytes;
            if (header.status == StatusSuccess) {
                Require(frame.inSharedBlock && frame.byteCount > 0 && frame.byteCount <= kBlockBytes);
                Require(at < replies.size() && replies[at] == kFrameMarker);
                ++at;
            }
            continue;
        }
        at += bytes;
    }
    Require(at == replies.size());
}

// The scratch folder as the working folder, with the movie, emptied of everything else.
void PrepareFolder() {
    static const bool made = [] {
        const std::filesystem::path folder = std::filesystem::path(mediafuzz::Folder()) / "movies";
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
        mediatest::MovieFixture movie;
        movie.container = "mov";
        movie.video = mediatest::VideoFixture{};
        movie.audio = mediatest::AudioFixture{};
        mediatest::WriteMovie(folder / "m.mov", movie);
        return true;
    }();
    (void)made;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "m.mov")
            std::filesystem::remove_all(entry.path());
}

int MemoryFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    Require(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mediafuzz::Quiet();
    const std::optional<std::vector<std::int32_t>> kinds = ExpectedReplies(data, size);
    if (!kinds)
        return 0;
    PrepareFolder();
    static const int requestFd = MemoryFile("requests");
    static const int replyFd = MemoryFile("replies");
    static std::vector<std::uint8_t> block(kBlockBytes);
    static std::vector<std::uint8_t> payload(kLargestRequestBytes - 4);
    for (const int fd : {requestFd, replyFd})
        Require(ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
    Require(size == 0 || pwrite(requestFd, data, size, 0) == static_cast<ssize_t>(size));
    {
        qtserver::QuickTimeRequestHandler handler(replyFd, block.data(), block.size());
        qtserver::ServeBurst(requestFd, handler, payload);
    }
    std::vector<std::uint8_t> replies(static_cast<std::size_t>(lseek(replyFd, 0, SEEK_END)));
    Require(replies.empty() ||
            pread(replyFd, replies.data(), replies.size(), 0) == static_cast<ssize_t>(replies.size()));
    CheckReplies(replies, *kinds);
    return 0;
}
