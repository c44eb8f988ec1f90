#pragma once
// The GNU build id of an ELF file, read from its note segments; it identifies a module in a
// dump so that a debugger can find the matching binary and symbols.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oxel::ui::crash::minidump {

// Reads `size` bytes at `offset`; returns the bytes actually read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, void* out, std::size_t size)>;

// True when the image starts with the ELF magic.
bool IsElf(const ReadAt& read);

// The build id, or nothing for a file that is no 64-bit little-endian ELF image or has none.
// Every offset and size in the file is checked: a damaged file gives nothing, never a bad read.
std::optional<std::vector<std::uint8_t>> ElfBuildId(const ReadAt& read);

// The same for a file on disk.
std::optional<std::vector<std::uint8_t>> ElfFileBuildId(const std::string& path, bool* isElf = nullptr);

} // namespace oxel::ui::crash::minidump
