#pragma once
// The identifier of every project object: a 16-byte UUID laid out as a GUID
// (one 32-bit, two 16-bit and eight 8-bit fields).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kcore {

class KtID {
public:
    // The null identifier: all 16 bytes zero; it stands for "no object".
    KtID() = default;
    // Parse the 36-character text form (8-4-4-4-12 hexadecimal digits, either case, no braces).
    explicit KtID(const std::string& text) { Parse(text, *this); }
    explicit KtID(const std::wstring& text) { Parse(text, *this); }

    static KtID Generate();

    bool IsNull() const { return *this == KtID(); }
    void Clear() { *this = KtID(); }

    std::string ToStdString() const { return Format<std::string>(); }
    std::wstring ToStdWString() const { return Format<std::wstring>(); }

    friend bool operator==(const KtID& a, const KtID& b) {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4 == b.Data4;
    }
    friend bool operator!=(const KtID& a, const KtID& b) { return !(a == b); }
    // Orders by the GUID fields so identifiers can key ordered containers.
    friend bool operator<(const KtID& a, const KtID& b) {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        return a.Data4 < b.Data4;
    }

    // The hash_combine rule over the GUID fields, starting from 0. Metadata keys written into
    // project files are made from it, so it must not change.
    std::uint32_t Hash() const {
        std::uint32_t h = 0;
        auto combine = [&h](std::uint32_t part) { h ^= part + 0x9E3779B9u + (h << 6) + (h >> 2); };
        combine(Data1);
        combine(Data2);
        combine(Data3);
        for (std::uint8_t b : Data4)
            combine(b);
        return h;
    }

    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

private:
    static constexpr int kTextLength = 36;
    static constexpr bool IsHyphenAt(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }

    template <typename String> String Format() const {
        static constexpr char digits[] = "0123456789abcdef";
        std::array<std::uint8_t, 16> bytes = Bytes();
        String text;
        text.reserve(kTextLength);
        int b = 0;
        for (int i = 0; i < kTextLength; ++i) {
            if (IsHyphenAt(i)) {
                text.push_back('-');
                continue;
            }
            const std::uint8_t v = bytes[b / 2];
            text.push_back(
                static_cast<typename String::value_type>(digits[(b % 2 == 0) ? (v >> 4) : (v & 0xF)]));
            ++b;
        }
        return text;
    }

    // Strict: exactly 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits elsewhere.
    template <typename String> static void Parse(const String& text, KtID& out) {
        if (text.size() != kTextLength)
            throw std::runtime_error("Cannot construct KtID from string");
        std::array<std::uint8_t, 16> bytes{};
        int b = 0;
        for (int i = 0; i < kTextLength; ++i) {
            const auto c = static_cast<std::uint32_t>(text[i]);
            if (IsHyphenAt(i)) {
                if (c != '-')
                    throw std::runtime_error("Cannot construct KtID from string");
                continue;
            }
            int v;
            if (c >= '0' && c <= '9')
                v = int(c - '0');
            else if (c >= 'a' && c <= 'f')
                v = int(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v = int(c - 'A' + 10);
            else
                throw std::runtime_error("Cannot construct KtID from string");
            bytes[b / 2] = static_cast<std::uint8_t>((b % 2 == 0) ? (v << 4) : (bytes[b / 2] | v));
            ++b;
        }
        out.SetBytes(bytes);
    }

    // The bytes in text order: the numeric fields big-endian, then Data4 as is.
    std::array<std::uint8_t, 16> Bytes() const {
        return {std::uint8_t(Data1 >> 24),
                std::uint8_t(Data1 >> 16),
                std::uint8_t(Data1 >> 8),
                std::uint8_t(Data1),
                std::uint8_t(Data2 >> 8),
                std::uint8_t(Data2),
                std::uint8_t(Data3 >> 8),
                std::uint8_t(Data3),
                Data4[0],
                Data4[1],
                Data4[2],
                Data4[3],
                Data4[4],
                Data4[5],
                Data4[6],
                Data4[7]};
    }
    void SetBytes(const std::array<std::uint8_t, 16>& b) {
        Data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
        Data2 = std::uint16_t((b[4] << 8) | b[5]);
        Data3 = std::uint16_t((b[6] << 8) | b[7]);
        for (int i = 0; i < 8; ++i)
            Data4[i] = b[8 + i];
    }
};

// A random (version 4) UUID. Each thread keeps its own generator, seeded from the system's entropy.
inline KtID KtID::Generate() {
    thread_local std::mt19937_64 engine = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    std::array<std::uint8_t, 16> b{};
    const std::uint64_t hi = engine(), lo = engine();
    for (int i = 0; i < 8; ++i) {
        b[i] = std::uint8_t(hi >> (8 * i));
        b[8 + i] = std::uint8_t(lo >> (8 * i));
    }
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40); // version 4
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    KtID id;
    id.SetBytes(b);
    return id;
}

// Boost-style hash hook, so boost::hash<KtID> and boost::unordered containers agree with std::hash.
inline std::size_t hash_value(const KtID& id) {
    return id.Hash();
}

} // namespace kcore

namespace std {
template <> struct hash<kcore::KtID> {
    size_t operator()(const kcore::KtID& id) const noexcept { return id.Hash(); }
};
} // namespace std
