/*
 * Lays out the constants and packed records that make up a minidump. The writer fills these
 * structs as ordinary values and copies their raw bytes into the dump, so field order, field width
 * and packing are the file format itself. A header at offset 0 leads to an array of directory
 * entries, and each entry gives the type, size and offset of one stream; records inside a stream
 * refer to strings, contexts and memory by further offsets. The compile-time checks at the end pin
 * the sizes and key offsets, so an edit that shifts a checked layout stops the build.
 */
#pragma once
// The records of the minidump file format, as publicly documented: little-endian, packed, with
// 32-bit file offsets (RVAs) except for the Memory64 data, which may lie beyond 4 GiB. The Linux
// process streams and the ELF build-id CodeView record follow the conventions Linux debuggers
// read.

#include <cstddef>
#include <cstdint>

namespace oxel::ui::crash::minidump {

constexpr std::uint32_t kSignature = 0x504D444D; // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;

// The enumeration is unscoped so that its values convert by themselves to the 32-bit type field of
// a directory entry. The kUserStream values start at 0x10000, above the range the format keeps for
// its own streams.
enum StreamType : std::uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kMemory64ListStream = 9,
    kHandleDataStream = 12,
    kUnloadedModuleListStream = 14,
    kMiscInfoStream = 15,
    kMemoryInfoListStream = 16,
    kThreadInfoListStream = 17,
    kLinuxProcStatus = 0x47670004,
    kLinuxCmdLine = 0x47670006,
    kLinuxAuxv = 0x47670008,
    kLinuxMaps = 0x47670009,
    kUserStreamGlInfo = 0x10000,
    kUserStreamRenderBitDepth = 0x10001,
    kUserStreamInfoText = 0x10002,
    kUserStreamSystemReport = 0x10003,
};

// Dump type flags.
constexpr std::uint64_t kWithHandleData = 0x4;
constexpr std::uint64_t kScanMemory = 0x10;
constexpr std::uint64_t kWithUnloadedModules = 0x20;
constexpr std::uint64_t kWithIndirectlyReferencedMemory = 0x40;
constexpr std::uint64_t kWithProcessThreadData = 0x100;
constexpr std::uint64_t kWithPrivateReadWriteMemory = 0x200;
constexpr std::uint64_t kWithFullMemoryInfo = 0x800;
constexpr std::uint64_t kWithThreadInfo = 0x1000;

// The two sets differ in how memory is chosen: the full dump takes private writable memory whole
// (0x200), while the upload dump scans (0x10) and follows references (0x40). The sums are 0x1B24
// and 0x1974, which the assertion below checks; a flag added to either set must be added there
// too.
constexpr std::uint64_t kFullDumpFlags = kWithHandleData | kWithUnloadedModules | kWithProcessThreadData |
                                         kWithPrivateReadWriteMemory | kWithFullMemoryInfo | kWithThreadInfo;
constexpr std::uint64_t kUploadDumpFlags = kWithHandleData | kScanMemory | kWithUnloadedModules |
                                           kWithIndirectlyReferencedMemory | kWithProcessThreadData |
                                           kWithFullMemoryInfo | kWithThreadInfo;
static_assert(kFullDumpFlags == 0x1B24 && kUploadDumpFlags == 0x1974);

constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformIdLinux = 0x8201;
// The upper half names the processor and the low bits name the register groups that are filled in.
// Masking with 0xFFFF0000 leaves 0x00100000, a context that claims no registers.
constexpr std::uint32_t kContextAmd64All = 0x0010001F; // AMD64 | control | integer | segments | float | debug
constexpr std::uint32_t kCvSignatureElfBuildId = 0x4270454C; // 'BpEL'

// Values for the state and type fields of MemoryInfo.
constexpr std::uint32_t kMemCommit = 0x1000;
constexpr std::uint32_t kMemPrivate = 0x20000;
constexpr std::uint32_t kMemMapped = 0x40000;
constexpr std::uint32_t kMemImage = 0x1000000;
// Page protections are alternatives, not bits to combine: a region carries one of them, so read
// plus execute is 0x20 and not 0x02 | 0x10.
constexpr std::uint32_t kPageNoAccess = 0x01;
constexpr std::uint32_t kPageReadOnly = 0x02;
constexpr std::uint32_t kPageReadWrite = 0x04;
constexpr std::uint32_t kPageExecute = 0x10;
constexpr std::uint32_t kPageExecuteRead = 0x20;
constexpr std::uint32_t kPageExecuteReadWrite = 0x40;

// Bits of MiscInfo::flags1. They tell a reader which fields hold data, so a zero time without its
// bit means unknown rather than zero seconds.
constexpr std::uint32_t kMiscInfoProcessId = 0x1;
constexpr std::uint32_t kMiscInfoProcessTimes = 0x2;

#pragma pack(push, 4)

// Must stand at offset 0 of the file, since a reader finds the directory through
// streamDirectoryRva.
struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t numberOfStreams;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};

// The size comes before the offset, which matters in brace initialisers: {24, 4096} is 24 bytes at
// file offset 4096. Both fields zero stand for absent data.
struct LocationDescriptor {
    std::uint32_t dataSize;
    std::uint32_t rva;
};

struct Directory {
    std::uint32_t streamType;
    LocationDescriptor location;
};

struct MemoryDescriptor {
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};

struct MemoryDescriptor64 {
    std::uint64_t startOfMemoryRange;
    std::uint64_t dataSize;
};

// There is one base offset for the whole list. The descriptors carry sizes but no offsets, so the
// data must lie back to back in list order: with blocks of 4096 and 8192 bytes, the third starts
// at baseRva + 12288.
struct Memory64ListHeader {
    std::uint64_t numberOfMemoryRanges;
    std::uint64_t baseRva;
};

// The stack descriptor holds both the address in the process and the place in the file. The
// address can be known before the bytes are stored, so the location part may be filled in later.
struct Thread {
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};

struct M128A {
    std::uint64_t low;
    std::int64_t high;
};

// CONTEXT of an AMD64 thread; the floating-point area has the FXSAVE layout.
struct ContextAmd64 {
    std::uint64_t p1Home, p2Home, p3Home, p4Home, p5Home, p6Home;
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    std::uint32_t eFlags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fltSave[512];
    M128A vectorRegister[26];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};

struct ExceptionRecord {
    std::uint32_t exceptionCode;
    std::uint32_t exceptionFlags;
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    std::uint64_t exceptionInformation[15];
};

// The alignment field is explicit padding that puts the nested record at offset 8, giving 4 + 4 +
// 152 + 8 = 168 bytes.
struct ExceptionStream {
    std::uint32_t threadId;
    std::uint32_t alignment;
    ExceptionRecord exceptionRecord;
    LocationDescriptor threadContext;
};

struct FixedFileInfo {
    std::uint32_t values[13];
};

// Packing to 4 bytes matters here: reserved0 falls at offset 92 and the record takes 108 bytes.
// With natural alignment it would move to 96 and the record would grow to 112, putting later
// entries of the list out of place.
struct Module {
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};

struct SystemInfo {
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved2;
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedCpuFeatures;
};

// The entry count is 64 bits wide here but 32 bits in the thread information and unloaded module
// headers, so the headers cannot be exchanged. The two size fields let a reader step over entries
// larger than it knows.
struct MemoryInfoListHeader {
    std::uint32_t sizeOfHeader;
    std::uint32_t sizeOfEntry;
    std::uint64_t numberOfEntries;
};

// alignment1 keeps regionSize at offset 24 and alignment2 rounds the entry to 48 bytes; both are
// part of the stored layout.
struct MemoryInfo {
    std::uint64_t baseAddress;
    std::uint64_t allocationBase;
    std::uint32_t allocationProtect;
    std::uint32_t alignment1;
    std::uint64_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
    std::uint32_t alignment2;
};

struct ThreadInfoListHeader {
    std::uint32_t sizeOfHeader;
    std::uint32_t sizeOfEntry;
    std::uint32_t numberOfEntries;
};

// Times are counted in 100-nanosecond units, with createTime and exitTime measured from 1601.
struct ThreadInfo {
    std::uint32_t threadId;
    std::uint32_t dumpFlags;
    std::uint32_t dumpError;
    std::uint32_t exitStatus;
    std::uint64_t createTime;
    std::uint64_t exitTime;
    std::uint64_t kernelTime;
    std::uint64_t userTime;
    std::uint64_t startAddress;
    std::uint64_t affinity;
};

struct HandleDataHeader {
    std::uint32_t sizeOfHeader;
    std::uint32_t sizeOfDescriptor;
    std::uint32_t numberOfDescriptors;
    std::uint32_t reserved;
};

struct HandleDescriptor {
    std::uint64_t handle;
    std::uint32_t typeNameRva;
    std::uint32_t objectNameRva;
    std::uint32_t attributes;
    std::uint32_t grantedAccess;
    std::uint32_t handleCount;
    std::uint32_t pointerCount;
};

struct UnloadedModuleListHeader {
    std::uint32_t sizeOfHeader;
    std::uint32_t sizeOfEntry;
    std::uint32_t numberOfEntries;
};

// Times are whole seconds in 32 bits, unlike the finer units of ThreadInfo; processCreateTime
// counts from 1970.
struct MiscInfo {
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};

#pragma pack(pop)

// These sizes are also the strides of the arrays in the file, so a mismatch would spoil every
// entry after the first.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(MemoryDescriptor) == 16);
static_assert(sizeof(MemoryDescriptor64) == 16);
static_assert(sizeof(Memory64ListHeader) == 16);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(ContextAmd64) == 1232);
// The offsets follow from the fields: six home slots take 48 bytes; flags, mxCsr, segments and
// eFlags take 24 more; six debug registers take 48, so rax is at 120. Sixteen registers of 8 bytes
// then put rip at 248.
static_assert(offsetof(ContextAmd64, contextFlags) == 48);
static_assert(offsetof(ContextAmd64, rax) == 120);
static_assert(offsetof(ContextAmd64, rip) == 248);
static_assert(offsetof(ContextAmd64, fltSave) == 256);
static_assert(offsetof(ContextAmd64, vectorRegister) == 768);
static_assert(sizeof(ExceptionRecord) == 152);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MemoryInfoListHeader) == 16);
static_assert(sizeof(MemoryInfo) == 48);
static_assert(sizeof(ThreadInfoListHeader) == 12);
static_assert(sizeof(ThreadInfo) == 64);
static_assert(sizeof(HandleDataHeader) == 16);
static_assert(sizeof(HandleDescriptor) == 32);
static_assert(sizeof(UnloadedModuleListHeader) == 12);
static_assert(sizeof(MiscInfo) == 24);

} // namespace oxel::ui::crash::minidump
