#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// A 32-bit signed little-endian integer as a split package stores it.
inline std::string Le32(int32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
