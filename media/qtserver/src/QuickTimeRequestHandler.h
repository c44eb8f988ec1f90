#pragma once
// Serves the requests of the movie protocol one at a time: checks each against the movie table and
// the shared block, does the work and writes the whole reply of the command's kind, also when the
// status is not success. A request that names no open movie, an unknown frame or a path that does
// not end inside its field gets an error status and changes nothing.

#include "QuickTimeMovieTable.h"

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <cstddef>
#include <cstdint>

namespace qtserver {

class QuickTimeRequestHandler {
public:
    // Replies go to replyFd; frames that fit travel in the block of blockBytes bytes.
    QuickTimeRequestHandler(int replyFd, std::uint8_t* block, std::size_t blockBytes);

    // Handles one request. False for Quit, which gets no reply; unknown commands get none either.
    bool Handle(const qtprotocol::DecodedRequest& request);

    QuickTimeMovieTable& Table() { return table_; }

private:
    void OpenMovie(const qtprotocol::DecodedRequest& request);
    void CloseMovie(const qtprotocol::DecodedRequest& request);
    void DescribeVideo(const qtprotocol::DecodedRequest& request);
    void ExtractAudio(const qtprotocol::DecodedRequest& request);
    void ExtractFrame(const qtprotocol::DecodedRequest& request);
    // The open movie a request names; null when the path is malformed or not open.
    QuickTimeMovieEntry* Movie(const qtprotocol::DecodedRequest& request);
    // Write errors are not the server's to handle: a client that has gone is noticed by the loop.
    void Send(const void* bytes, std::size_t size);

    int replyFd_;
    std::uint8_t* block_;
    std::size_t blockBytes_;
    QuickTimeMovieTable table_;
};

} // namespace qtserver
