#pragma once
// The 1096-byte block that the main program shares with its crash guard, and the crash record the
// guard reads out of the crashed main program. One header for both programs: every offset below
// is part of the protocol between them and is checked at compile time.

#include <cstddef>
#include <cstdint>

namespace guardipc {

constexpr std::size_t kBlockSize = 1096;
constexpr std::size_t kProductIdSize = 20;
constexpr std::size_t kTextFieldSize = 512;

// Shared memory, little-endian. The five event fields hold eventfd numbers that are valid in both
// processes (the guard inherits them). The crash fields are written by the crashing thread before
// it signals the crash event, and read by the guard only after it has seen that event.
struct GuardSharedBlock {
    char productId[kProductIdSize];      // lower-case ASCII, NUL-terminated
    std::uint32_t zero20;                // alignment of versionDigits
    std::int64_t versionDigits;          // the four version parts run together as decimal digits
    char infoText[kTextFieldSize];       // NUL-terminated, at most 511 characters
    std::int32_t renderBitDepth;         // 8, 16, or 0 before a project exists
    char glInfo[kTextFieldSize];         // vendor, renderer and version on three lines
    std::int32_t mainProcess;            // pid of the main program
    std::int32_t readyEvent;             // set by the guard once it watches
    std::int32_t wakeEvent;              // set by the main program after exit or crash
    std::int32_t exitEvent;              // normal end
    std::int32_t crashEvent;             // crash: show the dialog
    std::int32_t dumpDoneEvent;          // set by the guard when the crashed program may end
    std::uint32_t exceptionPointers;     // low 32 bits of the CrashRecord's address in the main program
    std::int32_t crashThreadId;          // kernel thread id of the crashing thread
    std::uint32_t exceptionPointersHigh; // high 32 bits of that address
};

static_assert(sizeof(GuardSharedBlock) == kBlockSize);
static_assert(offsetof(GuardSharedBlock, productId) == 0);
static_assert(offsetof(GuardSharedBlock, zero20) == 20);
static_assert(offsetof(GuardSharedBlock, versionDigits) == 24);
static_assert(offsetof(GuardSharedBlock, infoText) == 32);
static_assert(offsetof(GuardSharedBlock, renderBitDepth) == 544);
static_assert(offsetof(GuardSharedBlock, glInfo) == 548);
static_assert(offsetof(GuardSharedBlock, mainProcess) == 1060);
static_assert(offsetof(GuardSharedBlock, readyEvent) == 1064);
static_assert(offsetof(GuardSharedBlock, wakeEvent) == 1068);
static_assert(offsetof(GuardSharedBlock, exitEvent) == 1072);
static_assert(offsetof(GuardSharedBlock, crashEvent) == 1076);
static_assert(offsetof(GuardSharedBlock, dumpDoneEvent) == 1080);
static_assert(offsetof(GuardSharedBlock, exceptionPointers) == 1084);
static_assert(offsetof(GuardSharedBlock, crashThreadId) == 1088);
static_assert(offsetof(GuardSharedBlock, exceptionPointersHigh) == 1092);

constexpr std::uint32_t kCrashRecordMagic = 0x5243564C;
constexpr std::uint32_t kCrashRecordVersion = 1;

// How the crash reached the guard: a fatal signal, or a report from the terminate handler or a
// worker thread's catch path (then `context` is a getcontext() taken at report time).
enum class CrashKind : std::uint32_t { Signal = 1, Reported = 2 };

constexpr std::size_t kDescriptionSize = 256;

// Lives in the main program's static storage; the guard reads it through the address halves of
// the block. `context` is the address of a ucontext_t in the main program.
struct CrashRecord {
    std::uint32_t magic;
    std::uint32_t version;
    std::int32_t signal;
    std::int32_t code;          // si_code
    std::uint64_t faultAddress; // si_addr
    std::uint64_t context;
    char description[kDescriptionSize]; // what() of the exception, or "signal N"; NUL-terminated
    std::uint32_t kind;                 // CrashKind
    std::uint32_t zero;
};

static_assert(sizeof(CrashRecord) == 296);
static_assert(offsetof(CrashRecord, signal) == 8);
static_assert(offsetof(CrashRecord, faultAddress) == 16);
static_assert(offsetof(CrashRecord, context) == 24);
static_assert(offsetof(CrashRecord, description) == 32);
static_assert(offsetof(CrashRecord, kind) == 288);

inline std::uint64_t CrashRecordAddress(const GuardSharedBlock& block) {
    return (std::uint64_t(block.exceptionPointersHigh) << 32) | block.exceptionPointers;
}

} // namespace guardipc
