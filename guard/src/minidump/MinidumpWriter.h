#pragma once
// Writes the minidump of a process into an open file: header, stream directory and the streams
// of the chosen mode, with memory read from the frozen process.

#include <guard/CrashDump.h>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::ui::crash::minidump {

struct UserStream {
    std::uint32_t type = 0;
    std::string data;
};

struct DumpRequest {
    pid_t pid = 0;
    pid_t crashThreadId = 0;
    std::uint64_t crashRecordAddress = 0; // a guardipc::CrashRecord in the process, or 0
    int mode = kDumpModeUpload;
    std::vector<UserStream> userStreams;
    DumpCallbackFunction callback = nullptr;
};

// Memory budget of mode 1, which keeps the whole dump under the 10 MiB upload limit.
constexpr std::uint64_t kCrashStackCap = 1024 * 1024;
constexpr std::uint64_t kOtherStackCap = 256 * 1024;
constexpr std::uint64_t kMemoryBudget = 9 * 1024 * 1024;
constexpr std::uint64_t kReferenceReach = 1024;

bool WriteMinidump(int fd, const DumpRequest& request);

} // namespace oxel::ui::crash::minidump
