/*
 * Converts paths between wide text and the file system's UTF-8, and offers the small path tests
 * built on that. CanonicalizePath and PathExists both go through FsPath, so text that cannot be
 * converted gives nullopt or false instead of an exception.
 */
#include "shim/MediaPaths.h"

#include <wintypes/WideText.h>

#include <QDir>

#include <system_error>

namespace kstw::media::shim {

std::optional<std::filesystem::path> FsPath(std::wstring_view path) {
    auto utf8 = wintypes::Utf8FromWide(path);
    if (!utf8)
        return std::nullopt;
    return std::filesystem::path(std::move(*utf8));
}

std::wstring WidePath(const std::filesystem::path& path) {
    return wintypes::WideFromUtf8(path.native());
}

std::optional<std::wstring> CanonicalizePath(const wchar_t* path) {
    if (path == nullptr || *path == L'\0')
        return std::nullopt;
    auto fsPath = FsPath(path);
    if (!fsPath || fsPath->native().find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*fsPath, error);
    if (error)
        return std::nullopt;
    // Normalising works on the text alone: "/a/link/../b" becomes "/a/b", even where link leads to
    // another folder.
    return WidePath(absolute.lexically_normal());
}

bool PathExists(const std::wstring& path) {
    const auto fsPath = FsPath(path);
    if (!fsPath)
        return false;
    std::error_code error;
    return std::filesystem::exists(*fsPath, error) && !error;
}

// The result is a view into the caller's text and must not outlive it. A trailing "." gives an
// empty view.
std::wstring_view PathExtension(std::wstring_view path) {
    const auto dot = path.rfind(L'.');
    return dot == std::wstring_view::npos ? path : path.substr(dot + 1);
}

bool EqualsIgnoreCase(std::wstring_view text, std::string_view ascii) {
    if (text.size() != ascii.size())
        return false;
    auto upper = [](char32_t c) { return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast through unsigned char keeps bytes above 127 from being sign-extended into huge
        // values.
        if (upper(static_cast<char32_t>(text[i])) !=
            upper(static_cast<char32_t>(static_cast<unsigned char>(ascii[i]))))
            return false;
    }
    return true;
}

std::wstring SystemTempFolder() {
    return QDir::tempPath().toStdWString();
}

} // namespace kstw::media::shim
