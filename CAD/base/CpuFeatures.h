#pragma once

namespace ravlin {

// Whether this processor runs the AVX2 paths of the readers; asked once.
inline bool HasAvx2() {
#if defined(__x86_64__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

// Whether this processor also has the byte affine transforms (GFNI) on AVX registers; asked once.
inline bool HasGfni() {
#if defined(__x86_64__)
    static const bool gfni = [] {
        __builtin_cpu_init();
        return HasAvx2() && __builtin_cpu_supports("gfni") != 0;
    }();
    return gfni;
#else
    return false;
#endif
}

}  // namespace ravlin
