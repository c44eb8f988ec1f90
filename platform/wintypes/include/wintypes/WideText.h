#pragma once
// Conversions between the three text forms the media code meets: std::wstring (UTF-32 on Linux,
// kept in the C++ interfaces), UTF-8 (file-system paths) and UTF-16 (char16_t, the paths of the
// DShowReader interface and of the reading-server protocol, whose lengths count UTF-16 units).
//
// A conversion that starts from text the program was handed fails (nullopt) on values that are no
// Unicode scalar value, such as lone surrogates: a path must never silently name another file.
// Conversions to wide text for display replace such sequences with U+FFFD instead.

#include <optional>
#include <string>
#include <string_view>

namespace wintypes {

std::optional<std::string> Utf8FromWide(std::wstring_view text);
std::optional<std::u16string> Utf16FromWide(std::wstring_view text);
std::optional<std::string> Utf8FromUtf16(std::u16string_view text);
std::optional<std::wstring> WideFromUtf16(std::u16string_view text);

// Invalid UTF-8 sequences become U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

} // namespace wintypes
