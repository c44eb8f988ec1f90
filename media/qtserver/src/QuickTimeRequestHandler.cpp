/*
 * Turns decoded requests into replies on the reply descriptor: the command picks a handler, which
 * converts the request's path, looks up the movie in the table and writes back the encoded result.
 * Describing the video fills the entry's frame times, and frame requests index those, so a frame
 * can be served only after a description. Rendered pixels land in the shared block when they fit,
 * and otherwise follow the reply through the pipe.
 */
#include "QuickTimeRequestHandler.h"

#include <codec/PictureConverter.h>
#include <ipc/Pipe.h>
#include <wintypes/WideText.h>

#include <climits>
#include <new>
#include <optional>
#include <vector>

namespace qtserver {

using namespace qtprotocol;

namespace {

// The file-system form of a request path; nullopt when the field had no terminator or the text is
// no valid UTF-16 (it must never name another file).
std::optional<std::string> PathOf(const std::optional<std::u16string>& field) {
    // An empty path is refused like a missing one, so it never becomes a key in the table.
    if (!field || field->empty())
        return std::nullopt;
    return wintypes::Utf8FromUtf16(*field);
}

} // namespace

QuickTimeRequestHandler::QuickTimeRequestHandler(int replyFd, std::uint8_t* block, std::size_t blockBytes)
    : replyFd_(replyFd), block_(block), blockBytes_(blockBytes) {}

bool QuickTimeRequestHandler::Handle(const DecodedRequest& request) {
    switch (request.command) {
    case CommandQuit:
        return false;
    case CommandOpenMovie:
        OpenMovie(request);
        break;
    case CommandCloseMovie:
        CloseMovie(request);
        break;
    case CommandDescribeVideo:
        DescribeVideo(request);
        break;
    case CommandExtractAudio:
        ExtractAudio(request);
        break;
    case CommandExtractFrame:
        ExtractFrame(request);
        break;
    default:
        break;
    }
    return true;
}

void QuickTimeRequestHandler::Send(const void* bytes, std::size_t size) {
    ipc::WriteAll(replyFd_, bytes, size);
}

QuickTimeMovieEntry* QuickTimeRequestHandler::Movie(const DecodedRequest& request) {
    const std::optional<std::string> path = PathOf(request.moviePath);
    return path ? table_.Find(*path) : nullptr;
}

void QuickTimeRequestHandler::OpenMovie(const DecodedRequest& request) {
    const std::optional<std::string> path = PathOf(request.moviePath);
    const std::int32_t status = path ? table_.Open(*path) : StatusOpenFailed;
    const HeaderBytes reply = EncodeHeader({status, KindOpenClose});
    Send(reply.data(), reply.size());
}

void QuickTimeRequestHandler::CloseMovie(const DecodedRequest& request) {
    const std::optional<std::string> path = PathOf(request.moviePath);
    // A path that cannot be converted can be no key in the table, so closing it counts as not
    // open, while opening it counts as a failed open.
    const std::int32_t status = path ? table_.Close(*path) : StatusNotOpen;
    const HeaderBytes reply = EncodeHeader({status, KindOpenClose});
    Send(reply.data(), reply.size());
}

void QuickTimeRequestHandler::DescribeVideo(const DecodedRequest& request) {
    QuickTimeVideoInfo info;
    info.header.status = StatusNotOpen;
    if (QuickTimeMovieEntry* entry = Movie(request))
        entry->movie->DescribeVideo(info, entry->frameTimes);
    // The body travels only with success.
    if (info.header.status != StatusSuccess) {
        const std::int32_t status = info.header.status;
        // Whatever was filled in before the failure is wiped and only the status put back; the
        // reply still has its full size.
        info = QuickTimeVideoInfo{};
        info.header.status = status;
    }
    const VideoReplyBytes reply = EncodeVideoInfo(info);
    Send(reply.data(), reply.size());
}

void QuickTimeRequestHandler::ExtractAudio(const DecodedRequest& request) {
    QuickTimeAudioInfo info;
    info.header.status = StatusNotOpen;
    if (QuickTimeMovieEntry* entry = Movie(request)) {
        // Stands as the answer when the movie is open but the output path is unusable, as the
        // movie is then not asked at all.
        info.header.status = StatusNoAudio;
        if (const std::optional<std::string> output = PathOf(request.audioPath))
            entry->movie->ExtractAudio(*output, info);
    }
    if (info.header.status != StatusSuccess) {
        const std::int32_t status = info.header.status;
        info = QuickTimeAudioInfo{};
        info.header.status = status;
    }
    const AudioReplyBytes reply = EncodeAudioInfo(info);
    Send(reply.data(), reply.size());
}

void QuickTimeRequestHandler::ExtractFrame(const DecodedRequest& request) {
    QuickTimeFrameReply reply;
    // Sends a whole frame reply with blank fields and the given status. Neither marker nor pixels
    // follow it, so the client must stop reading there.
    auto refuse = [&](std::int32_t status) {
        reply = QuickTimeFrameReply{};
        reply.header.status = status;
        const FrameReplyBytes bytes = EncodeFrameReply(reply);
        Send(bytes.data(), bytes.size());
    };
    QuickTimeMovieEntry* entry = Movie(request);
    if (entry == nullptr)
        return refuse(StatusNotOpen);
    // Compared as unsigned, so a negative index is too large.
    if (static_cast<std::uint32_t>(request.frameIndex) >= entry->frameTimes.size())
        return refuse(StatusBadFrameIndex);

    // Only the low 16 bits count: 0x10005 becomes 5 and -1 becomes 65535, so neither side can be
    // negative below.
    const Offscreen wanted{request.alpha != 0, request.width & 0xFFFF, request.height & 0xFFFF};
    // Only the latest shape is remembered, so going back to an earlier one counts as another
    // build.
    if (!entry->hasOffscreen || !(entry->offscreen == wanted)) {
        entry->offscreen = wanted;
        entry->hasOffscreen = true;
        ++entry->offscreenBuilds;
    }
    const int bytesPerPixel = wanted.alpha ? 4 : 3;
    // Widened before multiplying, because 65535 x 65535 x 4 is about 17 billion and would overflow
    // an int.
    const std::uint64_t byteCount = static_cast<std::uint64_t>(wanted.width) *
                                    static_cast<std::uint64_t>(wanted.height) *
                                    static_cast<std::uint64_t>(bytesPerPixel);
    // Rows are packed: 5 pixels of 24 bits make a stride of 15 bytes. The data pointer stays null
    // until the size has passed and a destination is chosen.
    codec::PictureTarget target{nullptr, wanted.width * bytesPerPixel, wanted.width, wanted.height,
                                wanted.alpha ? codec::PixelLayout::BGRA : codec::PixelLayout::BGR};
    // An empty picture, one no client buffer can take, or one whose rows the converter cannot reach
    // cannot be rendered; refused before anything is allocated for it.
    if (byteCount == 0 || byteCount > static_cast<std::uint64_t>(INT_MAX) ||
        !codec::PictureConverter::CanAddress(target))
        return refuse(StatusNoVideo);

    // A frame of exactly the block's size still fits.
    const bool inBlock = byteCount <= blockBytes_;
    std::vector<std::uint8_t> pixels;
    std::uint8_t* destination = block_;
    if (!inBlock) {
        try {
            pixels.resize(static_cast<std::size_t>(byteCount));
        } catch (const std::bad_alloc&) {
            // Running out of memory costs this one request, not the server.
            return refuse(StatusNoVideo);
        }
        destination = pixels.data();
    }
    target.data = destination;
    // A picture that cannot be drawn is never sent as success.
    if (!entry->movie->RenderFrame(entry->frameTimes[static_cast<std::size_t>(request.frameIndex)], target))
        return refuse(StatusNoVideo);

    // Success is written only after rendering, since a reply already in the pipe cannot be taken
    // back, and the client may read the block as soon as it sees it.
    reply.header = {StatusSuccess, KindFrame};
    reply.byteCount = static_cast<std::uint32_t>(byteCount);
    reply.inSharedBlock = inBlock;
    const FrameReplyBytes bytes = EncodeFrameReply(reply);
    Send(bytes.data(), bytes.size());
    if (inBlock)
        Send(&kFrameMarker, 1);
    else
        Send(pixels.data(), pixels.size());
}

} // namespace qtserver
