#pragma once
// The server's main loop: waits for the work event, then reads and handles every request the
// request pipe holds, in order; between requests it watches for the end of its parent.

#include "QuickTimeRequestHandler.h"

#include <ipc/NamedSemaphore.h>

#include <cstdint>
#include <vector>

namespace qtserver {

struct ServerChannels {
    ipc::NamedSemaphore* work = nullptr;
    int requestFd = -1;
    // A pidfd of the client's process.
    int parentPidFd = -1;
};

enum class Burst { Served, Quit, ReadFailed };
// Handles every request the request pipe holds now, in order: Quit when one of them was Quit (those
// that came with it are still handled), ReadFailed when a request was cut short. payload has room
// for the largest request's payload.
Burst ServeBurst(int requestFd, QuickTimeRequestHandler& handler, std::vector<std::uint8_t>& payload);

// How long a wait for work lasts before the server looks whether its parent is still there.
constexpr int kIdleWaitMs = 200;

// Serves requests until Quit (requests that came with it in the same burst are still handled), the
// end of the parent, the close of the request pipe or a failed read.
void Serve(const ServerChannels& channels, QuickTimeRequestHandler& handler);

} // namespace qtserver
