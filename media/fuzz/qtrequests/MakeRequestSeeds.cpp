// Writes the seeds of the movie server's request fuzz target: request streams built with the
// protocol's own encoder over the target's movie "m.mov".
//   quicktime_requests_fuzz_seeds <corpus folder>
#include <qtprotocol/QuickTimeServerProtocol.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace qtprotocol;

namespace {

// Widens the path one char at a time, so only ASCII names come out as the right UTF-16. Fields
// other than command and path keep whatever the struct starts with.
QuickTimeServerRequest Request(std::int32_t command, const char* movie = "m.mov") {
    QuickTimeServerRequest request;
    request.command = command;
    request.moviePath = std::u16string(movie, movie + std::char_traits<char>::length(movie));
    return request;
}

// Takes index and size unchecked, so that the seeds can carry requests such as frame -1 or width
// 0. The movie is the default one of Request.
QuickTimeServerRequest Frame(int index, int width, int height, bool alpha) {
    QuickTimeServerRequest request = Request(CommandExtractFrame);
    request.frameIndex = index;
    request.width = width;
    request.height = height;
    request.alpha = alpha ? 1 : 0;
    return request;
}

// The output name goes into audioPath and is widened like the movie path, so it must be ASCII too.
QuickTimeServerRequest Audio(const char* output) {
    QuickTimeServerRequest request = Request(CommandExtractAudio);
    request.audioPath = std::u16string(output, output + std::char_traits<char>::length(output));
    return request;
}

} // namespace

// Exits with 2 on a wrong argument count and 1 when a seed cannot be encoded or written; seeds
// finished before such a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Each name doubles as the file name in the corpus folder, so it must be unique; the requests
    // are encoded in the order listed.
    const struct {
        const char* name;
        std::vector<QuickTimeServerRequest> requests;
    } seeds[] = {
        {"whole-session",
         {Request(CommandOpenMovie), Request(CommandDescribeVideo), Frame(0, 16, 16, false),
          Frame(2, 8, 8, true), Audio("sound.pcm"), Request(CommandCloseMovie), Request(CommandQuit)}},
        {"not-open",
         {Request(CommandDescribeVideo), Frame(0, 16, 16, false), Audio("sound.pcm"),
          Request(CommandCloseMovie)}},
        {"no-such-movie",
         {Request(CommandOpenMovie, "missing.mov"), Request(CommandDescribeVideo, "missing.mov")}},
        {"frame-before-describe-and-past-the-end",
         {Request(CommandOpenMovie), Frame(0, 16, 16, false), Request(CommandDescribeVideo),
          Frame(3, 16, 16, false), Frame(-1, 16, 16, false), Frame(1, 0, 16, false)}},
        {"open-twice-close-twice",
         {Request(CommandOpenMovie), Request(CommandOpenMovie), Request(CommandCloseMovie),
          Request(CommandCloseMovie)}},
    };
    // One file holds one whole stream: the encoded requests are joined with nothing added between
    // them.
    for (const auto& seed : seeds) {
        std::vector<std::uint8_t> bytes;
        for (const QuickTimeServerRequest& request : seed.requests) {
            const auto encoded = EncodeRequest(request);
            if (!encoded) {
                std::fprintf(stderr, "cannot encode a request of %s\n", seed.name);
                return 1;
            }
            bytes.insert(bytes.end(), encoded->begin(), encoded->end());
        }
        // Compared as a std::string because name is a bare pointer, and == on it would compare
        // addresses.
        if (std::string(seed.name) == "not-open")
            bytes.insert(bytes.begin(), {0x99, 0, 0, 0}); // an unknown code, dropped alone
        // The folder must already exist, as ofstream creates no directories; a seed of the same
        // name is overwritten.
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Catches a failed open as well, since writing to an unopened stream sets its error state.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
