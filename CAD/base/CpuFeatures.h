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

}  // namespace ravlin
