#pragma once
// The start-up check of the matrix layer: the maths is compiled for the instruction sets the
// compiler was allowed to assume, and running it on a processor without one of them would fault
// at the first matrix product. Programs call Initialize once, before any matrix is used.

namespace kcore::matl {

// 0 when the processor has every instruction set the matrix code was compiled for; otherwise the
// number of the first missing one (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX2, 5 FMA).
inline int Initialize() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
#if defined(__SSE2__)
    if (!__builtin_cpu_supports("sse2"))
        return 1;
#endif
#if defined(__SSE4_1__)
    if (!__builtin_cpu_supports("sse4.1"))
        return 2;
#endif
#if defined(__AVX__)
    if (!__builtin_cpu_supports("avx"))
        return 3;
#endif
#if defined(__AVX2__)
    if (!__builtin_cpu_supports("avx2"))
        return 4;
#endif
#if defined(__FMA__)
    if (!__builtin_cpu_supports("fma"))
        return 5;
#endif
#endif
    return 0;
}

// The magnitude; -0 stays -0.
inline float Abs(float x) {
    return x >= 0.0f ? x : -x;
}

} // namespace kcore::matl
