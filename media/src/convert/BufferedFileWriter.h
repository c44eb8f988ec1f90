#pragma once
// The converter's output: one file written through a 64 KiB buffer, created or truncated on open.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace kstw::media {

class BufferedFileWriter {
public:
    BufferedFileWriter() = default;
    // Closes the file, writing what is buffered; a failure there is only reported by Done.
    ~BufferedFileWriter();
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

    bool Open(const std::filesystem::path& path);
    // False when the bytes cannot all be written (the disk is full, the file went away).
    bool Write(const void* data, std::size_t size);
    // Writes out the buffer and closes the file; false when any of it failed.
    bool Done();

private:
    bool Flush();

    std::FILE* file_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::size_t fill_ = 0;
};

} // namespace kstw::media
