#include "quicktime/QuickTimeServer.h"

#include "core/MediaExceptions.h"
#include "quicktime/QuickTimeFile.h"
#include "quicktime/QuickTimeServerConnection.h"

#include <media/KtMediaResult.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace kstw::media {

using namespace qtprotocol;

namespace {

constexpr int kReadyTimeoutMs = 30000;
// How long the stop waits for a server that was told to quit.
constexpr int kQuitWaitMs = 2000;

struct ServerState {
    // The protocol lock: held for a whole exchange, and by start and stop.
    std::mutex lock;
    std::unique_ptr<QuickTimeServerConnection> connection;
    // From a successful start to the stop; a dead server is started anew only in between.
    bool started = false;
    std::string program = kServerProgram;
    int readyTimeoutMs = kReadyTimeoutMs;
};

ServerState& State() {
    static ServerState state;
    return state;
}

// Written under the lock by start and stop, read by KtMediaFileCreate on any thread.
std::atomic<bool> available{false};
std::atomic<std::uint64_t> exchanges{0};

enum class Outcome {
    Done,
    // The server answered with a non-success status; the channel is in step.
    Refused,
    // The channel cannot be trusted any more.
    Broken,
};

int StartLocked(ServerState& state) {
    try {
        std::unique_ptr<QuickTimeServerConnection> connection;
        const int code = QuickTimeServerConnection::Start(state.program, state.readyTimeoutMs, &connection);
        if (code == 0)
            state.connection = std::move(connection);
        return code;
    } catch (const std::exception&) {
        // No names for the channels could be made.
        return kStartSharedBlockFailed;
    }
}

// Runs one exchange under the protocol lock. With restart, a server that has died is replaced.
template <typename Exchange>
bool Run(const std::optional<std::vector<std::uint8_t>>& request, bool restart, Exchange exchange) {
    if (!request)
        return false;
    ServerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.connection || !state.connection->Usable()) {
        state.connection.reset();
        if (!restart || !state.started || StartLocked(state) != 0)
            return false;
    }
    ++exchanges;
    QuickTimeServerConnection& connection = *state.connection;
    Outcome outcome = Outcome::Broken;
    try {
        if (connection.Send(*request))
            outcome = exchange(connection);
    } catch (const std::exception&) {
        outcome = Outcome::Broken;
    }
    if (outcome == Outcome::Broken)
        connection.Break();
    return outcome == Outcome::Done;
}

// Reads the header and checks the kind; a reply of another kind means the sides are out of step.
Outcome ReadHeader(QuickTimeServerConnection& connection, std::int32_t kind, std::uint8_t* bytes,
                   QuickTimeReplyHeader& header) {
    if (!connection.Read(bytes, kReplyHeaderBytes))
        return Outcome::Broken;
    header = DecodeHeader(bytes);
    return header.kind == kind ? Outcome::Done : Outcome::Broken;
}

std::optional<std::vector<std::uint8_t>> PathRequest(std::int32_t command, const std::u16string& path) {
    QuickTimeServerRequest request;
    request.command = command;
    request.moviePath = path;
    return EncodeRequest(request);
}

bool OpenOrClose(std::int32_t command, const std::u16string& path) {
    return Run(PathRequest(command, path), command == CommandOpenMovie,
               [](QuickTimeServerConnection& connection) {
                   std::uint8_t bytes[kReplyHeaderBytes];
                   QuickTimeReplyHeader header;
                   const Outcome read = ReadHeader(connection, KindOpenClose, bytes, header);
                   if (read != Outcome::Done)
                       return read;
                   return header.status == StatusSuccess ? Outcome::Done : Outcome::Refused;
               });
}

// The whole reply of a fixed-size kind: the server writes all of it whatever the status.
template <typename Bytes>
Outcome ReadWholeReply(QuickTimeServerConnection& connection, std::int32_t kind, Bytes& bytes) {
    QuickTimeReplyHeader header;
    const Outcome read = ReadHeader(connection, kind, bytes.data(), header);
    if (read != Outcome::Done)
        return read;
    if (!connection.Read(bytes.data() + kReplyHeaderBytes, bytes.size() - kReplyHeaderBytes))
        return Outcome::Broken;
    return header.status == StatusSuccess ? Outcome::Done : Outcome::Refused;
}

} // namespace

int QuickTimeServerStart() {
    ServerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.connection && state.connection->Usable()) {
        available.store(true);
        return 0;
    }
    state.connection.reset();
    const int code = StartLocked(state);
    state.started = code == 0;
    available.store(code == 0);
    return code;
}

void QuickTimeServerStop() {
    ServerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    available.store(false);
    state.started = false;
    if (state.connection) {
        state.connection->Quit(kQuitWaitMs);
        state.connection.reset();
    }
}

bool QuickTimeServerRunning() {
    return available.load();
}

KtAbstractMediaFile* CreateQuickTimeFile(const std::wstring& path, const std::wstring& tempFolder) {
    return new QuickTimeFile(path, tempFolder);
}

bool QuickTimeServerOpen(const std::u16string& path) {
    return OpenOrClose(CommandOpenMovie, path);
}

bool QuickTimeServerClose(const std::u16string& path) {
    return OpenOrClose(CommandCloseMovie, path);
}

bool QuickTimeServerDescribeVideo(const std::u16string& path, QuickTimeVideoInfo& reply) {
    VideoReplyBytes bytes{};
    const bool done =
        Run(PathRequest(CommandDescribeVideo, path), false, [&](QuickTimeServerConnection& connection) {
            return ReadWholeReply(connection, KindVideo, bytes);
        });
    if (done)
        reply = DecodeVideoInfo(bytes);
    return done;
}

bool QuickTimeServerExtractAudio(const std::u16string& path, const std::u16string& audioPath,
                                 QuickTimeAudioInfo& reply) {
    QuickTimeServerRequest request;
    request.command = CommandExtractAudio;
    request.moviePath = path;
    request.audioPath = audioPath;
    AudioReplyBytes bytes{};
    const bool done = Run(EncodeRequest(request), false, [&](QuickTimeServerConnection& connection) {
        return ReadWholeReply(connection, KindAudio, bytes);
    });
    if (done)
        reply = DecodeAudioInfo(bytes);
    return done;
}

bool QuickTimeServerExtractFrame(int* bytesOut, const std::u16string& path, int frame, int width, int height,
                                 bool alpha, std::uint8_t* buffer, int bufferBytes, int expectedBytes) {
    if (buffer == nullptr || expectedBytes <= 0 || bufferBytes < expectedBytes)
        return false;
    QuickTimeServerRequest request;
    request.command = CommandExtractFrame;
    request.moviePath = path;
    request.frameIndex = frame;
    request.width = width;
    request.height = height;
    request.alpha = alpha ? 1 : 0;
    const bool done = Run(EncodeRequest(request), false, [&](QuickTimeServerConnection& connection) {
        FrameReplyBytes bytes{};
        const Outcome read = ReadWholeReply(connection, KindFrame, bytes);
        // A refused frame is followed by nothing.
        if (read != Outcome::Done)
            return read;
        const QuickTimeFrameReply reply = DecodeFrameReply(bytes);
        // Anything but exactly the frame asked for is refused, after its bytes have been taken
        // from the pipe so that the next exchange starts in step.
        const bool wanted = reply.byteCount == static_cast<std::uint32_t>(expectedBytes);
        if (reply.inSharedBlock) {
            std::uint8_t marker = 0;
            if (!connection.Read(&marker, 1) || marker != kFrameMarker ||
                reply.byteCount > connection.BlockBytes())
                return Outcome::Broken;
            if (!wanted)
                return Outcome::Refused;
            std::memcpy(buffer, connection.Block(), reply.byteCount);
            return Outcome::Done;
        }
        if (!wanted)
            return connection.Discard(reply.byteCount) ? Outcome::Refused : Outcome::Broken;
        return connection.Read(buffer, reply.byteCount) ? Outcome::Done : Outcome::Broken;
    });
    if (done && bytesOut != nullptr)
        *bytesOut = expectedBytes;
    return done;
}

std::string TextOfReply(const std::string& text) {
    // Read as Latin-1, which agrees with Windows-1252 from 0xA0 up (the registered sign of the
    // AC-3 name); every byte is one code point.
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | byte >> 6));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

void SetQuickTimeServerProgram(const std::string& program, int readyTimeoutMs) {
    ServerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.program = program;
    state.readyTimeoutMs = readyTimeoutMs;
}

pid_t QuickTimeServerProcessId() {
    ServerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.connection && state.connection->Usable() ? state.connection->ProcessId() : 0;
}

std::uint64_t QuickTimeServerExchangeCount() {
    return exchanges.load();
}

} // namespace kstw::media
