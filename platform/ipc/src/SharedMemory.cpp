#include <ipc/SharedMemory.h>

#include <ipc/UniqueFd.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace ipc {

namespace {

std::string PosixName(const std::string& name) {
    return "/" + name;
}

bool ValidName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

std::uint8_t* Map(int fd, std::size_t size) {
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(view);
}

} // namespace

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name, std::size_t size) {
    if (!ValidName(name) || size == 0)
        return nullptr;
    UniqueFd fd(shm_open(PosixName(name).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return nullptr;
    std::uint8_t* data = nullptr;
    if (ftruncate(fd.Get(), static_cast<off_t>(size)) == 0)
        data = Map(fd.Get(), size);
    if (data == nullptr) {
        Unlink(name);
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size));
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, std::size_t size,
                                                 OpenError* error) {
    auto fail = [error](OpenError why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!ValidName(name))
        return fail(OpenError::CannotOpen);
    UniqueFd fd(shm_open(PosixName(name).c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd.Valid())
        return fail(OpenError::CannotOpen);
    // A view past the object's end would fault on first touch instead of failing here.
    struct stat info {};
    if (size == 0 || fstat(fd.Get(), &info) != 0 || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) < size)
        return fail(OpenError::CannotMap);
    std::uint8_t* data = Map(fd.Get(), size);
    if (data == nullptr)
        return fail(OpenError::CannotMap);
    if (error)
        *error = OpenError::None;
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size));
}

void SharedMemory::Unlink(const std::string& name) {
    if (ValidName(name))
        shm_unlink(PosixName(name).c_str());
}

SharedMemory::~SharedMemory() {
    munmap(data_, size_);
}

} // namespace ipc
