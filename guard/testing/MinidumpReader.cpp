#include "MinidumpReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dumptest {
namespace {

struct Cursor {
    const std::string& bytes;
    template <typename T> T At(std::uint64_t offset) const {
        if (offset > bytes.size() || sizeof(T) > bytes.size() - offset)
            throw std::runtime_error("read past the end at " + std::to_string(offset));
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    std::string Slice(std::uint64_t offset, std::uint64_t size) const {
        if (offset > bytes.size() || size > bytes.size() - offset)
            throw std::runtime_error("slice past the end at " + std::to_string(offset));
        return bytes.substr(offset, size);
    }
    // A length-prefixed UTF-16 string, as UTF-8 (the tests' names are ASCII or plain BMP text).
    std::string String(std::uint32_t rva) const {
        const std::uint32_t length = At<std::uint32_t>(rva);
        if (length % 2)
            throw std::runtime_error("odd string length");
        std::string out;
        for (std::uint32_t i = 0; i < length; i += 2) {
            const std::uint16_t unit = At<std::uint16_t>(rva + 4 + i);
            if (unit < 0x80) {
                out += char(unit);
            } else if (unit < 0x800) {
                out += char(0xC0 | (unit >> 6));
                out += char(0x80 | (unit & 0x3F));
            } else {
                out += char(0xE0 | (unit >> 12));
                out += char(0x80 | ((unit >> 6) & 0x3F));
                out += char(0x80 | (unit & 0x3F));
            }
        }
        if (At<std::uint16_t>(rva + 4 + length) != 0)
            throw std::runtime_error("string without terminator");
        return out;
    }
};

} // namespace

std::optional<MinidumpFile> MinidumpFile::Read(const std::string& path, std::string* error) {
    MinidumpFile dump;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    dump.m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    dump.fileSize = dump.m_bytes.size();
    const Cursor c{dump.m_bytes};
    try {
        if (c.At<std::uint32_t>(0) != 0x504D444D)
            throw std::runtime_error("no MDMP signature");
        dump.version = c.At<std::uint32_t>(4);
        const std::uint32_t count = c.At<std::uint32_t>(8);
        const std::uint32_t directory = c.At<std::uint32_t>(12);
        dump.directoryRva = directory;
        dump.flags = c.At<std::uint64_t>(24);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = directory + std::uint64_t(i) * 12;
            const std::uint32_t type = c.At<std::uint32_t>(entry);
            const std::uint32_t size = c.At<std::uint32_t>(entry + 4);
            const std::uint32_t rva = c.At<std::uint32_t>(entry + 8);
            if (rva % 4)
                throw std::runtime_error("stream not 4-byte aligned");
            if (dump.rawStreams.count(type))
                throw std::runtime_error("stream written twice");
            dump.streamOrder.push_back(type);
            dump.rawStreams[type] = c.Slice(rva, size);

            switch (type) {
            case 3: { // thread list: count, then 48-byte threads
                const std::uint32_t n = c.At<std::uint32_t>(rva);
                if (size != 4 + n * 48u)
                    throw std::runtime_error("thread list size");
                for (std::uint32_t t = 0; t < n; ++t) {
                    const std::uint64_t at = rva + 4 + std::uint64_t(t) * 48;
                    ThreadRecord thread;
                    thread.id = c.At<std::uint32_t>(at);
                    thread.stackStart = c.At<std::uint64_t>(at + 24);
                    thread.stackSize = c.At<std::uint32_t>(at + 32);
                    thread.stackRva = c.At<std::uint32_t>(at + 36);
                    const std::uint32_t contextSize = c.At<std::uint32_t>(at + 40);
                    const std::uint32_t contextRva = c.At<std::uint32_t>(at + 44);
                    if (contextSize != 1232)
                        throw std::runtime_error("context size");
                    thread.contextFlags = c.At<std::uint32_t>(contextRva + 48);
                    thread.rsp = c.At<std::uint64_t>(contextRva + 152);
                    thread.rip = c.At<std::uint64_t>(contextRva + 248);
                    if (thread.stackSize)
                        c.Slice(thread.stackRva, thread.stackSize);
                    dump.threads.push_back(thread);
                }
                break;
            }
            case 4: { // module list: count, then 108-byte modules
                const std::uint32_t n = c.At<std::uint32_t>(rva);
                if (size != 4 + n * 108u)
                    throw std::runtime_error("module list size");
                for (std::uint32_t m = 0; m < n; ++m) {
                    const std::uint64_t at = rva + 4 + std::uint64_t(m) * 108;
                    ModuleRecord module;
                    module.base = c.At<std::uint64_t>(at);
                    module.size = c.At<std::uint32_t>(at + 8);
                    module.name = c.String(c.At<std::uint32_t>(at + 20));
                    const std::uint32_t cvSize = c.At<std::uint32_t>(at + 76);
                    const std::uint32_t cvRva = c.At<std::uint32_t>(at + 80);
                    const std::string cv = c.Slice(cvRva, cvSize);
                    module.codeView.assign(cv.begin(), cv.end());
                    dump.modules.push_back(module);
                }
                break;
            }
            case 5: { // memory list: count, then 16-byte descriptors
                const std::uint32_t n = c.At<std::uint32_t>(rva);
                if (size != 4 + n * 16u)
                    throw std::runtime_error("memory list size");
                for (std::uint32_t m = 0; m < n; ++m) {
                    const std::uint64_t at = rva + 4 + std::uint64_t(m) * 16;
                    MemoryRange range{c.At<std::uint64_t>(at), c.At<std::uint32_t>(at + 8),
                                      c.At<std::uint32_t>(at + 12)};
                    c.Slice(range.rva, range.size);
                    dump.memoryList.push_back(range);
                }
                break;
            }
            case 9: { // memory64 list: count, base RVA, then 16-byte descriptors; data in order
                const std::uint64_t n = c.At<std::uint64_t>(rva);
                std::uint64_t data = c.At<std::uint64_t>(rva + 8);
                if (size != 16 + n * 16)
                    throw std::runtime_error("memory64 list size");
                for (std::uint64_t m = 0; m < n; ++m) {
                    const std::uint64_t at = rva + 16 + m * 16;
                    MemoryRange range{c.At<std::uint64_t>(at), c.At<std::uint64_t>(at + 8), data};
                    if (data > dump.fileSize || range.size > dump.fileSize - data)
                        throw std::runtime_error("memory64 data past the end");
                    data += range.size;
                    dump.memory64List.push_back(range);
                }
                break;
            }
            case 6: { // exception stream
                ExceptionInfo e;
                e.threadId = c.At<std::uint32_t>(rva);
                e.code = c.At<std::uint32_t>(rva + 8);
                e.flags = c.At<std::uint32_t>(rva + 12);
                e.address = c.At<std::uint64_t>(rva + 24);
                e.parameters = c.At<std::uint32_t>(rva + 32);
                e.information0 = c.At<std::uint64_t>(rva + 40);
                e.contextRva = c.At<std::uint32_t>(rva + 164);
                if (size != 168)
                    throw std::runtime_error("exception stream size");
                dump.exception = e;
                break;
            }
            case 7: { // system info
                if (size != 56)
                    throw std::runtime_error("system info size");
                SystemInfoRecord s;
                s.architecture = c.At<std::uint16_t>(rva);
                s.processors = c.At<std::uint8_t>(rva + 6);
                s.platformId = c.At<std::uint32_t>(rva + 20);
                s.csdVersion = c.String(c.At<std::uint32_t>(rva + 24));
                s.vendor = c.Slice(rva + 32, 12);
                dump.systemInfo = s;
                break;
            }
            case 16: { // memory info list: 16-byte header, 48-byte entries
                if (c.At<std::uint32_t>(rva) != 16 || c.At<std::uint32_t>(rva + 4) != 48)
                    throw std::runtime_error("memory info header");
                const std::uint64_t n = c.At<std::uint64_t>(rva + 8);
                if (size != 16 + n * 48)
                    throw std::runtime_error("memory info size");
                for (std::uint64_t m = 0; m < n; ++m) {
                    const std::uint64_t at = rva + 16 + m * 48;
                    dump.memoryInfo.push_back({c.At<std::uint64_t>(at), c.At<std::uint64_t>(at + 24),
                                               c.At<std::uint32_t>(at + 36), c.At<std::uint32_t>(at + 32),
                                               c.At<std::uint32_t>(at + 40)});
                }
                break;
            }
            case 17: { // thread info list: 12-byte header, 64-byte entries
                if (c.At<std::uint32_t>(rva) != 12 || c.At<std::uint32_t>(rva + 4) != 64)
                    throw std::runtime_error("thread info header");
                const std::uint32_t n = c.At<std::uint32_t>(rva + 8);
                for (std::uint32_t t = 0; t < n; ++t)
                    dump.threadInfoIds.push_back(c.At<std::uint32_t>(rva + 12 + t * 64u));
                break;
            }
            case 12: { // handle data: 16-byte header, 32-byte descriptors
                if (c.At<std::uint32_t>(rva) != 16 || c.At<std::uint32_t>(rva + 4) != 32)
                    throw std::runtime_error("handle data header");
                const std::uint32_t n = c.At<std::uint32_t>(rva + 8);
                for (std::uint32_t h = 0; h < n; ++h) {
                    const std::uint64_t at = rva + 16 + std::uint64_t(h) * 32;
                    dump.handles.push_back({c.At<std::uint64_t>(at), c.String(c.At<std::uint32_t>(at + 8)),
                                            c.String(c.At<std::uint32_t>(at + 12))});
                }
                break;
            }
            case 14: // unloaded module list: 12-byte header, 24-byte entries
                if (size != 12 || c.At<std::uint32_t>(rva) != 12 || c.At<std::uint32_t>(rva + 4) != 24)
                    throw std::runtime_error("unloaded module list");
                break;
            case 15: // misc info
                if (size != 24 || c.At<std::uint32_t>(rva) != 24)
                    throw std::runtime_error("misc info");
                dump.miscProcessId = c.At<std::uint32_t>(rva + 8);
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
    return dump;
}

std::optional<std::string> MinidumpFile::ReadMemory(std::uint64_t address, std::size_t size) const {
    for (const auto* list : {&memoryList, &memory64List})
        for (const MemoryRange& r : *list)
            if (address >= r.start && address + size <= r.start + r.size)
                return m_bytes.substr(r.rva + (address - r.start), size);
    return std::nullopt;
}

bool MinidumpFile::ContextRegisters(std::uint32_t rva, std::uint64_t& rsp, std::uint64_t& rip) const {
    if (std::uint64_t(rva) + 1232 > m_bytes.size())
        return false;
    std::memcpy(&rsp, m_bytes.data() + rva + 152, 8);
    std::memcpy(&rip, m_bytes.data() + rva + 248, 8);
    return true;
}

} // namespace dumptest
