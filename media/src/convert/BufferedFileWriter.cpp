/*
 * Gathers small writes in memory and passes them to stdio in larger blocks, keeping the bytes in
 * order. Both the destructor and a repeated Open go through Done, so an earlier file is written
 * out and closed first.
 */
#include "convert/BufferedFileWriter.h"

#include <cstring>

namespace kstw::media {

namespace {
constexpr std::size_t kBufferSize = 65536;
}

BufferedFileWriter::~BufferedFileWriter() {
    Done();
}

bool BufferedFileWriter::Open(const std::filesystem::path& path) {
    Done();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return false;
    buffer_.resize(kBufferSize);
    fill_ = 0;
    return true;
}

bool BufferedFileWriter::Flush() {
    if (fill_ == 0)
        return true;
    const bool written = std::fwrite(buffer_.data(), 1, fill_, file_) == fill_;
    fill_ = 0;
    return written;
}

bool BufferedFileWriter::Write(const void* data, std::size_t size) {
    if (file_ == nullptr)
        return false;
    // An exact fit stays in memory: with 65000 bytes held, 536 more are just copied, while 537
    // cause a flush first.
    if (fill_ + size <= buffer_.size()) {
        std::memcpy(buffer_.data() + fill_, data, size);
        fill_ += size;
        return true;
    }
    // Large blocks go straight to the file after what is buffered.
    if (!Flush())
        return false;
    if (size >= buffer_.size())
        return std::fwrite(data, 1, size, file_) == size;
    std::memcpy(buffer_.data(), data, size);
    fill_ = size;
    return true;
}

bool BufferedFileWriter::Done() {
    if (file_ == nullptr)
        return true;
    bool ok = Flush();
    // The call stands before "&& ok" so that flushing and closing still run after an earlier
    // failure.
    ok = std::fflush(file_) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

} // namespace kstw::media
