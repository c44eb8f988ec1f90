#include <dynlib/DynamicLibrary.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

namespace dynlib {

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
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error_ = path + ": is a symbolic link";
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
