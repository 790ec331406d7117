#pragma once
// Raw little-endian values patched into bytes already laid out.
#include <cstdint>
#include <cstring>

namespace ravlin::dwgraw {

template <class T>
inline void Put(uint8_t* AAt, T AValue) {
    std::memcpy(AAt, &AValue, sizeof AValue);
}
inline void Put16(uint8_t* AAt, uint16_t AValue) {
    Put(AAt, AValue);
}
inline void Put32(uint8_t* AAt, uint32_t AValue) {
    Put(AAt, AValue);
}
inline void Put64(uint8_t* AAt, uint64_t AValue) {
    Put(AAt, AValue);
}

}  // namespace ravlin::dwgraw
