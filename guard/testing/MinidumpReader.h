#pragma once
// A minidump reader of the tests' own, written from the documented layout with explicit offsets
// and independent of the writer's records, so that a layout fault of the writer shows. Every
// offset is checked: a damaged file is an error, never a bad read.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dumptest {

struct ThreadRecord {
    std::uint32_t id = 0;
    std::uint64_t stackStart = 0;
    std::uint32_t stackSize = 0;
    std::uint32_t stackRva = 0;
    std::uint32_t contextFlags = 0;
    std::uint64_t rsp = 0;
    std::uint64_t rip = 0;
};

struct ModuleRecord {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::string name; // converted from UTF-16
    std::vector<std::uint8_t> codeView;
};

struct MemoryRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t rva = 0;
};

struct MemoryInfoRecord {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint32_t protect = 0;
    std::uint32_t state = 0;
    std::uint32_t type = 0;
};

struct ExceptionInfo {
    std::uint32_t threadId = 0;
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;
    std::uint32_t parameters = 0;
    std::uint64_t information0 = 0;
    std::uint32_t contextRva = 0;
};

struct HandleRecord {
    std::uint64_t handle = 0;
    std::string type;
    std::string name;
};

struct SystemInfoRecord {
    std::uint16_t architecture = 0;
    std::uint8_t processors = 0;
    std::uint32_t platformId = 0;
    std::string csdVersion;
    std::string vendor;
};

class MinidumpFile {
public:
    static std::optional<MinidumpFile> Read(const std::string& path, std::string* error);

    std::uint32_t version = 0;
    std::uint64_t flags = 0;
    std::uint32_t directoryRva = 0; // where the header says the stream directory stands
    std::vector<std::uint32_t> streamOrder;
    std::map<std::uint32_t, std::string> rawStreams; // every stream's bytes, by type
    std::vector<ThreadRecord> threads;
    std::vector<ModuleRecord> modules;
    std::vector<MemoryRange> memoryList;
    std::vector<MemoryRange> memory64List;
    std::vector<MemoryInfoRecord> memoryInfo;
    std::optional<ExceptionInfo> exception;
    std::optional<SystemInfoRecord> systemInfo;
    std::vector<HandleRecord> handles;
    std::vector<std::uint32_t> threadInfoIds;
    std::uint32_t miscProcessId = 0;
    std::uint64_t fileSize = 0;

    bool Has(std::uint32_t type) const { return rawStreams.count(type) != 0; }
    // The bytes of [address, address + size) from either memory list, if the dump holds them all.
    std::optional<std::string> ReadMemory(std::uint64_t address, std::size_t size) const;
    // The registers of a context in the file.
    bool ContextRegisters(std::uint32_t rva, std::uint64_t& rsp, std::uint64_t& rip) const;

private:
    std::string m_bytes;
};

} // namespace dumptest
