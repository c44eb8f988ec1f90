#pragma once
// 32-bit result codes with the values the Windows and DirectShow headers give them. The media
// readers and the DShowReader library pass these between each other and map them to media result
// codes at their edges, so the numbers must stay exactly as the callers expect them.

#include <cstdint>

namespace wintypes {

using HRESULT = std::int32_t;

namespace detail {
constexpr HRESULT Code(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}
} // namespace detail

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = detail::Code(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = detail::Code(0x80004002u);
inline constexpr HRESULT E_POINTER = detail::Code(0x80004003u);
inline constexpr HRESULT E_ABORT = detail::Code(0x80004004u);
inline constexpr HRESULT E_FAIL = detail::Code(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = detail::Code(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = detail::Code(0x80070057u);
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = detail::Code(0x00040103u);
inline constexpr HRESULT VFW_E_WRONG_STATE = detail::Code(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = detail::Code(0x8004022Au);
inline constexpr HRESULT VFW_E_NO_TIME_FORMAT = detail::Code(0x80040261u);

// Success is any non-negative code (S_FALSE included), failure any negative one.
constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

} // namespace wintypes
