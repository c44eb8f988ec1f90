#pragma once
// The guard protocol's events on Linux: eventfds used as auto-reset events (a wait consumes the
// signal; two sets before a wait count as one), and waits that also watch the other program
// through a pidfd, so that neither side ever waits on a dead peer. SetEvent, and WaitEvent with
// a negative time-out, are async-signal-safe.

#include <sys/types.h>

namespace guardipc {

// Signals the event. Async-signal-safe.
bool SetEvent(int eventFd) noexcept;

enum class WaitResult { Signalled, TimedOut, PeerGone, Failed };

// Waits up to `timeoutMs` (negative: no limit) for the event and consumes it. With a pidfd in
// `peerPidFd`, returns PeerGone as soon as that process has ended (the event wins when both are
// ready). Interrupted waits resume with the remaining time.
WaitResult WaitEvent(int eventFd, int timeoutMs, int peerPidFd = -1) noexcept;

// The short test of an event after a wake: true (and consumed) when it is set within `timeoutMs`.
bool TestEvent(int eventFd, int timeoutMs = 1) noexcept;

// A pidfd for `pid` (close-on-exec), or -1.
int OpenPidFd(pid_t pid) noexcept;

// True while the process behind the pidfd runs.
bool PeerAlive(int pidFd) noexcept;

// True when `fd` is an open eventfd of this process.
bool IsEventFd(int fd) noexcept;

} // namespace guardipc
