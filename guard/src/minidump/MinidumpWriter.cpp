/*
 * Writes a minidump of another process to a file descriptor. Writer reserves room for the header
 * and the directory, then appends one stream after another to an in-memory Buffer, noting the
 * place of each in m_directory. Threads come first, because the exception, thread information and
 * memory streams use the entries, contexts and stack ranges collected there. In the full mode the
 * memory contents go straight to the file behind the space the buffer will occupy; in the others
 * they go into the buffer. Finish then fills in the directory and header and writes the buffer at
 * offset 0.
 */
#include "MinidumpWriter.h"

#include "ElfBuildId.h"
#include "MinidumpFormat.h"
#include "ProcessReader.h"

#include <guardipc/GuardSharedBlock.h>
#include <wintypes/WideText.h>

#include <cpuid.h>
#include <sys/ucontext.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace oxel::ui::crash::minidump {
namespace {

// The small streams, built in memory; memory contents of mode 0 are streamed after them.
class Buffer {
public:
    // Returns an offset rather than a pointer, because later appends may move the vector's
    // storage. The size test keeps memcpy from being called with the null pointer an empty
    // container may give.
    std::uint32_t Append(const void* data, std::size_t size) {
        const std::uint32_t rva = Reserve(size);
        if (size)
            std::memcpy(m_bytes.data() + rva, data, size);
        return rva;
    }
    template <typename T> std::uint32_t AppendRecord(const T& record) {
        return Append(&record, sizeof record);
    }
    // Pads to a multiple of 4 before taking the offset: at 10 bytes, two zeros are added and 12 is
    // returned. The new bytes are zero, so a record that is never patched reads as empty. Records
    // whose size is a multiple of 4 therefore follow one another without gaps, which the list
    // streams depend on.
    std::uint32_t Reserve(std::size_t size) {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        const std::size_t rva = m_bytes.size();
        m_bytes.resize(rva + size);
        return std::uint32_t(rva);
    }
    // Overwrites bytes already appended or reserved. There is no bounds check, so the offset must
    // come from an earlier call on this buffer.
    template <typename T> void Patch(std::uint32_t rva, const T& record) {
        std::memcpy(m_bytes.data() + rva, &record, sizeof record);
    }
    // Copies the record out instead of casting, since the bytes need not be aligned for T.
    template <typename T> T Get(std::uint32_t rva) const {
        T record;
        std::memcpy(&record, m_bytes.data() + rva, sizeof record);
        return record;
    }
    // A length-prefixed UTF-16 string with a terminating zero unit.
    std::uint32_t AppendString(const std::string& utf8) {
        std::u16string text =
            wintypes::Utf16FromWide(wintypes::WideFromUtf8(utf8)).value_or(std::u16string());
        // The length counts bytes and leaves out the terminator: "ab" stores 4, followed by 6
        // bytes of text. The 4-byte length leaves the buffer aligned, so the text follows it with
        // no padding. Text that cannot be converted is stored as an empty string.
        const std::uint32_t length = std::uint32_t(text.size() * 2);
        const std::uint32_t rva = AppendRecord(length);
        text.push_back(u'\0');
        Append(text.data(), text.size() * 2);
        return rva;
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Repeats after short writes and interrupted calls; a write of zero bytes counts as failure, so
// the loop cannot spin. Each write names its own offset, which lets memory data reach the file
// before the streams that precede it. The descriptor must be seekable.
bool WriteAll(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            pwrite(fd, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Turns registers in ptrace form into a context record. The full contextFlags value set here is
// also what WriteThreadList checks to learn whether rsp can be used. The floating-point block is
// copied whole, as both sides use the 512-byte FXSAVE layout.
ContextAmd64 ContextFromRegisters(const user_regs_struct& r, const user_fpregs_struct& fp) {
    ContextAmd64 c{};
    c.contextFlags = kContextAmd64All;
    c.mxCsr = fp.mxcsr;
    c.segCs = std::uint16_t(r.cs);
    c.segDs = std::uint16_t(r.ds);
    c.segEs = std::uint16_t(r.es);
    c.segFs = std::uint16_t(r.fs);
    c.segGs = std::uint16_t(r.gs);
    c.segSs = std::uint16_t(r.ss);
    c.eFlags = std::uint32_t(r.eflags);
    c.rax = r.rax;
    c.rcx = r.rcx;
    c.rdx = r.rdx;
    c.rbx = r.rbx;
    c.rsp = r.rsp;
    c.rbp = r.rbp;
    c.rsi = r.rsi;
    c.rdi = r.rdi;
    c.r8 = r.r8;
    c.r9 = r.r9;
    c.r10 = r.r10;
    c.r11 = r.r11;
    c.r12 = r.r12;
    c.r13 = r.r13;
    c.r14 = r.r14;
    c.r15 = r.r15;
    c.rip = r.rip;
    static_assert(sizeof fp == sizeof c.fltSave);
    std::memcpy(c.fltSave, &fp, sizeof c.fltSave);
    return c;
}

// The faulting context that the crash record points at, read out of the crashed process; its
// floating-point state is where the context's fpregs points.
std::optional<ContextAmd64> ContextFromCrash(const ProcessReader& reader, std::uint64_t address,
                                             const ThreadRegisters* current) {
    // An empty result makes the caller fall back to the registers the reader has for the thread.
    if (address == 0)
        return std::nullopt;
    ucontext_t uc;
    if (reader.Read(address, &uc, sizeof uc) != sizeof uc)
        return std::nullopt;
    const greg_t* g = uc.uc_mcontext.gregs;
    // The ptrace registers serve as the base, and what the signal context holds is laid over them.
    // Without them, ds, es and ss stay zero.
    user_regs_struct r{};
    if (current)
        r = current->regs; // segment registers the context does not hold
    r.r8 = std::uint64_t(g[REG_R8]);
    r.r9 = std::uint64_t(g[REG_R9]);
    r.r10 = std::uint64_t(g[REG_R10]);
    r.r11 = std::uint64_t(g[REG_R11]);
    r.r12 = std::uint64_t(g[REG_R12]);
    r.r13 = std::uint64_t(g[REG_R13]);
    r.r14 = std::uint64_t(g[REG_R14]);
    r.r15 = std::uint64_t(g[REG_R15]);
    r.rdi = std::uint64_t(g[REG_RDI]);
    r.rsi = std::uint64_t(g[REG_RSI]);
    r.rbp = std::uint64_t(g[REG_RBP]);
    r.rbx = std::uint64_t(g[REG_RBX]);
    r.rdx = std::uint64_t(g[REG_RDX]);
    r.rax = std::uint64_t(g[REG_RAX]);
    r.rcx = std::uint64_t(g[REG_RCX]);
    r.rsp = std::uint64_t(g[REG_RSP]);
    r.rip = std::uint64_t(g[REG_RIP]);
    r.eflags = std::uint64_t(g[REG_EFL]);
    // One 64-bit slot packs several 16-bit selectors: 0x002B000000000033 gives cs 0x33, gs 0 and
    // fs 0, and the top 16 bits are not used here.
    const std::uint64_t segments = std::uint64_t(g[REG_CSGSFS]);
    r.cs = segments & 0xFFFF;
    r.gs = (segments >> 16) & 0xFFFF;
    r.fs = (segments >> 32) & 0xFFFF;
    user_fpregs_struct fp{};
    if (current)
        fp = current->fpregs;
    // This pointer has meaning only in the crashed process, so it is passed to the reader as an
    // address and never dereferenced here.
    const std::uint64_t fpAddress = std::uint64_t(reinterpret_cast<std::uintptr_t>(uc.uc_mcontext.fpregs));
    if (fpAddress != 0)
        reader.Read(fpAddress, &fp, sizeof fp);
    return ContextFromRegisters(r, fp);
}

// Copies the record out of the crashed process and accepts it only if it was read whole and both
// magic and version match, since the bytes are taken over as a struct. Without a record the dump
// is still written, but the exception stream lacks the signal details.
std::optional<guardipc::CrashRecord> ReadCrashRecord(const ProcessReader& reader, std::uint64_t address) {
    if (address == 0)
        return std::nullopt;
    guardipc::CrashRecord record;
    if (reader.Read(address, &record, sizeof record) != sizeof record)
        return std::nullopt;
    if (record.magic != guardipc::kCrashRecordMagic || record.version != guardipc::kCrashRecordVersion)
        return std::nullopt;
    // Ends the text inside its array whatever the process left there.
    record.description[sizeof record.description - 1] = '\0';
    return record;
}

// Maps three independent permissions to a single page constant. The first match wins, so the order
// runs from the widest right to the narrowest: r-x gives kPageExecuteRead and rw- gives
// kPageReadWrite. There is no constant for writing without reading, so such mappings are reported
// as readable too.
std::uint32_t Protection(const MapEntry& map) {
    const bool r = map.Readable(), w = map.Writable(), x = map.Executable();
    if (x && w)
        return kPageExecuteReadWrite;
    if (x && r)
        return kPageExecuteRead;
    if (x)
        return kPageExecute;
    if (w)
        return kPageReadWrite;
    if (r)
        return kPageReadOnly;
    return kPageNoAccess;
}

// Moves the caller's pointer past the digits and one dot, so that repeated calls walk through a
// version: "6.8.0-45" gives 6, 8, 0, and a fourth call gives 0 because '-' is no digit.
std::uint32_t LeadingNumber(const char*& text) {
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + std::uint32_t(*text++ - '0');
    if (*text == '.')
        ++text;
    return value;
}

// Finds the boot time, in seconds since 1970, by comparing the first word of each line of
// /proc/stat. Returns 0 if the file or the line is absent; start times computed from it then count
// from 1970 instead of from boot.
std::uint64_t BootTimeSeconds() {
    std::ifstream stat("/proc/stat");
    std::string key;
    std::uint64_t value = 0;
    while (stat >> key) {
        if (key == "btime") {
            stat >> value;
            return value;
        }
        stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// A half-open interval: End() is the first address after it.
struct Range {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t End() const { return start + size; }
};

// Address intervals taken so far, so that no byte of memory is written twice.
class RangeSet {
public:
    // Ranges taken never overlap: only uncovered parts are added.
    void Add(Range r) { m_ranges[r.start] = r.End(); }
    // The parts of `r` no range covers yet, in address order.
    std::vector<Range> Uncovered(Range r) const {
        // With [100,200) and [300,400) taken, asking for [150,350) gives just [200,300). The first
        // step moves to 200, the gap up to 300 is recorded, and the step to 400 ends the loop.
        std::vector<Range> parts;
        std::uint64_t at = r.start;
        // Since taken ranges do not overlap, only the last one starting at or before r.start can
        // cover it, so one look back is enough.
        auto it = m_ranges.upper_bound(r.start);
        if (it != m_ranges.begin() && std::prev(it)->second > at)
            at = std::prev(it)->second;
        for (; at < r.End(); ++it) {
            const std::uint64_t next = it == m_ranges.end() ? r.End() : std::min(it->first, r.End());
            if (next > at)
                parts.push_back({at, next - at});
            if (it == m_ranges.end())
                break;
            at = std::max(at, it->second);
        }
        return parts;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges; // start -> end
};

// Joins ranges that overlap or touch, so [0,10) and [10,20) become [0,20). Sorting first means
// each range has to be compared only with the last result. The larger end is kept because a range
// may lie wholly inside the one before.
std::vector<Range> Merge(std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& r : ranges) {
        if (!merged.empty() && r.start <= merged.back().End()) {
            const std::uint64_t end = std::max(merged.back().End(), r.End());
            merged.back().size = end - merged.back().start;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

// Holds the state of a single dump. The request and the reader are kept by reference and must
// outlive the object. Write is meant to be called once, as the buffer, directory and lists only
// grow.
class Writer {
public:
    Writer(int fd, const DumpRequest& request, ProcessReader& reader)
        : m_fd(fd), m_request(request), m_reader(reader) {}

    bool Write();

private:
    // Offsets are kept so that a thread's record can be patched after its stack has been stored.
    struct ThreadEntry {
        pid_t tid = 0;
        std::uint32_t entryRva = 0;   // its record in the thread list
        std::uint32_t contextRva = 0; // its context
        Range stack;                  // [RSP - 128, end of its stack mapping)
    };
    struct MemoryBlock {
        Range range;
        std::uint32_t rva = 0;
    };

    bool FullMemory() const { return m_request.mode == kDumpModeFull; }
    // Modes other than full and upload get the basic streams and the stacks alone.
    bool Extended() const { return m_request.mode == kDumpModeFull || m_request.mode == kDumpModeUpload; }
    bool Include(DumpCallbackInput input) const;
    const MapEntry* MapAt(std::uint64_t address) const;
    void AddStream(std::uint32_t type, std::uint32_t rva, std::size_t size) {
        m_directory.push_back({type, {std::uint32_t(size), rva}});
    }
    // Stores the bytes as they are, with the length held only in the directory. Empty data still
    // adds an entry, which keeps the number of streams equal to StreamCount().
    void AddRawStream(std::uint32_t type, const std::string& data) {
        AddStream(type, m_buffer.Append(data.data(), data.size()), data.size());
    }

    void WriteThreadList();
    void WriteModuleList();
    void WriteUnloadedModules();
    void WriteMemoryInfo();
    void WriteThreadInfo();
    void WriteException();
    void WriteSystemInfo();
    void WriteMiscInfo();
    void WriteHandles();
    void WriteProcessStreams();
    void WriteUserStreams();
    void WriteMemoryList();
    bool WriteMemory64();
    std::size_t StreamCount() const;
    bool Finish(std::uint64_t flags);
    std::uint64_t Room() const;
    bool HasRoom() const { return Room() > 0; }
    std::optional<MemoryBlock> TakeMemory(Range range, std::uint64_t cap,
                                          std::vector<std::uint8_t>* keep = nullptr);

    int m_fd;
    const DumpRequest& m_request;
    ProcessReader& m_reader;
    Buffer m_buffer;
    std::uint32_t m_directoryRva = 0; // reserved right after the header
    // Entries in the order the streams were added; Finish copies them into the reserved space.
    std::vector<Directory> m_directory;
    std::vector<ThreadEntry> m_threads;
    std::optional<guardipc::CrashRecord> m_record;
    // Zero means that no context was written for the crashing thread; the header occupies offset
    // 0, so a real context cannot be there.
    std::uint32_t m_crashContextRva = 0;
    std::vector<MemoryBlock> m_memory;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>
        m_stacks; // captured stacks, for the scan
    RangeSet m_taken;
    // Bytes counted against the memory budget by TakeMemory. The full mode does not go through it.
    std::uint64_t m_memoryUsed = 0;
};

bool Writer::Include(DumpCallbackInput input) const {
    // Without a callback everything is included. The input is passed by value, so filling in the
    // process id leaves the caller's copy alone.
    if (!m_request.callback)
        return true;
    input.processId = m_request.pid;
    DumpCallbackOutput output;
    if (input.callbackType == DumpCallbackType::Module)
        output.moduleWriteFlags =
            kModuleWriteModule | kModuleWriteDataSeg | kModuleWriteMiscRecord | kModuleWriteCvRecord;
    return m_request.callback(nullptr, &input, &output);
}

const MapEntry* Writer::MapAt(std::uint64_t address) const {
    const std::vector<MapEntry>& maps = m_reader.Maps();
    // Needs the mappings sorted by start and free of overlap. The search finds the first mapping
    // beyond the address and steps back one: with [0x1000,0x2000) mapped, 0x1FFF finds it, while
    // 0x2000 gives null because the end is exclusive. The result points into the reader's own
    // list.
    auto it = std::upper_bound(maps.begin(), maps.end(), address,
                               [](std::uint64_t a, const MapEntry& m) { return a < m.start; });
    if (it == maps.begin())
        return nullptr;
    --it;
    return address < it->end ? &*it : nullptr;
}

// Bytes of memory the dump may still take: the budget, and in mode 1 the upload limit with what
// the file holds so far, the next block's descriptor, the directory and alignment counted.
std::uint64_t Writer::Room() const {
    std::uint64_t left = kMemoryBudget > m_memoryUsed ? kMemoryBudget - m_memoryUsed : 0;
    if (m_request.mode == kDumpModeUpload) {
        // The directory is reserved already; the list's count, descriptors and alignment are not.
        const std::uint64_t pending =
            m_buffer.Size() + 4 + sizeof(MemoryDescriptor) * (m_memory.size() + 1) + 8;
        // The 4 is the list's count and the 8 covers padding. With three blocks stored, the fourth
        // is charged as buffer size + 4 + 4 * 16 + 8, that is 76 bytes on top of the buffer. The
        // subtraction below is guarded, since an unsigned wrap would turn a full dump into
        // unlimited room.
        const std::uint64_t limit = std::uint64_t(kMaxUploadSize);
        left = std::min<std::uint64_t>(left, pending < limit ? limit - pending : 0);
    }
    return left;
}

// Reads `range` (at most `cap` bytes of it, from its start, within the budget) into the buffer.
std::optional<Writer::MemoryBlock> Writer::TakeMemory(Range range, std::uint64_t cap,
                                                      std::vector<std::uint8_t>* keep) {
    // Cutting keeps the low end of the range. For a stack, that is the part next to the stack
    // pointer, where the newest frames are.
    const std::uint64_t size = std::min({range.size, cap, Room()});
    if (size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    const std::size_t read = m_reader.Read(range.start, bytes.data(), bytes.size());
    // A range that cannot be read in full is left out.
    if (read != size)
        return std::nullopt;
    MemoryBlock block{{range.start, size}, m_buffer.Append(bytes.data(), bytes.size())};
    // These three steps belong together: the byte count feeds Room, the range set keeps later
    // references from storing the same bytes again, and the block list becomes the memory stream.
    m_memoryUsed += size;
    m_taken.Add(block.range);
    m_memory.push_back(block);
    // The buffer already has its own copy, so the bytes can be moved out to the caller.
    if (keep)
        *keep = std::move(bytes);
    return block;
}

void Writer::WriteThreadList() {
    std::vector<pid_t> tids;
    for (pid_t tid : m_reader.Threads()) {
        DumpCallbackInput input;
        input.callbackType = DumpCallbackType::IncludeThread;
        input.threadId = tid;
        if (Include(input))
            tids.push_back(tid);
    }
    const std::uint32_t count = std::uint32_t(tids.size());
    // The count is 4 bytes and the buffer is then aligned, so the reserved entries follow it
    // directly. They are reserved together because the contexts are appended between one entry and
    // the next, while the format wants the entries side by side.
    const std::uint32_t listRva = m_buffer.AppendRecord(count);
    const std::uint32_t firstRva = m_buffer.Reserve(sizeof(Thread) * count);
    AddStream(kThreadListStream, listRva, 4 + sizeof(Thread) * count);

    for (std::uint32_t i = 0; i < count; ++i) {
        ThreadEntry entry;
        entry.tid = tids[i];
        entry.entryRva = firstRva + i * std::uint32_t(sizeof(Thread));
        const ThreadRegisters* registers = m_reader.Registers(entry.tid);
        // Starts as a context that claims no registers. If neither source below yields any, this
        // is what gets written, and the stack is left out.
        ContextAmd64 context{};
        context.contextFlags = kContextAmd64All & 0xFFFF0000u;
        std::optional<ContextAmd64> crash;
        // For the crashing thread the saved signal context is preferred, because the registers
        // read now show where the thread has got to since the fault.
        if (entry.tid == m_request.crashThreadId && m_record)
            crash = ContextFromCrash(m_reader, m_record->context, registers);
        if (crash)
            context = *crash;
        else if (registers)
            context = ContextFromRegisters(registers->regs, registers->fpregs);
        entry.contextRva = m_buffer.AppendRecord(context);
        if (entry.tid == m_request.crashThreadId)
            m_crashContextRva = entry.contextRva;

        if (context.contextFlags == kContextAmd64All) {
            // The 128 bytes below rsp are the red zone of the x86-64 System V ABI, which a
            // function may use without moving rsp. The start is held inside the mapping: with rsp
            // 0x1040 and a mapping from 0x1000, the low bound 0xFC0 is raised to 0x1000.
            const std::uint64_t low = context.rsp >= 128 ? context.rsp - 128 : 0;
            if (const MapEntry* map = MapAt(context.rsp); map && map->Readable()) {
                const std::uint64_t start = std::max(low, map->start);
                entry.stack = {start, map->end - start};
            }
        }
        // The stack gets its address here but no file location. WriteMemoryList or WriteMemory64
        // adds that once the bytes have been placed.
        Thread record{};
        record.threadId = std::uint32_t(entry.tid);
        record.stack.startOfMemoryRange = entry.stack.start;
        record.threadContext = {std::uint32_t(sizeof(ContextAmd64)), entry.contextRva};
        m_buffer.Patch(entry.entryRva, record);
        m_threads.push_back(entry);
    }
}

void Writer::WriteModuleList() {
    // Gathers the mappings of one file into one module. A file mapped at [0x1000,0x2000) and
    // [0x2000,0x5000) gets base 0x1000 and size 0x4000. The starting base is the largest value, so
    // the first mapping seen replaces it.
    struct Span {
        std::uint64_t base = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t end = 0;
        std::uint64_t baseOffset = 0;
        bool baseReadable = false;
    };
    std::map<std::string, Span> files;
    // The map sorts by path, so this list preserves the order in which files first appear among
    // the mappings.
    std::vector<std::string> order;
    for (const MapEntry& map : m_reader.Maps()) {
        if (!map.FileBacked())
            continue;
        auto [it, fresh] = files.try_emplace(map.path);
        if (fresh)
            order.push_back(map.path);
        Span& span = it->second;
        if (map.start < span.base) {
            span.base = map.start;
            span.baseOffset = map.offset;
            span.baseReadable = map.Readable();
        }
        span.end = std::max(span.end, map.end);
    }
    std::vector<Module> modules;
    for (const std::string& path : order) {
        const Span& span = files[path];
        bool isElf = false;
        const std::optional<std::vector<std::uint8_t>> buildId = ElfFileBuildId(path, &isElf);
        // The check in memory needs the file's first bytes at the base address, hence the demand
        // for file offset 0 and a readable mapping.
        if (!isElf && span.baseOffset == 0 && span.baseReadable) {
            // A file gone from the disk may still be an image in memory.
            const ProcessReader& reader = m_reader;
            const std::uint64_t base = span.base;
            isElf = IsElf([&](std::uint64_t offset, void* out, std::size_t size) {
                return reader.Read(base + offset, out, size);
            });
        }
        if (!isElf)
            continue;
        DumpCallbackInput input;
        input.callbackType = DumpCallbackType::IncludeModule;
        input.moduleBase = span.base;
        input.modulePath = path;
        if (!Include(input))
            continue;
        input.callbackType = DumpCallbackType::Module;
        Include(input); // the answer only concerns data segments, which no mode writes

        Module module{};
        module.baseOfImage = span.base;
        // The field has 32 bits, so a larger span is held at 0xFFFFFFFF instead of wrapping to a
        // small size.
        module.sizeOfImage = std::uint32_t(std::min<std::uint64_t>(span.end - span.base, 0xFFFFFFFFu));
        // Names and build ids go into the buffer now, while the records wait in a vector. That
        // keeps the module records contiguous when they are appended after the count.
        module.moduleNameRva = m_buffer.AppendString(path);
        if (buildId) {
            // The record is the 4-byte signature followed directly by the id, so a 20-byte build
            // id gives 24 bytes. Without an id the location stays zero.
            std::vector<std::uint8_t> cv(4);
            std::memcpy(cv.data(), &kCvSignatureElfBuildId, 4);
            cv.insert(cv.end(), buildId->begin(), buildId->end());
            module.cvRecord = {std::uint32_t(cv.size()), m_buffer.Append(cv.data(), cv.size())};
        }
        modules.push_back(module);
    }
    const std::uint32_t count = std::uint32_t(modules.size());
    const std::uint32_t rva = m_buffer.AppendRecord(count);
    for (const Module& m : modules)
        m_buffer.AppendRecord(m);
    AddStream(kModuleListStream, rva, 4 + sizeof(Module) * count);
}

void Writer::WriteUnloadedModules() {
    // An empty list: the header states an entry size of 24 and a count of 0, and no entries
    // follow. The stream is still needed because StreamCount() includes it.
    const UnloadedModuleListHeader header{sizeof(UnloadedModuleListHeader), 24, 0};
    AddStream(kUnloadedModuleListStream, m_buffer.AppendRecord(header), sizeof header);
}

void Writer::WriteMemoryInfo() {
    const std::vector<MapEntry>& maps = m_reader.Maps();
    // One entry is written per mapping, and each mapping is treated as its own allocation, so the
    // current and the original protection are the same.
    const MemoryInfoListHeader header{sizeof(MemoryInfoListHeader), sizeof(MemoryInfo), maps.size()};
    const std::uint32_t rva = m_buffer.AppendRecord(header);
    for (const MapEntry& map : maps) {
        MemoryInfo info{};
        info.baseAddress = map.start;
        info.allocationBase = map.start;
        info.allocationProtect = Protection(map);
        info.regionSize = map.end - map.start;
        info.state = kMemCommit;
        info.protect = Protection(map);
        // The type is decided for each mapping alone: a library's code is reported as kMemImage,
        // while its read-only data, mapped without execute permission, is kMemMapped.
        info.type = !map.FileBacked() ? kMemPrivate : map.Executable() ? kMemImage : kMemMapped;
        m_buffer.AppendRecord(info);
    }
    AddStream(kMemoryInfoListStream, rva, sizeof header + sizeof(MemoryInfo) * maps.size());
}

void Writer::WriteThreadInfo() {
    // sysconf returns -1 on failure; raising the value to at least 1 prevents a division by zero
    // below.
    const std::uint64_t ticks = std::uint64_t(std::max(1L, sysconf(_SC_CLK_TCK)));
    const std::uint64_t boot = BootTimeSeconds();
    // The 11644473600 seconds between 1601 and 1970, in units of 100 nanoseconds.
    constexpr std::uint64_t kFileTimeOf1970 = 11644473600ull * 10000000ull;
    const ThreadInfoListHeader header{sizeof(ThreadInfoListHeader), sizeof(ThreadInfo),
                                      std::uint32_t(m_threads.size())};
    const std::uint32_t rva = m_buffer.AppendRecord(header);
    // Goes through the threads collected by WriteThreadList, so it must run after it and lists the
    // same threads. If a thread's times cannot be read, they stay zero and the entry is still
    // written.
    for (const ThreadEntry& t : m_threads) {
        ThreadInfo info{};
        info.threadId = std::uint32_t(t.tid);
        TaskTimes times;
        if (m_reader.Times(t.tid, times)) {
            // Multiplying before dividing keeps fractions of a second: 250 ticks at 100 per second
            // become 25000000 units, or 2.5 seconds.
            info.createTime = kFileTimeOf1970 + boot * 10000000ull + times.startTicks * 10000000ull / ticks;
            info.kernelTime = times.systemTicks * 10000000ull / ticks;
            info.userTime = times.userTicks * 10000000ull / ticks;
        }
        info.affinity = m_reader.Affinity(t.tid);
        m_buffer.AppendRecord(info);
    }
    AddStream(kThreadInfoListStream, rva, sizeof header + sizeof(ThreadInfo) * m_threads.size());
}

void Writer::WriteException() {
    // Written even without a crash record; the stream then names the thread and, if there is one,
    // its context.
    ExceptionStream stream{};
    stream.threadId = std::uint32_t(m_request.crashThreadId);
    if (m_record) {
        // The signal number and its code take the places of the exception code and flags, and the
        // record's kind travels as the single parameter.
        stream.exceptionRecord.exceptionCode = std::uint32_t(m_record->signal);
        stream.exceptionRecord.exceptionFlags = std::uint32_t(m_record->code);
        stream.exceptionRecord.exceptionAddress = m_record->faultAddress;
        stream.exceptionRecord.numberParameters = 1;
        stream.exceptionRecord.exceptionInformation[0] = m_record->kind;
    }
    // Points to the context already stored for the thread entry instead of writing a second copy,
    // which is why the thread list must come first.
    if (m_crashContextRva)
        stream.threadContext = {std::uint32_t(sizeof(ContextAmd64)), m_crashContextRva};
    AddStream(kExceptionStream, m_buffer.AppendRecord(stream), sizeof stream);
}

void Writer::WriteSystemInfo() {
    SystemInfo info{};
    info.processorArchitecture = kProcessorArchitectureAmd64;
    // The field has 8 bits: 300 processors are reported as 255, and a failed query, which returns
    // -1, as 1.
    info.numberOfProcessors = std::uint8_t(std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, 255L));
    info.productType = 1;
    info.platformId = kPlatformIdLinux;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // CPUID spreads the vendor text over ebx, edx and ecx in that order, so the registers are
        // not stored alphabetically.
        info.vendorId[0] = b;
        info.vendorId[1] = d;
        info.vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        // For eax 0x000906EA the family is 6, the low model 0xE and the stepping 0xA. The extended
        // model 9 makes the model 0x9E, so the revision becomes 0x9E0A. The extended family is
        // added only when the basic one is 0xF.
        const unsigned family = (a >> 8) & 0xF, model = (a >> 4) & 0xF, stepping = a & 0xF;
        const unsigned fullFamily = family == 0xF ? family + ((a >> 20) & 0xFF) : family;
        const unsigned fullModel =
            (family == 0x6 || family == 0xF) ? model | (((a >> 16) & 0xF) << 4) : model;
        info.processorLevel = std::uint16_t(fullFamily);
        info.processorRevision = std::uint16_t((fullModel << 8) | stepping);
        info.versionInformation = a;
        info.featureInformation = d;
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d))
        info.amdExtendedCpuFeatures = d;
    utsname names{};
    std::string csd;
    if (uname(&names) == 0) {
        // The three calls share this pointer, and each continues where the last one stopped, so
        // their order decides which number is which.
        const char* release = names.release;
        info.majorVersion = LeadingNumber(release);
        info.minorVersion = LeadingNumber(release);
        info.buildNumber = LeadingNumber(release);
        csd = std::string(names.release) + " " + names.version;
    }
    // Space for the record is taken first and filled in last, because the record needs the offset
    // of the string that is appended behind it.
    const std::uint32_t rva = m_buffer.Reserve(sizeof info);
    info.csdVersionRva = m_buffer.AppendString(csd);
    m_buffer.Patch(rva, info);
    AddStream(kSystemInfoStream, rva, sizeof info);
}

void Writer::WriteMiscInfo() {
    MiscInfo info{};
    info.sizeOfInfo = sizeof info;
    info.flags1 = kMiscInfoProcessId;
    info.processId = std::uint32_t(m_request.pid);
    TaskTimes times;
    if (m_reader.Times(m_request.pid, times)) {
        const std::uint64_t ticks = std::uint64_t(std::max(1L, sysconf(_SC_CLK_TCK)));
        // The bit is set only once the times have been read, so readers can tell missing times
        // from zero.
        info.flags1 |= kMiscInfoProcessTimes;
        // Whole seconds since 1970: a boot time of 1700000000 and 250 ticks at 100 per second give
        // 1700000002.
        info.processCreateTime = std::uint32_t(BootTimeSeconds() + times.startTicks / ticks);
        info.processUserTime = std::uint32_t(times.userTicks / ticks);
        info.processKernelTime = std::uint32_t(times.systemTicks / ticks);
    }
    AddStream(kMiscInfoStream, m_buffer.AppendRecord(info), sizeof info);
}

void Writer::WriteHandles() {
    const auto descriptors = m_reader.Descriptors();
    std::vector<HandleDescriptor> records;
    for (const auto& [fd, target] : descriptors) {
        // rfind with position 0 can match only at the very start, so "socket:[123]" is a Socket,
        // while a path that merely contains "pipe:" stays a File.
        const char* type = target.rfind("socket:", 0) == 0       ? "Socket"
                           : target.rfind("pipe:", 0) == 0       ? "Pipe"
                           : target.rfind("anon_inode:", 0) == 0 ? "Anon"
                                                                 : "File";
        HandleDescriptor record{};
        record.handle = std::uint64_t(fd);
        // Both strings are stored before the header, and the records are held back, so that header
        // and records form one unbroken block.
        record.typeNameRva = m_buffer.AppendString(type);
        record.objectNameRva = m_buffer.AppendString(target);
        records.push_back(record);
    }
    const HandleDataHeader header{sizeof(HandleDataHeader), sizeof(HandleDescriptor),
                                  std::uint32_t(records.size()), 0};
    const std::uint32_t rva = m_buffer.AppendRecord(header);
    for (const HandleDescriptor& r : records)
        m_buffer.AppendRecord(r);
    AddStream(kHandleDataStream, rva, sizeof header + sizeof(HandleDescriptor) * records.size());
}

// What lets a Linux debugger load the dump. The environment is never written: it can hold secrets.
void Writer::WriteProcessStreams() {
    // These four are added unconditionally, with an empty body if the text is empty; StreamCount()
    // counts on all of them.
    AddRawStream(kLinuxProcStatus, m_reader.ProcFile("status"));
    AddRawStream(kLinuxCmdLine, m_reader.ProcFile("cmdline"));
    AddRawStream(kLinuxAuxv, m_reader.ProcFile("auxv"));
    AddRawStream(kLinuxMaps, m_reader.MapsText());
}

void Writer::WriteUserStreams() {
    for (const UserStream& s : m_request.userStreams)
        AddRawStream(s.type, s.data);
}

// The stacks, the crashing thread's first, then in mode 1 1024 bytes on either side of every stack
// value that points into private writable memory, the crashing thread's references first. Read
// last, so that an upload dump can be kept under the limit with everything else counted.
void Writer::WriteMemoryList() {
    // Puts the crashing thread first so that it draws on the budget before the others, which keep
    // their order. The entries move together with their offsets, so the patches below still reach
    // the right records.
    std::stable_partition(m_threads.begin(), m_threads.end(),
                          [&](const ThreadEntry& t) { return t.tid == m_request.crashThreadId; });
    for (const ThreadEntry& t : m_threads) {
        if (t.stack.size == 0)
            continue;
        const std::uint64_t cap = t.tid == m_request.crashThreadId ? kCrashStackCap : kOtherStackCap;
        std::vector<std::uint8_t> bytes;
        // If nothing could be taken, the thread's record keeps its zero location and the other
        // stacks are still tried.
        if (const auto block = TakeMemory(t.stack, cap, &bytes)) {
            m_stacks.emplace_back(block->range.start, std::move(bytes));
            // The record is read back and changed so that its thread id, stack address and context
            // survive the patch.
            Thread record = m_buffer.Get<Thread>(t.entryRva);
            record.stack.memory = {std::uint32_t(block->range.size), block->rva};
            m_buffer.Patch(t.entryRva, record);
        }
    }
    if (m_request.mode == kDumpModeUpload) {
        for (const auto& [base, bytes] : m_stacks) {
            std::vector<Range> references;
            // Looks at values on 8-byte boundaries of the original addresses, not of the copied
            // bytes: a base with remainder 4 starts at index 4, an aligned one at 0. A tail
            // shorter than 8 bytes is ignored.
            for (std::size_t at = (8 - base % 8) % 8; at + 8 <= bytes.size(); at += 8) {
                std::uint64_t value;
                std::memcpy(&value, bytes.data() + at, 8);
                const MapEntry* map = MapAt(value);
                if (!map || !map->Readable() || !map->Writable() || !map->Private())
                    continue;
                // With a reach of 1024, the value 0x5200 in a mapping [0x5000,0x9000) gives
                // [0x5000,0x5600): the low side is cut at the mapping, the high side is whole. The
                // comparison prevents small values from wrapping below zero.
                const std::uint64_t start =
                    std::max(map->start, value >= kReferenceReach ? value - kReferenceReach : 0);
                const std::uint64_t end = std::min(map->end, value + kReferenceReach);
                references.push_back({start, end - start});
            }
            // Duplicates are removed in two steps: Merge joins references from this stack, and
            // Uncovered drops what earlier blocks already hold.
            for (const Range& r : Merge(references)) {
                if (!HasRoom())
                    break;
                // Uncovered returns a finished list before the loop begins, so TakeMemory can add
                // to the taken ranges while the loop runs.
                for (const Range& part : m_taken.Uncovered(r))
                    TakeMemory(part, part.size);
            }
        }
    }
    // The descriptors come after all the blocks, since their number is not known earlier; Room has
    // already set space aside for them.
    const std::uint32_t count = std::uint32_t(m_memory.size());
    const std::uint32_t rva = m_buffer.AppendRecord(count);
    for (const MemoryBlock& block : m_memory) {
        const MemoryDescriptor descriptor{block.range.start, {std::uint32_t(block.range.size), block.rva}};
        m_buffer.AppendRecord(descriptor);
    }
    AddStream(kMemoryListStream, rva, 4 + sizeof(MemoryDescriptor) * count);
}

// Mode 0: every private writable mapping, its data placed last in the file, where it may pass the
// 32-bit offsets of the other streams.
bool Writer::WriteMemory64() {
    std::vector<Range> ranges;
    for (const MapEntry& map : m_reader.Maps())
        if (map.Readable() && map.Writable() && map.Private())
            ranges.push_back({map.start, map.end - map.start});
    // Reserves a descriptor for each mapping before any is read, because the data starts right
    // behind the buffer and the buffer's size must be final by then.
    const std::uint32_t rva =
        m_buffer.Reserve(sizeof(Memory64ListHeader) + sizeof(MemoryDescriptor64) * ranges.size());
    AddStream(kMemory64ListStream, rva,
              sizeof(Memory64ListHeader) + sizeof(MemoryDescriptor64) * ranges.size());

    // Rounds up to a multiple of 16, so 1000 becomes 1008. From here on the buffer may be patched
    // but not extended: Finish writes it at offset 0, and a longer buffer would run over the
    // memory data.
    const std::uint64_t base = (m_buffer.Size() + 15) & ~std::uint64_t(15);

    std::uint64_t offset = base;
    std::vector<MemoryDescriptor64> written;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint8_t> chunk(1 << 20);
    for (const Range& range : ranges) {
        std::uint64_t done = 0;
        while (done < range.size) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), range.size - done));
            const std::size_t got = m_reader.Read(range.start + done, chunk.data(), want);
            // The part that was read is written even when the read came up short; the mapping is
            // then listed with its shorter length.
            if (got > 0 && !WriteAll(m_fd, chunk.data(), got, offset + done))
                return false;
            done += got;
            if (got < want)
                break; // the rest of the mapping cannot be read
        }
        if (done == 0)
            continue;
        written.push_back({range.start, done});
        offsets.push_back(offset);
        // Advances by the bytes actually written, leaving no gaps, because readers find each block
        // by adding up the sizes before it.
        offset += done;
    }
    // Replaces the reserved header with the number of mappings that gave data. The size correction
    // below uses the last directory entry, so no other stream may be added after this one.
    m_buffer.Patch(rva, Memory64ListHeader{written.size(), base});
    // Mappings that gave nothing are left out of the list, and the stream is that much shorter.
    m_directory.back().location.dataSize =
        std::uint32_t(sizeof(Memory64ListHeader) + sizeof(MemoryDescriptor64) * written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        m_buffer.Patch(std::uint32_t(rva + sizeof(Memory64ListHeader) + i * sizeof(MemoryDescriptor64)),
                       written[i]);

    // Each stack descriptor points into the full memory where the offset fits 32 bits.
    for (const ThreadEntry& t : m_threads) {
        // A stack is linked only if it lies completely inside one written block; otherwise its
        // record keeps a zero location.
        for (std::size_t i = 0; i < written.size(); ++i) {
            const MemoryDescriptor64& w = written[i];
            if (t.stack.size == 0 || t.stack.start < w.startOfMemoryRange ||
                t.stack.End() > w.startOfMemoryRange + w.dataSize)
                continue;
            // With a block from address 0x7000 at file offset 0x10000, a stack starting at 0x7400
            // is found at 0x10400.
            const std::uint64_t at = offsets[i] + (t.stack.start - w.startOfMemoryRange);
            if (at + t.stack.size > 0xFFFFFFFFu)
                break;
            Thread record = m_buffer.Get<Thread>(t.entryRva);
            record.stack.memory = {std::uint32_t(t.stack.size), std::uint32_t(at)};
            m_buffer.Patch(t.entryRva, record);
            break;
        }
    }
    return Finish(kFullDumpFlags);
}

// The streams each mode writes, known before any is written so that the directory can stand right
// after the header, where readers of the layout look for it first.
std::size_t Writer::StreamCount() const {
    // Threads, modules, exception, system information and one memory list in every mode; unloaded
    // modules, memory information, thread information, misc information, handles and the four
    // process streams in the extended ones; then the caller's own.
    const std::size_t extended = Extended() ? 9 : 0;
    // An upload dump with four caller streams has 5 + 9 + 4 = 18. Whoever adds or removes a stream
    // must change this count as well, or Finish refuses to complete the dump.
    return 5 + extended + m_request.userStreams.size();
}

// The header and the directory into their reserved places, and the small streams to the file.
bool Writer::Finish(std::uint64_t flags) {
    if (m_directory.size() != StreamCount())
        return false; // a stream list out of step with StreamCount() would leave a broken directory
    for (std::size_t i = 0; i < m_directory.size(); ++i)
        m_buffer.Patch(std::uint32_t(m_directoryRva + i * sizeof(Directory)), m_directory[i]);
    // Offset 0 is right because the header was the first thing reserved.
    m_buffer.Patch(0, Header{kSignature, kVersion, std::uint32_t(m_directory.size()), m_directoryRva, 0,
                             std::uint32_t(std::time(nullptr)), flags});
    // Puts the header, directory and small streams in the file in one go. In the full mode the
    // memory data has been written before this, beyond the end of the buffer.
    return WriteAll(m_fd, m_buffer.Bytes().data(), m_buffer.Size(), 0);
}

bool Writer::Write() {
    // The header must be the first reservation, to get offset 0, and the directory the second.
    // Both are filled in by Finish.
    m_buffer.Reserve(sizeof(Header));
    m_directoryRva = m_buffer.Reserve(sizeof(Directory) * StreamCount());
    // Read before the threads, since WriteThreadList takes the address of the fault context from
    // it.
    m_record = ReadCrashRecord(m_reader, m_request.crashRecordAddress);

    WriteThreadList();
    WriteModuleList();
    if (Extended()) {
        WriteUnloadedModules();
        WriteMemoryInfo();
        WriteThreadInfo();
    }
    WriteException();
    WriteSystemInfo();
    if (Extended()) {
        WriteMiscInfo();
        WriteHandles();
        WriteProcessStreams();
    }
    WriteUserStreams();
    // WriteMemory64 calls Finish itself, because its data must be placed after the last change to
    // the buffer's size.
    if (FullMemory())
        return WriteMemory64();

    WriteMemoryList();
    return Finish(m_request.mode == kDumpModeUpload ? kUploadDumpFlags : 0);
}

} // namespace

// Returns false if writing fails or the streams do not match the expected count; memory that
// cannot be read only makes the dump smaller. The descriptor is left open for the caller. The
// reader is declared before the writer, which refers to it, and so is destroyed after it.
bool WriteMinidump(int fd, const DumpRequest& request) {
    ProcessReader reader(request.pid);
    reader.Attach(); // without ptrace the dump still gets what procfs gives
    Writer writer(fd, request, reader);
    return writer.Write();
}

} // namespace oxel::ui::crash::minidump
