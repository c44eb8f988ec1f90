#pragma once
// Paths as the media readers see them: wide text in the interfaces, UTF-8 on disk. Canonical paths
// are absolute and lexically normalised ("." and ".." resolved, no link followed), with no length
// limit and with letter case kept as given.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kstw::media::shim {

// The canonical form of path; nullopt for a null or empty path or text that is not valid Unicode.
// A relative path is taken from the current folder.
std::optional<std::wstring> CanonicalizePath(const wchar_t* path);

// The file-system path of wide text; nullopt when the text is not valid Unicode.
std::optional<std::filesystem::path> FsPath(std::wstring_view path);
std::wstring WidePath(const std::filesystem::path& path);

// True when path names an existing file or folder.
bool PathExists(const std::wstring& path);

// The text after the last "." of path; the whole path when it holds no ".".
std::wstring_view PathExtension(std::wstring_view path);
// ASCII letters compared without regard to case; every other character exactly.
bool EqualsIgnoreCase(std::wstring_view text, std::string_view ascii);

// The system's temporary folder (honours TMPDIR).
std::wstring SystemTempFolder();

} // namespace kstw::media::shim
