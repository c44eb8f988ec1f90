#pragma once
// Reads a frozen process for its minidump: stops every thread through ptrace (seize and
// interrupt, repeated until no new thread appears) and lets them go again on every way out;
// reads memory with process_vm_readv, and maps, descriptors and times from procfs. Where ptrace
// is refused, the procfs part still works and the thread list holds ids without registers.

#include <sys/types.h>
#include <sys/user.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::ui::crash::minidump {

struct MapEntry {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string perms; // "rwxp"
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::string path;

    bool Readable() const { return perms.size() > 0 && perms[0] == 'r'; }
    bool Writable() const { return perms.size() > 1 && perms[1] == 'w'; }
    bool Executable() const { return perms.size() > 2 && perms[2] == 'x'; }
    bool Private() const { return perms.size() > 3 && perms[3] == 'p'; }
    bool FileBacked() const { return inode != 0 && !path.empty() && path[0] == '/'; }
};

std::vector<MapEntry> ParseMaps(const std::string& text);

struct ThreadRegisters {
    user_regs_struct regs{};
    user_fpregs_struct fpregs{};
};

struct TaskTimes {
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0; // since boot
};

class ProcessReader {
public:
    explicit ProcessReader(pid_t pid);
    ~ProcessReader();
    ProcessReader(const ProcessReader&) = delete;
    ProcessReader& operator=(const ProcessReader&) = delete;

    // Stops every thread. False when ptrace was refused; the reader then still lists the threads.
    bool Attach();
    void Detach();

    pid_t Pid() const { return m_pid; }
    const std::vector<pid_t>& Threads() const { return m_threads; }
    // Registers taken while the thread was stopped; nullptr for a thread that could not be read.
    const ThreadRegisters* Registers(pid_t tid) const;

    // Bytes read from `address`, stopping at the first unreadable page.
    std::size_t Read(std::uint64_t address, void* out, std::size_t size) const;

    const std::vector<MapEntry>& Maps() const { return m_maps; }
    const std::string& MapsText() const { return m_mapsText; }
    std::string ProcFile(const char* name) const;
    // Open descriptors: number and link target.
    std::vector<std::pair<int, std::string>> Descriptors() const;
    bool Times(pid_t tid, TaskTimes& times) const;
    std::uint64_t Affinity(pid_t tid) const;

private:
    std::vector<pid_t> ListTasks() const;

    pid_t m_pid;
    std::vector<pid_t> m_threads;
    std::vector<pid_t> m_attached;
    std::map<pid_t, int> m_pendingSignals; // signals caught by our stop, handed back at detach
    std::map<pid_t, ThreadRegisters> m_registers;
    std::string m_mapsText;
    std::vector<MapEntry> m_maps;
};

} // namespace oxel::ui::crash::minidump
