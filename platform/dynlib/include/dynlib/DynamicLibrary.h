#pragma once
// One loaded shared object, closed when the object goes. Only absolute paths are opened, so the
// loader never searches its library path for a name; a path whose last component is a symbolic
// link, or that names no regular file, is refused, and so is a file cut short inside its loadable
// segments (the loader would die of a bus error mapping it). Symbols are bound at once and stay
// private to the object (RTLD_NOW | RTLD_LOCAL), so a module cannot lend its symbols to the next
// one or fail later on a missing one.

#include <string>

namespace dynlib {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Opens the file at the UTF-8 path, closing what was open before. False, with the reason in
    // Error(), when the path is not absolute, names a symbolic link or no regular file, the file is
    // truncated, or the loader refuses it (not a shared object, another class or machine, a missing
    // dependency, ...).
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol; null when it is missing or nothing is open.
    void* Symbol(const char* name) const;
    // Unloads the object (the loader keeps it while other handles to it are open).
    void Close();
    // The loader's text for the last failure of Open, for diagnostics.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace dynlib
