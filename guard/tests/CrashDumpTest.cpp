// Dumps of guard_crashee written by the real guard and read back by our own reader, dumps of a
// live process written in this process, the temporary dump path and the dump callback.

#include "MinidumpReader.h"
#include "ProcessHarness.h"
#include "minidump/ElfBuildId.h"

#include <guard/CrashDump.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <set>
#include <sstream>

using dumptest::MinidumpFile;
using guardtest::Crashee;
using guardtest::ScratchFolder;
using namespace oxel::ui::crash;

namespace {

// One row of a /proc maps listing. The range is half-open: start belongs to the mapping, end is
// the first address after it.
struct MapsLine {
    std::uint64_t start = 0, end = 0;
    std::string perms, path;
};

// Splits each row into its five blank-separated columns and the path. A row "1000-3000 rw-p ..."
// gives start 0x1000 and end 0x3000. A row without a hexadecimal range makes stoull throw, so the
// text must hold maps rows only.
std::vector<MapsLine> ParseMapsText(const std::string& text) {
    std::vector<MapsLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        MapsLine m;
        std::istringstream fields(line);
        std::string range, offset, device, inode;
        fields >> range >> m.perms >> offset >> device >> inode;
        // The path is the rest of the row rather than one more word, so a path with blanks stays
        // whole. An anonymous mapping has nothing here and keeps the empty path.
        std::getline(fields >> std::ws, m.path);
        m.start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        m.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        lines.push_back(m);
    }
    return lines;
}

// Returns a pointer into the caller's vector, valid only while that vector lives and is not
// changed, or null for an address in a gap between mappings.
const MapsLine* MappingOf(const std::vector<MapsLine>& maps, std::uint64_t address) {
    for (const MapsLine& m : maps)
        if (address >= m.start && address < m.end)
            return &m;
    return nullptr;
}

// Maps the first three permission letters to the protection value expected in the dump's memory
// info. The order of the tests matters, since each later one assumes the earlier ones failed:
// "rwxp" must end at 0x40 before the test for x and r sees it, while "r-xp" gives 0x20, "rw-p"
// 0x04 and "---p" 0x01.
std::uint32_t ExpectedProtection(const std::string& perms) {
    const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
    if (x && w)
        return 0x40;
    if (x && r)
        return 0x20;
    if (x)
        return 0x10;
    if (w)
        return 0x04;
    if (r)
        return 0x02;
    return 0x01;
}

// A child that sleeps until it is killed; the dumps of this process's own tests are of it.
struct Sleeper {
    // The fork happens in the member initializer, so both processes run the constructor body and
    // pid tells them apart there.
    pid_t pid = fork();
    Sleeper() {
        // The child never leaves this loop. If it returned from the constructor, it would go on
        // running the test as a second copy of the test program. The loop is needed because pause
        // returns after a handled signal.
        if (pid == 0) {
            for (;;)
                pause();
        }
    }
    ~Sleeper() {
        kill(pid, SIGKILL);
        // Reaps the killed child, so no zombie with its process id stays behind for the rest of
        // the test run.
        waitpid(pid, nullptr, 0);
    }
    // Describes the child as a crashed main program. A process's first thread has the process id
    // as its thread id, so pid serves for both fields. The text fields not set here stay zeroed,
    // and the tests expect the streams made from them to be empty texts.
    guardipc::GuardSharedBlock Block() const {
        guardipc::GuardSharedBlock block{};
        block.mainProcess = pid;
        block.crashThreadId = pid;
        std::strcpy(block.infoText, "sleeper");
        return block;
    }
};

// The report helper of these tests: quick, and its text is known.
struct QuickReport {
    ScratchFolder folder;
    QuickReport() {
        const std::string script = folder.File("report.sh");
        // The helper writes to the path in its second argument. There is no trailing newline,
        // because tests compare the stream with exactly "quick report". The temporary stream
        // closes at the end of the statement, so the script is complete on disk before it is made
        // executable.
        std::ofstream(script) << "#!/bin/sh\nprintf 'quick report' > \"$2\"\n";
        chmod(script.c_str(), 0700);
        QSettings().setValue(QStringLiteral("CrashReport/ReportHelper"), QString::fromStdString(script));
    }
    ~QuickReport() { QSettings().remove(QStringLiteral("CrashReport/ReportHelper")); }
};

// Dumps a child of this test (as the crashed main program, on its own thread), ends the child and
// reads the dump back.
std::optional<MinidumpFile> DumpAndEnd(pid_t child, const std::string& path, int mode, std::string* error) {
    guardipc::GuardSharedBlock block{};
    block.mainProcess = child;
    block.crashThreadId = child;
    const bool written = WriteCrashDump(&block, QString::fromStdString(path).toStdWString(), mode);
    // The child is ended before the result is looked at, so a failed dump does not leave it
    // running either.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!written) {
        *error = "the dump was not written";
        return std::nullopt;
    }
    return MinidumpFile::Read(path, error);
}

// Gives the process id of the tracer as text, "0" when there is none. The search starts at index
// 10, just after "TracerPid:", and skips the tab. A process whose status cannot be read gives "?",
// which matches no expected value.
std::string TracerOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 10));
    return "?";
}

} // namespace

// One crash per mode, checked against what the crashee printed and against the maps the dump holds.
TEST(CrashDump, DumpsOfACrashHoldThreadsModulesMemoryAndTheReportStreams) {
    // The action and depth go to the crashee as arguments, and depth comes back in the bit depth
    // stream. The flags are those expected in the dump header for the mode.
    struct Case {
        const char* action;
        int mode;
        const char* depth;
        std::uint64_t flags;
    } cases[] = {
        {"gui-null", 1, "8", 0x1974},
        {"worker-null", 1, "16", 0x1974},
        {"gui-null", 0, "16", 0x1B24},
        {"fpe", 7, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " mode " + std::to_string(c.mode));
        // Only the full dump case is left out where the system refuses it; the other modes are
        // still checked, which a skip of the whole test would prevent.
        if (c.mode == kDumpModeFull && guardtest::FullDumpRefusal()) {
            std::printf("full dump of %s left out: %s\n", c.action, guardtest::FullDumpRefusal());
            continue;
        }
        ScratchFolder folder;
        const std::string path = folder.File("crash.dmp");
        // The environment variable carries the mode and the target path joined by a colon, such as
        // "1:" followed by the path of crash.dmp.
        Crashee crashee("Halden_GuardTest", c.action,
                        {{"LORVEX_GUARD_TEST_REPORT", std::to_string(c.mode) + ":" + path}}, {c.depth});
        // The crashee's own account of its threads, addresses and guard process. It is the
        // independent source that the dump is compared with below.
        const auto info = guardtest::ReadCrashInfo(crashee);
        ASSERT_TRUE(info);
        // The main program runs on after the dump and ends with code 1 once released.
        EXPECT_EQ(crashee.Wait(30000), 1);
        guardtest::WaitForExit(info->guard, 5000);

        std::string error;
        const auto dump = MinidumpFile::Read(path, &error);
        ASSERT_TRUE(dump) << error;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(dump->version & 0xFFFF, 0xA793u);
        EXPECT_EQ(dump->flags, c.flags);
        // Header, stream directory, then the streams.
        EXPECT_EQ(dump->directoryRva, 32u);

        // Streams of the mode, the four report streams in their order, and never the environment.
        const bool extended = c.mode == 0 || c.mode == 1;
        // Compared with extended rather than just expected to be there, so mode 7 also fails if
        // one of these streams turns up in its dump.
        for (std::uint32_t type :
             {0xEu, 0x10u, 0x11u, 0xFu, 0xCu, 0x47670004u, 0x47670006u, 0x47670008u, 0x47670009u})
            EXPECT_EQ(dump->Has(type), extended) << std::hex << type;
        EXPECT_FALSE(dump->Has(0x47670007));
        // A dump has one kind of memory list: the 64-bit list, stream 9, in mode 0, and the
        // ordinary list, stream 5, in the other modes.
        EXPECT_EQ(dump->Has(9), c.mode == 0);
        EXPECT_EQ(dump->Has(5), c.mode != 0);
        std::vector<std::uint32_t> user;
        for (std::uint32_t type : dump->streamOrder)
            if (type >= 0x10000 && type <= 0x1FFFF)
                user.push_back(type);
        // Comparing the whole filtered list checks the order and also catches a repeated or
        // additional stream in this number range.
        EXPECT_EQ(user, (std::vector<std::uint32_t>{0x10000, 0x10001, 0x10002, 0x10003}));
        // The explicit length keeps the closing zero byte, which a plain literal would lose: 14 +
        // 1 + 16 + 1 + 11 characters and the zero make 44.
        EXPECT_EQ(dump->rawStreams.at(0x10000),
                  std::string("Crashee Vendor\nCrashee Renderer\n2.1 Crashee\0", 44));
        EXPECT_EQ(dump->rawStreams.at(0x10001),
                  std::string(c.depth) + std::string("-bit project render bit depth\0", 30));
        const std::string infoText = dump->rawStreams.at(0x10002);
        // Only the beginning is fixed, because the text goes on with the glibc version of the
        // machine running the test.
        EXPECT_EQ(infoText.rfind("Lorvex Crashee, version 1234567890123, glibc ", 0), 0u);
        EXPECT_EQ(infoText.back(), '\0');
        const std::string report = dump->rawStreams.at(0x10003);
        EXPECT_EQ(report.rfind("System report\n", 0), 0u);
        // Unlike the three texts before it, the report is stored without a closing zero byte.
        EXPECT_EQ(report.find('\0'), std::string::npos);

        // Threads: every task, full contexts, stacks that hold their RSP.
        std::set<std::uint32_t> ids;
        for (const auto& t : dump->threads)
            ids.insert(t.id);
        EXPECT_EQ(ids, std::set<std::uint32_t>(info->tids.begin(), info->tids.end()));
        for (const auto& t : dump->threads) {
            SCOPED_TRACE(t.id);
            EXPECT_EQ(t.contextFlags, 0x0010001Fu);
            // The stack range is half-open too: RSP may equal its start but not its end, and the 8
            // bytes at RSP must really be in the dump's memory.
            EXPECT_LE(t.stackStart, t.rsp);
            EXPECT_GT(t.stackStart + t.stackSize, t.rsp);
            EXPECT_TRUE(dump->ReadMemory(t.rsp, 8));
        }

        // The crashing thread: the faulting context, in the crash function, on its own stack.
        ASSERT_TRUE(dump->exception);
        EXPECT_EQ(dump->exception->threadId, std::uint32_t(info->crashThread));
        const auto crashThread = std::find_if(dump->threads.begin(), dump->threads.end(), [&](const auto& t) {
            return t.id == std::uint32_t(info->crashThread);
        });
        // Must stop the test here, since the iterator is dereferenced below.
        ASSERT_NE(crashThread, dump->threads.end());
        std::uint64_t rsp = 0, rip = 0;
        // The exception record has its own context. It must agree with the one in the thread list,
        // and its RIP must lie in the half-open range of the crash function, so a context taken
        // later, inside the signal handler, would fail.
        ASSERT_TRUE(dump->ContextRegisters(dump->exception->contextRva, rsp, rip));
        EXPECT_EQ(rsp, crashThread->rsp);
        EXPECT_EQ(rip, crashThread->rip);
        EXPECT_GE(rip, info->functionStart);
        EXPECT_LT(rip, info->functionEnd);

        ASSERT_TRUE(dump->systemInfo);
        EXPECT_EQ(dump->systemInfo->architecture, 9);
        EXPECT_EQ(dump->systemInfo->platformId, 0x8201u);
        EXPECT_FALSE(dump->systemInfo->csdVersion.empty());

        // Modules: the executable and libc, at their lowest mappings, named by their paths.
        bool sawExecutable = false, sawLibc = false;
        for (const auto& m : dump->modules) {
            const bool executable = m.name == guardtest::ProgramFolder() + "/guard_crashee";
            const bool libc = m.name.size() > 10 && m.name.compare(m.name.size() - 10, 10, "libc.so.6") == 0;
            sawExecutable |= executable;
            sawLibc |= libc || (m.name.find("/libc.so.6") != std::string::npos);
            if (executable || libc) {
                // Four signature bytes and at least one byte of id. The size is asserted first
                // because the next check reads four bytes from the start.
                ASSERT_GE(m.codeView.size(), 5u) << m.name;
                EXPECT_EQ(std::string(m.codeView.begin(), m.codeView.begin() + 4), "LEpB");
            }
        }
        EXPECT_TRUE(sawExecutable);
        EXPECT_TRUE(sawLibc);

        // The checks below need the maps stream, which a mode 7 dump does not have; looking it up
        // with at would throw.
        if (!extended)
            continue;
        // The maps come from the dump itself, since the crashed process has already ended.
        const std::vector<MapsLine> maps = ParseMapsText(dump->rawStreams.at(0x47670009));
        for (const auto& m : dump->modules) {
            // Finds the span of all mappings of the module's file. Rows 1000-2000 and 2000-5000
            // give base 0x1000 and size 0x4000. If no row has the module's name, lowest stays at
            // its maximum and the base check fails.
            std::uint64_t lowest = UINT64_MAX, highest = 0;
            for (const MapsLine& line : maps)
                if (line.path == m.name) {
                    lowest = std::min(lowest, line.start);
                    highest = std::max(highest, line.end);
                }
            EXPECT_EQ(m.base, lowest) << m.name;
            EXPECT_EQ(m.size, highest - lowest) << m.name;
        }
        // The main thread's fault happened on the process stack, not on the alternate signal stack.
        if (info->crashThread == info->tids[0]) {
            const MapsLine* stack = MappingOf(maps, rsp);
            ASSERT_TRUE(stack);
            EXPECT_EQ(stack->path, "[stack]");
        }
        // Memory info: one entry per maps line, with the protection of its permissions.
        ASSERT_EQ(dump->memoryInfo.size(), maps.size());
        for (std::size_t i = 0; i < maps.size(); ++i) {
            EXPECT_EQ(dump->memoryInfo[i].base, maps[i].start);
            EXPECT_EQ(dump->memoryInfo[i].size, maps[i].end - maps[i].start);
            EXPECT_EQ(dump->memoryInfo[i].protect, ExpectedProtection(maps[i].perms)) << maps[i].perms;
            EXPECT_EQ(dump->memoryInfo[i].state, 0x1000u);
        }
        EXPECT_EQ(dump->threadInfoIds.size(), dump->threads.size());
        EXPECT_EQ(dump->miscProcessId, std::uint32_t(info->tids[0]));
        int eventfds = 0;
        for (const auto& h : dump->handles)
            eventfds += h.type == "Anon" && h.name == "anon_inode:[eventfd]";
        // An exact count, so an eventfd opened or closed anywhere in the dumped process changes
        // the expected number.
        EXPECT_EQ(eventfds, 5);

        // The heap blocks the crashing stack points at are in the dump of both modes.
        EXPECT_EQ(dump->ReadMemory(info->heap1, 22), "LORVEX-HEAP-MARKER-ONE");
        EXPECT_EQ(dump->ReadMemory(info->heap2, 22), "LORVEX-HEAP-MARKER-TWO");
        if (c.mode == 1) {
            EXPECT_LT(dump->fileSize, 10u * 1024 * 1024);
        }
        if (c.mode == 0) {
            for (const MapsLine& line : maps) {
                // The fourth letter is 'p' for a private mapping and 's' for a shared one. Each
                // private writable range must be readable in one piece, from its first to its last
                // byte.
                if (line.perms.compare(0, 2, "rw") == 0 && line.perms[3] == 'p') {
                    EXPECT_TRUE(dump->ReadMemory(line.start, line.end - line.start)) << line.path;
                }
            }
        }
    }
}

TEST(CrashDump, ASavedDumpReplacesAFileOrAPlantedLinkWithANew0600File) {
    if (const char* refusal = guardtest::FullDumpRefusal())
        GTEST_SKIP() << refusal;
    QuickReport report;
    Sleeper sleeper;
    const guardipc::GuardSharedBlock block = sleeper.Block();
    ScratchFolder folder;
    const std::string victim = folder.File("victim.txt");
    std::ofstream(victim) << "keep me";

    struct Case {
        const char* name;
        // Prepares what is already at the target path before the dump is written there.
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"new.dmp", [](const std::string&) {}},
        {"existing.dmp",
         [](const std::string& p) {
             std::ofstream(p) << "old contents";
             chmod(p.c_str(), 0644);
         }},
        {"link.dmp", [&](const std::string& p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        c.plant(path);
        ASSERT_TRUE(WriteCrashDump(&block, QString::fromStdString(path).toStdWString(), kDumpModeFull));
        struct stat st;
        // Uses lstat because stat would follow a link: a link still in place would then look like
        // the regular file behind it.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::string error;
        const auto dump = MinidumpFile::Read(path, &error);
        ASSERT_TRUE(dump) << error;
        EXPECT_EQ(dump->rawStreams.at(0x10002), std::string("sleeper\0", 8));
        EXPECT_EQ(dump->rawStreams.at(0x10000), std::string(1, '\0')); // an empty text is its zero byte
        EXPECT_EQ(dump->rawStreams.at(0x10003), "quick report");
    }
    std::ifstream kept(victim);
    // Had the dump been written through the planted link, this file would hold the dump.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // Nothing else was left in the folder, and the dumped process runs on, traced by nobody.
    EXPECT_EQ(folder.Entries().size(), 4u);
    EXPECT_EQ(TracerOf(sleeper.pid), "0");

    // Places that cannot take a file: false, and nothing is created.
    EXPECT_FALSE(
        WriteCrashDump(&block, QString::fromStdString(folder.File("missing/x.dmp")).toStdWString(), 0));
    // The target here is an existing folder. An empty path and a missing block follow.
    EXPECT_FALSE(WriteCrashDump(&block, QString::fromStdString(folder.Path()).toStdWString(), 0));
    EXPECT_FALSE(WriteCrashDump(&block, L"", 0));
    EXPECT_FALSE(WriteCrashDump(nullptr, QString::fromStdString(folder.File("y.dmp")).toStdWString(), 0));
    EXPECT_EQ(folder.Entries().size(), 4u);
}

// Stacks full of pointers into a large heap ask for far more than an upload may carry: the dump
// keeps the crashing thread's stack and stays within the limit.
TEST(CrashDump, AnUploadDumpStaysWithinTheUploadLimit) {
    QuickReport report;
    const pid_t child = fork();
    if (child == 0) {
        // Static, so that the lambda below can use it without a capture. Only a lambda without
        // captures converts to the plain function pointer that pthread_create takes.
        static char* heap = static_cast<char*>(std::malloc(96 * 1024 * 1024));
        std::memset(heap, 0x5A, 96 * 1024 * 1024);
        auto fill = [](void*) -> void* {
            // 200 KiB of stack values, each pointing 4 KiB further into the heap.
            volatile std::uintptr_t refs[25600];
            (void)refs;
            // Shared by all threads, so each one takes its own block of indexes. The heap has
            // 24576 pages of 4 KiB, so the 25600 pointers of a single thread already reach every
            // page, and the modulo wraps the rest back to the start.
            static std::atomic<int> next{0};
            const int base = next.fetch_add(1) * 25600;
            for (int i = 0; i < 25600; ++i)
                refs[i] = std::uintptr_t(heap + (std::size_t(base + i) * 4096) % (96u << 20));
            for (;;)
                pause();
            return nullptr;
        };
        for (int i = 0; i < 40; ++i) {
            pthread_t thread;
            pthread_create(&thread, nullptr, fill, nullptr);
        }
        // The child's first thread fills its stack too, which makes 41 threads, and it never
        // returns into the test.
        fill(nullptr);
    }
    // Wait until every thread has filled its stack and sleeps.
    for (int i = 0; i < 500; ++i) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        int threads = 0;
        while (std::getline(status, line))
            if (line.rfind("Threads:", 0) == 0)
                threads = std::stoi(line.substr(8));
        // Checked every 10 ms, for about 5 seconds at most.
        if (threads == 41)
            break;
        usleep(10000);
    }
    // The count shows only that the threads exist, not that their loops are done, so they get
    // another 300 ms.
    usleep(300000);
    ScratchFolder folder;
    std::string error;
    const auto dump = DumpAndEnd(child, folder.File("limit.dmp"), kDumpModeUpload, &error);
    ASSERT_TRUE(dump) << error;
    EXPECT_LE(dump->fileSize, std::uint64_t(kMaxUploadSize));
    // The stacks alone come to 41 times 200 KiB, just over 8 MiB, and their pointers reach 96 MiB
    // of heap, so the writer has to choose what to keep.
    std::uint64_t memory = 0;
    for (const auto& range : dump->memoryList)
        memory += range.size;
    EXPECT_GT(memory, 8u * 1024 * 1024); // the budget was used, not left idle
    EXPECT_LE(memory, 9u * 1024 * 1024);
    ASSERT_EQ(dump->threads.size(), 41u);
    const auto main = std::find_if(dump->threads.begin(), dump->threads.end(),
                                   [&](const auto& t) { return t.id == std::uint32_t(child); });
    ASSERT_NE(main, dump->threads.end());
    // At least the whole array of the crashing thread, so its stack was not cut down to fit the
    // limit.
    EXPECT_GE(main->stackSize, 200u * 1024);
}

// A writable private mapping past the end of its file cannot be read: a full dump leaves it out.
TEST(CrashDump, AFullDumpLeavesOutMemoryThatCannotBeRead) {
    if (const char* refusal = guardtest::FullDumpRefusal())
        GTEST_SKIP() << refusal;
    QuickReport report;
    ScratchFolder folder;
    const std::string empty = folder.File("empty");
    std::ofstream{empty};
    // The child makes its mapping after the fork, so the parent can learn the address only through
    // this pipe. The read below also holds the dump back until the mapping exists.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(empty.c_str(), O_RDWR);
        // Mapping two pages of an empty file succeeds, but there is no file content behind them,
        // so any access fails. By its permissions alone the range looks like ordinary writable
        // private memory.
        void* beyond = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(beyond);
        if (write(pipeFds[1], &address, sizeof address) != sizeof address)
            _exit(1);
        for (;;)
            pause();
    }
    std::uint64_t beyond = 0;
    ASSERT_EQ(read(pipeFds[0], &beyond, sizeof beyond), ssize_t(sizeof beyond));
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::string error;
    const auto dump = DumpAndEnd(child, folder.File("full.dmp"), kDumpModeFull, &error);
    ASSERT_TRUE(dump) << error;
    // Shows that the dump does hold memory, so the missing range is not just the result of an
    // empty list.
    EXPECT_FALSE(dump->memory64List.empty());
    EXPECT_FALSE(dump->ReadMemory(beyond, 1));
}

TEST(CrashDump, WhenPtraceIsRefusedTheDumpStillHoldsWhatProcfsGives) {
    QuickReport report;
    Sleeper sleeper;
    // A process can have one tracer only: with this test as its tracer, the writer's ptrace fails.
    ASSERT_EQ(ptrace(PTRACE_SEIZE, sleeper.pid, nullptr, nullptr), 0);
    const guardipc::GuardSharedBlock block = sleeper.Block();
    ScratchFolder folder;
    const std::string path = folder.File("refused.dmp");
    // A refused trace is not a failure: the writer still reports success and leaves out only what
    // it needs ptrace for.
    EXPECT_TRUE(WriteCrashDump(&block, QString::fromStdString(path).toStdWString(), kDumpModeUpload));
    ptrace(PTRACE_DETACH, sleeper.pid, nullptr, nullptr);

    std::string error;
    const auto dump = MinidumpFile::Read(path, &error);
    ASSERT_TRUE(dump) << error;
    ASSERT_EQ(dump->threads.size(), 1u);
    EXPECT_EQ(dump->threads[0].id, std::uint32_t(sleeper.pid));
    EXPECT_EQ(dump->threads[0].contextFlags, 0x00100000u); // no registers
    EXPECT_FALSE(dump->modules.empty());
    EXPECT_FALSE(dump->memoryInfo.empty());
    EXPECT_EQ(dump->rawStreams.at(0x10003), "quick report");
}

TEST(CrashDump, TheTemporaryDumpPathIsInAPrivateFolderAndTouchesNoWorkingFolder) {
    ScratchFolder temp, work;
    guardtest::ScopedEnvironment tmpdir("TMPDIR", temp.Path().c_str());
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The working folder becomes an empty folder, so a file created by a relative path would show
    // up in its entries.
    ASSERT_EQ(chdir(work.Path().c_str()), 0);

    const QString first = MakeTempDumpPath(QStringLiteral(".dmp"));
    const QString second = MakeTempDumpPath(QStringLiteral(".dmp"));
    // Restored before the checks, because the working folder belongs to the whole process and
    // later tests share it.
    EXPECT_EQ(chdir(cwd), 0);

    // The temporary folder's path is escaped, since characters such as a dot in it would otherwise
    // act as pattern syntax.
    const QRegularExpression pattern(
        QStringLiteral("^%1/lorvex-dump-[^/]{6}/lorvex[A-Za-z0-9]{8}\\.dmp$")
            .arg(QRegularExpression::escape(QString::fromStdString(temp.Path()))));
    for (const QString& path : {first, second}) {
        EXPECT_TRUE(pattern.match(path).hasMatch()) << path.toStdString();
        // The call creates the private folder but not the dump file, so the path is free for the
        // writer.
        EXPECT_FALSE(QFileInfo::exists(path));
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_TRUE(work.Entries().empty());

    // Removing a dump takes its folder with it.
    std::ofstream(first.toStdString()) << "dump";
    RemoveTempDump(first);
    // No file was ever written at the second path; its folder must go all the same.
    RemoveTempDump(second);
    EXPECT_TRUE(temp.Entries().empty());
}

// Each case gives the flags before and after the call. A module asking for its data segment loses
// that flag unless it is also marked as referenced by memory, while the same flag on a thread
// callback stays as it was.
TEST(CrashDump, TheDumpCallbackKeepsThreadsAndModulesAndDataSegmentsOnlyWhenReferenced) {
    struct Case {
        DumpCallbackType type;
        std::uint32_t flagsIn;
        bool result;
        std::uint32_t flagsOut;
    } cases[] = {
        {DumpCallbackType::Module, kModuleWriteModule | kModuleWriteDataSeg, true, kModuleWriteModule},
        {DumpCallbackType::Module, kModuleWriteDataSeg | kModuleReferencedByMemory, true,
         kModuleWriteDataSeg | kModuleReferencedByMemory},
        {DumpCallbackType::Thread, kModuleWriteDataSeg, true, kModuleWriteDataSeg},
        {DumpCallbackType::ThreadEx, 0, true, 0},
        {DumpCallbackType::IncludeThread, 0, true, 0},
        {DumpCallbackType::IncludeModule, 0, true, 0},
        {DumpCallbackType::Memory, 0, false, 0},
        {DumpCallbackType::Cancel, 0, false, 0},
        {DumpCallbackType(42), 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        DumpCallbackInput input;
        input.callbackType = c.type;
        DumpCallbackOutput output;
        output.moduleWriteFlags = c.flagsIn;
        EXPECT_EQ(DumpCallback(nullptr, &input, &output), c.result);
        // Checked for refused types as well, whose flags must come back unchanged.
        EXPECT_EQ(output.moduleWriteFlags, c.flagsOut);
    }
    DumpCallbackInput input;
    DumpCallbackOutput output;
    EXPECT_FALSE(DumpCallback(nullptr, nullptr, &output));
    EXPECT_FALSE(DumpCallback(nullptr, &input, nullptr));
}

// The build id reader on real files, and on damaged images that must give nothing.
TEST(CrashDump, BuildIdsComeFromRealFilesAndNeverFromDamagedOnes) {
    bool isElf = false;
    const auto own = oxel::ui::crash::minidump::ElfFileBuildId("/proc/self/exe", &isElf);
    EXPECT_TRUE(isElf);
    ASSERT_TRUE(own);
    // Needs a test program linked with a 20-byte build id, the length of a SHA-1 hash.
    EXPECT_EQ(own->size(), 20u);
    EXPECT_FALSE(oxel::ui::crash::minidump::ElfFileBuildId("/etc/hostname", &isElf));
    // The flag was true from the call before, so this also shows that the reader resets it for a
    // file that is not ELF.
    EXPECT_FALSE(isElf);
    // This device never reaches an end of file, so the reader must give up on the content it reads
    // and not depend on a file size.
    EXPECT_FALSE(oxel::ui::crash::minidump::ElfFileBuildId("/dev/zero", &isElf));

    // A minimal image: header, one note segment with a GNU build id.
    std::string image(64 + 56 + 16 + 4, '\0');
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_phoff = 64;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 1;
    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = 120;
    note.p_filesz = 12 + 4 + 4;
    // Name size, descriptor size and type. The name size of 4 counts the zero that ends "GNU".
    const std::uint32_t nhdr[3] = {4, 4, NT_GNU_BUILD_ID};
    std::memcpy(image.data(), &header, sizeof header);
    std::memcpy(image.data() + 64, &note, sizeof note);
    std::memcpy(image.data() + 120, nhdr, 12);
    std::memcpy(image.data() + 132, "GNU\0\xDE\xAD\xBE\xEF", 8);
    // Turns a string into the reader callback that the parser takes. Like a file, it gives a short
    // count near the end and 0 beyond it: 12 bytes asked for at offset 130 of the 140-byte image
    // give 10. The lambda holds its own copy of the bytes, so the string passed in may go away.
    const auto readFrom = [](const std::string& bytes) {
        return [bytes](std::uint64_t offset, void* out, std::size_t size) -> std::size_t {
            if (offset >= bytes.size())
                return 0;
            const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
            std::memcpy(out, bytes.data() + offset, n);
            return n;
        };
    };
    const auto id = oxel::ui::crash::minidump::ElfBuildId(readFrom(image));
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));

    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"truncated header", [](std::string& b) { b.resize(40); }},
        {"truncated notes", [](std::string& b) { b.resize(130); }},
        {"32-bit class", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }},
        {"huge program header count",
         [](std::string& b) {
             // These two bytes are the program header count, now 65535. The first header is still
             // intact, so the id must be refused because of the count and not for want of a note.
             b[56] = char(0xFF);
             b[57] = char(0xFF);
         }},
        {"program headers past the end",
         [](std::string& b) {
             // The low bytes of the program header offset, which becomes 0xFFF0, or 65520, far
             // past the 140 bytes.
             b[32] = char(0xF0);
             b[33] = char(0xFF);
         }},
        {"name size past the notes",
         [](std::string& b) {
             // The little-endian name size becomes 0x7FFFFFFF, a value close to the limit of
             // signed 32-bit arithmetic.
             b[120] = char(0xFF);
             b[121] = char(0xFF);
             b[122] = char(0xFF);
             b[123] = char(0x7F);
         }},
        {"descriptor size past the notes", [](std::string& b) { b[124] = char(0xF0); }},
        {"note segment past the end",
         [](std::string& b) {
             // The file offset is 8 bytes into the program header, which itself starts at 64. It
             // becomes 65520.
             b[64 + 8] = char(0xF0);
             b[64 + 9] = char(0xFF);
         }},
    };
    for (const Damage& d : damages) {
        // Each damage starts from a fresh copy of the good image, so a refusal can come only from
        // that one change.
        std::string broken = image;
        d.apply(broken);
        EXPECT_FALSE(oxel::ui::crash::minidump::ElfBuildId(readFrom(broken))) << d.what;
    }
}

// A debugger that reads Linux dumps, when one is installed, finds the crash in ours.
TEST(CrashDump, ADebuggerNamesTheCrashingThreadAndItsSignal) {
    if (system("command -v lldb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lldb is not installed";
    ScratchFolder folder;
    const std::string path = folder.File("oracle.dmp");
    Crashee crashee("Halden_GuardTest", "worker-null", {{"LORVEX_GUARD_TEST_REPORT", "1:" + path}});
    const auto info = guardtest::ReadCrashInfo(crashee);
    ASSERT_TRUE(info);
    ASSERT_EQ(crashee.Wait(30000), 1);
    guardtest::WaitForExit(info->guard, 5000);

    // The -x option keeps the user's own lldb settings out of the run, and --batch ends the
    // debugger after the command instead of waiting for input.
    const std::string command = "lldb --batch -x -c '" + path + "' -o 'thread list' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    pclose(pipe);
    bool named = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        named |= line.find("tid = " + std::to_string(info->crashThread)) != std::string::npos &&
                 line.find("signal SIGSEGV") != std::string::npos;
    EXPECT_TRUE(named) << output;
}
