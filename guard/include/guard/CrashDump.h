#pragma once
// Writing the minidump of the crashed main program with the four report streams of our own, the
// system report that one of them carries, and the private temporary path of a dump to upload.

#include <guardipc/GuardSharedBlock.h>

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace oxel::ui::crash {

// Mode 0: everything private and writable, for a file the user keeps. Mode 1: stacks and the
// memory they point to, under 10 MiB, for an upload. Any other mode: threads, modules, the
// exception, system information, stacks and the report streams.
constexpr int kDumpModeFull = 0;
constexpr int kDumpModeUpload = 1;

// The largest dump the crash-report service takes; an upload dump stays within it.
constexpr qint64 kMaxUploadSize = 10 * 1024 * 1024;

// Writes the dump of the main program named by the block into `path`, replacing what is there
// (a planted link included) by a new 0600 file renamed over it. False when it could not be
// written; no partial file is left behind.
bool WriteCrashDump(const guardipc::GuardSharedBlock* block, const std::wstring& path, int mode);

// The report of the helper program beside the guard (or of the "CrashReport/ReportHelper"
// setting), or one of its error texts. The helper gets 60 seconds and is then ended.
std::string CollectSystemReport();
std::string CollectSystemReport(const QString& helper, std::chrono::milliseconds limit);

// The callback that the dump writer consults, in mode 1, for every thread and module.
enum class DumpCallbackType : std::uint32_t {
    Module = 0,
    Thread = 1,
    ThreadEx = 2,
    IncludeThread = 3,
    IncludeModule = 4,
    Memory = 5,
    Cancel = 6,
};

enum ModuleWriteFlags : std::uint32_t {
    kModuleWriteModule = 0x1,
    kModuleWriteDataSeg = 0x2,
    kModuleWriteMiscRecord = 0x4,
    kModuleWriteCvRecord = 0x8,
    kModuleReferencedByMemory = 0x10,
};

struct DumpCallbackInput {
    pid_t processId = 0;
    DumpCallbackType callbackType = DumpCallbackType::Module;
    pid_t threadId = 0;           // thread kinds
    std::uint64_t moduleBase = 0; // module kinds
    std::string modulePath;       // module kinds
};

struct DumpCallbackOutput {
    std::uint32_t moduleWriteFlags = 0;
};

using DumpCallbackFunction = bool (*)(void* parameter, const DumpCallbackInput* input,
                                      DumpCallbackOutput* output);

// Keeps every thread and module; a module's data segment only when memory refers to it.
bool DumpCallback(void* parameter, const DumpCallbackInput* input, DumpCallbackOutput* output);

// "<private 0700 folder under the temporary folder>/lorvex" + 8 random characters + suffix;
// nothing is created in the working folder. Empty when no folder could be made.
QString MakeTempDumpPath(const QString& suffix);

// Removes a dump made at a MakeTempDumpPath path, and its folder once that is empty.
void RemoveTempDump(const QString& path);

} // namespace oxel::ui::crash
