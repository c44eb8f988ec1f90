/*
 * Takes a snapshot of another process from procfs, ptrace and process_vm_readv. Construction loads
 * the maps and thread ids without ptrace, so these are there even if Attach is never called or is
 * refused. Attach stops the threads, saves their registers and then takes the thread list and maps
 * again, because both may have changed while threads still ran. Detach uses the list of seized
 * threads and the signals held back for them to let the process go on as before.
 */
#include "ProcessReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace oxel::ui::crash::minidump {
namespace {

// Reads until end of file instead of asking for a size, since procfs files report a size of zero.
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any data arrives; that is not the end of the
        // file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    close(fd);
    return text;
}

// Leaves out names that start with a dot, which covers "." and "..". A folder that cannot be
// opened gives an empty list.
std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// Accepts a name only if it is a number to its last character: "120" passes, "12a" and an empty
// name do not. errno is cleared first because strtol sets it on overflow but never resets it.
bool ParseNumber(const std::string& text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

} // namespace

std::vector<MapEntry> ParseMaps(const std::string& text) {
    std::vector<MapEntry> maps;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        MapEntry entry;
        unsigned long long start = 0, end = 0, offset = 0, inode = 0;
        char perms[8] = {};
        char device[16] = {};
        int consumed = 0;
        // The widths 7 and 15 leave room for the terminating zero in the buffers. %n stores how
        // many characters were consumed and does not count as a field, so a complete line yields
        // 6.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu%n", &start, &end, perms, &offset, device,
                        &inode, &consumed) < 6)
            continue;
        entry.start = start;
        entry.end = end;
        entry.perms = perms;
        entry.offset = offset;
        entry.inode = inode;
        std::size_t p = std::size_t(consumed);
        // The path is padded with blanks and may contain some itself, so it is taken as the rest
        // of the line. For "1000-2000 r-xp 0 08:01 42   /a b" the scan stops after 42 and the path
        // becomes "/a b"; an anonymous mapping gets an empty path.
        while (p < line.size() && line[p] == ' ')
            ++p;
        entry.path = line.substr(p);
        maps.push_back(std::move(entry));
    }
    return maps;
}

ProcessReader::ProcessReader(pid_t pid) : m_pid(pid) {
    m_mapsText = ProcFile("maps");
    m_maps = ParseMaps(m_mapsText);
    m_threads = ListTasks();
}

ProcessReader::~ProcessReader() {
    Detach();
}

std::vector<pid_t> ProcessReader::ListTasks() const {
    std::vector<pid_t> tids;
    for (const std::string& name : ListDirectory("/proc/" + std::to_string(m_pid) + "/task")) {
        long tid = 0;
        if (ParseNumber(name, tid) && tid > 0)
            tids.push_back(pid_t(tid));
    }
    // Attach searches this list with binary_search, which needs it sorted.
    std::sort(tids.begin(), tids.end());
    return tids;
}

bool ProcessReader::Attach() {
    std::set<pid_t> seen;
    bool refused = false;
    for (;;) {
        std::vector<pid_t> fresh;
        // Ids go into seen whether or not the seize works, so a refused thread is not tried again
        // and the loop can end. A running thread may start another during a pass, hence the repeat
        // until a pass finds nothing new.
        for (pid_t tid : ListTasks())
            if (seen.insert(tid).second)
                fresh.push_back(tid);
        if (fresh.empty())
            break;
        for (pid_t tid : fresh) {
            if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
                // Only a permission error counts as refusal. Other errors, such as a thread that
                // has just ended, merely skip that thread.
                if (errno == EPERM || errno == EACCES)
                    refused = true;
                continue;
            }
            // Recorded before the interrupt, so that Detach covers the thread from the moment it
            // is seized.
            m_attached.push_back(tid);
            if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
                continue;
            int status = 0;
            pid_t r;
            do {
                // __WALL is needed to wait for threads made by clone, which do not report like
                // ordinary children.
                r = waitpid(tid, &status, __WALL);
            } while (r < 0 && errno == EINTR);
            if (r != tid || !WIFSTOPPED(status)) {
                // The thread ended on its way into the stop.
                m_attached.pop_back();
                continue;
            }
            // A stop that caught a signal on its way must hand it back at detach.
            if ((status >> 16) == 0)
                m_pendingSignals[tid] = WSTOPSIG(status);
            ThreadRegisters registers;
            if (ptrace(PTRACE_GETREGS, tid, nullptr, &registers.regs) == 0 &&
                ptrace(PTRACE_GETFPREGS, tid, nullptr, &registers.fpregs) == 0)
                m_registers[tid] = registers;
        }
    }
    // The set hands the ids over in ascending order. Threads that could not be seized stay in the
    // list, and Registers gives nullptr for them.
    std::vector<pid_t> threads(seen.begin(), seen.end());
    // Threads that ended while we looked are not in the dump.
    const std::vector<pid_t> alive = ListTasks();
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [&](pid_t t) { return !std::binary_search(alive.begin(), alive.end(), t); }),
                  threads.end());
    m_threads = threads;
    // The maps may have changed while the threads still ran.
    m_mapsText = ProcFile("maps");
    m_maps = ParseMaps(m_mapsText);
    return !refused && !m_attached.empty();
}

void ProcessReader::Detach() {
    for (pid_t tid : m_attached) {
        const auto pending = m_pendingSignals.find(tid);
        const long signal = pending == m_pendingSignals.end() ? 0 : pending->second;
        // A signal of 0 resumes the thread without delivering anything. Clearing both containers
        // afterwards makes a second call, such as the one from the destructor, do nothing; the
        // saved registers stay available.
        ptrace(PTRACE_DETACH, tid, nullptr, reinterpret_cast<void*>(signal));
    }
    m_attached.clear();
    m_pendingSignals.clear();
}

const ThreadRegisters* ProcessReader::Registers(pid_t tid) const {
    const auto it = m_registers.find(tid);
    return it == m_registers.end() ? nullptr : &it->second;
}

std::size_t ProcessReader::Read(std::uint64_t address, void* out, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        // Page by page at the end of a range, so that one bad page costs only itself.
        const std::uint64_t at = address + done;
        const std::size_t chunk = std::min<std::size_t>(size - done, 1 << 20);
        iovec local{static_cast<char*>(out) + done, chunk};
        iovec remote{reinterpret_cast<void*>(at), chunk};
        const ssize_t n = process_vm_readv(m_pid, &local, 1, &remote, 1, 0);
        if (n > 0) {
            done += std::size_t(n);
            if (std::size_t(n) == chunk)
                continue;
        }
        // A short or failed read: try the next page alone, and stop where a page fails.
        const std::size_t page = 4096 - std::size_t((address + done) % 4096);
        const std::size_t piece = std::min(page, size - done);
        iovec l{static_cast<char*>(out) + done, piece};
        iovec r{reinterpret_cast<void*>(address + done), piece};
        if (process_vm_readv(m_pid, &l, 1, &r, 1, 0) != ssize_t(piece))
            break;
        done += piece;
    }
    return done;
}

std::string ProcessReader::ProcFile(const char* name) const {
    return ReadWholeFile("/proc/" + std::to_string(m_pid) + "/" + name);
}

std::vector<std::pair<int, std::string>> ProcessReader::Descriptors() const {
    std::vector<std::pair<int, std::string>> result;
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
    for (const std::string& name : ListDirectory(folder)) {
        long fd = 0;
        if (!ParseNumber(name, fd))
            continue;
        char target[4096];
        // readlink does not add a terminating zero, so the length comes from its result. A
        // descriptor whose link cannot be read is kept with an empty target.
        const ssize_t n = readlink((folder + "/" + name).c_str(), target, sizeof target - 1);
        result.emplace_back(int(fd), n > 0 ? std::string(target, std::size_t(n)) : std::string());
    }
    std::sort(result.begin(), result.end());
    return result;
}

bool ProcessReader::Times(pid_t tid, TaskTimes& times) const {
    const std::string stat =
        ReadWholeFile("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(tid) + "/stat");
    // The command name is in parentheses and may hold blanks and parentheses itself.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> values;
    std::string value;
    while (fields >> value)
        values.push_back(value);
    // values[0] is field 3 (state): utime is field 14, stime 15, starttime 22.
    if (values.size() < 20)
        return false;
    times.userTicks = std::strtoull(values[11].c_str(), nullptr, 10);
    times.systemTicks = std::strtoull(values[12].c_str(), nullptr, 10);
    times.startTicks = std::strtoull(values[19].c_str(), nullptr, 10);
    return true;
}

std::uint64_t ProcessReader::Affinity(pid_t tid) const {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof set, &set) != 0)
        return 0;
    std::uint64_t mask = 0;
    // Bit n stands for processor n, so a thread allowed on 0 and 2 gives 5. Processors from 64 on
    // do not fit and are left out; 0 means the query failed.
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= std::uint64_t(1) << cpu;
    return mask;
}

} // namespace oxel::ui::crash::minidump
