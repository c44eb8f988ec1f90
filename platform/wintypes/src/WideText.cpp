/*
 * Converts text one code point at a time, with char32_t as the common form between a decoder and
 * an encoder. Wide input is checked unit by unit with IsScalar, and UTF-16 input goes through
 * DecodeUtf16, which joins surrogate pairs. AppendUtf8 and AppendUtf16 do no checking of their
 * own, so a caller must pass them scalar values only. WideFromUtf8 has its own decoder, because it
 * has to carry on after bad input where the others stop.
 */
#include <wintypes/WideText.h>

#include <cstdint>

namespace wintypes {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on the platforms we build for");

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The lead byte's high bits give the sequence length and each further byte carries six bits:
// U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // Leaves a 20-bit value to split in two halves of ten: U+1F3AC becomes 0xF3AC, giving
        // 0xD83C and 0xDFAC.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

// Walks UTF-16 text; calls emit for every scalar value and returns false at a lone surrogate.
template <typename Emit> bool DecodeUtf16(std::u16string_view text, Emit emit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // The length test must come first, as it keeps a high surrogate at the end of the text
            // from reading past the view.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low half just used; otherwise the next round would take it for a lone
            // surrogate.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        emit(c);
    }
    return true;
}

} // namespace

std::optional<std::string> Utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        // wchar_t is signed on Linux x86-64; a negative value becomes a huge unsigned one here,
        // which IsScalar refuses.
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        if (!IsScalar(c))
            return std::nullopt;
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::u16string> Utf16FromWide(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        if (!IsScalar(c))
            return std::nullopt;
        AppendUtf16(out, c);
    }
    return out;
}

std::optional<std::string> Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Units before a lone surrogate have already been appended by the time decoding fails; that
    // partial text is dropped.
    if (!DecodeUtf16(text, [&out](char32_t c) { AppendUtf8(out, c); }))
        return std::nullopt;
    return out;
}

std::optional<std::wstring> WideFromUtf16(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    if (!DecodeUtf16(text, [&out](char32_t c) { out.push_back(static_cast<wchar_t>(c)); }))
        return std::nullopt;
    return out;
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    // Enough for any input, since each round appends one character and consumes at least one byte.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Stays 0 for bytes that cannot start a sequence: stray continuation bytes, 0xC0 and 0xC1
        // (overlong forms only) and 0xF5 upwards.
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
            } else {
                c = (c << 6) | (cont & 0x3F);
            }
        }
        // Well-formed bits can still be illegal: E0 80 AF decodes to 0x2F, below the three-byte
        // minimum 0x800, and F4 90 80 80 to 0x110000.
        if (valid && (c < minimum || !IsScalar(c)))
            valid = false;
        if (valid) {
            out.push_back(static_cast<wchar_t>(c));
            i += static_cast<std::size_t>(length);
        } else {
            // One replacement per bad byte keeps the walk simple and never swallows a good lead byte.
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
        }
    }
    return out;
}

} // namespace wintypes
