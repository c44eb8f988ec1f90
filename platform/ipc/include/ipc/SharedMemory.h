#pragma once
// A block of POSIX shared memory mapped whole, read and write. Created owner-only with a fresh
// name; the creator unlinks the name once the other side has mapped it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ipc {

class SharedMemory {
public:
    // Creates the object "/" + name of size bytes and maps it. Null when the name exists already,
    // or the object cannot be sized or mapped (the name is removed again then).
    static std::unique_ptr<SharedMemory> Create(const std::string& name, std::size_t size);

    enum class OpenError { None, CannotOpen, CannotMap };
    // Opens the object "/" + name that another process created and maps size bytes of it. A size
    // of 0, or one beyond the object's own size, cannot be mapped.
    static std::unique_ptr<SharedMemory> Open(const std::string& name, std::size_t size, OpenError* error);
    static void Unlink(const std::string& name);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    SharedMemory(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t* data_;
    std::size_t size_;
};

} // namespace ipc
