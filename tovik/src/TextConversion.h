#pragma once
// The host's conversions between the module interface's texts (NUL-terminated UTF-16) and its own
// (std::wstring, UTF-32 here), and between wide paths and the UTF-8 bytes the file system takes. All
// go through QString, the project-wide conversion.

#include <cstddef>
#include <string>

namespace oxel::tovik {

// The text up to its first NUL; empty for null.
std::wstring WideFromUtf16(const char16_t* text);
// The text up to its first NUL, but never more than maxUnits units: a module's buffer need not
// hold a NUL for the host to stop in it.
std::wstring WideFromUtf16(const char16_t* text, std::size_t maxUnits);
std::u16string Utf16FromWide(const std::wstring& text);
std::string Utf8FromWide(const std::wstring& text);
// Invalid sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string PathBytesFromWide(const std::wstring& path);
std::wstring WideFromPathBytes(const std::string& path);

// Writes one diagnostic line to standard output as UTF-8 (narrow output only: on glibc wide output
// after narrow output is dropped).
void WriteDiagnosticLine(const std::string& line);

} // namespace oxel::tovik
