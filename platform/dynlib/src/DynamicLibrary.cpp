#include <dynlib/DynamicLibrary.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dynlib {

namespace {

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    return ::pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Why the loader must not map the file, or empty. The loader maps a shared object's loadable
// segments as they are described and touches them while relocating: a file cut short (an
// interrupted copy) makes it touch pages past the end of the file, and the process dies of a bus
// error inside dlopen. Files of another class, byte order or machine, and files that are no ELF at
// all, the loader itself refuses without mapping anything, so they are left to it.
std::string LayoutProblem(int fd, std::uint64_t size) {
    unsigned char ident[EI_NIDENT] = {};
    if (!ReadAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    Elf64_Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0))
        return "the file ends inside its ELF header";
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
        header.e_phnum > (size - header.e_phoff) / sizeof(Elf64_Phdr))
        return "the file ends inside its program headers";
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + i * sizeof segment))
            return "the file ends inside its program headers";
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return "the file ends inside a loadable segment (truncated?)";
    }
    return {};
}

} // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    error_.clear();
    if (path.empty() || path.front() != '/') {
        error_ = path + ": not an absolute path";
        return false;
    }
    // The loader would stop at an embedded NUL and open another file than the one named.
    if (path.find('\0') != std::string::npos) {
        error_ = "the path holds a NUL character";
        return false;
    }
    // Read the file through a descriptor that follows no link (and does not wait on a pipe).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = path + (errno == ELOOP ? ": is a symbolic link" : ": " + std::string(std::strerror(errno)));
        return false;
    }
    struct stat status {};
    std::string problem;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        problem = "not a regular file";
    else
        problem = LayoutProblem(fd, static_cast<std::uint64_t>(status.st_size));
    ::close(fd);
    if (!problem.empty()) {
        error_ = path + ": " + problem;
        return false;
    }
    ::dlerror();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error_ = reason ? reason : path + ": cannot be loaded";
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!handle_ || !name)
        return nullptr;
    return ::dlsym(handle_, name);
}

void DynamicLibrary::Close() {
    if (handle_)
        ::dlclose(std::exchange(handle_, nullptr));
}

} // namespace dynlib
